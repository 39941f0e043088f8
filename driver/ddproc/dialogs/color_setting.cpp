// The Color Setting dialogs (see color_setting.h): the frame every handler runs, the controls with the
// settings fields they edit, and what differs from dialog to dialog.
#include "color_setting.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "color_profiles.h"
#include "dd_module.h"
#include "device_lists_ui.h"
#include "dialog_hook.h"
#include "doc_defaults.h"
#include "page_context.h"
#include "win/strings.h"
#include "ids/color_setting_ids.h"
#include "ids/sheet_ids.h"

namespace {

// ---- the controls ----

enum Kind { kPlain, kCommon, kRgb, kDest, kSim, kCmyk, kCheck, kSameAs };

// One row ties a dialog control to the bytes of OEMDEV it edits. Kind decides how Fill, Show and
// Store treat the row, so a new control of an existing kind needs a row here and its id in a
// Variant's order, with no new code.
struct Ctl {
    WORD id;
    Kind kind;
    // Picks the list in RgbListOf, which is called for kRgb rows alone; on the other rows it has
    // no effect.
    int object;     // 0 image, 1 text, 2 graphics (RGB sources)
    // Byte offset into OEMDEV. Wide() tells from the kind whether a SHORT or a single byte lives
    // there, so a wrong kind would read or overwrite the neighbouring field.
    size_t field;   // key field
    // Offset of the COLOR_PROFILE_RECORD_SIZE bytes that go with the key field; 0 on rows whose
    // kind has no record.
    size_t record;  // profile record of RGB sources and destinations
    // Index for DdColorListItems. It is -1 on kRgb rows, whose list comes from the page through
    // RgbListOf, and on check boxes and radio buttons, which have no list.
    int list;       // built-in entries
};

// Start of the four-byte group of each object. The controls use byte 0 for the colour match, byte
// 1 for the halftone and byte 2 for the gray setting, so the image halftone is at 5597 + 1 = 5598.
constexpr size_t kImage = offsetof(OEMDEV, ColorImage), kChar = offsetof(OEMDEV, ColorChar),
                 kGraph = offsetof(OEMDEV, ColorGraphics);
#define OFF(m) offsetof(OEMDEV, m)
// The settings are reached by raw offsets, so a change of packing or member order in OEMDEV would
// silently move the edited bytes. These checks turn such a shift into a build error.
static_assert(kImage == 5597 && OFF(nSimProfileMode) == 5610 && OFF(nCommonRGBColor) == 5964 &&
              OFF(ImageRGBSc) == 6144 && OFF(GraphDestSc) == 6838 && OFF(nSimCMYKGray) == 7014);

// One table serves all the dialogs: a control id means the same field wherever it appears, and the
// Variant decides which ids a dialog uses. The order of rows does not matter, as the ids are
// looked up one by one.
const Ctl kControls[] = {
    {IDC_COLOR_SETTING_RGB_PROF_LIST, kCommon, 0, OFF(nCommonRGBColor), 0, kRgbProf},
    {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, kRgb, 0, OFF(nImageRGBColor), OFF(ImageRGBSc), -1},
    {IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST, kPlain, 0, kImage + 0, 0, kImgMatch},
    {IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST, kPlain, 0, kImage + 2, 0, kImgGray},
    {IDC_COLOR_SETTING_IMG_DESTINATION_LIST, kDest, 0, OFF(nImageDestColor), OFF(ImageDestSc), kImgDestination},
    {IDC_COLOR_SETTING_IMG_HALFTONE_LIST, kPlain, 0, kImage + 1, 0, kImgHalftone},
    {IDC_COLOR_SETTING_IMG_EDGE, kCheck, 0, OFF(bImageEdgeEnhance), 0, -1},
    {IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST, kRgb, 1, OFF(nCharRGBColor), OFF(CharRGBSc), -1},
    {IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, kPlain, 1, kChar + 0, 0, kTextMatch},
    {IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST, kPlain, 1, kChar + 2, 0, kTextGray},
    {IDC_COLOR_SETTING_TEXT_DESTINATION_LIST, kDest, 1, OFF(nCharDestColor), OFF(CharDestSc), kTextDestination},
    {IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, kPlain, 1, kChar + 1, 0, kTextHalftone},
    {IDC_COLOR_SETTING_TEXT_EDGE, kCheck, 1, OFF(bCharEdgeEnhance), 0, -1},
    {IDC_COLOR_SETTING_GRAPH_RGB_PROF_LIST, kRgb, 2, OFF(nGraphicsRGBColor), OFF(GraphRGBSc), -1},
    {IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST, kPlain, 2, kGraph + 0, 0, kGraphMatch},
    {IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST, kPlain, 2, kGraph + 2, 0, kGraphGray},
    {IDC_COLOR_SETTING_GRAPH_DESTINATION_LIST, kDest, 2, OFF(nGraphDestColor), OFF(GraphDestSc), kGraphDestination},
    {IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST, kPlain, 2, kGraph + 1, 0, kGraphHalftone},
    {IDC_COLOR_SETTING_GRAPH_EDGE, kCheck, 2, OFF(bGraphEdgeEnhance), 0, -1},
    {IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE, kSameAs, 0, OFF(nColorGraphics), 0, -1},
    {IDC_COLOR_SETTING_SIMULATION_PROF_LIST, kSim, 0, OFF(nSimProfileMode), OFF(SimProfile), kSimulation},
    {IDC_COLOR_SETTING_MATCH_PAPER_COLOR, kCheck, 0, OFF(bMatchPaperColor), 0, -1},
    {IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST, kCmyk, 0, OFF(nSimCMYKGray), 0, kSimuCmykGray},
    {IDC_COLOR_SETTING_DESTINATION_PROF_LIST, kDest, 0, OFF(nDestProfileMode), OFF(DestProfile), kDestination},
};

// Linear search by control id. Labels, OK, Cancel and other ids without a settings field give
// nullptr, which callers take as "not a setting".
const Ctl* FindCtl(WORD id) {
    if (id == IDC_COLOR_SETTING_GRAPH_MATCH_TEXT)
        id = IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE;  // the two same-as radio buttons are one control
    for (const Ctl& c : kControls)
        if (c.id == id) return &c;
    return nullptr;
}

// Help topics of every labelled control; -1: no help.
const DWORD kHelpTopics[][2] = {
    {IDC_COLOR_SETTING_IMAGE, 6640},
    {IDC_COLOR_SETTING_IMG_RGB_PROF, 6650},
    {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, 6650},
    {IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH, 6660},
    {IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST, 6660},
    {IDC_COLOR_SETTING_IMG_RGB_GRAY, 6670},
    {IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST, 6670},
    {IDC_COLOR_SETTING_IMG_HALFTONE, 6675},
    {IDC_COLOR_SETTING_IMG_HALFTONE_LIST, 6675},
    {IDC_COLOR_SETTING_IMG_EDGE, 6677},
    {IDC_COLOR_SETTING_IMG_DESTINATION, 6860},
    {IDC_COLOR_SETTING_IMG_DESTINATION_LIST, 6860},
    {IDC_COLOR_SETTING_TEXT, 6680},
    {IDC_COLOR_SETTING_TEXT_RGB_PROF, 6690},
    {IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST, 6690},
    {IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH, 6700},
    {IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, 6700},
    {IDC_COLOR_SETTING_TEXT_RGB_GRAY, 6710},
    {IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST, 6710},
    {IDC_COLOR_SETTING_TEXT_HALFTONE, 6720},
    {IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, 6720},
    {IDC_COLOR_SETTING_TEXT_EDGE, 6721},
    {IDC_COLOR_SETTING_TEXT_DESTINATION, 6865},
    {IDC_COLOR_SETTING_TEXT_DESTINATION_LIST, 6865},
    {IDC_COLOR_SETTING_GRAPHICS, 6730},
    {IDC_COLOR_SETTING_GRAPH_RGB_PROF, 6740},
    {IDC_COLOR_SETTING_GRAPH_RGB_PROF_LIST, 6740},
    {IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH, 6750},
    {IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST, 6750},
    {IDC_COLOR_SETTING_GRAPH_RGB_GRAY, 6760},
    {IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST, 6760},
    {IDC_COLOR_SETTING_GRAPH_HALFTONE, 6770},
    {IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST, 6770},
    {IDC_COLOR_SETTING_GRAPH_EDGE, 6771},
    {IDC_COLOR_SETTING_GRAPH_DESTINATION, 6870},
    {IDC_COLOR_SETTING_GRAPH_DESTINATION_LIST, 6870},
    {IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE, 6780},
    {IDC_COLOR_SETTING_GRAPH_MATCH_TEXT, 6790},
    {IDC_COLOR_SETTING_SIMULATION_PROF, 6810},
    {IDC_COLOR_SETTING_SIMULATION_PROF_LIST, 6810},
    {IDC_COLOR_SETTING_DESTINATION_PROF, 6820},
    {IDC_COLOR_SETTING_DESTINATION_PROF_LIST, 6820},
    {IDC_COLOR_SETTING_MATCH_PAPER_COLOR, 6830},
    {IDC_COLOR_SETTING_SIMU_CMYK_GRAY, 6855},
    {IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST, 6855},
    {IDC_COLOR_SETTING_PROFILE_DOWNLOAD, 6840},
    {IDC_COLOR_SETTING_MANAGE_PROFILE, 6850},
    {IDC_COLOR_SETTING_RGB_PROF, 6634},
    {IDC_COLOR_SETTING_RGB_PROF_LIST, 6634},
    {IDC_COLOR_SETTING_RGB_PROF_ICON, 6634},
    {IDC_COLOR_SETTING_PS_PROFILE, static_cast<DWORD>(-1)},
    {IDC_COLOR_SETTING_PS_PROFILE2, static_cast<DWORD>(-1)},
    {IDC_COLOR_SETTING_SEPARATOR, static_cast<DWORD>(-1)},
    {IDC_COLOR_SETTING_DEFAULT, 9510},
};

// ---- the dialogs ----

enum RgbKind { kRgbNone, kRgbRecord, kRgbValue, kRgbCommon };
// What a dialog does on activation or on WM_COLOR_SETTING_RELOAD. kRefill rebuilds the lists and
// then selects, kShowOnly selects in the lists as they are, and kRefillThenSameAs also rewrites
// the graphics values. With kNoRefresh the message is left unhandled.
enum Refresh { kNoRefresh, kRefill, kShowOnly, kRefillThenSameAs };

// A byte range of OEMDEV that the Default button copies from the default settings to the same
// offset of the current ones.
struct Span {
    size_t offset, size;
};
// Profile records are cleared, copied and reset as blocks of this many bytes.
constexpr size_t kRec = COLOR_PROFILE_RECORD_SIZE;
// Offset and size both come from the member, so the range follows a change of its type.
#define SPAN(m) \
    Span { OFF(m), sizeof(OEMDEV::m) }
// For profile records the length is the fixed record size, not the size of the member.
#define RECORD(m) \
    Span { OFF(m), kRec }

// What sets one dialog apart from the others. The functions below are shared and take the Variant
// as an argument, so a difference between dialogs belongs here where possible; the tests of
// templateId for 122 and 2505 are the exceptions.
struct Variant {
    WORD templateId;
    // Passed to BindDialogServices and RunDialogHints. It can differ from templateId: the 2505
    // dialog runs with 128, the 2507 dialog with 124.
    WORD hint;
    // Topic opened by the Help button of the dialog; the help of single controls comes from
    // kHelpTopics.
    DWORD helpTopic;
    // kRgbRecord adds the resident profiles to the RGB lists and stores a profile record beside
    // the value. The other kinds are not told apart by the functions below; they just leave out
    // both steps.
    RgbKind rgb;
    // How StoreSameAs treats the RGB source of graphics: 'A' copies value and record, 'B' the
    // value alone, 'C' neither, as those dialogs have one common RGB list. 0 marks a dialog
    // without the same-as radio buttons.
    char sameAs;  // 'A', 'B', 'C' or 0
    Refresh activate;
    Refresh reload;
    // Also the membership test of InDialog: a command from a control not listed here is ignored,
    // even if kControls knows its id.
    std::vector<WORD> order;  // fill, show and store order
    // Default copies just these ranges, so settings outside them survive the button.
    std::vector<Span> defaults;
    bool lockControlsOnly = false;  // 123 of colour-setting type 3: only combos, radios and Default locked
};

// Building blocks for the default lists. Each key field stands beside its record, so a reset does
// not leave a value paired with another profile's record. They must stay above the lists and
// kVariants, since objects of one source file are initialised in the order they are defined.
const std::vector<Span> kImgRgb{SPAN(nImageRGBColor), RECORD(ImageRGBSc)},
    kTxtRgb{SPAN(nCharRGBColor), RECORD(CharRGBSc)}, kGraRgb{SPAN(nGraphicsRGBColor), RECORD(GraphRGBSc)},
    kSimFields{SPAN(nSimProfileMode), RECORD(SimProfile), SPAN(bMatchPaperColor), SPAN(nSimCMYKGray)};
// The whole four-byte group is reset, including its last byte, which has no control in kControls.
const Span kCI{kImage, 4}, kCC{kChar, 4}, kCG{kGraph, 4};

// Appends the parts in the order given. Duplicates are kept, which would merely copy the same
// bytes twice.
std::vector<Span> Join(std::initializer_list<std::vector<Span>> parts) {
    std::vector<Span> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// For dialogs where graphics follow image or text. The graphics values themselves are left out:
// StoreSameAs writes them from the followed object when OK stores the radio buttons.
const std::vector<Span> k123Defaults = Join({kImgRgb, {kCI}, kTxtRgb, {kCC, SPAN(nColorGraphics)}});
// For dialogs where graphics have controls of their own: the three objects are reset separately,
// with their destinations and the simulation fields, and nColorGraphics is not touched.
const std::vector<Span> k128Defaults = Join({kImgRgb,
                                             {kCI, SPAN(nImageDestColor), RECORD(ImageDestSc)},
                                             kTxtRgb,
                                             {kCC, SPAN(nCharDestColor), RECORD(CharDestSc)},
                                             kGraRgb,
                                             {kCG, SPAN(nGraphDestColor), RECORD(GraphDestSc)},
                                             kSimFields});
// The image radio button stands for both same-as buttons here, because FindCtl maps the text
// button to it. Listing the text button as well would store the pair twice.
const std::vector<WORD> k123Order{IDC_COLOR_SETTING_IMG_RGB_PROF_LIST,  IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
                                  IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST,  IDC_COLOR_SETTING_IMG_HALFTONE_LIST,
                                  IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST, IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
                                  IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST, IDC_COLOR_SETTING_TEXT_HALFTONE_LIST,
                                  IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE};
// No same-as entry: image, text and graphics each have their own lists, followed by the simulation
// controls.
const std::vector<WORD> k128Order{
    IDC_COLOR_SETTING_IMG_RGB_PROF_LIST,         IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
    IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST,         IDC_COLOR_SETTING_IMG_DESTINATION_LIST,
    IDC_COLOR_SETTING_IMG_HALFTONE_LIST,         IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
    IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
    IDC_COLOR_SETTING_TEXT_DESTINATION_LIST,     IDC_COLOR_SETTING_TEXT_HALFTONE_LIST,
    IDC_COLOR_SETTING_GRAPH_RGB_PROF_LIST,       IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST,
    IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST,       IDC_COLOR_SETTING_GRAPH_DESTINATION_LIST,
    IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST,       IDC_COLOR_SETTING_SIMULATION_PROF_LIST,
    IDC_COLOR_SETTING_MATCH_PAPER_COLOR,         IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST};

// Rows are picked by position through VariantIndex, not by templateId, since 123 appears twice.
// Insert or move a row only together with its enumerator, as nothing checks that the two agree.
const Variant kVariants[] = {
    {122,
     122,
     6633,
     kRgbRecord,
     'A',
     kRefill,
     kRefillThenSameAs,
     {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST, IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE, IDC_COLOR_SETTING_SIMULATION_PROF_LIST,
      IDC_COLOR_SETTING_MATCH_PAPER_COLOR, IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST,
      IDC_COLOR_SETTING_DESTINATION_PROF_LIST},
     Join({k123Defaults, kSimFields, {SPAN(nDestProfileMode), RECORD(DestProfile)}})},
    {123, 123, 6632, kRgbValue, 'B', kShowOnly, kNoRefresh, k123Order, k123Defaults, true},
    {123, 123, 6632, kRgbValue, 'B', kShowOnly, kNoRefresh, k123Order, k123Defaults},
    {124,
     124,
     6633,
     kRgbRecord,
     'A',
     kRefill,
     kRefillThenSameAs,
     {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE, IDC_COLOR_SETTING_SIMULATION_PROF_LIST,
      IDC_COLOR_SETTING_MATCH_PAPER_COLOR, IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST},
     Join({k123Defaults, kSimFields})},
    {125,
     125,
     6632,
     kRgbCommon,
     'C',
     kShowOnly,
     kNoRefresh,
     {IDC_COLOR_SETTING_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_IMG_HALFTONE_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE},
     {SPAN(nCommonRGBColor), kCI, kCC, SPAN(nColorGraphics)}},
    {128, 128, 6633, kRgbRecord, 0, kRefill, kRefill, k128Order, k128Defaults},
    {2505,
     128,
     6633,
     kRgbRecord,
     0,
     kNoRefresh,
     kRefill,
     {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST,    IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST,    IDC_COLOR_SETTING_IMG_DESTINATION_LIST,
      IDC_COLOR_SETTING_IMG_HALFTONE_LIST,    IDC_COLOR_SETTING_IMG_EDGE,
      IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,   IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,   IDC_COLOR_SETTING_TEXT_DESTINATION_LIST,
      IDC_COLOR_SETTING_TEXT_HALFTONE_LIST,   IDC_COLOR_SETTING_TEXT_EDGE,
      IDC_COLOR_SETTING_GRAPH_RGB_PROF_LIST,  IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST,  IDC_COLOR_SETTING_GRAPH_DESTINATION_LIST,
      IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST,  IDC_COLOR_SETTING_GRAPH_EDGE,
      IDC_COLOR_SETTING_SIMULATION_PROF_LIST, IDC_COLOR_SETTING_MATCH_PAPER_COLOR,
      IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST},
     Join({k128Defaults, {SPAN(bImageEdgeEnhance), SPAN(bCharEdgeEnhance), SPAN(bGraphEdgeEnhance)}})},
    {2506,
     123,
     6632,
     kRgbValue,
     0,
     kNoRefresh,
     kNoRefresh,
     {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST, IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_IMG_EDGE,
      IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST, IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST, IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_EDGE,
      IDC_COLOR_SETTING_GRAPH_RGB_PROF_LIST, IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST, IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_EDGE},
     Join({kImgRgb,
           {kCI, SPAN(bImageEdgeEnhance)},
           kTxtRgb,
           {kCC, SPAN(bCharEdgeEnhance)},
           kGraRgb,
           {kCG, RECORD(GraphDestSc), SPAN(bGraphEdgeEnhance)}})},
    {2507,
     124,
     6633,
     kRgbRecord,
     'A',
     kRefill,
     kRefillThenSameAs,
     {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST, IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE, IDC_COLOR_SETTING_SIMULATION_PROF_LIST,
      IDC_COLOR_SETTING_MATCH_PAPER_COLOR, IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST},
     Join({k123Defaults, kSimFields})},
    {2508,
     125,
     6632,
     kRgbCommon,
     'C',
     kShowOnly,
     kNoRefresh,
     {IDC_COLOR_SETTING_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST, IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE},
     {SPAN(nCommonRGBColor), kCI, kCC, SPAN(nColorGraphics)}},
    {2529,
     125,
     6633,
     kRgbNone,
     0,
     kShowOnly,
     kNoRefresh,
     {IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST},
     {kCI, kCC, kCG}},
    {2530,
     125,
     6632,
     kRgbNone,
     0,
     kShowOnly,
     kNoRefresh,
     {IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST},
     {kCI, kCC, kCG}},
    {2589,
     128,
     6633,
     kRgbRecord,
     0,
     kNoRefresh,
     kRefill,
     {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST, IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_TEXT_HALFTONE_LIST, IDC_COLOR_SETTING_GRAPH_RGB_PROF_LIST,
      IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST, IDC_COLOR_SETTING_SIMULATION_PROF_LIST,
      IDC_COLOR_SETTING_MATCH_PAPER_COLOR, IDC_COLOR_SETTING_SIMU_CMYK_GRAY_LIST},
     Join({kImgRgb,
           {kCI, RECORD(ImageDestSc)},
           kTxtRgb,
           {kCC, RECORD(CharDestSc)},
           kGraRgb,
           {kCG, RECORD(GraphDestSc)},
           kSimFields})},
    {IDC_SHEET_DLG_COLOR_SETTING,
     123,
     6632,
     kRgbCommon,
     0,
     kNoRefresh,
     kNoRefresh,
     {IDC_COLOR_SETTING_RGB_PROF_LIST, IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_IMG_HALFTONE_LIST, IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
      IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST, IDC_COLOR_SETTING_TEXT_HALFTONE_LIST,
      IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_LIST, IDC_COLOR_SETTING_GRAPH_RGB_GRAY_LIST,
      IDC_COLOR_SETTING_GRAPH_HALFTONE_LIST},
     {SPAN(nCommonRGBColor), RECORD(ImageRGBSc), kCI, RECORD(CharRGBSc), kCC, RECORD(GraphRGBSc), kCG}},
};
// Must name the rows of kVariants in their order. k123A is the row with lockControlsOnly set,
// k123B the one without, and k2590 the row of IDC_SHEET_DLG_COLOR_SETTING.
enum VariantIndex { k122, k123A, k123B, k124, k125, k128, k2505, k2506, k2507, k2508, k2529, k2530, k2589, k2590 };

// ---- reading and writing the settings ----

const void* PageOf(HWND dialog) { return reinterpret_cast<const void*>(GetWindowLongPtrW(dialog, DWLP_USER)); }
// The live settings as bytes, for use with the offsets of Ctl. The dialog edits them in place
// while it is open, and Cancel puts the saved copy back. The result can be null, so callers test
// it first.
BYTE* Settings(HWND dialog) { return reinterpret_cast<BYTE*>(GetDocSettings(PageOf(dialog))); }

// True for kinds whose field is a SHORT. The rest are single bytes packed side by side: a wide
// write to the image colour match at 5597 would also overwrite the halftone at 5598.
bool Wide(const Ctl& c) {
    return c.kind == kCommon || c.kind == kRgb || c.kind == kDest || c.kind == kSim || c.kind == kCmyk;
}
// The value is copied out with memcpy, so the offset need not be aligned for a SHORT. A SHORT
// keeps its sign when widened to LONG, while a byte field gives 0 to 255.
LONG ReadField(const BYTE* o, const Ctl& c) {
    if (Wide(c)) {
        SHORT v;
        std::memcpy(&v, o + c.field, 2);
        return v;
    }
    return o[c.field];
}
// The width is passed in because StoreSameAs writes a graphics field without having its Ctl.
// Values are cut to 16 or 8 bits without a check.
void WriteField(BYTE* o, size_t field, bool wide, LONG value) {
    if (wide) {
        const SHORT v = static_cast<SHORT>(value);
        std::memcpy(o + field, &v, 2);
    } else {
        o[field] = static_cast<BYTE>(value);
    }
}

// The item data of a combo box's selection: 0 for a control the template lacks, false for no selection.
bool SelectedData(HWND dialog, WORD id, LONG* value) {
    HWND combo = GetDlgItem(dialog, id);
    *value = 0;
    // Counts as success with value 0, so callers write 0 to the field of a control the template
    // lacks. A combo box that exists without a selection gives false instead, and the field is
    // left alone.
    if (!combo) return true;
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected.
    if (sel < 0) return false;
    *value = static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    return true;
}

// Each object has its own list, taken from the page. A value other than 0 or 1 means graphics.
const OptionItem* RgbListOf(const void* page, int object) {
    return object == 0   ? GetImgRgbProfileList(page)
           : object == 1 ? GetTextRgbProfileList(page)
                         : GetGraphRgbProfileList(page);
}
// The entries that come before any resident profiles. Fill and DrawCombo both take the list from
// here, so the text drawn matches the entries inserted.
const OptionItem* BuiltInList(const void* page, const Ctl& c) {
    return c.kind == kRgb ? RgbListOf(page, c.object) : DdColorListItems(c.list);
}

void ClearRecord(BYTE* o, size_t record) { std::memset(o + record, 0, kRec); }
// A null source clears the record, so that the details of the previous profile do not stay behind
// the new key value.
void CopyRecord(BYTE* o, size_t record, const ColorProfileRecord* r) {
    if (r)
        std::memcpy(o + record, r, kRec);
    else
        ClearRecord(o, record);
}
// A cleared record named after the built-in entry of value v of a list.
void NameRecord(BYTE* o, size_t record, const OptionItem* list, LONG v) {
    // Cleared before the lookup: a value that is not in the list leaves an all-zero record, not
    // the old one.
    ClearRecord(o, record);
    if (const OptionItem* item = FindOptionByValue(list, v)) {
        OemProfile p = {};
        // The count includes the terminating zero, so at most 40 characters of the name are kept.
        lstrcpynW(p.szProfileName, item->szText, 41);
        std::memcpy(o + record, &p, sizeof p);
    }
}
// The record that goes with an RGB source value.
void StoreRgbRecord(BYTE* o, const void* page, size_t record, const OptionItem* list, LONG v) {
    // Values from 256 up stand for resident profiles, counted from 256: 258 copies resident
    // profile 2. Lower values are built-in entries, for which the record gets nothing but the
    // entry's name.
    if (v >= 256)
        CopyRecord(o, record, ResidentProfile(ResidentRgbProfiles(page), v - 256));
    else
        NameRecord(o, record, list, v);
}

// Compares without regard to case, on the first 41 characters at most. The bounded copies also
// give lstrcmpiW terminated strings when a stored name fills its field completely.
bool SameName(const WCHAR* a, const WCHAR* b) {
    WCHAR x[42] = {}, y[42] = {};
    lstrcpynW(x, a, 42);
    lstrcpynW(y, b, 42);
    return lstrcmpiW(x, y) == 0;
}
// Position of the first resident profile with the download name held in the record, or -1 if there
// is none or no list. A name still finds its profile after the list has been reordered, which a
// stored index would not.
LONG FindResidentByDownloadName(const ResidentProfileList* list, const BYTE* record) {
    OemProfile p;
    std::memcpy(&p, record, sizeof p);
    for (LONG i = 0; list && i < list->nCount; ++i)
        if (SameName(ResidentProfile(list, i)->Profile.szDownloadName, p.szDownloadName)) return i;
    return -1;
}

// ---- fill, show, store ----

void Insert(HWND combo, LPCWSTR text, LONG data) {
    // Inserting at the current count appends the entry. CB_INSERTSTRING does not sort even in a
    // box with the sort style, unlike CB_ADDSTRING; Show and Store rely on this order for the
    // destination lists.
    const LRESULT at = SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(SendMessageW(combo, CB_GETCOUNT, 0, 0)),
                                    reinterpret_cast<LPARAM>(text));
    // A failed insertion returns a negative code, and there is then no entry to attach the value
    // to.
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}
// Item data is the base plus the index in the resident list, not the position in the box. An entry
// whose name cannot be formatted is skipped without shifting the others: with base 128 and entry 1
// skipped, the data run 128, 130.
void InsertResident(HWND combo, const ResidentProfileList* list, LONG base) {
    for (LONG i = 0; list && i < list->nCount; ++i) {
        WCHAR text[260] = {};
        if (FormatColorProfileName(ResidentProfile(list, i), text)) Insert(combo, text, base + i);
    }
}

// Builds the list of one combo box: built-in entries first, then the resident profiles its kind
// allows. It leaves no selection, so a Show has to follow, as in Refill.
void Fill(HWND dialog, const Variant& v, const Ctl& c) {
    HWND combo = GetDlgItem(dialog, c.id);
    if (!combo || c.kind == kCheck || c.kind == kSameAs) return;
    const void* page = PageOf(dialog);
    // Fill runs again on activation and reload; without this reset the entries would be added a
    // second time.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The list ends at the first entry with an empty szName; a null list adds nothing.
    for (const OptionItem* o = BuiltInList(page, c); o && o->szName[0]; ++o) Insert(combo, o->szText, o->nValue);
    if (c.kind == kRgb && v.rgb == kRgbRecord) AddResidentRgbProfiles(dialog, c.id);
    if (c.kind == kDest) InsertResident(combo, ResidentDestinationProfiles(page), 128);
    if (c.kind == kSim) InsertResident(combo, ResidentSimulationProfiles(page), 128);
}

// Position of the first entry carrying this item data, or -1. Positions and values differ, so a
// stored value has to be searched for before it can be selected.
int FindData(HWND combo, LONG data) {
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) return i;
    return -1;
}

// Declared early because Show falls back to Store, which is defined further down.
void Store(HWND dialog, const Variant& v, const Ctl& c);

// Carries a setting to its control. It is not a pure read: when a stored value has no entry in the
// list, it selects the first entry and stores that, so showing a dialog can change the settings.
void Show(HWND dialog, const Variant& v, const Ctl& c) {
    BYTE* o = Settings(dialog);
    if (!o) return;
    if (c.kind == kSameAs) {
        // 1 means graphics follow the image; any other value is shown as following the text. Both
        // buttons are set explicitly so that exactly one is checked.
        const bool image = o[c.field] == 1;
        CheckDlgButton(dialog, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE, image ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_COLOR_SETTING_GRAPH_MATCH_TEXT, image ? BST_UNCHECKED : BST_CHECKED);
        return;
    }
    HWND control = GetDlgItem(dialog, c.id);
    if (!control) return;
    if (c.kind == kCheck) {
        SendMessageW(control, BM_SETCHECK, o[c.field] ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    }
    const LONG value = ReadField(o, c);
    int at = -1;
    // The key of a destination says just whether a resident profile is used, so which one is found
    // by the download name in the record. Position 0 is the built-in entry and shifts the rest by
    // one: resident profile 2 is selected at position 3.
    if (c.kind == kDest) {
        at = value == 0 ? 0 : FindResidentByDownloadName(ResidentDestinationProfiles(PageOf(dialog)), o + c.record);
        if (value != 0 && at >= 0) at += 1;
    } else {
        at = FindData(control, value);
        // When the stored mode matches no item data, the profile is looked up by the name in its
        // record. Resident profile 1 then gives item data 129, which is searched for in the box.
        if (at < 0 && c.kind == kSim) {
            const LONG i = FindResidentByDownloadName(ResidentSimulationProfiles(PageOf(dialog)), o + c.record);
            if (i >= 0) at = FindData(control, 128 + i);
        }
    }
    // For a plain field, -1 clears the selection and the stored value is kept. As Store skips a
    // box without a selection, pressing OK does not replace that value either.
    if (at >= 0 || c.kind == kPlain) {
        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(at), 0);  // a plain field of no entry shows none
        return;
    }
    // The stored value is no longer offered, so the first entry is taken and written back;
    // otherwise the dialog would show one choice while the settings held another.
    SendMessageW(control, CB_SETCURSEL, 0, 0);
    Store(dialog, v, c);
}

// The graphics values the same-as radio buttons write from the object the graphics follow.
void StoreSameAs(HWND dialog, const Variant& v) {
    BYTE* o = Settings(dialog);
    if (!o) return;
    // The choice is read from the radio button and not from nColorGraphics, so the buttons must
    // have been shown before this runs, as the reload message does through Refill.
    const bool image = IsDlgButtonChecked(dialog, IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE) == BST_CHECKED;
    o[OFF(nColorGraphics)] = image ? 1 : 0;
    // The values are taken from the combo boxes of the followed object, so they are what the user
    // currently sees.
    const WORD rgb = image ? IDC_COLOR_SETTING_IMG_RGB_PROF_LIST : IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
               match = image ? IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST : IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
               gray = image ? IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST : IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
               halftone = image ? IDC_COLOR_SETTING_IMG_HALFTONE_LIST : IDC_COLOR_SETTING_TEXT_HALFTONE_LIST;
    LONG value;
    LONG source = 0;
    // For 'C' the lookup is skipped and the RGB source of graphics stays as it was. For 'A' and
    // 'B' it is also false when the box has no selection.
    const bool hasSource = (v.sameAs == 'A' || v.sameAs == 'B') && SelectedData(dialog, rgb, &source);
    if (hasSource) WriteField(o, OFF(nGraphicsRGBColor), true, source);
    // Match, gray and halftone go to bytes 0, 2 and 1 of the graphics group, the same layout as
    // for image and text. A box without a selection leaves its byte unchanged.
    if (SelectedData(dialog, match, &value)) o[kGraph + 0] = static_cast<BYTE>(value);
    if (SelectedData(dialog, gray, &value)) o[kGraph + 2] = static_cast<BYTE>(value);
    if (SelectedData(dialog, halftone, &value)) o[kGraph + 1] = static_cast<BYTE>(value);
    // The record has to follow the value written above. A source of 257 copies resident profile 1
    // into GraphRGBSc; a built-in source is named from the graphics list, not from that of the
    // followed object.
    if (v.sameAs == 'A' && hasSource)
        StoreRgbRecord(o, PageOf(dialog), OFF(GraphRGBSc), GetGraphRgbProfileList(PageOf(dialog)), source);
}

// Carries a control's state to its setting, the reverse of Show. For a profile kind the record is
// written along with the key, so that the two describe the same choice.
void Store(HWND dialog, const Variant& v, const Ctl& c) {
    BYTE* o = Settings(dialog);
    if (!o) return;
    const void* page = PageOf(dialog);
    switch (c.kind) {
        case kSameAs: StoreSameAs(dialog, v); return;
        case kCheck: {
            HWND box = GetDlgItem(dialog, c.id);
            // A check box the template lacks is stored as 0.
            o[c.field] = box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
            return;
        }
        case kSim: StoreSimulationProfile(dialog); return;
        case kDest: {
            HWND combo = GetDlgItem(dialog, c.id);
            LRESULT p = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : 0;
            // No selection counts as the built-in entry at position 0, unlike the other lists,
            // where the field keeps its value.
            if (p < 0) p = 0;
            // The key holds 0 or 128 and nothing finer; the record tells which profile was meant.
            // Position 3 stores 128 and copies resident profile 2.
            WriteField(o, c.field, true, p == 0 ? 0 : 128);
            if (p == 0)
                ClearRecord(o, c.record);
            else
                CopyRecord(o, c.record, ResidentProfile(ResidentDestinationProfiles(page), static_cast<LONG>(p - 1)));
            return;
        }
        default: break;
    }
    LONG value;
    if (!SelectedData(dialog, c.id, &value)) return;  // nothing chosen: the field keeps its value
    WriteField(o, c.field, Wide(c), value);
    // The value alone does not identify a resident profile once the list changes, so dialogs with
    // records store the profile details too.
    if (c.kind == kRgb && v.rgb == kRgbRecord) StoreRgbRecord(o, page, c.record, RgbListOf(page, c.object), value);
}

// Visits the controls of the dialog in the order of its Variant; an id without a row in kControls
// is passed over.
template <class Op>
void ForEach(const Variant& v, Op&& op) {
    for (WORD id : v.order)
        if (const Ctl* c = FindCtl(id)) op(*c);
}
void FillAll(HWND d, const Variant& v) {
    ForEach(v, [&](const Ctl& c) { Fill(d, v, c); });
}
void ShowAll(HWND d, const Variant& v) {
    ForEach(v, [&](const Ctl& c) { Show(d, v, c); });
}
void StoreAll(HWND d, const Variant& v) {
    ForEach(v, [&](const Ctl& c) { Store(d, v, c); });
}
// Filling empties the selections, so showing has to come second. Since Show may call Store, the
// boxes are also all filled before the first value can be written back.
void Refill(HWND d, const Variant& v) {
    FillAll(d, v);
    ShowAll(d, v);
}

// Compares with the id of the row found, not the id passed in, so the text radio button counts as
// present when the order lists the image one.
bool InDialog(const Variant& v, WORD id) {
    const Ctl* c = FindCtl(id);
    if (!c) return false;
    for (WORD o : v.order)
        if (o == c->id) return true;
    return false;
}

// ---- help, locking, drawing ----

std::vector<DWORD> HelpTable(HWND dialog) {
    // Built for the dialog at hand: rows of controls its template lacks are left out.
    std::vector<DWORD> table;
    for (const auto& row : kHelpTopics)
        if (GetDlgItem(dialog, static_cast<int>(row[0]))) table.insert(table.end(), {row[0], row[1]});
    // A pair of zeros ends a help id table, as the Windows help calls expect.
    table.insert(table.end(), {0, 0});
    return table;
}

// Disables the controls for a user without permission to change settings. OK, Cancel and Help are
// in neither list, so the dialog can still be read and closed.
void LockControls(HWND dialog, const Variant& v) {
    std::vector<int> ids;
    if (v.lockControlsOnly) {
        ids = {IDC_COLOR_SETTING_IMG_RGB_PROF_LIST,
               IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_LIST,
               IDC_COLOR_SETTING_IMG_RGB_GRAY_LIST,
               IDC_COLOR_SETTING_IMG_HALFTONE_LIST,
               IDC_COLOR_SETTING_TEXT_RGB_PROF_LIST,
               IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_LIST,
               IDC_COLOR_SETTING_TEXT_RGB_GRAY_LIST,
               IDC_COLOR_SETTING_TEXT_HALFTONE_LIST,
               IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE,
               IDC_COLOR_SETTING_GRAPH_MATCH_TEXT,
               IDC_COLOR_SETTING_DEFAULT};
    } else {
        // The help table doubles as the list of labelled controls, so labels are greyed along with
        // their boxes, and a control added to kHelpTopics becomes lockable too. The ids tested
        // here stay enabled, the last of them in the 122 dialog only.
        for (const auto& row : kHelpTopics)
            if (row[0] != 1069 && row[0] != 1636 && !(v.templateId == 122 && row[0] == 1507))
                ids.push_back(static_cast<int>(row[0]));
    }
    for (int id : ids)
        if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, FALSE);
}

// Draws one entry of an owner-drawn combo box. The kind picks the routine, since RGB, simulation
// and destination entries each have their own; the rest share the plain one. An unknown control id
// draws nothing.
void DrawCombo(HWND dialog, const DRAWITEMSTRUCT* item) {
    const Ctl* c = FindCtl(static_cast<WORD>(item->CtlID));
    if (!c) return;
    const OptionItem* list = BuiltInList(PageOf(dialog), *c);
    switch (c->kind) {
        case kRgb:
        case kCommon: DrawRgbProfileItem(dialog, item, list); break;
        case kSim: DrawSimulationItem(dialog, item); break;
        case kDest: DrawDestinationItem(dialog, item, list); break;
        default: DrawOptionItem(dialog, item, list); break;
    }
}

// ---- the frame ----

void Opening(HWND dialog, const Variant& v, LPARAM lParam) {
    // Has to come first: PageOf reads this slot, and the settings are reached through it in Fill,
    // Show and Store.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const void* page = PageOf(dialog);
    BindDialogServices(dialog, page, DdDispTable(kDlgColorSetting), v.hint);
    OEMDEV* o = GetDocSettings(page);
    OEMDEV* saved = GetSavedDocSettings(page);
    // The copy Cancel goes back to. It must be taken before Refill, because Show may already
    // replace a value that is no longer in its list.
    if (o && saved) std::memcpy(saved, o, OEMDEV_SIZE);
    Refill(dialog, v);
    // The download button is disabled only when the service is there and answers that no download
    // manager is installed; without the service the button stays as it is.
    if (auto installed = UiProc<IsInstalledDLManager_fn>(UI_IsInstalledDLManager))
        if (!installed())
            if (HWND button = GetDlgItem(dialog, IDC_COLOR_SETTING_PROFILE_DOWNLOAD)) EnableWindow(button, FALSE);
    if (!HasChangePermission(page)) LockControls(dialog, v);
    if (v.templateId == 2505) {
        const ModelData* model = DdModel();
        // Without model data, or with the flag at zero, the manage-profile button and its icon are
        // hidden and disabled.
        if (!model || !model->ColorSetting_MngProf)
            for (int id : {IDC_COLOR_SETTING_MANAGE_PROFILE, IDC_COLOR_SETTING_MANAGE_PROFILE_ICON})
                if (HWND item = GetDlgItem(dialog, id)) {
                    ShowWindow(item, SW_HIDE);
                    EnableWindow(item, FALSE);
                }
    }
}

// Handles one user change: store it, let the constraints judge the settings as changed, go back if
// they refuse, then update the hints. The constraints work on the stored settings, so the new
// value has to be written before they run.
LONG ChangeStep(HWND dialog, const Variant& v, const Ctl& c, WORD id) {
    BYTE* o = Settings(dialog);
    if (!o) return 1;
    // Read before Store overwrites it; this is the value put back on a refusal.
    const LONG kept = ReadField(o, c);
    Store(dialog, v, c);
    if (RefusedChange(RunDialogConstraints(dialog, id))) {
        WriteField(o, c.field, Wide(c), kept);
        // The control still displays the refused choice, so it is set again from the restored
        // field.
        Show(dialog, v, c);
    }
    // Runs after a refusal too, so that the hints match whatever value was finally kept.
    RunDialogHints(dialog, PageOf(dialog), v.hint);
    return 1;
}

LONG Default(HWND dialog, const Variant& v, LONG* handled) {
    const void* page = PageOf(dialog);
    OEMDEV* p = GetDocSettings(page);
    OEMDEV* q = GetDefaultDocSettings(page);
    FocusDefaultButton(dialog);
    if (!p || !q) return 0;
    // Copies range by range instead of the whole structure, so settings edited elsewhere keep
    // their values.
    for (const Span& s : v.defaults)
        std::memcpy(reinterpret_cast<BYTE*>(p) + s.offset, reinterpret_cast<const BYTE*>(q) + s.offset, s.size);
    // Constraints may adjust the fields just copied, so they run before ShowAll, which then
    // displays the final values. Id 0 means that no single control caused the change.
    RunDialogConstraints(dialog, 0);
    RunDialogHints(dialog, page, v.hint);
    ShowAll(dialog, v);
    if (handled) *handled = 1;
    return 0;
}

// Results go back through two channels: the return value and *handled, which take() sets when the
// caller passed a pointer. A plain return leaves *handled untouched.
LONG Command(HWND dialog, const Variant& v, WPARAM wParam, LONG* handled) {
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    auto take = [&](LONG result) {
        if (handled) *handled = 1;
        return result;
    };
    const void* page = PageOf(dialog);
    switch (id) {
        case IDOK:
            // Most fields were stored as the user changed them. This pass also picks up what was
            // not, such as the edge boxes of 2505 and graphics values that follow image or text.
            StoreAll(dialog, v);
            EndDialog(dialog, 1);
            return take(1);
        case IDCANCEL: {
            OEMDEV* o = GetDocSettings(page);
            const OEMDEV* saved = GetSavedDocSettings(page);
            // Undoes everything stored since the dialog opened, as changes go straight into the
            // live settings. Leaving this out would make Cancel act like OK.
            if (o && saved) std::memcpy(o, saved, OEMDEV_SIZE);
            EndDialog(dialog, 2);
            return take(1);
        }
        // 9 is IDHELP, the standard id of a Help button.
        case 9: ShowDriverHelp(dialog, HELP_CONTEXT, v.helpTopic); return take(0);
        case IDC_COLOR_SETTING_DEFAULT: return Default(dialog, v, handled);
        case IDC_COLOR_SETTING_PROFILE_DOWNLOAD:
        case IDC_COLOR_SETTING_MANAGE_PROFILE: return 1;  // the host's own buttons
        default: break;
    }
    const Ctl* c = FindCtl(id);
    // A template may hold controls its Variant does not list; their commands are left unhandled so
    // that no field is written for them.
    if (!c || !InDialog(v, id)) return 0;
    const bool combo = c->kind != kCheck && c->kind != kSameAs;
    // CBN_SELENDOK arrives when the user accepts an entry, not while moving through the list. The
    // selections Show makes send no such notice, so setting a box from code does not lead back
    // here.
    if (combo ? code != CBN_SELENDOK : code != BN_CLICKED) return 0;
    // Clicks on these boxes run no constraints and no hints in the 2505 dialog. In the 2506 dialog
    // the same boxes go through ChangeStep.
    if (v.templateId == 2505 &&
        (id == IDC_COLOR_SETTING_IMG_EDGE || id == IDC_COLOR_SETTING_TEXT_EDGE || id == IDC_COLOR_SETTING_GRAPH_EDGE))
        return 0;  // stored at OK only
    return take(ChangeStep(dialog, v, *c, id));
}

// The one message procedure behind all the handlers. Messages it does not deal with return 0 with
// *handled untouched.
LONG Frame(const Variant& v, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LONG* handled) {
    auto take = [&](LONG result) {
        if (handled) *handled = 1;
        return result;
    };
    switch (message) {
        case WM_INITDIALOG: Opening(dialog, v, lParam); return take(0);
        case WM_COMMAND: return Command(dialog, v, wParam, handled);
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // This message can arrive before WM_INITDIALOG, when no page is bound yet, so the
            // height is a constant and nothing is read from the page.
            if (!m || m->CtlType != ODT_COMBOBOX) return 0;
            m->itemHeight = 16;
            return take(1);
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item) return 0;
            if (item->CtlType == ODT_COMBOBOX) {
                DrawCombo(dialog, item);
                return take(1);
            }
            // Owner-drawn buttons are left to a service of the UI module; if it is missing, the
            // message stays unhandled.
            auto draw = UiProc<ReqDrawStopInfoIconExp_fn>(UI_ReqDrawStopInfoIconExp);
            if (item->CtlType != ODT_BUTTON || !draw) return 0;
            draw(dialog, static_cast<int>(item->CtlID), item);
            return take(1);
        }
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
            // The help call receives a pointer into this vector, so the vector has to outlive the
            // call.
            const std::vector<DWORD> table = HelpTable(dialog);
            if (info)
                ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP,
                               reinterpret_cast<ULONG_PTR>(table.data()));
            return take(0);
        }
        case WM_CONTEXTMENU: {
            const std::vector<DWORD> table = HelpTable(dialog);
            ShowDriverHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(table.data()));
            return take(0);
        }
        case WM_ACTIVATE:
            if (v.activate == kNoRefresh) return 0;
            // Activation can come before WM_INITDIALOG has stored the page, and then there is
            // nothing to refresh. Losing activation is marked as handled but changes nothing.
            if (PageOf(dialog) && LOWORD(wParam) != WA_INACTIVE) {
                // Settings may have changed while another window was active: the constraints
                // settle them first, then the hints, and the controls are brought up to date last.
                RunDialogConstraints(dialog, 0);
                RunDialogHints(dialog, PageOf(dialog), v.hint);
                if (v.activate == kRefill)
                    Refill(dialog, v);
                else
                    ShowAll(dialog, v);
            }
            return take(0);
        case WM_COLOR_SETTING_RELOAD:
            if (v.reload == kNoRefresh) return 0;
            Refill(dialog, v);
            // Must follow Refill, which sets the radio buttons and selections that StoreSameAs
            // reads. The lists may have changed, so the graphics values and record are copied
            // afresh from the followed object.
            if (v.reload == kRefillThenSameAs) StoreSameAs(dialog, v);
            return take(1);
        // Ends the binding made by BindDialogServices in Opening.
        case WM_DESTROY: UnbindDialogServices(); return take(0);
        default: return 0;
    }
}

}  // namespace

// A handler is a bare function pointer and cannot carry its Variant, so the macro makes one small
// function per row and fixes the row inside it.
#define COLOR_HANDLER(name, index)                                                             \
    LONG WINAPI name(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LONG* handled) { \
        return Frame(kVariants[index], dialog, message, wParam, lParam, handled);              \
    }
COLOR_HANDLER(ColorSettingDlg122, k122)
COLOR_HANDLER(ColorSettingDlg123A, k123A)
COLOR_HANDLER(ColorSettingDlg123B, k123B)
COLOR_HANDLER(ColorSettingDlg124, k124)
COLOR_HANDLER(ColorSettingDlg125, k125)
COLOR_HANDLER(ColorSettingDlg128, k128)
COLOR_HANDLER(ColorSettingDlg2505, k2505)
COLOR_HANDLER(ColorSettingDlg2506, k2506)
COLOR_HANDLER(ColorSettingDlg2507, k2507)
COLOR_HANDLER(ColorSettingDlg2508, k2508)
COLOR_HANDLER(ColorSettingDlg2529, k2529)
COLOR_HANDLER(ColorSettingDlg2530, k2530)
COLOR_HANDLER(ColorSettingDlg2589, k2589)
COLOR_HANDLER(ColorSettingDlg2590, k2590)

ColorSettingHandler ColorSettingHandlerFor(LONG templateId) {
    switch (templateId) {
        case 122: return ColorSettingDlg122;
        case 123: {
            const ModelData* model = DdModel();
            // Template 123 has two handlers, told apart by the model: type 3 locks just the combo
            // boxes, radio buttons and Default. Without model data the other one is used.
            return model && model->Dlg_ColorSetting == 3 ? ColorSettingDlg123A : ColorSettingDlg123B;
        }
        case 124: return ColorSettingDlg124;
        case 125: return ColorSettingDlg125;
        case 128: return ColorSettingDlg128;
        case 2505: return ColorSettingDlg2505;
        case 2506: return ColorSettingDlg2506;
        case 2507: return ColorSettingDlg2507;
        case 2508: return ColorSettingDlg2508;
        case 2529: return ColorSettingDlg2529;
        case 2530: return ColorSettingDlg2530;
        case 2589: return ColorSettingDlg2589;
        case IDC_SHEET_DLG_COLOR_SETTING: return ColorSettingDlg2590;
        // A template id without a handler gives null, so the caller has to test the result before
        // calling it.
        default: return nullptr;
    }
}

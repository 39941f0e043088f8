// Which controls of the document pages the printer model makes available at all: a control is
// available unless a rule of the table names it. The pages hide what is unavailable; My Tab offers
// only what is available.
#include <cstring>
#include <initializer_list>

#include "base/session_accessors.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "win/kernel.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/preset_file_dialog_ids.h"
#include "ids/quality_ids.h"
#include "ids/sheet_ids.h"
#include "ids/stamp_ids.h"

namespace {

// What a rule may look at besides the model data. IsMyTabItemAvailable builds one Context for each
// call and hands it by reference to the test of the one matching rule, so nothing is kept between
// calls. A test has to cope with both fields in their empty form, because a caller without a page
// parameter gets null settings and a false sheet flag.
struct Context {
    // A test has to check this before reading through it. The media type icon rule does so in its
    // second half: with PaperSourceTraySetting on and no settings, that half is simply false.
    const OEMDEV* settings;  // null without a page parameter
    // False both for a session of another kind and when no session is known. Rules that demand it
    // therefore hide their controls in either case, for example the blank paper, image compression
    // and pattern controls.
    bool sheet;              // a property-sheet session of the user-interface core
};

using Test = bool (*)(const ModelData& m, const Context& c);

// One row of the table: a group of controls that appear and disappear together, and the test that
// decides for all of them.
struct Rule {
    // The list does not own its numbers, it only refers to an array made from the braces. That
    // array lives as long as kRules because the table is initialised in place. A Rule built in a
    // function and copied out would be left pointing at numbers that are gone.
    std::initializer_list<int> ids;
    // A plain function pointer, so a lambda stored here cannot capture anything. Whatever a test
    // needs has to come in through the model or the Context.
    Test available;
};

// Used by the driver booklet rule, which outside a sheet session withholds the control on this
// system. Major version 4 alone is not enough, since Windows 95 reports it as well, so the
// platform is compared too. Windows 2000 reports 5 and gives false, and so does a failed version
// call.
bool IsNt4() {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    // GetVersionExW reads the size to learn which structure it was given and fails when it is not
    // set, which would make the answer false on every system.
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4;
}

// Counts only as far as its caller needs, which is whether there is more than one resolution to
// choose from. The result is capped at 2 and must not be taken for the real number of records. A
// null table gives 0, a single named record gives 1 and hides the resolution controls, and five
// named records give 2.
LONG ResolutionCount(const ModelData& m) {
    LONG n = 0;
    // The table has to end in a record with an empty name, since no length is passed. The name is
    // looked at before the cap, so with two named records the third record is still read.
    for (const ResolutionRecord* r = m.pResolution; r && r->szName[0] && n < 2; ++r) ++n;
    return n;
}

// Makes a test from the name of a model field; any nonzero value counts as available, not just 1.
// CopyProtect shows the use of this: the values 1 and 2 both make the check box available, while
// the list has its own rule that asks for exactly 2.
#define ON(f) [](const ModelData& m, const Context&) { return m.f != 0; }
// Wraps a free expression over m and c in a test. It is variadic so that a comma inside the
// expression does not split it into several macro arguments. The void casts keep the compiler
// quiet about expressions that use only one of the parameters, or neither, such as RULE(false).
#define RULE(...)                              \
    [](const ModelData& m, const Context& c) { \
        (void)m;                               \
        (void)c;                               \
        return __VA_ARGS__;                    \
    }

// The lookup stops at the first row that contains an id, so an id belongs in one row only; a
// second row naming it would have no effect. Conditions have to be combined inside one expression.
// With Overlay on, Overlay_DlgType shows how rows share a field: 0 offers the overlay group
// without the create button, 1 adds that button and the switch edit field, 2 drops the overlay
// group and the create button for the switch group, and 3 makes both groups available.
const Rule kRules[] = {
    {{1007, IDC_PRESET_FILE_DIALOG_FILE_CONTROLS_MARK, IDC_SHEET_TWO_COLOUR_GRADATION_ICON,
      IDC_SHEET_TWO_COLOUR_GRADATION},
     RULE(false)},
    {{IDC_BASICS_MEDIA_TYPE_LIST, IDC_BASICS_MEDIA_TYPE}, RULE(!m.MediaTypeDetail)},
    {{IDC_BASICS_AUTO_TRAY}, ON(MediaTypeDetail)},
    {{IDC_BASICS_MEDIA_TYPE_ICON},
     RULE((m.MediaTypeDetail && !m.PaperSourceTraySetting) ||
          (m.PaperSourceTraySetting && c.settings && c.settings->nDefaultSource != 7))},
    {{IDC_QUALITY_DNST_TONER_SAVE, IDC_QUALITY_DNST_TONER_SAVE_ICON}, ON(Dnst_TonerSave)},
    {{IDC_QUALITY_DNST_DRAFT_PRINT_ICON, IDC_QUALITY_DNST_DRAFT_PRINT}, ON(Dnst_DraftPrint)},
    {{IDC_QUALITY_RESOLUTION_LIST, IDC_QUALITY_RESOLUTION, IDC_QUALITY_RESOLUTION_ICON}, RULE(ResolutionCount(m) > 1)},
    {{IDC_BASICS_COLLATE, IDC_BASICS_COLLATE_ICON, IDC_BASICS_COLLATE_PICTURE}, ON(Collate)},
    {{IDC_BASICS_JOB_OFFSET, IDC_BASICS_JOB_OFFSET_PICTURE, IDC_BASICS_JOB_OFFSET_ICON}, ON(JobOffset)},
    {{IDC_FINISH_DIVIDE_FINISH, IDC_FINISH_DIVIDE_OUTPUT, IDC_FINISH_DIVIDE_FINISH_EDIT, IDC_FINISH_DIVIDE_FINISH_SPIN,
      IDC_FINISH_DIVIDE_FINISH_RANGE, IDC_FINISH_DIVIDE_OUTPUT_ICON},
     ON(DivideOutput)},
    {{IDC_FINISH_STAPLE, IDC_FINISH_STAPLE_LIST, IDC_FINISH_STAPLE_ICON}, ON(Staple)},
    {{IDC_FINISH_STAPLE_WIDTH, IDC_FINISH_STAPLE_WIDTH_LIST, IDC_FINISH_STAPLE_WIDTH_ICON}, ON(StapleWidth)},
    {{IDC_FINISH_HOLE_PUNCH, IDC_FINISH_HOLE_PUNCH_LIST, IDC_FINISH_HOLE_PUNCH_ICON}, ON(HolePunch)},
    {{IDC_FINISH_CENTER_STAPLE, IDC_FINISH_CENTER_STAPLE_ICON}, ON(CenterStaple)},
    {{IDC_FINISH_CENTER_ERASE, IDC_FINISH_CENTER_ERASE_ICON}, ON(CenterErase)},
    {{IDC_LAYOUT_COMBINATION_LIST, IDC_LAYOUT_COMBINATION, IDC_LAYOUT_COMBINATION_ICON}, ON(Engine2in1)},
    {{IDC_LAYOUT_CHAPTER_TEXT, IDC_LAYOUT_CHAPTER_TEXT_EDIT, IDC_LAYOUT_CHAPTER, IDC_LAYOUT_CHAPTER_ICON}, ON(Chapter)},
    {{IDC_FINISH_FOLDING, IDC_FINISH_FOLDING_LIST, IDC_FINISH_FOLDING_ICON}, ON(Folding)},
    {{IDC_FINISH_TRIM, IDC_FINISH_TRIM_ICON}, ON(Trim)},
    {{IDC_LAYOUT_SET_BINDING_SHIFT, IDC_LAYOUT_BINDING_SHIFT, IDC_LAYOUT_BINDING_SHIFT_ICON}, ON(BindingShift)},
    {{IDC_FINISH_TANDEM, IDC_FINISH_TANDEM_ICON}, ON(Tandem)},
    {{IDC_LAYOUT_DRIVER_BOOKLET}, RULE(m.BookletPrint && (c.sheet || !IsNt4()))},
    {{IDC_BASICS_OUTPUT_METHOD, IDC_BASICS_OUTPUT_METHOD_LIST, IDC_BASICS_OUTPUT_METHOD_ICON, IDC_BASICS_USER_SETTING},
     ON(JobRetention)},
    {{IDC_FINISH_OUTPUT_ORDER, IDC_FINISH_OUTPUT_ORDER_LIST, IDC_FINISH_OUTPUT_ORDER_ICON}, ON(OutputOrder)},
    {{IDC_FINISH_OUTPUT_TRAY, IDC_FINISH_OUTPUT_TRAY_LIST, IDC_FINISH_OUTPUT_TRAY_ICON}, ON(OutputTray)},
    {{IDC_FINISH_PILE_MODE, IDC_FINISH_PILE_MODE_ICON}, ON(PileMode)},
    {{IDC_COVER_OHP_INTERLEAVE_ICON, IDC_COVER_OHP_INT_TRAY_ICON, IDC_COVER_OHP_INTERLEAVE, IDC_COVER_OHP_INT_TRAY,
      IDC_COVER_OHP_INT_TRAY_LIST},
     ON(OHP_Interleave)},
    {{1319, IDC_COVER_OHP_INTERLEAVE_LIST}, RULE(m.OHP_Interleave&& m.OHP_Interleave_op)},
    {{IDC_COVER_PER_PAGE_SETTING, IDC_COVER_PER_PAGE_EDIT, IDC_COVER_PER_PAGE_SETTING_LIST,
      IDC_COVER_PER_PAGE_SETTING_ICON},
     ON(PerPageSetting)},
    {{IDC_COVER_PI_BACK_COVER, IDC_COVER_PI_FRONT_COVER, IDC_COVER_PI_FRONT_COVER_LIST, IDC_COVER_PI_BACK_COVER_LIST,
      IDC_COVER_PI_FRONT_COVER_ICON, IDC_COVER_PI_BACK_COVER_ICON},
     ON(PICover)},
    {{IDC_COVER_PIF_INSERT_PAGE, IDC_COVER_PIF_INSERT_PAGE_EDIT, IDC_COVER_PIF_INSERT_PAGE_SPIN, IDC_COVER_PIF_RANGE,
      IDC_COVER_PIB_INSERT_PAGE, IDC_COVER_PIB_INSERT_PAGE_EDIT, IDC_COVER_PIB_INSERT_PAGE_SPIN, IDC_COVER_PIB_RANGE},
     ON(PICover_InsertPage)},
    {{IDC_STAMP_HEADER_FOOTER_DETAIL, IDC_STAMP_HEADER_FOOTER, IDC_STAMP_HEADER_FOOTER_OP,
      IDC_STAMP_HEADER_FOOTER_ICON},
     ON(HeaderFooterNumber_HeaderFooter)},
    {{IDC_STAMP_NUMBERING, IDC_STAMP_NUMBERING_DETAIL, IDC_STAMP_NUMBERING_ICON},
     RULE(m.HeaderFooterNumber_Number&& m.DateTimePage_DlgType != 3)},
    {{IDC_STAMP_DATE_TIME, IDC_STAMP_PAGE_NUMBER, IDC_STAMP_DATE_TIME_PAGE_DETAIL, IDC_STAMP_DATE_TIME_ICON,
      IDC_STAMP_PAGE_NUMBER_ICON},
     ON(DateTimePage)},
    {{IDC_STAMP_NUMBERING_STAMP, IDC_STAMP_NUMBERING_STAMP_ICON}, RULE(m.DateTimePage&& m.DateTimePage_DlgType == 3)},
    {{IDC_STAMP_COPY_PROTECT, IDC_STAMP_COPY_PROTECT_DETAIL, IDC_STAMP_COPY_PROTECT_ICON}, ON(CopyProtect)},
    {{IDC_STAMP_COPY_PROTECT_LIST}, RULE(m.CopyProtect == 2)},
    {{IDC_QUALITY_COLOR_SEPARATION_ICON, IDC_QUALITY_COLOR_SEPARATION}, ON(ColorSeparation)},
    {{IDC_BASICS_PAPER_OPTION1, IDC_BASICS_PAPER_OPTION1_ICON}, ON(PaperOption1)},
    {{IDC_BASICS_PAPER_OPTION2, IDC_BASICS_PAPER_OPTION2_ICON}, ON(PaperOption2)},
    {{IDC_LAYOUT_PRINT_POSITION_SETTING, IDC_LAYOUT_PRINT_POSITION_SETTING_ICON}, ON(PrintPosition)},
    {{IDC_STAMP_OVERLAY_SWITCH_LIST}, ON(Overlay)},
    {{IDC_STAMP_OVERLAY, IDC_STAMP_OVERLAY_ICON, IDC_STAMP_OVL_INFO}, RULE(m.Overlay&& m.Overlay_DlgType != 2)},
    {{IDC_STAMP_OVL_CREATE_ICON}, RULE(!m.Overlay || m.Overlay_DlgType != 2)},
    {{IDC_STAMP_OVL_CREATE}, RULE(m.Overlay&& m.Overlay_DlgType != 0 && m.Overlay_DlgType != 2)},
    {{IDC_STAMP_OVERLAY_SWITCH, IDC_STAMP_OVERLAY_SWITCH_COMBO, IDC_STAMP_OVERLAY_SWITCH_ICON,
      IDC_STAMP_OVL_HOST_DEVICE_INFO},
     RULE(m.Overlay&& m.Overlay_DlgType != 0 && m.Overlay_DlgType != 1)},
    {{IDC_STAMP_OVERLAY_SWITCH_EDIT}, RULE(m.Overlay&& m.Overlay_DlgType != 0)},
    {{IDC_STAMP_OVL_DOWNLOAD}, ON(PrinterOverlay_DLMgr)},
    {{IDC_LAYOUT_SET_IMAGE_SHIFT, IDC_LAYOUT_IMAGE_SHIFT, IDC_LAYOUT_IMAGE_SHIFT_ICON}, ON(ImageShift)},
    {{IDC_LAYOUT_TAB_IMAGE_SHIFT, IDC_LAYOUT_SET_TAB_IMAGE_SHIFT, IDC_LAYOUT_TAB_IMAGE_SHIFT_ICON}, ON(TABImageShift)},
    {{IDC_SHEET_EMAIL_NOTIFY, IDC_SHEET_EMAIL_NOTIFICATION_SETTING, IDC_SHEET_EMAIL_NOTIFY_EDIT,
      IDC_SHEET_EMAIL_NOTIFY_ICON},
     ON(EmailNotify)},
    {{IDC_SHEET_ACCOUNT_TRACK_SETTING}, RULE(m.AccountTrackSetting&& m.MultiDepartmentMng)},
    {{IDC_SHEET_ACCOUNT_TRACK}, ON(AccountTrackSetting)},
    {{IDC_SHEET_DEPARTMENT_PASSWORD, IDC_SHEET_DEPARTMENT_PASSWORD_RANGE, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT},
     RULE(m.AccountTrackSetting && !m.MultiDepartmentMng)},
    {{IDC_BASICS_AUTHENTICATION_SETTING, IDC_BASICS_AUTHENTICATION_SETTING_ICON},
     RULE(m.UserAuthentication || m.AccountTrackSetting)},
    {{IDC_SHEET_USER_AUTHENTICATION, IDC_SHEET_USER_AUTHENTICATION_SETTING}, ON(UserData)},
    {{IDC_LAYOUT_ADHESIVE_BIND, IDC_LAYOUT_ADHESIVE_BIND_ICON}, ON(AdhesiveBind)},
    {{IDC_FINISH_PERFECT_BINDING_ICON, IDC_FINISH_PERFECT_BINDING, IDC_FINISH_SET_PERFECT_BINDING}, ON(PerfectBinding)},
    {{IDC_FINISH_RING_BINDING_ICON, IDC_FINISH_RING_BINDING, IDC_FINISH_SET_RING_BINDING}, ON(RingBinding)},
    {{IDC_BASICS_TRAYS}, ON(PaperSourceTraySetting)},
    {{IDC_LAYOUT_ROTATE180}, ON(Rotate180)},
    {{IDC_LAYOUT_SAVE_BLANK_PAPER}, RULE(c.sheet&& m.SaveBlankPaper)},
    {{IDC_LAYOUT_SAVE_BLANK_PAPER_ICON}, RULE(c.sheet)},
    {{IDC_QUALITY_COLOR_ADJUSTMENT, IDC_QUALITY_COLOR_ADJUSTMENT_ICON}, ON(Dlg_ColorAdjust)},
    {{IDC_QUALITY_GLOSSY_MODE, IDC_QUALITY_GLOSSY_MODE_ICON}, ON(GlossyMode)},
    {{IDC_QUALITY_IMAGE_COMPRESSION, IDC_QUALITY_IMAGE_COMPRESSION_LIST, IDC_QUALITY_IMAGE_COMPRESSION_ICON},
     RULE(c.sheet&& m.ImageCompression)},
    {{IDC_QUALITY_PATTERN, IDC_QUALITY_PATTERN_LIST}, RULE(c.sheet&& m.Pattern)},
    // SelectColorUI: 0 "Disable", 2 "RadioButton".
    {{IDC_QUALITY_SELECT_COLOR, IDC_QUALITY_SELECT_COLOR_LIST, IDC_QUALITY_SELECT_COLOR_ICON},
     RULE(m.SelectColorUI != 0 && (c.sheet || m.SelectColorUI != 2))},
    {{IDC_QUALITY_SMOOTHING_ICON, IDC_QUALITY_SMOOTHING}, RULE(!m.Outline && m.Smoothing)},
    {{IDC_QUALITY_SMOOTHING_LIST}, RULE(!m.Outline && m.Smoothing && m.Smoothing_op)},
    {{IDC_QUALITY_THINNING_ICON, IDC_QUALITY_THINNING}, RULE(!m.Outline && m.Thinning)},
    {{IDC_QUALITY_THINNING_LIST}, RULE(!m.Outline && m.Thinning && m.Thinning_op)},
    {{IDC_QUALITY_OUTLINE}, ON(Outline)},
    {{IDC_QUALITY_THINNING_AREA_LIST, IDC_QUALITY_THINNING_AREA}, ON(ThinningArea)},
    {{IDC_QUALITY_PRINT_WITH_BLACK_ICON, IDC_QUALITY_PRINT_WITH_BLACK, IDC_QUALITY_PRINT_WITH_BLACK_LIST},
     ON(PrintWithBlack)},
    {{IDC_BASICS_FULL_BLEED, IDC_BASICS_FULL_BLEED_ICON}, ON(FullBleed)},
    {{IDC_BASICS_FULL_BLEED_POST_CARD, IDC_BASICS_FULL_BLEED_POST_CARD_ICON}, ON(FullBleed_PostCard)},
    {{IDC_SHEET_RECT_OUT_MODE, IDC_SHEET_RECT_OUT_MODE_ICON}, ON(RectOutMode)},
    {{IDC_SHEET_CHK_BLANK_RATIO_ICON, IDC_SHEET_CHK_BLANK_RATIO, IDC_SHEET_CHK_BLANK_RATIO_OP}, ON(ChkBlankRatio)},
    {{IDC_SHEET_EXCEL_JOB_CTRL, IDC_SHEET_EXCEL_JOB_CTRL_ICON}, ON(ExcelJobCtrl)},
    {{IDC_FINISH_PAPER_ARRANGEMENT, IDC_FINISH_PAPER_ARRANGEMENT_LIST, IDC_FINISH_PAPER_ARRANGEMENT_ICON},
     ON(PaperArrangement)},
    {{IDC_STAMP_CROP_MARK_ICON, IDC_STAMP_CROP_MARK, IDC_STAMP_CROP_MARK_DETAIL}, ON(CropMark)},
    {{IDC_FINISH_ENTRY_NAME_SELECT}, ON(EntryPaperName)},
    {{IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST,
      IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON,
      IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON,
      IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_ICON, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY,
      IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY},
     RULE(m.EntryPaperName&& m.EntryPaperType == 1)},
    {{IDC_BASICS_PAPER_PROFILE, IDC_BASICS_PAPER_PROFILE_LIST, IDC_BASICS_PAPER_PROFILE_ICON},
     RULE(m.EntryPaperName&& m.EntryPaperType == 2)},
    {{IDC_BASICS_OFFSET_SETTING}, ON(OffsetSetting)},
    {{IDC_COVER_F_COVER_PAPER_PROFILE, IDC_COVER_F_COVER_PAPER_PROFILE_LIST, IDC_COVER_F_COVER_PAPER_PROFILE_ICON},
     ON(FCover_PaperProfile)},
    {{IDC_COVER_B_COVER_PAPER_PROFILE, IDC_COVER_B_COVER_PAPER_PROFILE_LIST, IDC_COVER_B_COVER_PAPER_PROFILE_ICON},
     ON(BCover_PaperProfile)},
    {{IDC_BASICS_FEED_DIRECTION_ICON, IDC_BASICS_FEED_DIRECTION, IDC_BASICS_FEED_DIRECTION_LIST}, ON(FeedDirection)},
    {{IDC_FINISH_TAB_PAPER_EJECTION_ICON, IDC_FINISH_TAB_PAPER_EJECTION}, ON(TabPaperEjection)},
};

#undef ON
#undef RULE

}  // namespace

// Looks the id up row by row and runs the test of the row that holds it. Nothing is cached, so a
// changed default source or model shows at the next call. The page parameter may be null; the
// model rules still work then, while those that need a sheet session or the settings take their
// negative side.
BOOL IsMyTabItemAvailable(int id, SheetPage* pageParam) {
    const ModelData* m = ProcModel();
    // Without model data there is nothing to judge by, so every id passes, even those whose rule
    // is a plain false.
    if (!m) return TRUE;
    const SheetSession* s = pageParam ? SessionOf(pageParam) : nullptr;
    // Only the low byte of dwKind tells the kind, the higher bits are ignored: 0x100 still counts
    // as a sheet session, 0x101 does not. The session is tested first because it may be null.
    const Context c{pageParam ? GetDocSettings(pageParam) : nullptr, s && (s->dwKind & 0xFF) == 0};
    // The return inside the inner loop ends both loops, so a test that says no is final and the
    // default below is not reached.
    for (const Rule& rule : kRules)
        for (int candidate : rule.ids)
            if (candidate == id) return rule.available(*m, c) ? TRUE : FALSE;
    // A new control without a row thus shows on every model; one that depends on the model needs
    // its row in kRules.
    return TRUE;
}

// The settings viewer's Basic and Layout tabs: their row tables and fillers.
#include "dialogs/presets/preset_view_cells.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/nup_option_list.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "settings/text/oemdev_keys.h"
#include "texts/key_items.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

using namespace preset_view;

namespace preset_view {
namespace {

// ---- Basic tab ----
struct MediaRecord {
    bool copied;
    LONG type, weight, unit, color, punched;
};

// Starts from the plain media type and replaces the whole record when the default source has
// details of its own. With no model or no matching tray, copied stays false and weight, unit,
// color and punched stay 0. The weight, color and punched rows of kBasicTail test copied, so those
// zeros don't reach the screen, while the type row is shown either way.
MediaRecord Media(const ViewCtx& c) {
    MediaRecord r = {false, F(c, "nMediaType"), 0, 0, 0, 0};
    const LONG source = F(c, "nDefaultSource");
    // The keys are passed with their %d still in place, and the index travels beside them in i, so
    // the text must stay exactly as written.
    auto take = [&](const char* type, const char* weight, const char* unit, const char* color, const char* punched,
                    LONG i) {
        r = {true, F(c, type, i), F(c, weight, i), F(c, unit, i), F(c, color, i), F(c, punched, i)};
    };
    // Source 7 reads the single PTInfoAuto record, and other sources are looked up among the
    // PTInfoEach trays.
    if (source == 7) {
        if (c.m && c.m->MediaTypeDetail)
            take("PTInfoAuto.nPaperType2", "PTInfoAuto.nPaperWeight", "PTInfoAuto.nPaperWeightUnit",
                 "PTInfoAuto.nPaperColor", "PTInfoAuto.nPaperPrePunched", 0);
    } else if (c.m && c.m->PaperSourceTraySetting) {
        // Tray entries are found by their nValue, not by position: if source is 15 and entry 2
        // holds 15, the fields come from index 2. The first match wins.
        for (LONG i = 0; i < 11; ++i)
            if (F(c, "PTInfoEach[%d].nValue", i) == source) {
                take("PTInfoEach[%d].nPaperType2", "PTInfoEach[%d].nPaperWeight", "PTInfoEach[%d].nPaperWeightUnit",
                     "PTInfoEach[%d].nPaperColor", "PTInfoEach[%d].nPaperPrePunched", i);
                break;
            }
    }
    return r;
}

// Leaves out untouched when there is no model. Run hands in a zeroed buffer, so the cell then
// stays empty.
void WeightText(const ViewCtx& c, WCHAR* out) {
    const MediaRecord r = Media(c);
    if (!c.m) return;
    // A model without weight units treats the weight as a value to look up in its own list, so the
    // unit plays no part.
    if (!c.m->MediaType_WeightUnit) {
        ModelText(out, c.m->pMediaWeight, r.weight);
        return;
    }
    // The unit comes straight from byte 134 of the settings record when Dlg_DefaultMediaType is 1.
    // That read goes round the key table, so it depends on the layout of OEMDEV.
    const LONG unit = c.m->Dlg_DefaultMediaType == 1 ? reinterpret_cast<const BYTE*>(c.o)[134] : r.unit;
    WeightTextByValue(c.m, r.weight, unit, out, kCell);
}

// Common gate of the offset rows in kBasicTail. They split further on bCollate, so either the
// SortOn group or the SortOff group is listed, not both.
bool Offsets(const ViewCtx& c) { return c.m && c.m->OffsetSetting; }

// Fields in order: label key, indent, tick box, the two value cells, the condition for showing the
// row, and a chooser that replaces the key. The tab's rows are split into three tables because
// FillPresetViewBasic puts rows with computed texts between them.
const ViewRow kBasicHead[] = {
    {"ES_Orientation", 0, nullptr, LABEL(F(c, "nOrientation") == 1, "ES_Portrait", "ES_Landscape"), nullptr, nullptr,
     nullptr},
};
// These rows follow the two paper size rows and come before the zoom row, and the table order is
// the screen order.
const ViewRow kBasicMiddle[] = {
    {"ES_PaperProfile", 1, nullptr,
     CELL(ProfileName(c, "InTrayPPFValue", "PaperProFileNoSet", "PaperProfileNoSet", out)), nullptr,
     WHEN(c.m&& c.m->EntryPaperName&& c.m->EntryPaperType == 2), nullptr},
    {"ES_FeedDirection", 0, nullptr, LIST(pFeedDirection, "nFeedDirection"), nullptr, WHEN(c.m&& c.m->FeedDirection),
     nullptr},
    {"ES_FullBleed", 0, CHECK("nFullBleed"), nullptr, nullptr, WHEN(c.m&& c.m->FullBleed), nullptr},
    {"ES_FullBleed_PostCard", 0, CHECK("bFullBleed_PostCard"), nullptr, nullptr, WHEN(c.m&& c.m->FullBleed_PostCard),
     nullptr},
};
// With collating on, bOffset_SortOn equal to 1 lists the copies row and other values list the two
// sheets rows. With collating off, the relay flag makes the sheets cell repeat the copy count:
// nCopies 5 shows 5 whatever Offset_SortOffSheets holds.
const ViewRow kBasicTail[] = {
    {"ES_InTray", 0, nullptr, LIST(pInTray, "nDefaultSource"), nullptr, nullptr, nullptr},
    {"ES_MediaType", 0, nullptr, CELL(if (c.m) ModelText(out, c.m->pMediaType, Media(c).type)), nullptr, nullptr,
     nullptr},
    {"ES_MediaWeight", 0, nullptr, CELL(WeightText(c, out)), nullptr, WHEN(Media(c).copied&& c.m&& c.m->MediaWeight),
     nullptr},
    {"ES_MediaColor", 0, nullptr, CELL(if (c.m) ModelText(out, c.m->pMediaColor, Media(c).color)), nullptr,
     WHEN(Media(c).copied&& c.m&& c.m->MediaColor), nullptr},
    {"ES_MediaPrePunched", 0, nullptr, CELL(if (c.m) ModelText(out, c.m->pMediaPrePunched, Media(c).punched)), nullptr,
     WHEN(Media(c).copied&& c.m&& c.m->MediaPrePunched), nullptr},
    {"ES_EntryNameSetting_InTray", 0, nullptr, CELL(EntryName(c, "InTaryEntryName", out)), nullptr,
     WHEN(c.m&& c.m->EntryPaperName&& c.m->EntryPaperType == 1), nullptr},
    {"ES_HDDSave", 0, nullptr, LABEL(F(c, "bHDDSave"), "ES_HDDController", "ES_HDDEngine"), nullptr,
     WHEN(c.m&& c.m->HDDSave), nullptr},
    {"ES_PopupDocNameDlg", 0, CHECK("bPopupDocNameDlg"), nullptr, nullptr, WHEN(c.m&& c.m->PopupDocNameDlg), nullptr},
    {"ES_Copies", 0, nullptr, NUM("nCopies"), nullptr, nullptr, nullptr},
    {"ES_Collate", 0, CHECK("bCollate"), nullptr, nullptr, WHEN(c.m&& c.m->Collate), nullptr},
    {"ES_JobOffset", 0, CHECK("bJobOffset"), nullptr, nullptr, WHEN(c.m&& c.m->JobOffset), nullptr},
    {"ES_Offset_SortOn", 1, nullptr, nullptr, nullptr, WHEN(Offsets(c) && F(c, "bCollate")), nullptr},
    {"ES_Offset_SortOnCopies", 3, nullptr, NUM("Offset_SortOnCopies"), nullptr,
     WHEN(Offsets(c) && F(c, "bCollate") && F(c, "bOffset_SortOn") == 1), nullptr},
    {"ES_Offset_SortOnSheets", 3, nullptr, NUM("Offset_SortOnSheets"), nullptr,
     WHEN(Offsets(c) && F(c, "bCollate") && F(c, "bOffset_SortOn") != 1), nullptr},
    {"ES_Offset_SortOnSheetsCopies", 3, CHECK("bOffset_SortOnSheetsCopies"), nullptr, nullptr,
     WHEN(Offsets(c) && F(c, "bCollate") && F(c, "bOffset_SortOn") != 1), nullptr},
    {"ES_Offset_SortOff", 1, nullptr, nullptr, nullptr, WHEN(Offsets(c) && !F(c, "bCollate")), nullptr},
    {"ES_Offset_SortOffSheets", 3, nullptr,
     CELL(Number(out, F(c, "bOffset_SortOffCopiesRelay") ? F(c, "nCopies") : F(c, "Offset_SortOffSheets"))), nullptr,
     WHEN(Offsets(c) && !F(c, "bCollate")), nullptr},
    {"ES_Offset_SortOffCopiesRelay", 3, CHECK("bOffset_SortOffCopiesRelay"), nullptr, nullptr,
     WHEN(Offsets(c) && !F(c, "bCollate")), nullptr},
    {"ES_PaperOption1", 0, CHECK("bPaperOption1"), nullptr, nullptr, WHEN(c.m&& c.m->PaperOption1), nullptr},
    {"ES_PaperOption2", 0, CHECK("bPaperOption2"), nullptr, nullptr, WHEN(c.m&& c.m->PaperOption2), nullptr},
};

// ---- Layout tab ----
bool Poster(const ViewCtx& c) { return F(c, "nNup") >= 7 && F(c, "nNup") <= 9; }

void NupText(const ViewCtx& c, WCHAR* out) {
    const LONG v = F(c, "nNup");
    // Values 7 to 9 are the poster layouts. On a model without posters the cell stays empty,
    // though the row and its tick box are still listed.
    if (v >= 7 && v <= 9 && !(c.m && c.m->Poster)) return;
    const NupOptionItem* rows = SelectTextTable(c.param);
    // The sheet's own table goes first, and the general list stands in when it has none. Both are
    // read as NupOptionItem rows.
    if (!rows) rows = ProcNupList();
    // The capacity is an upper bound, since RowText also stops at the list's end row.
    RowText(reinterpret_cast<const BYTE*>(rows), sizeof(NupOptionItem), 48, NUP_LIST_ENTRIES + 1, v, out);
}

// 1 across, 0 along the paper's long side, -1 for no binding edge at all.
LONG LayoutDirection(const ViewCtx& c) {
    // A stored nNup counts only while bNup is set, so a leftover value doesn't turn the direction.
    LONG nup = F(c, "bNup") ? F(c, "nNup") : 0;
    // Posters count as one page per sheet here. This must come before the test for 6 and above,
    // which would otherwise give them -1.
    if (nup >= 7 && nup <= 9) nup = 0;
    const bool portrait = F(c, "nOrientation") == 1;
    if (nup >= 6) return -1;
    // Values 1 and 3 swap the direction against the page: portrait gives 1 for them but 0 for
    // value 2, and landscape gives 0 and 1.
    if (nup == 1 || nup == 3) return portrait ? 1 : 0;
    return portrait ? 0 : 1;
}

bool FourEdges(const ViewCtx& c) { return c.m && c.m->BindingEdge == 1; }

// A four-edge model names the edge by the layout's direction: along (0) or across (1) the sheet.
void BindingEdgeText(const ViewCtx& c, WCHAR* out) {
    const LONG v = F(c, "nBinding");
    // Other models name the edge from their own list, whatever the direction. Without a model the
    // cell stays empty.
    if (!FourEdges(c)) {
        if (c.m) ModelText(out, c.m->pBindingEdge_MFP, v);
        return;
    }
    // A direction of -1 doesn't get here, because the row's condition in kLayoutMiddle hides it on
    // four-edge models.
    TableText(out, LayoutDirection(c) == 1 ? "BindingEdge_PRN_Landscape" : "BindingEdge_PRN_Portrait", v);
}

// One flag governs the unit caption and the image shift values of both sides. Binding shift has
// its own flag, byBindingUnit.
bool Inch(const ViewCtx& c) { return F(c, "byImageShiftUnit") != 0; }
// An image-shift value: thousandths of an inch or tenths of a millimetre.
void Shift(const ViewCtx& c, const char* mm, const char* inch, WCHAR* out) {
    // The two units are kept in separate fields and nothing is converted, so the field and its
    // decimals must be chosen together. A stored 125 reads 0.125 from the inch field and 12.5 from
    // the millimetre field.
    if (Inch(c))
        Fixed(out, F(c, inch), 3);
    else
        Fixed(out, F(c, mm), 1);
}
// The second interval: hundredths of a millimetre or ten-thousandths of an inch, cut by the precision.
void Interval2(const ViewCtx& c, const char* mm, const char* inch, WCHAR* out) {
    // The precision flag is read from the front side for the back interval too. Without it the
    // last digit is cut, not rounded: 1239 in the millimetre field shows 12.39 when precise and
    // 12.3 otherwise.
    const bool precise = F(c, "ImgShiftFronSide.bImgShiftPOD_Precision") != 0;
    if (Inch(c))
        Fixed(out, F(c, inch), precise ? 4 : 3, precise ? 0 : 1);
    else
        Fixed(out, F(c, mm), precise ? 2 : 1, precise ? 0 : 1);
}
// Builds both keys by joining adjacent literals, so side and f must be string literals.
// SHIFT(FRONT, "nX") reads ImgShiftFronSide.nX or ImgShiftFronSide.nX_Inch.
#define SHIFT(side, f) CELL(Shift(c, "ImgShift" side "Side." f, "ImgShift" side "Side." f "_Inch", out))
// Joined to "Side." this gives ImgShiftFronSide, the spelling the other keys here use. Adding the
// missing letter would ask for a different key.
#define FRONT "Fron"
#define BACK "Back"

// The booklet rows, except on Windows NT 4.0 in a sheet of the driver's own core, which prints no booklet.
bool BookletRows(const ViewCtx& c) {
    // The binding and border rows of the booklet share this test, so they come and go together.
    const LONG d = F(c, "nDuplex");
    const bool nt4CoreSheet = GetOSVersionKind() == 0 && !IsHostBuiltContext(c.param);
    return c.m && c.m->BookletPrint == 1 && (d == 3 || d == 4) && !nt4CoreSheet;
}

void BindingShift(const ViewCtx& c, const char* mm, const char* inch, WCHAR* out) {
    // Inches are held in hundredths and millimetres as whole numbers: 25 shows as 0.25 in the one
    // case and 25 in the other.
    if (F(c, "byBindingUnit"))
        Fixed(out, F(c, inch), 2);
    else
        Number(out, F(c, mm));
}

// Poster layouts swap the style and border rows for the margin line row. The chapter row must stay
// last, because FillPresetViewLayout puts the chapter text directly below it.
const ViewRow kLayoutHead[] = {
    {"ES_Nup", 0, CHECK("bNup"), CELL(NupText(c, out)), nullptr, nullptr, nullptr},
    {"ES_PosterMarginLine", 1, CHECK("nPosterMarginLine"), nullptr, nullptr, WHEN(Poster(c)), nullptr},
    {"ES_NupStyle", 1, nullptr, TABLE("NupStyle", "nPageLayout"), nullptr, WHEN(!Poster(c)), nullptr},
    {"ES_BorderLine", 1, CHECK("bNupBorder_ui"), TABLE("BorderLine", "bPageBorder"), nullptr, WHEN(!Poster(c)),
     nullptr},
    {"ES_Combination", 0, CHECK("bLayout"), LIST(pCombination, "nLayoutMode"), nullptr, WHEN(c.m&& c.m->Engine2in1),
     nullptr},
    {"ES_Rotate180", 0, CHECK("bRotate180"), nullptr, nullptr,
     WHEN(c.m && (c.m->Rotate180 == 1 || c.m->Rotate180 == 2)), nullptr},
    {"ES_SaveBlankPaper", 0, CHECK("bStopBlankPaper"), nullptr, nullptr, WHEN(c.m&& c.m->SaveBlankPaper), nullptr},
    {"ES_Chapter", 0, CHECK("bChapterMode"), nullptr, nullptr, WHEN(c.m&& c.m->Chapter), nullptr},
};
// The image shift row must stay last, because the rows of kShiftPod or kShiftMfp follow it as its
// indented children. The binding edge row is dropped on a four-edge model whose layout has no
// binding edge.
const ViewRow kLayoutMiddle[] = {
    {"ES_DoubleSides", 0, nullptr, LIST(pDoubleSides, "nDuplex"), nullptr, nullptr, nullptr},
    {"ES_AdhesiveBind", 0, CHECK("bMusenToji"), nullptr, nullptr, WHEN(c.m&& c.m->AdhesiveBind), nullptr},
    {"ES_BookletBinding", 1, nullptr,
     CELL(TableText(out, F(c, "nOrientation") == 1 ? "BookletBinding_Port" : "BookletBinding_Land",
                    F(c, "nBookletOrder"))),
     nullptr, WHEN(BookletRows(c)), nullptr},
    {"ES_BookletBorder", 1, CHECK("bBookletBorder"), nullptr, nullptr, WHEN(BookletRows(c)), nullptr},
    {"ES_BindingEdge", 0, nullptr, CELL(BindingEdgeText(c, out)), nullptr,
     WHEN(!FourEdges(c) || LayoutDirection(c) != -1), nullptr},
    {"ES_BindingShift", 0, CHECK("bBinding"), nullptr, nullptr, WHEN(c.m&& c.m->BindingShift), nullptr},
    {"ES_BindShift_Mode", 1, nullptr, LABEL(F(c, "nBindingMode"), "ES_BindShift_Auto", "ES_BindShift_Parallel"),
     nullptr, WHEN(c.m&& c.m->BindingShift), nullptr},
    {"ES_BindShift_Unit", 1, nullptr, LABEL(F(c, "byBindingUnit"), "ES_BindShift_Inch", "ES_BindShift_MM"), nullptr,
     WHEN(c.m&& c.m->BindingShift), nullptr},
    {"ES_BindShift_Front", 1, nullptr, CELL(BindingShift(c, "nBindingUp", "nBindingUp_Inch", out)), nullptr,
     WHEN(c.m&& c.m->BindingShift), nullptr},
    {"ES_BindShift_Back", 1, nullptr, CELL(BindingShift(c, "nBindingDown", "nBindingDown_Inch", out)), nullptr,
     WHEN(c.m&& c.m->BindingShift), nullptr},
    {"ES_BindShift_Same", 1, CHECK("bBindingSame"), nullptr, nullptr, WHEN(c.m&& c.m->BindingShift), nullptr},
    {"ES_ImageShift", 0, CHECK("bImgShift"), nullptr, nullptr, WHEN(c.m&& c.m->ImageShift), nullptr},
};
// When the back side is set automatically its own values are left out of both shift tables, while
// the row with the automatic tick box stays.
bool BackRows(const ViewCtx& c) { return !F(c, "bImgShiftBackAuto"); }
// Shared by both shift tables. It tests the same Inch as Shift does, so the caption and the
// numbers agree.
#define UNIT_CELL LABEL(Inch(c), "ES_ImgShiftMFP_Inch", "ES_ImgShiftMFP_MM")
// Used when ImageShiftType is 2. Rows with no tick box and no cells are headings, and the indent
// ties the values to them. The front and back headings repeat under several parents, which works
// because rows are placed by index and not by key.
const ViewRow kShiftPod[] = {
    {"ES_ImgShiftMFP_Unit", 1, nullptr, UNIT_CELL, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Front", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_FrontR", 2, nullptr, SHIFT(FRONT, "nX"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_FrontT", 2, nullptr, SHIFT(FRONT, "nY"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Back", 1, nullptr, nullptr, nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_BackR", 2, nullptr, SHIFT(BACK, "nX"), nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_BackT", 2, nullptr, SHIFT(BACK, "nY"), nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftMFP_Auto", 1, CHECK("bImgShiftBackAuto"), nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_Tab1", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Front", 2, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_FrontI", 3, nullptr, SHIFT(FRONT, "nInterval"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Back", 2, nullptr, nullptr, nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftMFP_BackI", 3, nullptr, SHIFT(BACK, "nInterval"), nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_Tab2", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Front", 2, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_FrontI", 3, nullptr,
     CELL(Interval2(c, "ImgShiftFronSide.nInterval2", "ImgShiftFronSide.nInterval2_Inch", out)), nullptr, nullptr,
     nullptr},
    {"ES_ImgShiftPOD_Precision", 3, CHECK("ImgShiftFronSide.bImgShiftPOD_Precision"), nullptr, nullptr, nullptr,
     nullptr},
    {"ES_ImgShiftMFP_FrontO", 3, nullptr, SHIFT(FRONT, "nOffset"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Back", 2, nullptr, nullptr, nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_BackI", 3, nullptr,
     CELL(Interval2(c, "ImgShiftBackSide.nInterval2", "ImgShiftBackSide.nInterval2_Inch", out)), nullptr,
     WHEN(BackRows(c)), nullptr},
};
// A nonzero nImgShiftSetting leaves the shift to the printer, and then every row of kShiftMfp
// except the setup row is hidden.
bool DriverShift(const ViewCtx& c) { return !F(c, "nImgShiftSetting"); }
// Used for shift types other than 2. Rows with a null key must have a chooser, since Run takes the
// label from it: a byHShift of 1 picks the R label and other values the L label, and byVShift
// picks between B and T likewise.
const ViewRow kShiftMfp[] = {
    {"ES_ImgShiftMFP_Setup", 1, nullptr,
     LABEL(F(c, "nImgShiftSetting"), "ES_ImgShiftMFP_Printer", "ES_ImgShiftMFP_Driver"), nullptr,
     WHEN(c.m&& c.m->ImageShift_SwitchSetup), nullptr},
    {"ES_ImgShiftMFP_Unit", 1, nullptr, UNIT_CELL, nullptr, WHEN(DriverShift(c)), nullptr},
    {"ES_ImgShiftMFP_Front", 1, nullptr, nullptr, nullptr, WHEN(DriverShift(c)), nullptr},
    {nullptr, 2, nullptr, SHIFT(FRONT, "nX"), nullptr, WHEN(DriverShift(c)),
     PICK(F(c, "ImgShiftFronSide.byHShift") == 1 ? "ES_ImgShiftMFP_FrontR" : "ES_ImgShiftMFP_FrontL")},
    {nullptr, 2, nullptr, SHIFT(FRONT, "nY"), nullptr, WHEN(DriverShift(c)),
     PICK(F(c, "ImgShiftFronSide.byVShift") == 1 ? "ES_ImgShiftMFP_FrontB" : "ES_ImgShiftMFP_FrontT")},
    {"ES_ImgShiftMFP_FrontI", 2, nullptr, SHIFT(FRONT, "nInterval"), nullptr, WHEN(DriverShift(c)), nullptr},
    {"ES_ImgShiftMFP_FrontO", 2, nullptr, SHIFT(FRONT, "nOffset"), nullptr,
     WHEN(DriverShift(c) && c.m && c.m->ImgShiftMFP_FrontO), nullptr},
    {"ES_ImgShiftMFP_Back", 1, nullptr, nullptr, nullptr, WHEN(DriverShift(c) && BackRows(c)), nullptr},
    {nullptr, 2, nullptr, SHIFT(BACK, "nX"), nullptr, WHEN(DriverShift(c) && BackRows(c)),
     PICK(F(c, "ImgShiftBackSide.byHShift") == 1 ? "ES_ImgShiftMFP_BackR" : "ES_ImgShiftMFP_BackL")},
    {nullptr, 2, nullptr, SHIFT(BACK, "nY"), nullptr, WHEN(DriverShift(c) && BackRows(c)),
     PICK(F(c, "ImgShiftBackSide.byVShift") == 1 ? "ES_ImgShiftMFP_BackB" : "ES_ImgShiftMFP_BackT")},
    {"ES_ImgShiftMFP_BackI", 2, nullptr, SHIFT(BACK, "nInterval"), nullptr,
     WHEN(DriverShift(c) && BackRows(c) && c.m && c.m->ImgShiftMFP_BackI), nullptr},
    {"ES_ImgShiftMFP_BackO", 2, nullptr, SHIFT(BACK, "nOffset"), nullptr,
     WHEN(DriverShift(c) && BackRows(c) && c.m && c.m->ImgShiftMFP_BackO), nullptr},
    {"ES_ImgShiftMFP_Auto", 1, CHECK("bImgShiftBackAuto"), nullptr, nullptr, WHEN(DriverShift(c)), nullptr},
};
// These rows follow the shift rows, or the middle table directly when the model has no image
// shift. A print position outside 0 to 2 keeps its row but leaves the cell empty.
const ViewRow kLayoutTail[] = {
    {"ES_TABImageShift", 0, CHECK("bTABImageShift"), nullptr, nullptr, WHEN(c.m&& c.m->TABImageShift), nullptr},
    {"ES_TABImageShiftValue", 1, nullptr, TENTHS("nTABWidth_mm"), nullptr, WHEN(c.m&& c.m->TABImageShift), nullptr},
    {"ES_PrintPositionSetting", 0, nullptr,
     CELL(const LONG p = F(c, "nPrintPosition"); if (p >= 0 && p <= 2) LabelText(out, p == 0   ? "ES_PrnPos_TopEdge"
                                                                                      : p == 1 ? "ES_PrnPos_Center"
                                                                                               : "ES_PrnPos_BackEdge")),
     nullptr, WHEN(c.m&& c.m->PrintPosition), nullptr},
};

}  // namespace
}  // namespace preset_view

// Writes the input and output paper texts, each a name with its size in brackets where the size is
// known. param may be null, in which case the lists of custom papers are empty.
void FormatPresetPaperTexts(SheetPage* param, const OEMDEV* o, WCHAR* paper, WCHAR* output) {
    // Cleared before the checks, so that a return without model or record leaves two empty
    // strings.
    paper[0] = output[0] = 0;
    const ModelData* m = ProcModel();
    if (!m || !o) return;
    // Decides how fine inch sizes are: thousandths when FigureType is 1, hundredths otherwise.
    const bool mfp = m->FigureType == 1;
    // The sheet's own custom papers give theirs.
    const PaperSourceArea* sources = param ? PaperSources(param) : nullptr;
    // Index 0 is the input side and index 1 the output side, as customName expects. A negative
    // item count becomes 0 before the cast, which would otherwise turn it into a huge DWORD.
    const SessionCustomPapers sides[2] = {
        {sources ? reinterpret_cast<const BYTE*>(sources->pPaperList) : nullptr,
         sources && sources->nPaperItems > 0 ? static_cast<DWORD>(sources->nPaperItems) : 0},
        {sources ? reinterpret_cast<const BYTE*>(sources->pOutPaperList) : nullptr,
         sources && sources->nOutPaperItems > 0 ? static_cast<DWORD>(sources->nOutPaperItems) : 0}};
    // Codes outside these groups show their name alone. 541 still gets a size, but 542 doesn't,
    // being past the range and without the 0x1000 bit.
    auto sized = [](LONG code) { return code == 256 || (code & 0x1000) || (code >= 512 && code <= 541); };
    // A custom paper of the printer is named, and its unit kept, in the sheet's lists.
    auto customName = [&](bool outputSide, LONG code, WCHAR* name, BYTE* unit) {
        const SessionCustomPapers& side = sides[outputSide ? 1 : 0];
        // For a code that is neither custom nor a form the loop doesn't start, and name and unit
        // keep what the caller put there.
        for (DWORD i = 0; IsCustomOrFormCode(code) && side.pEntries && i < side.nCount; ++i) {
            SessionPaperItem e;
            // Entries lie SESSION_CUSTOM_PAPER_SIZE bytes apart in a byte buffer. Copying each one
            // out avoids relying on its alignment.
            std::memcpy(&e, side.pEntries + static_cast<size_t>(i) * SESSION_CUSTOM_PAPER_SIZE, sizeof e);
            // Only the low 16 bits are compared, so a sign-extended code still matches: -28672 and
            // 36864 are both 0x9000 as a WORD.
            if (static_cast<WORD>(e.nCode) != static_cast<WORD>(code)) continue;
            // Zeroed, so that a name filling its field without a terminator still ends.
            WCHAR text[37] = {};
            std::memcpy(text, e.szName, sizeof e.szName);
            CopyCell(name, text);
            *unit = e.wUnit != 0;
            return;
        }
    };
    auto text = [&](bool outputSide, LONG code, WCHAR* out) {
        WCHAR name[kCell] = {};
        BYTE unit = 0;
        GetPaperDisplayName(m, o, nullptr, code, name, static_cast<int>(kCell), outputSide ? 3 : 1, &unit);
        // The sheet's list is asked only when the general lookup found no name, and it then
        // supplies the unit as well.
        if (!name[0]) customName(outputSide, code, name, &unit);
        // Micrometres; a size that cannot be had is not shown.
        LONG w = 0, l = 0;
        // The tests run in order, so an area is requested only for codes that carry a size. A
        // failed lookup or a zero or negative side falls back to the bare name.
        if (!sized(code) || !GetSessionPaperArea(m, sides, o, code, outputSide, &w, &l) || w <= 0 || l <= 0) {
            CopyCell(out, name);
            return;
        }
        WCHAR width[kCell], length[kCell];
        // For the user-defined size the record's own unit flag for that side replaces the one from
        // the name lookup.
        if (code == 256) unit = outputSide ? o->byUnitOutUserDefPaper : o->byUnitInUserDefPaper;
        // The inch size is stored in the record as well, so it is shown as entered instead of
        // being converted back from micrometres with rounding. A cx of 8500 with divisor 1000
        // reads 8.5.
        if (unit && code == 256) {
            const OemSize32 in = outputSide ? o->sizOutUserDefPaperIN : o->sizInUserDefPaperIN;
            Trimmed(in.cx, mfp ? 1000 : 100, width);
            Trimmed(in.cy, mfp ? 1000 : 100, length);
        } else if (unit) {
            // An inch is 25400 micrometres, and adding 127, half of 254, rounds to the nearest
            // unit. 215900 gives 8500 thousandths or 850 hundredths, both 8.5 inches. The product
            // is taken in long long because ten times a large LONG would overflow.
            auto inch = [mfp](LONG um) {
                return static_cast<LONG>(mfp ? (static_cast<long long>(um) * 10 + 127) / 254
                                             : (static_cast<long long>(um) + 127) / 254);
            };
            Trimmed(inch(w), mfp ? 1000 : 100, width);
            Trimmed(inch(l), mfp ? 1000 : 100, length);
        } else {
            // Rounds micrometres to tenths of a millimetre: 215900 becomes 2159 and reads 215.9.
            Trimmed((w + 50) / 100, 10, width);
            Trimmed((l + 50) / 100, 10, length);
        }
        AppendSize(out, name, width, length, unit != 0);
    };
    // The input text must be ready first, because the output branch below may copy it.
    text(false, o->nPaperSize, paper);
    const LONG out = o->nOutPaperSize;
    // These two output codes take their text from the model's list, without a size. If the list
    // has none, the output repeats the input paper's text.
    if (out == 356 || out == 357) {
        ModelText(output, m->pOutPaperSize, out);
        if (!output[0]) CopyCell(output, paper);
        return;
    }
    text(true, out, output);
}

// The variable i is the index of the next free row. It passes through every step, because hidden
// rows make the positions vary with model and settings.
void FillPresetViewBasic(SheetPage* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        WCHAR paper[kCell] = {}, output[kCell] = {};
        FormatPresetPaperTexts(param, c.o, paper, output);
        LONG i = Run(list, c, kBasicHead, 0);
        // These two rows are inserted by hand since one call yields both texts. A row must exist
        // before its cell is set, so i advances only after SetCell.
        InsertPresetViewRow(list, "ES_PaperSize", 0, FALSE, 0, i);
        SetCell(list, i++, 1, paper);
        InsertPresetViewRow(list, "ES_OutPaperSize", 0, FALSE, 0, i);
        SetCell(list, i++, 1, output);
        i = Run(list, c, kBasicMiddle, i);
        // The zoom label is a format of the model's zoom limits.
        WCHAR format[kCell] = {}, label[kCell] = {}, value[kCell] = {}, scale[kCell] = {};
        GetShowSettingLabel("ES_Zoom", format);
        // Without a model the limits shown are 25 and 400.
        const FormatArg args[] = {{false, c.m ? c.m->Zoom_Min : 25, nullptr},
                                  {false, c.m ? c.m->Zoom_Max : 400, nullptr}};
        FormatChecked(label, kCell, format, args, 2);
        GetShowSettingLabel(F(c, "bScaleAuto") ? "ES_ZoomAuto" : "ES_ZoomManual", value);
        // Room enough: the longest LONG takes 11 characters, and the percent sign and the
        // terminator make 13.
        char percent[16];
        std::snprintf(percent, sizeof percent, "%ld%%", static_cast<long>(F(c, "nScale")));
        AsciiCell(scale, percent);
        // The label is a finished text, not a key, so the row goes through TextRow and not through
        // a table.
        i = TextRow(list, label, 0, value, scale, i);
        Run(list, c, kBasicTail, i);
    });
}

// Works like the Basic filler, with i carried from table to table. The chapter text rows and the
// choice of shift table depend on the model.
void FillPresetViewLayout(SheetPage* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        LONG i = Run(list, c, kLayoutHead, 0);
        // The same condition shows the chapter row that ends kLayoutHead, so the text appears
        // right under its parent.
        if (c.m && c.m->Chapter) {
            WCHAR first[kCell] = {};
            // The first cell takes at most 259 characters, and the row below continues at exactly
            // that place.
            FieldText(c.o, "szChapterPage", first, 0, 259);
            InsertPresetViewRow(list, "ES_ChapterText", 1, FALSE, 0, i);
            if (first[0]) SetCell(list, i, 1, first);
            ++i;
            // The rest of a longer text in a row of its own.
            WCHAR all[513] = {};
            const OemDevKey* k = FindKey("szChapterPage");
            // k needs no null test of its own, because FieldAt returns null for a null key.
            if (const BYTE* p = FieldAt(c.o, k, 0); p && k->type == T_WTEXT) {
                // The capacity counts characters, hence the factor for bytes. At most 512 are
                // copied, which leaves the last element for the terminator.
                std::memcpy(all, p, (k->capacity < 512 ? k->capacity : 512) * sizeof(WCHAR));
                all[512] = 0;
                // A text of 300 characters shows 259 in the first row and the other 41 here. The
                // continuation stands in the label column, not in a value cell.
                if (lstrlenW(all) > 259) i = TextRow(list, u"", 1, all + 259, nullptr, i);
            }
        }
        i = Run(list, c, kLayoutMiddle, i);
        // ImageShiftType 2 selects the table with two tab sections, and other types the one with
        // the setup row.
        if (c.m && c.m->ImageShift)
            i = c.m->ImageShiftType == 2 ? Run(list, c, kShiftPod, i) : Run(list, c, kShiftMfp, i);
        Run(list, c, kLayoutTail, i);
    });
}

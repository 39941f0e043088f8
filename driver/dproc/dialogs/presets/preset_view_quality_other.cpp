// The settings viewer's Quality and Other tabs: their row tables and fillers.
#include "dialogs/presets/preset_view_cells.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// ---- Quality tab ----
// A profile record's name below index 101, else the text of the table (or model list) row.
void ProfileValue(const ViewCtx& c, const char* record, const char* table, const OptionItem* list, WCHAR* out) {
    // Builds the two field keys from the record's name: CCD_ToneCrvInfo gives
    // CCD_ToneCrvInfo.nIndex and CCD_ToneCrvInfo.szName. Both buffers hold 96 characters, and a
    // longer key would be cut and no longer match its field.
    char index[96], name[96];
    std::snprintf(index, sizeof index, "%s.nIndex", record);
    std::snprintf(name, sizeof name, "%s.szName", record);
    const LONG v = F(c, index);
    // The limit separates named profiles from fixed choices: index 100 shows the name stored in
    // the record, while 101 is looked up as a row value. A non-null list takes precedence over the
    // table, so a caller may pass a null table only together with a list, as the ColAdj_ColConf
    // row does.
    if (v < 101)
        T(c, name, out);
    else if (list)
        ModelText(out, list, v);
    else
        TableText(out, table, v);
}
// For profiles whose fixed choices stand in a built-in table; the null list sends ProfileValue to
// that table for indexes from 101 up.
#define PROFILE(rec, table) CELL(ProfileValue(c, rec, table, nullptr, out))

// Gives 0 both without a model and when the model has no colour adjustment. As 0 is also neither
// 1, 2 nor 3, row conditions test Adjust as well as the type.
LONG AdjustType(const ViewCtx& c) { return c.m && c.m->Dlg_ColorAdjust ? c.m->Dlg_ColorAdjustType : 0; }
bool Adjust(const ViewCtx& c) { return c.m && c.m->Dlg_ColorAdjust; }
// Type 3 replaces the plain density, brightness and contrast rows with the detailed tree. Among
// the plain rows, type 1 shows brightness and contrast, type 2 shows density alone, and a type
// outside 1 to 3 shows all three.
bool Adjust3(const ViewCtx& c) { return Adjust(c) && AdjustType(c) == 3; }
// Looks at Dlg_ColorSetting alone, so the image, text and graphics groups do not depend on the
// adjustment type tested above.
bool Setting7(const ViewCtx& c) { return c.m && c.m->Dlg_ColorSetting == 7; }
// Tests a setting, not the model. It drives check pictures only, so the rows it marks remain in
// the list, unchecked, for another conversion.
bool Rgb3(const ViewCtx& c) { return F(c, "nCCD_RGBConv") == 3; }

// The colour mode row appears for SelectColorUI 1 on every sheet and for 0 on none; a value such
// as 2 shows it only where the sheet is not host-built. In the type 3 tree, nCCD_RGBConv 3 checks
// the source profile, rendering and destination method rows, and 2 checks the device link row
// instead. The destination profile row needs 3 and also nCCD_DestProfMethod 1. The ColConf cell
// reads c.m unguarded and depends on its row's Adjust3 condition.
const ViewRow kQualityColor[] = {
    // Radio buttons stand only on the driver's own sheets; a host's sheet shows the colour mode as a list only.
    {"ES_SelectColor", 0, nullptr, LIST(pSelectColor, "nColorMode"), nullptr,
     WHEN(c.m && (c.m->SelectColorUI == 1 || (c.m->SelectColorUI != 0 && !IsHostBuiltContext(c.param)))), nullptr},
    {"ES_PrintWithBlack", 0, CHECK("bPrintBlack"), TABLE("PrintWithBlack_op", "nPrintBlack"), nullptr,
     WHEN(Adjust(c) && c.m->PrintWithBlack == 1), nullptr},
    {"ES_ColorAdjustment", 0, nullptr, nullptr, nullptr, WHEN(Adjust(c)), nullptr},
    {"ES_Dnst_Density", 1, nullptr, NUM("nMonoDensity"), nullptr,
     WHEN(Adjust(c) && AdjustType(c) != 1 && AdjustType(c) != 3), nullptr},
    {"ES_ColAdj_Brightness", 1, nullptr, NUM("nMonoBrightness"), nullptr,
     WHEN(Adjust(c) && AdjustType(c) != 2 && AdjustType(c) != 3), nullptr},
    {"ES_ColAdj_Contrast", 1, nullptr, NUM("nMonoContrast"), nullptr,
     WHEN(Adjust(c) && AdjustType(c) != 2 && AdjustType(c) != 3), nullptr},
    {"ES_ColAdj_ScrImage", 1, nullptr, LIST(pColAdj_ScrImage, "nColAdj_ScrImage"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ScrTextGraph", 1, nullptr, LIST(pColAdj_ScrTextGraph, "nColAdj_ScrTextGraph"), nullptr,
     WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ColSettingTab1", 1, nullptr, nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ColConf", 2, nullptr, CELL(ProfileValue(c, "ColAdj_ColConfInfo", nullptr, c.m->pColAdj_ColConf, out)),
     nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBConv", 2, nullptr, LIST(pRGBConversion, "nCCD_RGBConv"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBSrcProf", 3, CHECKIF(Rgb3(c)), PROFILE("CCD_RGBSrcProfInfo", "CCD_RGBSrcProf"), nullptr,
     WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBRender", 3, CHECKIF(Rgb3(c)), nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBRender_Img", 4, nullptr, LIST(pRGBRender_Image, "nCCD_RGBRender_Img"), nullptr, WHEN(Adjust3(c)),
     nullptr},
    {"ES_CCD_RGBRender_Graph", 4, nullptr, LIST(pRGBRender_Graph, "nCCD_RGBRender_Graph"), nullptr, WHEN(Adjust3(c)),
     nullptr},
    {"ES_CCD_RGBRender_Text", 4, nullptr, LIST(pRGBRender_Text, "nCCD_RGBRender_Text"), nullptr, WHEN(Adjust3(c)),
     nullptr},
    {"ES_CCD_DestProfMethod", 3, CHECKIF(Rgb3(c)), TABLE("CCD_DestProfMethod", "nCCD_DestProfMethod"), nullptr,
     WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_SelectDestProf", 4, CHECKIF(Rgb3(c) && F(c, "nCCD_DestProfMethod") == 1),
     PROFILE("CCD_SelectDestProfInfo", "CCD_SelectDestProf"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBDevLink", 3, CHECKIF(F(c, "nCCD_RGBConv") == 2), nullptr, nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_RGBDevLink_Img", 4, nullptr, PROFILE("CCD_RGBDevLink_Img", "CCD_RGBDevLink_Img"), nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_RGBDevLink_Graph", 4, nullptr, PROFILE("CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Graph"), nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_RGBDevLink_Text", 4, nullptr, PROFILE("CCD_RGBDevLink_Text", "CCD_RGBDevLink_Text"), nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_ToneCrv", 2, nullptr, PROFILE("CCD_ToneCrvInfo", "CCD_ToneCrv"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_AltCol", 2, CHECK("bCCD_AltCol"), nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ColSettingTab2", 1, nullptr, nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ToneCrv", 2, nullptr, PROFILE("ColAdj_ToneCrvInfo", "ColAdj_ToneCrv"), nullptr, WHEN(Adjust3(c)),
     nullptr},
    {"ES_RGBProf", 1, nullptr, TABLE("RGBProf", "nCommonRGBColor"), nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Image", 1, nullptr, nullptr, nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Img_RGBColorMatch", 2, nullptr, TABLE("Img_RGBColorMatch", "ColorImage.nColorChg"), nullptr, WHEN(Setting7(c)),
     nullptr},
    {"ES_Img_RGBGray", 2, nullptr, TABLE("Img_RGBGray", "ColorImage.nMkBlack"), nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Img_Halftone", 2, nullptr, TABLE("Img_Halftone", "ColorImage.nScreen"), nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Text", 1, nullptr, nullptr, nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Text_RGBColorMatch", 2, nullptr, TABLE("Text_RGBColorMatch", "ColorChar.nColorChg"), nullptr,
     WHEN(Setting7(c)), nullptr},
    {"ES_Text_RGBGray", 2, nullptr, TABLE("Text_RGBGray", "ColorChar.nMkBlack"), nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Text_Halftone", 2, nullptr, TABLE("Text_Halftone", "ColorChar.nScreen"), nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Graphics", 1, nullptr, nullptr, nullptr, WHEN(Setting7(c)), nullptr},
    {"ES_Graph_RGBColorMatch", 2, nullptr, TABLE("Graph_RGBColorMatch", "ColorGraphics.nColorChg"), nullptr,
     WHEN(Setting7(c)), nullptr},
    {"ES_Graph_RGBGray", 2, nullptr, TABLE("Graph_RGBGray", "ColorGraphics.nMkBlack"), nullptr, WHEN(Setting7(c)),
     nullptr},
    {"ES_Graph_Halftone", 2, nullptr, TABLE("Graph_Halftone", "ColorGraphics.nScreen"), nullptr, WHEN(Setting7(c)),
     nullptr},
};
// Used when the model has Outline, in place of kNoOutline. The conditions read c.m without a null
// check, which holds only because FillPresetViewQuality leaves before running this table when
// there is no model.
const ViewRow kOutline[] = {
    {"ES_Smoothing", 0, CHECK("bSmoothing"), nullptr, nullptr, WHEN(c.m->Smoothing), nullptr},
    {"ES_Thinning", 0, CHECK("bThinning"), nullptr, nullptr, WHEN(c.m->Thinning), nullptr},
    {"ES_EdgeType", 0, CHECK("bEdgeType"), nullptr, nullptr, WHEN(c.m->EdgeType), nullptr},
    {"ES_AutoTrapping", 0, CHECK("bAutoTrapping"), nullptr, nullptr, WHEN(c.m->AutoTrapping), nullptr},
    {"ES_OutlineArea", 0, nullptr, LIST(pOutlineArea, "nOutlineArea"), nullptr, nullptr, nullptr},
};
// Smoothing and thinning get a value text only where the model also has the matching _op flag;
// otherwise the check box stands alone. The thinning area row needs both flags, so it does not
// appear without its parent. As in kOutline, c.m must not be null.
const ViewRow kNoOutline[] = {
    {"ES_Smoothing", 0, CHECK("bSmoothing"),
     CELL(if (c.m->Smoothing_op) ModelText(out, c.m->pSmoothing_op, F(c, "nSmoothing"))), nullptr, WHEN(c.m->Smoothing),
     nullptr},
    {"ES_Thinning", 0, CHECK("bThinning"),
     CELL(if (c.m->Thinning_op) ModelText(out, c.m->pThinning_op, F(c, "nThinning"))), nullptr, WHEN(c.m->Thinning),
     nullptr},
    {"ES_ThinningArea", 1, nullptr, LIST(pThinningArea, "nThinningArea"), nullptr,
     WHEN(c.m->Thinning&& c.m->ThinningArea), nullptr},
};
// True from two resolutions up. The tests run in order: a null list or an empty first name stops
// before the second row is read, so a list holding nothing but its end row is not read past.
bool ManyResolutions(const ViewCtx& c) {
    return c.m->pResolution && c.m->pResolution[0].szName[0] && c.m->pResolution[1].szName[0];
}
// The substitution table heading has to remain the last row, because the font pairs are inserted
// directly below it at indent 2. The font substitution check is the reverse of the others: it is
// set when nTTFont is 0. These conditions also need a model.
const ViewRow kQualityTail[] = {
    {"ES_Resolution", 0, nullptr, LIST(pResolution, "byResolution"), nullptr, WHEN(ManyResolutions(c)), nullptr},
    {"ES_Pattern", 0, nullptr, TABLE("Pattern", "nColorPattern"), nullptr, WHEN(c.m->Pattern), nullptr},
    {"ES_ImageCompression", 0, nullptr, TABLE("ImageCompression", "nCompressMode"), nullptr,
     WHEN(c.m->ImageCompression), nullptr},
    {"ES_Dnst_TonerSave", 0, CHECK("bTonerSave"), nullptr, nullptr, WHEN(c.m->Dnst_TonerSave), nullptr},
    {"ES_Dnst_DraftPrint", 0, CHECK("bDraftPrint"), nullptr, nullptr, WHEN(c.m->Dnst_DraftPrint), nullptr},
    {"ES_ColorSeparation", 0, CHECK("bColorSeparation"), nullptr, nullptr, WHEN(c.m->ColorSeparation), nullptr},
    {"ES_GlossyMode", 0, CHECK("bGlossyMode"), nullptr, nullptr, WHEN(c.m->GlossyMode), nullptr},
    {"ES_FontSetting", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_FontDownload", 1, nullptr, TABLE("FontDownload", "nFontDownLoad"), nullptr, nullptr, nullptr},
    {"ES_FontSubstitute", 1, CHECKIF(F(c, "nTTFont") == 0), nullptr, nullptr, nullptr, nullptr},
    {"ES_FontSubTable", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Other tab ----
const ViewRow kOther[] = {
    {"ES_OverlayForPPT", 0, CHECK("bPPTRmvWhiteBkg"), nullptr, nullptr, nullptr, nullptr},
    {"ES_RectOutMode", 0, CHECK("bRectOutMode"), nullptr, nullptr, WHEN(c.m&& c.m->RectOutMode), nullptr},
    {"ES_ChkBlankRatio", 0, CHECK("bChkBlankRatio"), TABLE("ChkBlankRatio_op", "nChkBlankRatio"), nullptr,
     WHEN(c.m&& c.m->ChkBlankRatio), nullptr},
};

}  // namespace
}  // namespace preset_view

void FillPresetViewQuality(SheetPage* param, HWND list, const SettingsWork* work) {
    // The font pairs are appended after three table runs, each starting at the index the one
    // before returned. Separators are turned on here, and Fill adds them once all rows are in.
    Fill(param, list, work, true, [&](const ViewCtx& c) {
        // Leaves the lambda only. The list was already emptied, so it stays empty, and Fill still
        // sizes the columns and turns redrawing back on.
        if (!c.m) return;
        LONG i = Run(list, c, kQualityColor, 0);
        // Exactly one of the two tables runs, so the smoothing and thinning rows they have in
        // common cannot appear twice.
        i = c.m->Outline ? Run(list, c, kOutline, i) : Run(list, c, kNoOutline, i);
        i = Run(list, c, kQualityTail, i);
        // Caps the stored count at 27: a count of 30 shows 27 pairs and a count of 5 shows 5. Zero
        // or a negative count skips the loop.
        const LONG fonts = F(c, "SubFontEntryNum") < 27 ? F(c, "SubFontEntryNum") : 27;
        for (LONG n = 0; n < fonts; ++n) {
            WCHAR tt[kCell] = {}, device[kCell] = {};
            // The key is passed with its %d as it stands, and n travels separately as the index.
            // Both calls use the same n, which keeps a TrueType name beside its own printer font.
            FieldText(c.o, "SubTTFontName[%d]", tt, n);
            FieldText(c.o, "SubPrnFontName[%d]", device, n);
            i = TextRow(list, tt, 2, device, nullptr, i);
        }
    });
}

void FillPresetViewOther(SheetPage* param, HWND list, const SettingsWork* work) {
    // No early return for a missing model is needed here, unlike on the Quality tab: the first row
    // of kOther reads settings only, and the conditions of the other two check c.m before using
    // it.
    Fill(param, list, work, false, [&](const ViewCtx& c) { Run(list, c, kOther, 0); });
}

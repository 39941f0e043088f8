// Which controls of the document pages the printer model makes available at all: a control is
// available unless a rule of the table names it. The pages hide what is unavailable; My Tab offers
// only what is available.
#include <cstring>
#include <initializer_list>

#include "dproc_internal.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "win/kernel.h"

namespace {

struct Context {
    const OEMDEV* settings;  // null without a page parameter
    bool sheet;              // a property-sheet session of the user-interface core
};

using Test = bool (*)(const ModelData& m, const Context& c);

struct Rule {
    std::initializer_list<int> ids;
    Test available;
};

bool IsNt4() {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4;
}

LONG ResolutionCount(const ModelData& m) {
    LONG n = 0;
    for (const ResolutionRecord* r = m.pResolution; r && r->szName[0] && n < 2; ++r) ++n;
    return n;
}

#define ON(f) [](const ModelData& m, const Context&) { return m.f != 0; }
#define RULE(...) [](const ModelData& m, const Context& c) { (void)m; (void)c; return __VA_ARGS__; }

const Rule kRules[] = {
    {{1007, 1119, 2591, 2592}, RULE(false)},
    {{1003, 1005}, RULE(!m.MediaTypeDetail)},
    {{1898}, ON(MediaTypeDetail)},
    {{1108}, RULE((m.MediaTypeDetail && !m.PaperSourceTraySetting) ||
                  (m.PaperSourceTraySetting && c.settings && c.settings->nDefaultSource != 7))},
    {{1009, 1167}, ON(Dnst_TonerSave)},
    {{2349, 2350}, ON(Dnst_DraftPrint)},
    {{1013, 1165, 1297}, RULE(ResolutionCount(m) > 1)},
    {{1014, 1111, 1203}, ON(Collate)},
    {{1018, 1145, 2242}, ON(JobOffset)},
    {{1021, 1182, 1184, 1185, 1186, 2203}, ON(DivideOutput)},
    {{1026, 1047, 2197}, ON(Staple)},
    {{3496, 3497, 3498}, ON(StapleWidth)},
    {{1029, 1050, 2198}, ON(HolePunch)},
    {{1780, 2200}, ON(CenterStaple)},
    {{1781, 2201}, ON(CenterErase)},
    {{1031, 1296, 2210}, ON(Engine2in1)},
    {{1035, 1147, 1294, 2211}, ON(Chapter)},
    {{1037, 1053, 2199}, ON(Folding)},
    {{1044, 2202}, ON(Trim)},
    {{1052, 1288, 2224}, ON(BindingShift)},
    {{1055, 2208}, ON(Tandem)},
    {{1128}, RULE(m.BookletPrint && (c.sheet || !IsNt4()))},
    {{1136, 1138, 1140, 1285}, ON(JobRetention)},
    {{1142, 1144, 2205}, ON(OutputOrder)},
    {{1177, 1179, 2204}, ON(OutputTray)},
    {{1183, 2207}, ON(PileMode)},
    {{1154, 1155, 1214, 1321, 1322}, ON(OHP_Interleave)},
    {{1319, 1320}, RULE(m.OHP_Interleave && m.OHP_Interleave_op)},
    {{1159, 1215, 1222, 2214}, ON(PerPageSetting)},
    {{1157, 1216, 1325, 1328, 2277, 2278}, ON(PICover)},
    {{2289, 2290, 2291, 2292, 2293, 2294, 2295, 2296}, ON(PICover_InsertPage)},
    {{1162, 1202, 2116, 2194}, ON(HeaderFooterNumber_HeaderFooter)},
    {{2338, 2339, 2340}, RULE(m.HeaderFooterNumber_Number && m.DateTimePage_DlgType != 3)},
    {{2113, 2114, 2115, 2192, 2193}, ON(DateTimePage)},
    {{2629, 2630}, RULE(m.DateTimePage && m.DateTimePage_DlgType == 3)},
    {{1164, 1166, 2191}, ON(CopyProtect)},
    {{3175}, RULE(m.CopyProtect == 2)},
    {{1168, 1310}, ON(ColorSeparation)},
    {{1193, 1195}, ON(PaperOption1)},
    {{1194, 1196}, ON(PaperOption2)},
    {{1204, 3145}, ON(PrintPosition)},
    {{1326}, ON(Overlay)},
    {{1205, 1219, 1279}, RULE(m.Overlay && m.Overlay_DlgType != 2)},
    {{2533}, RULE(!m.Overlay || m.Overlay_DlgType != 2)},
    {{1276}, RULE(m.Overlay && m.Overlay_DlgType != 0 && m.Overlay_DlgType != 2)},
    {{3103, 3104, 3105, 3107}, RULE(m.Overlay && m.Overlay_DlgType != 0 && m.Overlay_DlgType != 1)},
    {{3106}, RULE(m.Overlay && m.Overlay_DlgType != 0)},
    {{1210}, ON(PrinterOverlay_DLMgr)},
    {{1212, 1291, 2212}, ON(ImageShift)},
    {{2306, 2307, 3454}, ON(TABImageShift)},
    {{1218, 1233, 1880, 2501}, ON(EmailNotify)},
    {{1220}, RULE(m.AccountTrackSetting && m.MultiDepartmentMng)},
    {{1229}, ON(AccountTrackSetting)},
    {{1868, 1869, 1875}, RULE(m.AccountTrackSetting && !m.MultiDepartmentMng)},
    {{2170, 2504}, RULE(m.UserAuthentication || m.AccountTrackSetting)},
    {{1866, 1867}, ON(UserData)},
    {{1230, 2209}, ON(AdhesiveBind)},
    {{2303, 2304, 2305}, ON(PerfectBinding)},
    {{3478, 3479, 3480}, ON(RingBinding)},
    {{1287}, ON(PaperSourceTraySetting)},
    {{1289}, ON(Rotate180)},
    {{1290}, RULE(c.sheet && m.SaveBlankPaper)},
    {{2279}, RULE(c.sheet)},
    {{1295, 3495}, ON(Dlg_ColorAdjust)},
    {{1298, 2213}, ON(GlossyMode)},
    {{1299, 1300, 2544}, RULE(c.sheet && m.ImageCompression)},
    {{1304, 1307}, RULE(c.sheet && m.Pattern)},
    // SelectColorUI: 0 "Disable", 2 "RadioButton".
    {{1832, 1833, 2280}, RULE(m.SelectColorUI != 0 && (c.sheet || m.SelectColorUI != 2))},
    {{2343, 2344}, RULE(!m.Outline && m.Smoothing)},
    {{2345}, RULE(!m.Outline && m.Smoothing && m.Smoothing_op)},
    {{2351, 2352}, RULE(!m.Outline && m.Thinning)},
    {{2353}, RULE(!m.Outline && m.Thinning && m.Thinning_op)},
    {{3341}, ON(Outline)},
    {{3284, 3285}, ON(ThinningArea)},
    {{2354, 2355, 2356}, ON(PrintWithBlack)},
    {{2500, 2600}, ON(FullBleed)},
    {{3299, 3300}, ON(FullBleed_PostCard)},
    {{2527, 2528}, ON(RectOutMode)},
    {{2596, 2597, 2598}, ON(ChkBlankRatio)},
    {{2263, 2264}, ON(ExcelJobCtrl)},
    {{2117, 2118, 2206}, ON(PaperArrangement)},
    {{2631, 2632, 2633}, ON(CropMark)},
    {{3010}, ON(EntryPaperName)},
    {{3014, 3020, 3023, 3070, 3071, 3072, 3073, 3100, 3101, 3102},
     RULE(m.EntryPaperName && m.EntryPaperType == 1)},
    {{3338, 3339, 3340}, RULE(m.EntryPaperName && m.EntryPaperType == 2)},
    {{3051}, ON(OffsetSetting)},
    {{3306, 3307, 3308}, ON(FCover_PaperProfile)},
    {{3309, 3310, 3311}, ON(BCover_PaperProfile)},
    {{3351, 3352, 3353}, ON(FeedDirection)},
    {{3354, 3355}, ON(TabPaperEjection)},
};

#undef ON
#undef RULE

}  // namespace

BOOL IsMyTabItemAvailable(int id, const void* pageParam) {
    const ModelData* m = ProcModel();
    if (!m) return TRUE;
    const SheetSession* s = pageParam ? SessionOf(pageParam) : nullptr;
    const Context c{pageParam ? GetDocSettings(pageParam) : nullptr, s && (s->dwKind & 0xFF) == 0};
    for (const Rule& rule : kRules)
        for (int candidate : rule.ids)
            if (candidate == id) return rule.available(*m, c) ? TRUE : FALSE;
    return TRUE;
}

// Which controls of the document pages the printer model makes available at all: a control is
// available unless a rule of the table names it. The pages hide what is unavailable; My Tab offers
// only what is available.
#include <initializer_list>

#include "dproc_internal.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/standins.h"

namespace {

// Decides whether a control may be offered by walking the rules in order: the first rule that
// lists the id answers, by running its function on the model data and the document settings. An id
// that no rule lists is available, and so is every id while there is no model. Because the first
// match ends the search, an id added to a second rule would never reach it. The settings pointer
// can be null, so a rule that reads it must test it first.
struct Rule {
    std::initializer_list<int> ids;
    bool (*available)(const ModelData& m, const OEMDEV* o);
};

// The first rule switches its ids off for every model. The next two are opposites: a model with
// MediaTypeDetail offers 1898 in place of 1003 and 1005.
const Rule kRules[] = {
    {{1007, 1119, 2591, 2592}, [](const ModelData&, const OEMDEV*) { return false; }},
    {{1003, 1005}, [](const ModelData& m, const OEMDEV*) { return !m.MediaTypeDetail; }},
    {{1898}, [](const ModelData& m, const OEMDEV*) { return m.MediaTypeDetail != 0; }},
    {{1108},
     [](const ModelData& m, const OEMDEV* o) {
         // Without PaperSourceTraySetting, MediaTypeDetail alone decides. With it, the settings
         // must exist and name a default source other than 7: source 3 makes the control
         // available, while source 7 or missing settings do not.
         return (m.MediaTypeDetail && !m.PaperSourceTraySetting) ||
                (m.PaperSourceTraySetting && o && o->nDefaultSource != 7);
     }},
    {{1014, 1111, 1203}, [](const ModelData& m, const OEMDEV*) { return m.Collate != 0; }},
    {{1018, 1145, 2242}, [](const ModelData& m, const OEMDEV*) { return m.JobOffset != 0; }},
    {{1136, 1138, 1140, 1285}, [](const ModelData& m, const OEMDEV*) { return m.JobRetention != 0; }},
    {{1193, 1195}, [](const ModelData& m, const OEMDEV*) { return m.PaperOption1 != 0; }},
    {{1194, 1196}, [](const ModelData& m, const OEMDEV*) { return m.PaperOption2 != 0; }},
    {{1218, 1233, 1880, 2501}, [](const ModelData& m, const OEMDEV*) { return m.EmailNotify != 0; }},
    {{1220}, [](const ModelData& m, const OEMDEV*) { return m.AccountTrackSetting && m.MultiDepartmentMng; }},
    {{1229}, [](const ModelData& m, const OEMDEV*) { return m.AccountTrackSetting != 0; }},
    {{1868, 1869, 1875}, [](const ModelData& m, const OEMDEV*) { return m.AccountTrackSetting && !m.MultiDepartmentMng; }},
    {{2170, 2504}, [](const ModelData& m, const OEMDEV*) { return m.UserAuthentication || m.AccountTrackSetting; }},
    {{1866, 1867}, [](const ModelData& m, const OEMDEV*) { return m.UserData != 0; }},
    {{1287}, [](const ModelData& m, const OEMDEV*) { return m.PaperSourceTraySetting != 0; }},
    {{2500, 2600}, [](const ModelData& m, const OEMDEV*) { return m.FullBleed != 0; }},
    {{3299, 3300}, [](const ModelData& m, const OEMDEV*) { return m.FullBleed_PostCard != 0; }},
    {{2527, 2528}, [](const ModelData& m, const OEMDEV*) { return m.RectOutMode != 0; }},
    {{2596, 2597, 2598}, [](const ModelData& m, const OEMDEV*) { return m.ChkBlankRatio != 0; }},
    {{2263, 2264}, [](const ModelData& m, const OEMDEV*) { return m.ExcelJobCtrl != 0; }},
    {{3010}, [](const ModelData& m, const OEMDEV*) { return m.EntryPaperName != 0; }},
    {{3014, 3020, 3023, 3070, 3071, 3072, 3073, 3100, 3101, 3102},
     [](const ModelData& m, const OEMDEV*) { return m.EntryPaperName && m.EntryPaperType == 1; }},
    {{3338, 3339, 3340}, [](const ModelData& m, const OEMDEV*) { return m.EntryPaperName && m.EntryPaperType == 2; }},
    {{3051}, [](const ModelData& m, const OEMDEV*) { return m.OffsetSetting != 0; }},
    {{3351, 3352, 3353}, [](const ModelData& m, const OEMDEV*) { return m.FeedDirection != 0; }},
};

}  // namespace

BOOL IsMyTabItemAvailable(int id, const void* pageParam) {
    const ModelData* m = ProcModel();
    if (!m) return TRUE;
    // Without a page parameter the rules get null settings. Only the rule for 1108 looks at them;
    // the others depend on the model alone.
    const OEMDEV* o = pageParam ? GetDocSettings(pageParam) : nullptr;
    for (const Rule& rule : kRules)
        for (int candidate : rule.ids)
            if (candidate == id) return rule.available(*m, o) ? TRUE : FALSE;
    return TRUE;
}

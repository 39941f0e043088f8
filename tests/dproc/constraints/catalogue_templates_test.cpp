// The pages whose controls are known only from the feature catalogue carry each of those controls
// under its id, in a class and style that show the catalogue's control kind: the constraint engine
// finds them by id alone and would silently leave a missing or mistyped one out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "constraints/constraint_engine.h"
#include "resource_parse.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

// The class ordinal and the button types that show a control kind (none listed: not a button).
struct KindShape {
    int classOrdinal;
    std::vector<uint32_t> buttonTypes;
};

KindShape ShapeOf(LONG kind) {
    switch (kind) {
        case CONTROL_COMBO: return {0x85, {}};
        case CONTROL_LIST: return {0x83, {}};
        case CONTROL_EDIT: return {0x81, {}};
        case CONTROL_CHECK: return {0x80, {BS_CHECKBOX, BS_AUTOCHECKBOX}};
        case CONTROL_RADIO: return {0x80, {BS_RADIOBUTTON, BS_AUTORADIOBUTTON}};
        case CONTROL_BUTTON: return {0x80, {BS_PUSHBUTTON, BS_DEFPUSHBUTTON}};
        default: return {0, {}};
    }
}

TEST(CatalogueTemplates, EveryCatalogueControlStandsOnItsPageInItsKind) {
    HMODULE dialogs = LoadLibraryW(u"ZELTOR_S.DLL");
    ASSERT_NE(dialogs, nullptr) << GetLastError();
    for (LONG page : {107, 109}) {
        SCOPED_TRACE(page);
        HRSRC info = FindResourceW(dialogs, MAKEINTRESOURCEW(page), RT_DIALOG);
        ASSERT_NE(info, nullptr);
        rt::Template t;
        ASSERT_TRUE(rt::ParseTemplate(static_cast<const uint8_t*>(LockResource(LoadResource(dialogs, info))),
                                      SizeofResource(dialogs, info), t));
        int rows = 0;
        for (const UIFeatureRow* row = UIFeatureCatalogue; row->szFeature[0]; ++row) {
            bool onPage = false;
            for (int k = 0; k < CATALOGUE_IDS && row->DialogIds[k]; ++k) onPage |= row->DialogIds[k] == page;
            if (!onPage) continue;
            ++rows;
            SCOPED_TRACE(std::string(row->szFeature));
            const rt::Item* item = nullptr;
            for (const rt::Item& it : t.items)
                if (static_cast<LONG>(it.id) == row->nControlId) item = &it;
            ASSERT_NE(item, nullptr) << row->nControlId;
            const KindShape shape = ShapeOf(row->nKind);
            EXPECT_EQ(item->clsOrd, shape.classOrdinal);
            if (!shape.buttonTypes.empty()) {
                EXPECT_NE(std::find(shape.buttonTypes.begin(), shape.buttonTypes.end(), item->style & 0xF),
                          shape.buttonTypes.end());
            }
            EXPECT_TRUE(item->style & WS_VISIBLE);
        }
        EXPECT_GT(rows, 0);  // the page is one the catalogue names
    }
    FreeLibrary(dialogs);
}

// A rule acts on a feature through the control its row names: where a template the row lists lacks that
// control, a forced value is shown nowhere and the page reads its old value back when it is left.
TEST(CatalogueTemplates, EveryRowNamesAControlOfEachTemplateItLists) {
    HMODULE dialogs = LoadLibraryW(u"ZELTOR_S.DLL");
    ASSERT_NE(dialogs, nullptr) << GetLastError();
    std::map<LONG, rt::Template> templates;
    std::string faults;
    int faulty = 0;
    for (const UIFeatureRow* row = UIFeatureCatalogue; row->szFeature[0]; ++row) {
        const std::string name =
            std::string(row->szFeature) + (row->szOption[0] ? std::string(" ") + row->szOption : "");
        if (!row->DialogIds[0]) {
            ++faulty;
            faults += name + ": lists no template\n";
        }
        for (int k = 0; k < CATALOGUE_IDS && row->DialogIds[k]; ++k) {
            const LONG id = row->DialogIds[k];
            auto found = templates.find(id);
            if (found == templates.end()) {
                rt::Template t;
                HRSRC info = FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG);
                if (info && !rt::ParseTemplate(static_cast<const uint8_t*>(LockResource(LoadResource(dialogs, info))),
                                               SizeofResource(dialogs, info), t))
                    info = nullptr;
                found = templates.emplace(id, info ? t : rt::Template{}).first;
            }
            const bool has = std::any_of(found->second.items.begin(), found->second.items.end(),
                                         [&](const rt::Item& i) { return static_cast<LONG>(i.id) == row->nControlId; });
            if (!has) {
                ++faulty;
                faults += name + ": template " + std::to_string(id) + " has no control " +
                          std::to_string(row->nControlId) + "\n";
            }
        }
    }
    EXPECT_EQ(faulty, 0) << faults;
    FreeLibrary(dialogs);
}

}  // namespace

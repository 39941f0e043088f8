// The pages whose controls are known only from the feature catalogue carry each of those controls
// under its id, in a class and style that show the catalogue's control kind: the constraint engine
// finds them by id alone and would silently leave a missing or mistyped one out.
#include <gtest/gtest.h>

#include <algorithm>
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
    case CONTROL_COMBO:
      return {0x85, {}};
    case CONTROL_LIST:
      return {0x83, {}};
    case CONTROL_EDIT:
      return {0x81, {}};
    case CONTROL_CHECK:
      return {0x80, {BS_CHECKBOX, BS_AUTOCHECKBOX}};
    case CONTROL_RADIO:
      return {0x80, {BS_RADIOBUTTON, BS_AUTORADIOBUTTON}};
    case CONTROL_BUTTON:
      return {0x80, {BS_PUSHBUTTON, BS_DEFPUSHBUTTON}};
    default:
      return {0, {}};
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

}  // namespace

// The templates that stand beside a dialog or page of the same family (its other form, or a page under
// its hook id): each is found whatever the caller's language, lies inside its own frame, carries the
// controls that its users and the feature catalogue reach, and keeps the ids of the dialog it varies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "resource_parse.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

// The catalogue rows as the driver compiles them: dialog ids, control, kind, feature, option, label and
// related controls.
struct CatalogueRow {
    int dialogs[10];
    int control;
    int kind;
    const char* feature;
    const char* option;
    int label;
    int related[10];
};
enum { COMBO = 1, LIST, RADIO, EDIT, CHECK, BUTTON, COLUMN, TRAYLIST };
const CatalogueRow kCatalogue[] = {
#include "feature_catalogue.inc"
};

// A label without an id of its own.
bool Unnamed(uint32_t id) { return id == 0xFFFFu || id == 0xFFFFFFFFu; }

class TemplateVariants : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = LoadLibraryW(u"ZELTOR_S.DLL");
        ASSERT_NE(lib_, nullptr);
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    // The template as the dialog manager reads it, through the neutral lookup; `tagged` also asks that
    // it is the one tagged Japanese.
    bool Read(int id, rt::Template& t, bool tagged = true) {
        HRSRC info = FindResourceW(lib_, MAKEINTRESOURCEW(id), RT_DIALOG);
        if (!info || (tagged && FindResourceExW(lib_, RT_DIALOG, MAKEINTRESOURCEW(id), 0x0411) != info)) return false;
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(lib_, info)));
        return p && rt::ParseTemplate(p, SizeofResource(lib_, info), t);
    }
    static const rt::Item* Find(const rt::Template& t, uint32_t id) {
        for (const rt::Item& i : t.items)
            if (i.id == id) return &i;
        return nullptr;
    }
    HMODULE lib_ = nullptr;
};

TEST_F(TemplateVariants, EachIsADialogOfItsFamilyWithTheControlsItsUsersReach) {
    struct Case {
        int id;
        const char16_t* title;
        bool page;
        std::vector<uint32_t> controls;
    } cases[] = {
        // The profile lists and the edit that the entry-name check compares.
        {126,
         u"Manage Profiles",
         false,
         {1532, 1533, 1534, 1535, 1536, 1537, 1538, 1540, 1541, 1542, 1543, 1544, 1621}},
        {2524, u"Manage Profiles", false, {1536, 1537, 1538, 1540, 1541, 1542, 1543, 1544}},
        // The controls that the display tables of the dialogs name.
        {129, u"Image Color Management", false, {1381, 1355, 1356, 1357, 1382, 1358, 1359, 1360, 1361}},
        {142,
         u"Header and Footer",
         false,
         {1579, 1705, 1710, 1712, 1716, 1717, 1583, 1041, 1585, 1048, 1604, 1390, 1606, 1392}},
        {144,
         u"Copy Protection",
         false,
         {1719, 1720, 1721, 1722, 1723, 1724, 1725, 1726, 1729, 1749, 1730, 1747, 1735, 1737, 1743}},
        {145, u"Color Adjustment", false, {1452, 1458, 1470}},
        {188, u"User Authentication", false, {999, 2172, 2177, 1069, IDOK, IDCANCEL}},
        {190, u"Watermarks and Forms", true, {1208, 1255, 1205, 1276, 1279, 3107, 1164, 1166, 3103, 1235}},
        // The pages' preview picture: the Other page's and the quality view of the Quality pages.
        {187, u"Other", true, {1235, 2263, 2261, 1218, 1880, 2527, 2592, 2597, 2598, 1865}},
        {196, u"Quality", true, {1236, 1013, 1307, 1300}},
        {2531, u"Quality", true, {1236, 1833}},
        // The range the tab shift procedure writes, and the hint it shows.
        {2308, u"Tab Image Shift", false, {2324, 2325, 2326, 2327, 1069, 1015, 1016, 1032, 9}},
        {137, u"Per-Page Settings", false, {1092, 1539, 1102, 1098, 1614, 1609, 1610, 1235, 1015, 1016}},
        {131, u"Paper Setting", false, {1006, 1003, 1086, 1091}},
        {135, u"Booklet Setting", false, {1235, 1590, 3544, 1406, 1015, 1016}},
        {218, u"Offset Settings", false, {3240, 3241, 3242}},
        {219, u"Easy Set Name", false, {1901, 1906}},
        {2575, u"Numbering Format", false, {2577, 2579, 2581, 2583, 2584, 2587}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        rt::Template t;
        ASSERT_TRUE(Read(c.id, t));
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ((t.style & 0x40000000u) != 0, c.page);  // WS_CHILD: a page of a sheet
        if (c.page) {
            EXPECT_EQ(t.cx, 446);
            EXPECT_EQ(t.cy, 283);
        }
        for (uint32_t id : c.controls) EXPECT_NE(Find(t, id), nullptr) << "control " << id;
        // More than the buttons that close it, each control inside the frame, no id given twice.
        size_t own = 0;
        std::map<uint32_t, int> seen;
        for (const rt::Item& i : t.items) {
            if (i.id != IDOK && i.id != IDCANCEL && i.id != 9) ++own;
            const int height = i.clsOrd == 0x85 ? 14 : i.cy;  // a combo box's own height, not its drop-down's
            EXPECT_TRUE(i.x >= 0 && i.y >= 0 && i.x + i.cx <= t.cx && i.y + height <= t.cy) << "control " << i.id;
            if (!Unnamed(i.id)) {
                EXPECT_EQ(++seen[i.id], 1) << "control " << i.id;
            }
        }
        EXPECT_GT(own, 3u);
        // A control that starts inside a group box ends inside it, clear of its frame.
        for (const rt::Item& g : t.items) {
            if (g.clsOrd != 0x80 || (g.style & 0xF) != 7) continue;  // BS_GROUPBOX
            for (const rt::Item& i : t.items) {
                if (&i == &g || i.x < g.x || i.x >= g.x + g.cx || i.y <= g.y || i.y >= g.y + g.cy) continue;
                const int height = i.clsOrd == 0x85 ? 14 : i.cy;
                EXPECT_TRUE(i.x + i.cx < g.x + g.cx && i.y + height < g.y + g.cy)
                    << "control " << i.id << " crosses group " << g.id;
            }
        }
    }
}

TEST_F(TemplateVariants, CatalogueControlsOfThePagesAreOnTheirTemplates) {
    const int pages[] = {187, 190, 196, 2531};
    for (int page : pages) {
        SCOPED_TRACE(page);
        rt::Template t;
        ASSERT_TRUE(Read(page, t));
        size_t rows = 0;
        for (const CatalogueRow& row : kCatalogue) {
            if (std::find(std::begin(row.dialogs), std::end(row.dialogs), page) == std::end(row.dialogs)) continue;
            ++rows;
            const rt::Item* item = Find(t, static_cast<uint32_t>(row.control));
            ASSERT_NE(item, nullptr) << row.feature << " " << row.option;
            // The kind of control the constraint engine drives: 0x80 button, 0x81 edit, 0x85 combo box.
            const int expected = row.kind == COMBO ? 0x85 : row.kind == EDIT ? 0x81 : 0x80;
            EXPECT_EQ(item->clsOrd, expected) << row.feature;
            // BS_AUTORADIOBUTTON and BS_AUTOCHECKBOX
            if (row.kind == RADIO || row.kind == CHECK) {
                EXPECT_EQ(item->style & 0xF, row.kind == RADIO ? 9u : 3u) << row.feature;
            }
            std::vector<int> named(std::begin(row.related), std::end(row.related));
            named.push_back(row.label);
            for (int id : named) {
                if (id) {
                    EXPECT_NE(Find(t, static_cast<uint32_t>(id)), nullptr) << row.feature << " " << id;
                }
            }
        }
        EXPECT_GT(rows, 0u);
    }
}

TEST_F(TemplateVariants, VariantsKeepTheIdsAndClassesOfTheDialogTheyVary) {
    // Every control of the variant is the full dialog's control of the same id, apart from the few that
    // only the variant has.
    struct Case {
        int variant, full;
        std::vector<uint32_t> ownControls;
    } cases[] = {
        {137, 2297, {}},
        {2524, 126, {}},
        {2308, 2322, {1015, 1016}},
        {218, 217, {1069}},
        {135, 134, {3544, 3560}},
        {196, 205, {1891, 1892, 1893, 1894}},
        {187, 206, {1410, 1242, 1243, 1240, 1241, 1343, 3546, 1345, 1344, 3547, 1346, 3548}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        rt::Template v, f;
        ASSERT_TRUE(Read(c.variant, v));
        ASSERT_TRUE(Read(c.full, f, false));
        for (const rt::Item& i : v.items) {
            if (Unnamed(i.id)) continue;
            if (std::find(c.ownControls.begin(), c.ownControls.end(), i.id) != c.ownControls.end()) continue;
            const rt::Item* same = Find(f, i.id);
            ASSERT_NE(same, nullptr) << "control " << i.id;
            EXPECT_EQ(i.clsOrd, same->clsOrd) << "control " << i.id;
            EXPECT_EQ(i.cls, same->cls) << "control " << i.id;
        }
    }
}

}  // namespace

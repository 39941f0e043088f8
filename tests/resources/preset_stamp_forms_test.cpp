// The further preset and stamp dialog templates of ZELTOR_S (171 to 182, 184) and the header and footer
// edit dialog (185), read from the built library as the dialog manager reads them: each is found by the
// neutral lookup and as a Japanese-language resource, is a modal popup with its caption, carries the
// controls its procedure addresses, and lays them out inside the dialog without covering each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_parse.h"
#include "win/modules.h"
#include "win/resources.h"

namespace {

constexpr uint32_t kPopup = 0x80000000u, kCaption = 0x00C00000u, kModalFrame = 0x80u;
constexpr int kButtonClass = 0x80, kStaticClass = 0x82, kComboClass = 0x85;

struct Form {
    int id;
    const char16_t* caption;
    std::vector<uint32_t> controls;  // besides OK or Close and Help, which every form has
};

const Form kForms[] = {
    {171, u"Easy Set Information", {1900, 1901, 1905, 1906, 1918, 1916}},
    {172, u"Import Easy Set", {3903, 3905, 1034, 3906, 3907, 1 /* OK */, 2}},
    {173, u"Export Easy Set", {3905, 1034, 3906, 3903, 3908, 3909, 1, 2}},
    {174, u"Easy Set Options", {1919, 1920, 1921, 1922, 1923, 1924, 1925, 1034, 1032, 1, 2}},
    {175, u"Save Easy Set", {1900, 1901, 1905, 1906, 1, 2}},
    {176, u"Date and Time", {2237, 2195, 2058, 2059, 2060, 1041, 2238, 2063, 2064, 2065, 2066, 1032, 1, 2}},
    {177, u"Page Number", {2239, 2240, 1376, 1390, 2241, 1378, 1392, 2077, 1051, 2080, 2082, 1032, 1, 2}},
    {178, u"Numbering", {1579, 1710, 1708, 1712, 1714, 1715, 1716, 1717, 1039, 1032, 1, 2}},
    {179, u"Date and Time Format", {2084, 2085, 2086, 2087, 2088, 2089, 1032, 1, 2}},
    {180, u"Page Number Format", {2552, 2553, 1606, 2241, 1378, 1392, 2559, 2560, 1032, 1, 2}},
    {181, u"Stamp Text", {1683, 1684, 1685, 1686, 2141, 2142, 2143, 2144, 2156, 2157, 1032, 1, 2}},
    {182, u"Stamp Placement", {2160, 2161, 3912, 3913, 3916, 3917, 1032, 1, 2}},
    {184, u"Distribution Number", {2165, 2109, 2110, 2166, 2169, 1032, 1, 2}},
    // The label controls are the ones the display table "Dlg_HeaderFooterEdit" names.
    {185, u"Edit Header and Footer", {2243, 2244, 2245, 2246, 2247, 2248, 2249, 2250, 2251, 2252, 2253,
                                      2254, 2255, 2564, 2565, 2566, 2567, 2582, 1032, 1,    2}},
};

const rt::Item* Find(const rt::Template& t, uint32_t id) {
    for (const rt::Item& it : t.items)
        if (it.id == id) return &it;
    return nullptr;
}

bool GroupBox(const rt::Item& it) { return it.clsOrd == kButtonClass && (it.style & 0xF) == 7; }
bool Line(const rt::Item& it) { return it.clsOrd == kStaticClass && (it.style & 0x1F) >= 0x10; }
// Group boxes and etched lines frame other controls; everything else must have its own place.
bool Frames(const rt::Item& it) { return GroupBox(it) || Line(it); }

// The height a control takes in the dialog: a drop-down list's template height includes its list.
int Height(const rt::Item& it) { return it.clsOrd == kComboClass ? 14 : it.cy; }

bool Overlap(const rt::Item& a, const rt::Item& b) {
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + Height(b) && b.y < a.y + Height(a);
}

class PresetStampForms : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = LoadLibraryW(u"ZELTOR_S.DLL");
        ASSERT_NE(lib_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    // The template found under the neutral language, which must be the Japanese-language one.
    bool Load(int id, rt::Template& t) {
        HRSRC neutral = FindResourceW(lib_, MAKEINTRESOURCEW(id), RT_DIALOG);
        HRSRC tagged = FindResourceExW(lib_, RT_DIALOG, MAKEINTRESOURCEW(id), 0x0411);
        if (!neutral || neutral != tagged) return false;
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(lib_, tagged)));
        return p && rt::ParseTemplate(p, SizeofResource(lib_, tagged), t);
    }
    HMODULE lib_ = nullptr;
};

TEST_F(PresetStampForms, EachIsAModalPopupWithItsCaptionAndControls) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.id);
        rt::Template t;
        ASSERT_TRUE(Load(f.id, t));
        EXPECT_EQ(t.style & (kPopup | kCaption | kModalFrame), kPopup | kCaption | kModalFrame);
        EXPECT_EQ(t.title, f.caption);
        EXPECT_EQ(t.face, u"MS Shell Dlg");
        for (uint32_t id : f.controls) EXPECT_NE(Find(t, id), nullptr) << "control " << id;
        const rt::Item* help = Find(t, 9);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->title, u"Help");
        // The dialog closes with the default button: OK where it changes settings, Close where it only shows.
        const rt::Item* close = Find(t, 1) ? Find(t, 1) : Find(t, 2);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->style & 0xF, 1u) << "the default push button";
        // Far more than the closing buttons: the labelled controls a person works with.
        size_t working = 0;
        for (const rt::Item& it : t.items)
            if (it.id != 1 && it.id != 2 && it.id != 9 && it.id != 1032 && !Frames(it)) ++working;
        EXPECT_GE(working, 4u);
    }
}

TEST_F(PresetStampForms, ControlsStayInsideAndDoNotCoverEachOther) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.id);
        rt::Template t;
        ASSERT_TRUE(Load(f.id, t));
        for (size_t i = 0; i < t.items.size(); ++i) {
            const rt::Item& a = t.items[i];
            EXPECT_TRUE(a.x >= 7 && a.y >= 7 && a.x + a.cx <= t.cx - 7 && a.y + Height(a) <= t.cy - 7)
                << "control " << a.id << " at " << a.x << "," << a.y << " size " << a.cx << "x" << a.cy;
            // A group box holds its controls; a line runs between them.
            if (GroupBox(a)) continue;
            for (size_t k = i + 1; k < t.items.size(); ++k) {
                if (GroupBox(t.items[k]) || (Line(a) && Line(t.items[k]))) continue;
                EXPECT_FALSE(Overlap(a, t.items[k])) << "controls " << a.id << " and " << t.items[k].id;
            }
        }
    }
}

TEST_F(PresetStampForms, LabelsNameWhatTheyLabel) {
    // Every visible text of a form reads as words; a label and the control it names share a row.
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.id);
        rt::Template t;
        ASSERT_TRUE(Load(f.id, t));
        for (const rt::Item& it : t.items) {
            const bool label = it.clsOrd == kStaticClass && (it.style & 0x1F) <= 2;
            if (!label) continue;
            EXPECT_FALSE(it.title.empty()) << "label " << it.id;
            if (it.title.empty() || it.title.back() != u':') continue;
            // A label ending in ":" stands above or left of its control: some control starts at its row or
            // within the next 12 units below it.
            bool named = false;
            for (const rt::Item& other : t.items)
                if (&other != &it && !Frames(other) && other.y >= it.y - 3 && other.y <= it.y + 12) named = true;
            EXPECT_TRUE(named) << "label " << it.id << " names nothing";
        }
    }
}

}  // namespace

// The Stamp/Composition page's lists without a window: the watermark choice kept in step with the
// sheet's lists, the built-in watermarks put back, the overlay form at a list position and the table
// of the device's overlays read from the device's list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "oemdev.h"
#include "device/header_footer.h"
#include "pages/document/stamp_lists.h"

namespace {

// A text of a packed record, read without assuming its alignment.
std::u16string TextAt(const void* packed, size_t bytes) {
    // The byte count must be even, the size of a whole char16_t array, since memcpy copies exactly
    // that many bytes into bytes / 2 units.
    std::u16string text(bytes / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), packed, bytes);
    // A field filled to its last unit has no terminator; find then returns npos and substr keeps
    // the whole text.
    return text.substr(0, text.find(u'\0'));
}
// The field must be a real array: with a pointer, sizeof would give the pointer's size and cut or
// overrun the text.
#define PACKED_TEXT(field) TextAt(static_cast<const void*>(field), sizeof(field))

// Builds a record from zeroed memory, so the copies below need no terminator of their own. Longer
// input is cut: the key at its field's size less one, the title at 31 units, the text at 128.
WatermarkRecord Mark(const char* key, const char16_t* title, const char16_t* text) {
    WatermarkRecord r{};
    std::strncpy(r.szKey, key, sizeof r.szKey - 1);
    for (int i = 0; title[i] && i < 31; ++i) r.szWmkTitle[i] = title[i];
    for (int i = 0; text[i] && i < 128; ++i) r.szWmkStr[i] = text[i];
    return r;
}

// An order entry carries the key, the title and the shared flag but not the watermark's text, so a
// lookup has to go on from the entry to the shared or the own list. The copies take the entry's
// field sizes.
WatermarkOrderEntry Entry(const WatermarkRecord& r, bool shared) {
    WatermarkOrderEntry e{};
    std::memcpy(e.szKey, r.szKey, sizeof e.szKey);
    e.bPublic = shared ? 1 : 0;
    std::memcpy(e.szName, r.szWmkTitle, sizeof e.szName);
    return e;
}

// Order positions are 0 for the shared Confidential, 1 for the shared Ours and 2 for the private
// Ours. The last two have one title and differ in bPublic and text, which lets the tests catch a
// lookup that goes by name alone.
SheetWatermarkLists Lists() {
    SheetWatermarkLists l;
    l.shared = {Mark("WM_Confidential", u"Confidential", u"CONFIDENTIAL"), Mark("", u"Ours", u"SHARED TEXT")};
    l.own = {Mark("", u"Ours", u"PRIVATE TEXT")};
    l.order = {Entry(l.shared[0], true), Entry(l.shared[1], true), Entry(l.own[0], false)};
    return l;
}

TEST(WatermarkChoice, TheStoredCopyFollowsTheLists) {
    const SheetWatermarkLists lists = Lists();
    const struct {
        const char* what;
        WORD position;
        WatermarkRecord stored;
        BOOL changed;
        WORD position2;
        const char16_t* text;
    } cases[] = {
        {"the lists lost the entry", 7, Mark("", u"Gone", u"GONE"), TRUE, 0, u"CONFIDENTIAL"},
        {"the copy is current", 0, Mark("WM_Confidential", u"Confidential", u"CONFIDENTIAL"), FALSE, 0,
         u"CONFIDENTIAL"},
        {"the entry's text was edited", 0, Mark("WM_Confidential", u"Confidential", u"OLD"), TRUE, 0, u"CONFIDENTIAL"},
        {"the shared one of two with one name", 1, Mark("", u"Ours", u"PRIVATE TEXT"), TRUE, 1, u"SHARED TEXT"},
        {"the private one of two with one name", 2, Mark("", u"Ours", u"SHARED TEXT"), TRUE, 2, u"PRIVATE TEXT"},
    };
    // Each case starts from a zeroed OEMDEV, so nothing reconciled in one case reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OEMDEV o{};
        o.wWmkListPos = c.position;
        o.WmkInfo = c.stored;
        // The call returns whether it had to change the stored choice and corrects o in place.
        // Position 7 lies past the three entries, so it returns TRUE, the position drops to 0 and
        // the stored text becomes CONFIDENTIAL.
        EXPECT_EQ(ReconcileWatermarkIn(lists, &o), c.changed);
        EXPECT_EQ(o.wWmkListPos, c.position2);
        EXPECT_EQ(PACKED_TEXT(o.WmkInfo.szWmkStr), c.text);
    }
    WatermarkRecord found{};
    // Three entries make 2 the last valid position, so 3 is the first one past the end. Unlike the
    // reconciling call, the plain lookup reports failure instead of falling back to position 0.
    EXPECT_FALSE(FindWatermarkIn(lists, 3, &found));
    EXPECT_FALSE(FindWatermarkIn(lists, -1, &found));
}

TEST(WatermarkChoice, RestoreDefaultsPutsTheBuiltInDefinitionBack) {
    const WatermarkRecord builtIns[] = {Mark("WM_Confidential", u"Confidential", u"CONFIDENTIAL"), WatermarkRecord{}};
    SheetWatermarkLists lists = Lists();
    // The key differs from the built-in one in case, so the reset must match keys without regard
    // to case. Title and text are both edited to show that both come back.
    lists.shared[0] = Mark("wm_confidential", u"Secret", u"EDITED");
    lists.order[0] = Entry(lists.shared[0], true);
    // A private watermark with the built-in key is the user's own: it stays.
    lists.own.push_back(Mark("WM_Confidential", u"Mine", u"MINE"));
    // Lists() already holds one private watermark, so the one just added is own[1].
    lists.order.push_back(Entry(lists.own[1], false));
    ResetBuiltInWatermarksIn(lists, builtIns);
    EXPECT_EQ(PACKED_TEXT(lists.shared[0].szWmkStr), u"CONFIDENTIAL");
    // The order entry keeps its own copy of the title. Resetting the record alone would leave
    // "Secret" in the list, so the reset must renew the entry too, with its shared flag kept.
    EXPECT_EQ(PACKED_TEXT(lists.order[0].szName), u"Confidential");
    EXPECT_EQ(lists.order[0].bPublic, 1);
    // A shared watermark that matches no built-in keeps its text.
    EXPECT_EQ(PACKED_TEXT(lists.shared[1].szWmkStr), u"SHARED TEXT");
    EXPECT_EQ(PACKED_TEXT(lists.own[1].szWmkStr), u"MINE");
}

// The path must be shorter than szPath, as the loop stops just at the path's end; the zeroed form
// supplies the terminator.
OverlayForm Form(const char16_t* path, bool shared) {
    OverlayForm f{};
    for (int i = 0; path[i]; ++i) f.szPath[i] = path[i];
    f.bShared = shared;
    return f;
}

// With shared forms offered, positions run through s1, s2, p1, p2, p3, so 3 is p2 and 9, past the
// end, gives the first form, s1. Without them, 5 is past the end and gives the last private form,
// p3. A negative position gives no form in either mode.
TEST(OverlayFormPositions, SharedFormsComeFirstAndPositionsPastTheEndFallBack) {
    OverlayFormList forms;
    forms.shared = {Form(u"s1", true), Form(u"s2", true)};
    forms.own = {Form(u"p1", false), Form(u"p2", false), Form(u"p3", false)};
    const struct {
        bool shared;
        LONG position;
        const char16_t* path;
    } cases[] = {{true, 0, u"s1"},  {true, 3, u"p2"},  {true, 4, u"p3"},     {true, 9, u"s1"},
                 {false, 0, u"p1"}, {false, 5, u"p3"}, {false, -1, nullptr}, {true, -1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const OverlayForm* f = OverlayFormAt(c.shared, forms, c.position);
        // A null path in the table means that no form is expected; the continue keeps such a case
        // from the dereference below.
        if (!c.path) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::u16string(f->szPath), c.path);
    }
    // With both lists empty there is nothing to fall back to, so even position 0 gives null.
    const OverlayFormList none;
    EXPECT_EQ(OverlayFormAt(true, none, 0), nullptr);
    EXPECT_EQ(OverlayFormAt(false, none, 2), nullptr);
}

// A record of the device's overlay list.
void Record(BYTE* list, int at, LONG number, bool registered, const char* name, const char* paper, WORD info = 0,
            const char* t1 = "", const char* t2 = "") {
    // Records of 184 bytes follow a 4-byte header, so record 1 starts at byte 188. The texts are
    // copied without terminators: the list must be zeroed beforehand and each text must be shorter
    // than its field, such as the 32 bytes from 5 to 37 for the name.
    BYTE* r = list + 4 + at * 184;
    std::memcpy(r, &number, 4);
    r[4] = registered ? 1 : 0;
    std::memcpy(r + 5, name, std::strlen(name));
    std::memcpy(r + 37, paper, std::strlen(paper));
    std::memcpy(r + 69, "Lef", 3);
    std::memcpy(r + 101, "Black", 5);
    std::memcpy(r + 133, &info, 2);
    std::memcpy(r + 135, t1, std::strlen(t1));
    std::memcpy(r + 143, t2, std::strlen(t2));
    std::memcpy(r + 151, "Dpi600x600", 10);
}

TEST(DeviceOverlays, TheTableTakesTheRegisteredNumbersOfTheDevicesList) {
    static BYTE list[DEV_OVERLAY_LIST_BYTES];
    std::memset(list, 0, sizeof list);
    // The record count takes the first two bytes of the 4-byte header.
    const WORD count = 5;
    std::memcpy(list, &count, 2);
    // Overlay numbers start at 1, so number 3 lands in table[2]. Its info 7 and the two short
    // texts are joined as "7/ab/cd", and the name gets a leading asterisk.
    Record(list, 0, 3, true, "Logo", "A4", 7, "ab", "cd");
    // Numbers 0 and 101 lie just outside the accepted 1 to 100, and number 5 is in range but not
    // registered. That leaves two of the five records.
    Record(list, 1, 0, true, "Zero", "A4");
    Record(list, 2, 101, true, "Beyond", "A4");
    Record(list, 3, 5, false, "Unlisted", "A4");
    Record(list, 4, 100, true, "Last", "A3", 0, "ab", "cd");
    static DevOverlayEntry table[DEV_OVERLAY_ENTRIES];
    FillDevOverlayTable(table, list, sizeof list);
    int present = 0;
    for (const DevOverlayEntry& e : table) present += e.bPresent;
    EXPECT_EQ(present, 2);
    EXPECT_EQ(table[2].bPresent, 1);
    EXPECT_EQ(PACKED_TEXT(table[2].szName), u"*Logo");
    EXPECT_EQ(PACKED_TEXT(table[2].szInfo), u"7/ab/cd");
    EXPECT_EQ(table[99].bPresent, 1);
    EXPECT_EQ(PACKED_TEXT(table[99].szName), u"*Last");
    EXPECT_EQ(table[4].bPresent, 0);
    // A buffer shorter than the device's list leaves the table at its defaults.
    FillDevOverlayTable(table, list, 100);
    // 100 bytes do not even hold the first record, which ends at byte 188. The entries set by the
    // first call must be cleared, not kept as stale overlays.
    for (const DevOverlayEntry& e : table) EXPECT_EQ(e.bPresent, 0);
}

// Fields 0 to 3 are paper, feed direction, colour and resolution. A value without a text of its
// own gives the "unknown" key, not null, so a caller always has a key to look up in these cases.
TEST(DeviceOverlays, ReportValuesNameTheirTexts) {
    const struct {
        int field;
        const char* value;
        const char* key;
    } cases[] = {{0, "A4", "DevOvlQRVX_A4"},
                 {0, "fls3", "DevOvlQRVX_8half13"},
                 {0, "Unidentified", "DevOvl_Unknown"},
                 {0, "Tabloid", "DevOvl_Unknown"},
                 {1, "Sef", "DevOvlQRVX_Landscape"},
                 {2, "FullColor", "DevOvlQRVX_FullColor"},
                 {3, "Dpi600x600", "DevOvlQRVX_600dpi"},
                 {3, "Dpi1200x1200", "DevOvl_Unknown"}};
    for (const auto& c : cases) EXPECT_STREQ(DevOverlayValueKey(c.field, c.value), c.key) << c.value;
}

TEST(HeaderFooterItems, TheDeviceNamesTheSettingsThatAreOn) {
    std::vector<HeaderFooterItem> items(3);
    for (size_t i = 0; i < items.size(); ++i) {
        std::snprintf(items[i].row.szName, sizeof items[i].row.szName, "HFE_DevSetting%02d", static_cast<int>(i + 1));
        items[i].row.nValue = static_cast<LONG>(i + 1);
        items[i].row.szText[0] = u'A' + static_cast<char16_t>(i);
    }
    // The 4-byte header and entries of 1000 bytes leave room for 20 entries: 4 + 20 * 1000.
    static BYTE list[20004];
    std::memset(list, 0, sizeof list);
    const SHORT count = 3;
    std::memcpy(list, &count, 2);
    auto entry = [&](int i) { return reinterpret_cast<HeaderFooterDeviceEntry*>(list + 4 + i * 1000); };
    std::strcpy(entry(1)->szState, "On");
    // The escape \xA9 ends before the t because t is no hexadecimal digit. The two bytes of each
    // accented letter must become one char16_t.
    std::strcpy(entry(1)->szName, "Invoice \xC3\xA9t\xC3\xA9");  // UTF-8
    std::strcpy(entry(2)->szState, "Off");
    std::strcpy(entry(2)->szName, "Hidden");
    std::strcpy(entry(0)->szState, "On");
    // The 100 characters are longer than the item's text can take; the result is cut to 47 units.
    std::memset(entry(0)->szName, 'x', 100);
    static HeaderFooterDeviceRow device[HF_DEVICE_ROWS];
    HeaderFooterSelectionRow selection[HF_SELECTION_ROWS];
    // The selection array is not initialised here, so the conversion has to fill it before
    // ApplyHeaderFooterSelection reads it.
    ConvertHeaderFooterList(list, sizeof list, DefaultHeaderFooterSelection(), device, selection);
    ApplyHeaderFooterSelection(items, selection);
    EXPECT_EQ(items[1].bDevice, 1);
    EXPECT_EQ(PACKED_TEXT(items[1].row.szText), u"Invoice \u00e9t\u00e9");
    // An entry that is "Off" leaves its item alone: the third one keeps its text C and is not
    // marked as the device's.
    EXPECT_EQ(items[2].bDevice, 0);
    EXPECT_EQ(PACKED_TEXT(items[2].row.szText), u"C");
    EXPECT_EQ(PACKED_TEXT(items[0].row.szText).size(), 47u);
    // The device's name replaces the text but not the value. LONG{} makes a copy, so EXPECT_EQ
    // binds no reference to the record's field.
    EXPECT_EQ(LONG{items[1].row.nValue}, 2);
}

}  // namespace

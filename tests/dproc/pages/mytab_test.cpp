// My Tab's own rules: which controls the model makes available, how the context menu's commands
// edit the layout, how a stored layout is taken (cut or oversized values), the default arrangement
// of the model-data file, the management settings per access context, the reading of page
// templates and the fitting of button texts.
#include "per_page_records.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../dproc_fixture.h"
#include "constraints/constraint_work_area.h"
#include "base/inter_sheet_lists.h"
#include "base/session_accessors.h"
#include "framework/mytab_state.h"
#include "pages/document/mytab/mytab.h"
#include "framework/page_neighbours.h"
#include "startup/standins.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/user.h"

namespace {

using dt::ServicesTest;

class MyTabRules : public ServicesTest {};

// Each case loads a model of its own, so it names just the features it needs. An id missing from
// both lists is not checked. The first case also asks for 9999, which counts as available although
// no feature of the model mentions it.
TEST_F(MyTabRules, AvailabilityFollowsTheModelsFeatures) {
    const struct {
        const char* features;
        std::vector<int> available, unavailable;
    } cases[] = {
        {"  Collate = Disable\n",
         {1001, 1000, 1063, 3351, 9999},
         {1007, 1119, 2591, 2592, 1014, 1026, 1029, 3010, 3014, 3338}},
        {"  Collate = Enable\n  Staple = Enable\n  HolePunch = Enable\n", {1014, 1111, 1203, 1026, 1047, 1029}, {1780}},
        {"  EntryPaperName = Enable\n  EntryPaperType = TYPE1\n", {3010, 3014, 3101}, {3338, 3339}},
        {"  EntryPaperName = Enable\n  EntryPaperType = TYPE2\n", {3010, 3338, 3339}, {3014, 3101}},
        // Outline wins over smoothing and thinning.
        {"  Smoothing = Enable\n  Smoothing_op = Enable\n  Thinning = Enable\n",
         {2343, 2344, 2345, 2351, 2352},
         {3341, 2353}},
        {"  Outline = Enable\n  Smoothing = Enable\n  Smoothing_op = Enable\n  Thinning = Enable\n  Thinning_op = "
         "Enable\n",
         {3341},
         {2343, 2344, 2345, 2351, 2352, 2353}},
        {"  Overlay = Enable\n  Overlay_DlgType = SoftOverlay\n", {1326, 1205, 1276, 2533, 3106}, {3103}},
        {"  Overlay = Enable\n  Overlay_DlgType = SoftAndPrinter2Overlay\n", {1326, 3103, 3106}, {1205, 1276, 2533}},
        {"  DateTimePage = Enable\n  DateTimePage_DlgType = TYPE3\n", {2113, 2629, 2630}, {}},
        {"  DateTimePage = Enable\n", {2113}, {2629, 2630}},
        {"  AccountTrackSetting = Enable\n", {1229, 1868, 2170}, {1220}},
        {"  CopyProtect = TYPE2\n", {1164, 3175}, {}},
        {"  SelectColorUI = Disable\n", {}, {1832, 1833, 2280}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features);
        LoadModel(dt::ModelSource(c.features));
        for (int id : c.available) EXPECT_TRUE(IsMyTabItemAvailable(id, nullptr)) << id;
        for (int id : c.unavailable) EXPECT_FALSE(IsMyTabItemAvailable(id, nullptr)) << id;
    }
}

// A group goes by its key, which need not be the control asked for: 1023 is found in group 1063 on
// page 200, while 1865 is the key of its own group on page 206. The result is 0 when no group
// holds the id. The page parameter may be null when the caller wants the key alone.
TEST_F(MyTabRules, TheItemTableKeepsTheAvailableGroupsOfEachPage) {
    LoadModel(dt::ModelSource("  Collate = Disable\n"));
    MyTabState state = {};
    // The init step allocates both the item table and the layout; FreeMyTabState releases them and
    // sets the table pointer back to null.
    InitMyTabState(nullptr, &state);
    ASSERT_NE(state.pItemTable, nullptr);
    ASSERT_NE(state.pLayout, nullptr);
    LONG page = 0;
    // A group is found by any of its controls; a page's id stands before its groups.
    EXPECT_EQ(FindMyTabGroupKey(state.pItemTable, 1023, &page), 1063);
    EXPECT_EQ(page, 200);
    EXPECT_EQ(FindMyTabGroupKey(state.pItemTable, 1012, nullptr), 1064);
    EXPECT_EQ(FindMyTabGroupKey(state.pItemTable, 1865, &page), 1865);
    EXPECT_EQ(page, 206);
    // Collate's group goes with its unavailable key, and unknown ids are in no group.
    EXPECT_EQ(FindMyTabGroupKey(state.pItemTable, 1203, nullptr), 0);
    EXPECT_EQ(FindMyTabGroupKey(state.pItemTable, 4242, nullptr), 0);
    // The index counts from 0 and belongs to a page id, not to a control: page 205 has index 3,
    // and an id that is no page gives -1.
    EXPECT_EQ(FindMyTabPageIndex(205), 3);
    EXPECT_EQ(FindMyTabPageIndex(800), -1);
    FreeMyTabState(&state);
    EXPECT_EQ(state.pItemTable, nullptr);
}

// Reads a layout up to its closing 0, which is left out of the result; the -1 between the columns
// is kept as a word. The buffer must hold a 0, because nothing else stops the loop.
std::vector<LONG> Words(const LONG* p) {
    std::vector<LONG> v;
    for (; *p; ++p) v.push_back(*p);
    return v;
}

// A layout is the keys of the left column, -1, the keys of the right column and a closing 0.
// Commands 902 and 903 add a key to the left or right column, 904 and 905 move it up or down
// within its column, and 906 deletes it. Adding to an empty layout also writes the split, so key 5
// gives {5, -1} on the left and {-1, 5} on the right.
TEST(MyTabLayout, ContextMenuCommandsEditTheColumns) {
    const struct {
        const char* what;
        std::vector<LONG> layout;
        LONG key;
        UINT command;
        bool changed;
        std::vector<LONG> after;
    } cases[] = {
        {"up swaps with the one above", {1, 2, -1, 3}, 2, 904, true, {2, 1, -1, 3}},
        {"up at the top of a column", {1, 2, -1, 3}, 3, 904, false, {1, 2, -1, 3}},
        {"down swaps", {1, 2, -1, 3}, 1, 905, true, {2, 1, -1, 3}},
        {"down at the end of the left column", {1, 2, -1, 3}, 2, 905, false, {1, 2, -1, 3}},
        {"delete closes the gap", {1, 2, -1, 3}, 1, 906, true, {2, -1, 3}},
        {"delete of an absent key", {1, -1, 3}, 7, 906, false, {1, -1, 3}},
        {"add left goes before the split", {1, -1, 3}, 5, 902, true, {1, 5, -1, 3}},
        {"add right goes at the end", {1, -1, 3}, 5, 903, true, {1, -1, 3, 5}},
        {"add left of a key in the right column moves it", {1, -1, 3, 4}, 3, 902, true, {1, 3, -1, 4}},
        {"add left of a key already there", {1, -1, 3}, 1, 902, false, {1, -1, 3}},
        {"add left to an empty layout", {}, 5, 902, true, {5, -1}},
        {"add right to an empty layout", {}, 5, 903, true, {-1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LONG> layout(c.layout);
        // The zeros added here are both the closing 0 and the free room the add commands need. The
        // longest result has four words, so eight words leave space for it and its 0.
        layout.resize(8, 0);
        // The call returns a BOOL; comparing it with FALSE first lets every nonzero value count as
        // changed.
        EXPECT_EQ(EditMyTabLayout(layout.data(), 8, c.key, c.command) != FALSE, c.changed);
        EXPECT_EQ(Words(layout.data()), c.after);
    }
    // A full buffer takes nothing more.
    LONG full[4] = {1, -1, 2, 0};
    // The layout 1, -1, 2, 9 with its closing 0 would need five words and the buffer has four, so
    // the key is refused and the layout stays as it was.
    EXPECT_FALSE(EditMyTabLayout(full, 4, 9, 903));
    EXPECT_EQ(Words(full), (std::vector<LONG>{1, -1, 2}));
}

// The result is the number of words copied without the closing 0, or -1 for a refused value. In a
// buffer of six words, one is kept for the 0, so of ten stored keys the first five are taken. In
// {1, -1, 2, -1, -7, 3} the second -1 and the -7 are skipped, which leaves four words.
TEST(MyTabLayout, StoredValuesAreTakenOnlyWholeAndWithinTheBuffer) {
    const struct {
        const char* what;
        std::vector<LONG> stored;
        DWORD cutBytes;  // bytes taken off the end of the value
        LONG copied;     // -1: refused
        std::vector<LONG> layout;
    } cases[] = {
        {"a whole layout", {1001, -1, 1008, 0}, 0, 3, {1001, -1, 1008}},
        {"an empty layout", {0}, 0, 0, {}},
        {"no closing 0 (cut short)", {1001, -1, 1008}, 0, -1, {}},
        {"the 0 cut off in the middle of the word", {1001, -1, 1008, 0}, 2, -1, {}},
        {"longer than the buffer is cut to it", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}, 0, 5, {1, 2, 3, 4, 5}},
        {"a second split and other negative words are dropped", {1, -1, 2, -1, -7, 3, 0}, 0, 4, {1, -1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes(c.stored.size() * 4);
        if (!bytes.empty()) std::memcpy(bytes.data(), c.stored.data(), bytes.size());
        LONG buffer[6];
        // 77 stands for no word of the cases, so a closing 0 that was never written shows up as 77
        // at buffer[copied].
        for (LONG& w : buffer) w = 77;
        // The size is given in bytes, which lets a case end inside a word: four words are 16
        // bytes, and taking 2 off leaves 14, so the closing 0 is only half there and the value is
        // refused.
        EXPECT_EQ(CopyStoredLayout(buffer, 6, bytes.data(), static_cast<DWORD>(bytes.size()) - c.cutBytes), c.copied);
        if (c.copied >= 0) {
            EXPECT_EQ(buffer[c.copied], 0);
            EXPECT_EQ(Words(buffer), c.layout);
        }
    }
    LONG buffer[2] = {5, 5};
    // No stored value at all is refused with -1, unlike a stored lone 0, which is a valid empty
    // layout and gives 0.
    EXPECT_EQ(CopyStoredLayout(buffer, 2, nullptr, 0), -1);
}

// Checks both ways to the default arrangement: LoadMyTabDefaultLayout writes into the layout of an
// existing state, and ReadMyTabDefaultLayout hands out a block of its own. Both must give the same
// words.
TEST_F(MyTabRules, TheDefaultArrangementComesFromTheModelDataInPositionOrder) {
    // Left 1, 2 and 3 in order, then a fourth with position 1 goes in at index 1.
    LoadModel(
        dt::ModelSource("  MyTab_Right01 = 1008\n  MyTab_Left01 = 1001\n  MyTab_Left02 = 1063\n"
                        "  MyTab_Left03 = 1064\n  MyTab_Left1 = 1014\n"));
    MyTabState state = {};
    InitMyTabState(nullptr, &state);
    LoadMyTabDefaultLayout(nullptr, &state);
    // 1014 has position 1 and so lands between 1001 and 1063. The right column's 1008 follows the
    // split although its entry stands first in the model data.
    EXPECT_EQ(Words(state.pLayout), (std::vector<LONG>{1001, 1014, 1063, 1064, -1, 1008}));
    DWORD size = 0;
    // The caller owns this block and releases it with LocalFree. The size comes back in bytes and
    // covers whole LONG words, hence the check for a multiple of 4.
    LONG* block = ReadMyTabDefaultLayout(&size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Words(block), (std::vector<LONG>{1001, 1014, 1063, 1064, -1, 1008}));
    EXPECT_EQ(size % 4, 0u);
    LocalFree(block);
    FreeMyTabState(&state);

    // Without entries the state keeps its layout.
    LoadModel(dt::ModelSource(""));
    InitMyTabState(nullptr, &state);
    // A key set by hand shows whether the load touches the layout: with no MyTab entries in the
    // model, 1064 must still be the only word afterwards.
    state.pLayout[0] = 1064;
    LoadMyTabDefaultLayout(nullptr, &state);
    EXPECT_EQ(Words(state.pLayout), (std::vector<LONG>{1064}));
    FreeMyTabState(&state);
}

// A hosted page whose destroy step frees the sheet's per-page lists, as the Cover Page does.
ConstraintWorkArea* g_listsOf = nullptr;
// The lists are freed only while g_listsOf is set, which the test does just around the rebuild. A
// destroy message at any other time leaves the work area alone.
LRESULT CALLBACK FreeingPageProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    // The loop variable is a reference to the array's own slot, so setting it to null clears the
    // work area's pointer and leaves no pointer to freed memory there.
    if (message == WM_DESTROY && g_listsOf)
        for (PerPageList*& l : g_listsOf->PerPage.pLists) {
            FreeInterSheetList(l);
            l = nullptr;
        }
    return DefWindowProcW(window, message, wp, lp);
}

// Fills two of the work area's lists, runs a rebuild with a hosted page that frees them when
// destroyed, and then expects names, count and entry bytes to be there as before. The slot between
// the two starts empty and must stay empty.
TEST(MyTabRebuild, TheSheetsPerPageListsOutliveTheRebuildOfTheHostedPages) {
    dt::PageRecord page;
    const auto session = dt::AttachSession(page);
    ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(page));
    ASSERT_NE(w, nullptr);
    // Lists 1 and 3, the first with two entries.
    for (int n : {0, 2}) {
        auto* l = static_cast<PerPageList*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PerPageList)));
        ASSERT_NE(l, nullptr);
        const char16_t* name = n == 0 ? u"Chapters" : u"Inserts";
        // The name is copied without its closing null; the zeroed allocation supplies it as long
        // as the name is shorter than the field.
        std::memcpy(l->szName, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
        if (n == 0) {
            BYTE* entries = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 2 * PER_PAGE_ENTRY_SIZE));
            ASSERT_NE(entries, nullptr);
            // Marks the first byte of the second entry, so that a copy holding only one entry
            // would be noticed.
            entries[PER_PAGE_ENTRY_SIZE] = 7;
            // The pointer is stored byte by byte and read back the same way below, which makes no
            // demand on the alignment of pEntries.
            std::memcpy(&l->pEntries, &entries, sizeof entries);
            l->dwCount = 2;
        }
        w->PerPage.pLists[n] = l;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FreeingPageProc;
    wc.lpszClassName = u"FreeingPage";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"FreeingPage", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    MyTabState state = {};
    state.hChild = child;
    // The rebuild is given only the host window and the page, so the state has to be registered
    // with the session first. It lives on this test's stack and must be unregistered before the
    // test returns.
    RegisterMyTabState(session.get(), &state);
    g_listsOf = w;
    RebuildMyTabControls(host, page, TRUE, FALSE);
    g_listsOf = nullptr;
    RegisterMyTabState(session.get(), nullptr);

    ASSERT_NE(w->PerPage.pLists[0], nullptr);
    ASSERT_NE(w->PerPage.pLists[2], nullptr);
    EXPECT_EQ(w->PerPage.pLists[1], nullptr);
    const auto name = [](const PerPageList* l) {
        WCHAR text[INTER_SHEET_NAME_CHARS + 1] = {};
        // A name that fills szName has no closing null of its own; the extra zeroed character in
        // text ends it.
        std::memcpy(text, l->szName, sizeof l->szName);
        return std::u16string(text);
    };
    EXPECT_EQ(name(w->PerPage.pLists[0]), u"Chapters");
    EXPECT_EQ(name(w->PerPage.pLists[2]), u"Inserts");
    // EXPECT_EQ takes its arguments by reference, so it gets a local copy instead of the record's
    // field.
    const DWORD count = w->PerPage.pLists[0]->dwCount;
    EXPECT_EQ(count, 2u);
    BYTE* entries = nullptr;
    std::memcpy(&entries, &w->PerPage.pLists[0]->pEntries, sizeof entries);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries[PER_PAGE_ENTRY_SIZE], 7);
    EXPECT_EQ(state.dwFlags & MYTAB_FLAG_REBUILD, 0u);
    for (PerPageList*& l : w->PerPage.pLists) {
        FreeInterSheetList(l);
        l = nullptr;
    }
    DestroyWindow(child);
    DestroyWindow(host);
}

// The model's texts become numbers: off is 0, on is 1, only is 2. Each mode array holds the
// general, user and client values, so this model starts with open {1, 1, 2} and edit {1, 1, 0}. A
// first option byte of 0 turns the two open values of 1 into 0 but leaves the client's 2. A second
// byte of 1 makes the client's open value 1 and leaves editing to the first context alone.
TEST_F(MyTabRules, ManagementSettingsGiveTheOpenAndEditModesOfEachContext) {
    LoadModel(
        dt::ModelSource("  MyTab_Open = on\n  MyTab_Open_User = on\n  MyTab_Open_Client = only\n"
                        "  MyTab_Edit = on\n  MyTab_Edit_User = on\n  MyTab_Edit_Client = off\n"
                        "  MyTab_Management = Enable\n"));
    const struct {
        const char* what;
        BYTE options[4];
        MyTabModes modes;
    } cases[] = {
        {"shown, own arrangements, editable", {1, 0, 1, 1}, {{1, 1, 2}, {1, 1, 0}}},
        {"hidden where the model says on", {0, 0, 1, 1}, {{0, 0, 2}, {1, 1, 0}}},
        {"users may not edit", {1, 0, 0, 1}, {{1, 1, 2}, {0, 0, 0}}},
        {"shared: only the administrator edits", {1, 1, 1, 1}, {{1, 1, 1}, {1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DEVOPTION d = builtInDevOption_;
        std::memcpy(d.byMyTabMode, c.options, 4);
        const MyTabModes m = ApplyMyTabManagement(model(), &d);
        // Built-in arrays would be compared by address, so both sides are copied into vectors to
        // compare their values.
        EXPECT_EQ(std::vector<BYTE>(m.open, m.open + 3), std::vector<BYTE>(c.modes.open, c.modes.open + 3));
        EXPECT_EQ(std::vector<BYTE>(m.edit, m.edit + 3), std::vector<BYTE>(c.modes.edit, c.modes.edit + 3));
    }
    // The model itself is not changed: another printer's settings start from the same values.
    EXPECT_EQ(model()->MyTab_Open_Client, 2);
    // Without management the printer's bytes do not count.
    LoadModel(dt::ModelSource("  MyTab_Open = on\n  MyTab_Management = Disable\n"));
    DEVOPTION d = builtInDevOption_;
    // With management enabled this 0 would turn the open mode off, as in the second case above;
    // here the model's value 1 must survive.
    d.byMyTabMode[0] = 0;
    EXPECT_EQ(ApplyMyTabManagement(model(), &d).open[0], 1);
}

// A classic template with one item of each kind of class name, as bytes.
std::vector<BYTE> ClassicTemplate() {
    // Builds the template in memory as 16-bit little-endian words: 1014 is 0x03F6 and is stored as
    // F6 03.
    std::vector<BYTE> t;
    auto u16 = [&](unsigned v) { t.push_back(static_cast<BYTE>(v)), t.push_back(static_cast<BYTE>(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto text = [&](const char16_t* s) {
        for (; *s; ++s) u16(*s);
        u16(0);
    };
    auto align = [&] {
        while (t.size() % 4) t.push_back(0);
    };
    // DS_SETFONT announces the point size and typeface name that follow the title; without that
    // style a reader would take them for the first item.
    u32(WS_CHILD | DS_SETFONT), u32(0), u16(2), u16(0), u16(0), u16(100), u16(50);
    u16(0), u16(0), text(u"Page"), u16(8), text(u"MS Shell Dlg");
    // Items of a dialog template start on a 4-byte boundary. With the present texts the header
    // ends at byte 60 and the first item at byte 100, so neither call adds anything, but a changed
    // text may need the padding.
    align();
    // The word 0xFFFF says that a class number follows instead of a class name; 0x80 is the button
    // class. The second item spells its class name out, so both forms pass through the parser.
    u32(WS_CHILD | BS_AUTOCHECKBOX), u32(0), u16(10), u16(20), u16(60), u16(10), u16(1014), u16(0xFFFF), u16(0x80);
    text(u"Collate"), u16(0);
    align();
    u32(WS_CHILD), u32(0), u16(10), u16(32), u16(10), u16(12), u16(1012);
    text(u"msctls_updown32"), u16(0), u16(0);
    return t;
}

TEST(MyTabTemplates, ItemsAreReadAndCutTemplatesAreRefused) {
    const std::vector<BYTE> t = ClassicTemplate();
    MyTabParsedItem items[4];
    LONG count = 0;
    ASSERT_TRUE(ParseMyTabTemplate(t.data(), static_cast<DWORD>(t.size()), items, 4, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(items[0].id, 1014);
    EXPECT_EQ(items[0].item.classOrdinal, 0x80);
    EXPECT_EQ(items[0].item.y, 20);
    EXPECT_EQ(items[1].id, 1012);
    // A class given by name also comes back as a number: msctls_updown32 is reported as 144,
    // outside the range 0x80 to 0x85 of the predefined classes.
    EXPECT_EQ(items[1].item.classOrdinal, 144);
    EXPECT_EQ(items[1].item.cy, 12);
    // Every shorter copy is refused or yields fewer items, never a read past its end.
    for (size_t n = 0; n < t.size(); ++n) {
        // The copy has exactly n bytes, so a read beyond n leaves the allocation, where a memory
        // checker can catch it, and does not quietly find the rest of the template.
        std::vector<BYTE> cut(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
        LONG got = 0;
        EXPECT_FALSE(ParseMyTabTemplate(cut.data(), static_cast<DWORD>(n), items, 4, &got)) << n;
        EXPECT_LE(got, 2);
    }
    // The caller's room bounds what is kept.
    EXPECT_TRUE(ParseMyTabTemplate(t.data(), static_cast<DWORD>(t.size()), items, 1, &count));
    // The count tells how many items were stored, not how many the template announces, and running
    // out of room is not a failure.
    EXPECT_EQ(count, 1);
}

class MyTabTexts : public zt::MachineTest {};

// A text that is too wide loses characters before the dots, and an accelerator in brackets stays
// at the end. Where the original has dots after the accelerator, they end up in front of it:
// "(&S)..." becomes "...(&S)".
TEST_F(MyTabTexts, ButtonTextsAreCutToTheirWidthKeepingTheAccelerator) {
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    const struct {
        const char16_t* text;
        int width;
        const char16_t* shown;  // null: unchanged
    } cases[] = {
        {u"Fits", 200, nullptr},
        {u"A rather long button text", 80, u"..."},
        {u"Settings for the output (&S)...", 110, u"...(&S)"},
        {u"Offset details (&O)", 80, u"...(&O)"},
    };
    for (const auto& c : cases) {
        HWND button = CreateWindowExW(0, u"Button", c.text, WS_CHILD | BS_AUTOCHECKBOX, 0, 0, c.width, 16, parent,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(1014)), nullptr, nullptr);
        ASSERT_NE(button, nullptr);
        // The font is set before the fitting, since the width of the text depends on it; the check
        // below measures with the same font.
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The list of control ids ends with 0.
        const int ids[] = {1014, 0};
        FitControlTextsToWidth(parent, ids);
        WCHAR now[64] = {};
        GetWindowTextW(button, now, 64);
        const std::u16string shown(now);
        if (!c.shown) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_NE(shown, c.text);
            // At least one character of the original text must remain before the ending: "...(&S)"
            // has 7 characters, so the shown text needs 8 or more.
            EXPECT_GE(shown.size(), std::char_traits<char16_t>::length(c.shown) + 1)
                << std::string(shown.begin(), shown.end());
            EXPECT_EQ(shown.substr(shown.size() - std::char_traits<char16_t>::length(c.shown)), c.shown)
                << std::string(shown.begin(), shown.end());
            // What is left fits: the width less the check box square.
            HDC dc = GetDC(button);
            HGDIOBJ old = SelectObject(dc, font);
            SIZE size{};
            GetTextExtentPoint32W(dc, now, lstrlenW(now), &size);
            SelectObject(dc, old);
            ReleaseDC(button, dc);
            // For the button 80 wide the limit is 72. The measured width includes the "&", which
            // the button does not draw.
            EXPECT_LE(size.cx, c.width - 16 + 8);
        }
        // Every case uses the id 1014 under the same parent, so the button has to go before the
        // next one is created.
        DestroyWindow(button);
    }
    DestroyWindow(parent);
}

}  // namespace

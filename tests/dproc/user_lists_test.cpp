// The feature lookups over the installed options, the SID texts, the per-user key through the
// thread's token, the printer part of its path, the per-page lists stored under it, the device's
// custom paper table, the custom-size limits and classes, and the small helpers.
#include "device_options.h"
#include "dproc_fixture.h"
#include "sheet_session.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/shell.h"
#include "win/user.h"
#include "base/custom_paper_limits.h"
#include "base/device_custom_paper_table.h"
#include "base/device_option_values.h"
#include "base/inter_sheet_lists.h"
#include "base/popup_records.h"
#include "base/session_accessors.h"
#include "base/system_services.h"
#include "base/text_compare.h"
#include "base/user_registry_key.h"
#include "per_page_records.h"

namespace {

// Passes a signed 64-bit copy of a field to EXPECT_EQ, which binds its operands by reference. The
// copy keeps the macro from referring to the field itself, and a DWORD count then compares with a
// plain int literal without mixing signed and unsigned.
#define V(x) static_cast<long long>(x)

// Builds the inputs by hand, SIDs as raw bytes and lists as heap blocks, so that the tests control
// the exact bytes the functions read. The printer, model, option table and built-in options come
// from the base fixture.
class UserLists : public dt::ServicesTest {
protected:
    // Lays out a binary SID: revision 1, the number of sub-authorities, six authority bytes with
    // the most significant first, then four bytes for each sub-authority. {0,0,0,0,0,5} with {18}
    // takes 8 + 4 = 12 bytes, ending in 12 00 00 00. The authority must have six bytes, since the
    // sub-authorities start at offset 8.
    static std::vector<BYTE> Sid(std::initializer_list<BYTE> authority, std::initializer_list<DWORD> subs) {
        std::vector<BYTE> sid(8 + 4 * subs.size());
        sid[0] = 1;
        sid[1] = static_cast<BYTE>(subs.size());
        std::copy(authority.begin(), authority.end(), sid.begin() + 2);
        size_t at = 8;
        for (DWORD s : subs) {
            // Sub-authorities go in with the host's byte order, unlike the authority, so the
            // number is copied as it lies in memory.
            std::memcpy(&sid[at], &s, 4);
            at += 4;
        }
        return sid;
    }
    static std::u16string Text(const void* sid) {
        WCHAR text[256];
        // The count is in characters, not bytes, and is the room in the buffer on entry.
        DWORD cch = 256;
        // EXPECT is needed here: a failing ASSERT returns without a value, which a function
        // returning a string cannot do.
        EXPECT_EQ(FormatSidText(sid, text, &cch), ERROR_SUCCESS);
        return text;
    }
    // Opens the path under HKEY_USERS without creating it, so true means that an earlier call had
    // made the key. Going by the full SID path also makes the answer independent of the user the
    // thread works for.
    bool UserKeyExists(const std::u16string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // The caller closes the returned key. It is null for a list number outside the valid range, so
    // check it before using it with a new number.
    HKEY ListKey(LONG n) { return OpenInterSheetListKey(dt::kPrinter, u"ZELTOR TL8810", n); }

    // A list of n entries whose tab-paper flags are the given ones.
    static PerPageList* MakeList(const char16_t* name, std::vector<LONG> tabFlags) {
        // The list and its entries are two separate blocks from the process heap, because lists
        // made here are released by FreeInterSheetList, the same call that frees the lists the
        // reader returns.
        auto* list = static_cast<PerPageList*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PerPageList)));
        CopyWide(list->szName, name, INTER_SHEET_NAME_CHARS);
        list->dwCount = static_cast<DWORD>(tabFlags.size());
        // The extra byte keeps the request above zero for a list without entries. It is not part
        // of any entry and dwCount does not cover it.
        BYTE* entries = static_cast<BYTE*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, tabFlags.size() * PER_PAGE_ENTRY_SIZE + 1));
        for (size_t i = 0; i < tabFlags.size(); ++i) {
            BYTE* e = entries + i * PER_PAGE_ENTRY_SIZE;
            // Fills entry i with 0x10 + i, so a test can tell which entry ended up where. The flag
            // has to be written after this fill, or the fill would overwrite it and every entry
            // would seem to use tab paper.
            std::memset(e, static_cast<int>(0x10 + i), PER_PAGE_ENTRY_SIZE);
            std::memcpy(e + PER_PAGE_TAB_PAPER_OFFSET, &tabFlags[i], 4);
        }
        // The pointer is copied byte by byte, so the code does not depend on how pEntries is
        // aligned in the structure. Entries() reads it back the same way.
        std::memcpy(&list->pEntries, &entries, sizeof entries);
        // The two sets get different bytes, so swapping them on the way to or from the registry
        // would show in the comparison.
        std::memset(list->TabPaper1, 0xA1, TAB_PAPER_SET_SIZE);
        std::memset(list->TabPaper2, 0xA2, TAB_PAPER_SET_SIZE);
        return list;
    }
    // Borrows the entry block, which still belongs to the list. The result is null for a list that
    // was read without entries.
    static const BYTE* Entries(const PerPageList* p) {
        BYTE* e;
        std::memcpy(&e, &p->pEntries, sizeof e);
        return e;
    }
};

TEST_F(UserLists, TextOfWellKnownSids) {
    // The last two rows cover both forms of the authority. With its two high bytes zero it is
    // printed in decimal, 0x12345678 as 305419896; with one of them set it is printed as twelve
    // hex digits. The sub-authority 4294967295 shows that these are printed unsigned.
    const struct {
        std::vector<BYTE> sid;
        const char16_t* text;
    } cases[] = {
        {Sid({0, 0, 0, 0, 0, 5}, {18}), u"S-1-5-18"},
        {Sid({0, 0, 0, 0, 0, 1}, {0}), u"S-1-1-0"},
        {Sid({0, 0, 0, 0, 0, 5}, {32, 544}), u"S-1-5-32-544"},
        {Sid({0, 0, 0, 0, 0, 16}, {12288}), u"S-1-16-12288"},
        {Sid({0, 0, 0, 0, 0, 5}, {21, 1004336348, 1177238915, 682003330, 1001}),
         u"S-1-5-21-1004336348-1177238915-682003330-1001"},
        {Sid({0, 0, 0x12, 0x34, 0x56, 0x78}, {4294967295u}), u"S-1-305419896-4294967295"},
        {Sid({0, 1, 0, 0, 0, 0}, {5}), u"S-1-0x000100000000-5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.sid.data()), c.text);
        // The system's own converter gives the same text for these.
        LPWSTR system = nullptr;
        // The converter allocates the string, which has to be released with LocalFree. ASSERT
        // stops the test here on failure, before a null pointer is turned into a string.
        ASSERT_TRUE(ConvertSidToStringSidW(const_cast<BYTE*>(c.sid.data()), &system));
        EXPECT_EQ(std::u16string(system), c.text);
        LocalFree(system);
    }
    const auto sid = Sid({0, 0, 0, 0, 0, 5}, {18});
    WCHAR small[4];
    DWORD cch = 4;
    EXPECT_EQ(FormatSidText(sid.data(), small, &cch), ERROR_INSUFFICIENT_BUFFER);
    // On a short buffer the count returns the room needed: "S-1-5-18" has 8 characters and the
    // terminator makes 9.
    EXPECT_EQ(cch, 9u);
    EXPECT_EQ(FormatSidText(sid.data(), small, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(UserLists, TokenSidTextAndTheUsersKey) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // The usual two-step query: a null buffer with count 0 fails but leaves the needed size in
    // cch, terminator included, which then sizes the vector for the second call.
    DWORD cch = 0;
    EXPECT_EQ(GetTokenUserSidText(token, nullptr, &cch), ERROR_INSUFFICIENT_BUFFER);
    std::vector<WCHAR> text(cch);
    EXPECT_EQ(GetTokenUserSidText(token, text.data(), &cch), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text.data()), u"S-1-5-21-1004336348-1177238915-682003330-1001");
    EXPECT_EQ(GetTokenUserSidText(token, text.data(), nullptr), ERROR_INVALID_PARAMETER);
    CloseHandle(token);

    HKEY key = nullptr;
    EXPECT_EQ(OpenUserRegistryKey(u"Software\\Probe", nullptr), ERROR_INVALID_PARAMETER);
    // The key is created under the SID text checked above, which is what the lookup through
    // HKEY_USERS then confirms.
    ASSERT_EQ(OpenUserRegistryKey(u"Software\\Probe", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(UserKeyExists(u"S-1-5-21-1004336348-1177238915-682003330-1001\\Software\\Probe"));

    // A thread working for another user reaches that user's hive.
    ASSERT_TRUE(PlatImpersonate(u"alice", u"S-1-5-21-7-8-9-1005"));
    ASSERT_EQ(OpenUserRegistryKey(u"Software\\Probe", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    PlatRevert();
    EXPECT_TRUE(UserKeyExists(u"S-1-5-21-7-8-9-1005\\Software\\Probe"));
}

TEST_F(UserLists, PrinterPartOfTheKeyPath) {
    HKEY key = nullptr;
    // Registers one client-side rendered printer. For the CSR rows below, srv1 and {ABC} in the
    // name select this key, and its Printer Driver value takes the place of {ABC}, which gives
    // srv1\Shared Laser. No key exists for srv2, hence ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                        u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering "
                        u"Print Provider\\Servers\\srv1\\Printers\\{ABC}",
                        0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const WCHAR driver[] = u"Shared Laser";
    // sizeof counts the terminator too, 13 characters or 26 bytes, as a REG_SZ value should.
    RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver), sizeof driver);
    RegCloseKey(key);
    // 260 characters and a terminator need 261 places, one more than MAX_PATH. The row with
    // substr(1) has 259 and just fits; its null result text means that the name comes back
    // unchanged.
    const std::u16string tooLong(260, u'p');
    const struct {
        std::u16string name;
        LONG rc;
        const char16_t* out;
    } cases[] = {
        {u"\\\\server\\printer", ERROR_SUCCESS, u"server\\printer"},
        {u"Local Printer", ERROR_SUCCESS, u"Local Printer"},
        {u"CSR|srv1\\{ABC}", ERROR_SUCCESS, u"srv1\\Shared Laser"},
        {u"\\\\CSR|srv1\\{ABC}", ERROR_SUCCESS, u"srv1\\Shared Laser"},
        {u"CSR|srv1", ERROR_INVALID_PARAMETER, u""},
        {u"CSR|srv2\\{ABC}", ERROR_FILE_NOT_FOUND, u""},
        {tooLong, ERROR_INSUFFICIENT_BUFFER, u""},
        {tooLong.substr(1), ERROR_SUCCESS, nullptr},
    };
    for (const auto& c : cases) {
        WCHAR out[MAX_PATH];
        EXPECT_EQ(NormalizePrinterKeyName(c.name.c_str(), out), c.rc);
        // The buffer starts uninitialized and is compared in the failing rows as well, so the
        // function has to leave an empty string on each of those errors.
        EXPECT_EQ(std::u16string(out), c.out ? std::u16string(c.out) : c.name);
    }
}

TEST_F(UserLists, PerPageListRoundTrip) {
    PerPageList* list = MakeList(u"Chapters", {0, 1, 0});
    ASSERT_TRUE(WriteInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 3, list));
    PerPageList* back = ReadInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(back->szName), u"Chapters");
    ASSERT_EQ(V(back->dwCount), 3);
    EXPECT_EQ(std::memcmp(Entries(back), Entries(list), 3 * PER_PAGE_ENTRY_SIZE), 0);
    EXPECT_EQ(std::memcmp(back->TabPaper1, list->TabPaper1, TAB_PAPER_SET_SIZE), 0);
    EXPECT_EQ(std::memcmp(back->TabPaper2, list->TabPaper2, TAB_PAPER_SET_SIZE), 0);
    EXPECT_TRUE(InterSheetListUsesTabPaper(back));

    // Another list number is another key; a list number outside 1 to 10 has none.
    PerPageList* empty = ReadInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 4);
    // A list number that was not written yet still gives a list, with count 0 and no entry block.
    // It has to be freed like the others.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(V(empty->dwCount), 0);
    EXPECT_EQ(Entries(empty), nullptr);
    EXPECT_FALSE(InterSheetListUsesTabPaper(empty));
    EXPECT_EQ(ListKey(0), nullptr);
    EXPECT_EQ(ListKey(11), nullptr);
    EXPECT_FALSE(WriteInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 11, list));

    // Writing one entry over three leaves the later values, which the reader no longer takes.
    PerPageList* one = MakeList(u"Short", {0});
    ASSERT_TRUE(WriteInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 3, one));
    HKEY key = ListKey(3);
    BYTE probe[PER_PAGE_ENTRY_SIZE];
    DWORD size = sizeof probe;
    // The value names count from 1, so this is the third entry of the first write. That it is
    // still there proves that the count of 1 below comes from the stored number and not from the
    // values present.
    EXPECT_EQ(RegQueryValueExW(key, u"ISPageListData3", nullptr, nullptr, probe, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    PerPageList* again = ReadInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 3);
    EXPECT_EQ(V(again->dwCount), 1);
    EXPECT_FALSE(InterSheetListUsesTabPaper(again));
    // Each of the five lists is a separate allocation, the empty one included, and is freed once.
    for (PerPageList* p : {list, back, empty, one, again}) FreeInterSheetList(p);
}

// What comes back from the registry is checked: the list ends at the first missing or wrongly sized
// entry, a count larger than the key's values allocates no more than those, an over-long name and
// tab sets of another size are not taken.
TEST_F(UserLists, StoredListsAreCheckedWhenRead) {
    // entrySizes holds the byte count stored for each entry value. wantName false means that the
    // name stays empty, and wantTabs false that the tab set stays zero.
    struct Case {
        const char* name;
        DWORD count;
        std::vector<DWORD> entrySizes;  // 0: the value is missing
        DWORD tabSize;
        const char16_t* storedName;
        DWORD wantCount;
        bool wantName, wantTabs;
    };
    // The rows set the stored count against the values really present. In the gap row the count is
    // 3 but the second value is missing, so reading stops after 1 entry although the third exists.
    // In the huge row 0xFFFFFFFF is cut down to the 2 values found.
    const Case cases[] = {
        {"count 3, entries 1 and 2", 3, {PER_PAGE_ENTRY_SIZE, PER_PAGE_ENTRY_SIZE, 0}, 36, u"Three", 2, true, true},
        {"a gap ends the list", 3, {PER_PAGE_ENTRY_SIZE, 0, PER_PAGE_ENTRY_SIZE}, 36, u"Gap", 1, true, true},
        {"an entry of another size ends it",
         2,
         {PER_PAGE_ENTRY_SIZE, PER_PAGE_ENTRY_SIZE - 1},
         36,
         u"Short",
         1,
         true,
         true},
        {"a huge count", 0xFFFFFFFF, {PER_PAGE_ENTRY_SIZE, PER_PAGE_ENTRY_SIZE}, 36, u"Huge", 2, true, true},
        {"tab sets of another size", 1, {PER_PAGE_ENTRY_SIZE}, 35, u"Tabs", 1, true, false},
        {"a name of 17 characters", 1, {PER_PAGE_ENTRY_SIZE}, 36, u"Seventeen letters", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HKEY key = ListKey(5);
        ASSERT_NE(key, nullptr);
        // All rows share list 5, so the entries of the row before must go first. Without this the
        // gap row would find the second entry left by the first row. Deleting a value that is
        // absent merely fails, and that result is ignored.
        for (int i = 1; i <= 4; ++i) {
            WCHAR value[32];
            wsprintfW(value, u"ISPageListData%u", i);
            RegDeleteValueW(key, value);
        }
        // The size is in bytes with the terminator: "Gap" takes (3 + 1) * 2 = 8.
        RegSetValueExW(key, u"InterSheetListName", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.storedName),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(c.storedName) + 1) * 2));
        RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.count), 4);
        // Both buffers are the largest size a row stores; smaller sizes write only their first
        // bytes. The fill bytes 0x5A and 0x77 are what the checks below look for.
        const std::vector<BYTE> entry(PER_PAGE_ENTRY_SIZE, 0x5A), tab(36, 0x77);
        for (size_t i = 0; i < c.entrySizes.size(); ++i) {
            if (!c.entrySizes[i]) continue;
            WCHAR value[32];
            wsprintfW(value, u"ISPageListData%u", static_cast<unsigned>(i + 1));
            RegSetValueExW(key, value, 0, REG_BINARY, entry.data(), c.entrySizes[i]);
        }
        RegSetValueExW(key, u"TabSettingData1", 0, REG_BINARY, tab.data(), c.tabSize);
        RegCloseKey(key);
        PerPageList* list = ReadInterSheetList(dt::kPrinter, u"ZELTOR TL8810", 5);
        // Bad contents shorten the list or leave fields empty, but they do not make the read fail.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(V(list->dwCount), V(c.wantCount));
        EXPECT_EQ(list->szName[0] != 0, c.wantName);
        EXPECT_EQ(list->TabPaper1[0], c.wantTabs ? 0x77 : 0);
        // Looking at the last byte of the last accepted entry shows that entries were copied
        // whole. The guard keeps the index from falling below zero if a row expects no entries.
        if (c.wantCount) {
            EXPECT_EQ(Entries(list)[PER_PAGE_ENTRY_SIZE * c.wantCount - 1], 0x5A);
        }
        FreeInterSheetList(list);
    }
}

TEST_F(UserLists, ListCopyAndDelete) {
    PerPageList* list = MakeList(u"Copy", {0, 0, 1});
    PerPageList* copy = CopyInterSheetList(list);
    ASSERT_NE(copy, nullptr);
    // The copy must have its own entry block. With a shared one, deleting from the copy would
    // change the original, and the two frees at the end would release the same block twice.
    EXPECT_NE(Entries(copy), Entries(list));
    EXPECT_EQ(std::memcmp(Entries(copy), Entries(list), 3 * PER_PAGE_ENTRY_SIZE), 0);
    DeleteInterSheetEntry(copy, 3);  // not below the count: nothing
    EXPECT_EQ(V(copy->dwCount), 3);
    // Deleting moves the later entries down: the fills 0x10, 0x11, 0x12 become 0x11, 0x12. The
    // tab-paper flag travels with its entry, so the list still uses tab paper.
    DeleteInterSheetEntry(copy, 0);
    ASSERT_EQ(V(copy->dwCount), 2);
    EXPECT_EQ(Entries(copy)[0], 0x11);
    EXPECT_TRUE(InterSheetListUsesTabPaper(copy));
    // Index 1 is now the former third entry, the only one with the flag set.
    DeleteInterSheetEntry(copy, 1);
    EXPECT_FALSE(InterSheetListUsesTabPaper(copy));
    EXPECT_EQ(Entries(list)[0], 0x10);  // the original is untouched
    FreeInterSheetList(copy);
    FreeInterSheetList(list);
    // A null list is accepted and ignored.
    FreeInterSheetList(nullptr);
}

TEST_F(UserLists, DeviceCustomPaperTable) {
    // The slots left zero have an empty name and add nothing to the table.
    DeviceCustomPaperItem items[20] = {};
    const struct {
        const char* name;
        LONG first, second, order;
    } input[] = {{"Five", 100, 200, 5}, {"TwoA", 300, 400, 2}, {"TwoB", 500, 600, 2}, {"", 1, 1, 0}, {"Five", 7, 8, 9}};
    for (size_t i = 0; i < std::size(input); ++i) {
        std::strcpy(items[i].szName, input[i].name);
        items[i].nFirst = input[i].first;
        items[i].nSecond = input[i].second;
        items[i].nOrder = input[i].order;
    }
    std::memset(items[5].szName, 'L', sizeof items[5].szName);  // not ended within its 128 bytes
    items[5].nOrder = 1;
    // Six filled items give three entries, sorted by nOrder: the L name (1), TwoA (2) and Five
    // (5). TwoB drops out because TwoA already holds order 2, the empty name is skipped, and the
    // second Five repeats a name.
    BuildCustomPaperData(items);
    // This points at the shared table, not at a copy, so the form numbers that LinkCustomPaperName
    // adds later can be read through t.
    const CustomPaperData* t = CustomPaperTable();
    ASSERT_EQ(V(t->dwCount), 3);
    EXPECT_EQ(t->dwCount2, 3u);
    // The unterminated name is cut to 51 characters and terminated in the table.
    EXPECT_EQ(std::string(t->Entries[0].szName), std::string(51, 'L'));
    EXPECT_EQ(std::string(t->Entries[1].szName), "TwoA");
    EXPECT_EQ(std::string(t->Entries[2].szName), "Five");
    EXPECT_EQ(t->Entries[1].wCode, 522);
    EXPECT_EQ(t->Entries[1].nSecond, 400);
    EXPECT_EQ(t->Entries[1].nFirst, 300);
    EXPECT_EQ(t->Entries[2].nFirst, 100);  // the second "Five" is not taken

    // Refused are form numbers 0 and 21, an empty name, and a name that differs only in case.
    EXPECT_FALSE(LinkCustomPaperName(0, "TwoA"));
    EXPECT_FALSE(LinkCustomPaperName(21, "TwoA"));
    EXPECT_FALSE(LinkCustomPaperName(3, ""));
    EXPECT_FALSE(LinkCustomPaperName(3, "twoa"));
    // Each call takes the next free slot of the entry, so form 10 lands in dwForms[9].
    for (DWORD form = 1; form <= 10; ++form) EXPECT_TRUE(LinkCustomPaperName(form, "TwoA"));
    EXPECT_FALSE(LinkCustomPaperName(11, "TwoA"));  // its ten slots are full
    EXPECT_EQ(t->Entries[1].dwForms[9], 10u);

    BYTE buffer[CUSTOM_PAPER_DATA_SIZE];
    // Nothing has been saved for this printer yet, so the read reports -1. After the save it
    // returns 0 and the bytes match the table, linked forms included.
    EXPECT_EQ(ReadCustomPaperData(printer_, buffer), -1);
    EXPECT_EQ(ReadCustomPaperData(printer_, nullptr), -1);
    ASSERT_TRUE(SaveCustomPaperData(printer_));
    EXPECT_EQ(ReadCustomPaperData(printer_, buffer), 0);
    EXPECT_EQ(std::memcmp(buffer, t, sizeof buffer), 0);
    // A null item array empties the table. It comes last because the comparison above still reads
    // the table through t.
    BuildCustomPaperData(nullptr);
    EXPECT_EQ(CustomPaperTable()->dwCount, 0u);
}

TEST_F(UserLists, CustomSizeLimitsAndClasses) {
    LONG minW, minL, maxW, maxL;
    GetPaperSizeLimits(model(), &minW, &minL, &maxW, &maxL);
    EXPECT_EQ(std::vector<LONG>({minW, minL, maxW, maxL}), (std::vector<LONG>{900, 1390, 3302, 13000}));
    // Class 1 wins when several ranges fit, as for 3100 x 3000. 3250 is wider than 3200, the
    // largest width left once the other two ranges are off, so only the large range takes it. 850
    // is below the minimum width of 900, and 13001 is one over the maximum length.
    const struct {
        LONG w, l, cls;
    } cases[] = {
        {2100, 2970, 1},                    // user paper
        {2500, 6000, 2},                    // only in the long-length range
        {3250, 3000, 3},                    // only in the large range
        {3100, 3000, 1},                    // user paper and large
        {850, 2000, 0},                     // outside the overall limits
        {3302, 13001, 0}, {1000, 5000, 0},  // inside the limits but in no range
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyCustomPaperSize(model(), c.w, c.l), c.cls) << c.w << "x" << c.l;
    // With both extra ranges off, the sizes that were classes 3 and 2 fall to 0 and the maxima
    // shrink to 3200 and 4880, while the minima stay.
    LoadModel(dt::ModelSource("  UseLargeCustomPaper = Disable\n  UseLongLengthPaper = Disable\n"));
    EXPECT_EQ(ClassifyCustomPaperSize(model(), 3250, 3000), 0);
    EXPECT_EQ(ClassifyCustomPaperSize(model(), 2500, 6000), 0);
    GetPaperSizeLimits(model(), &minW, &minL, &maxW, &maxL);
    EXPECT_EQ(std::vector<LONG>({minW, minL, maxW, maxL}), (std::vector<LONG>{900, 1390, 3200, 4880}));
    // A null model sets all four results to 0; they do not keep the values of the call before.
    GetPaperSizeLimits(nullptr, &minW, &minL, &maxW, &maxL);
    EXPECT_EQ(std::vector<LONG>({minW, minL, maxW, maxL}), (std::vector<LONG>{0, 0, 0, 0}));
}

TEST_F(UserLists, InstalledOptionLookups) {
    LoadModel(dt::ModelSource("  FixSecurePrint = TYPE2\n"));
    // A copy, because the test changes the option values while the fixture's own record should
    // stay as it was.
    DEVOPTION opt = builtInDevOption_;
    EXPECT_TRUE(IsDevOptionValue(&opt, table_, "OpStaplerUnit", "EnaOpStaplerUnit"));
    EXPECT_FALSE(IsDevOptionValue(&opt, table_, "opstaplerunit", "EnaOpStaplerUnit"));  // the case counts
    EXPECT_FALSE(IsDevOptionValue(&opt, table_, "OpStaplerUnit", "DisOpStaplerUnit"));
    // Slot 1 belongs to OpStaplerUnit. An index past the end of its value list matches no value
    // name, so the answer is false.
    opt.nOptionValue[1] = 7;  // outside the value list
    EXPECT_FALSE(IsDevOptionValue(&opt, table_, "OpStaplerUnit", "EnaOpStaplerUnit"));
    EXPECT_FALSE(IsSecurePrintFixed(model(), &opt, table_, nullptr));
    opt.nOptionValue[2] = 1;  // EnaOpFixSecurePrint
    EXPECT_TRUE(IsSecurePrintFixed(model(), &opt, table_, nullptr));
    EXPECT_TRUE(IsSecurePrintFixedOnPrinter(printer_, model(), &opt, table_));

    // The administrator fixed the output method: secure print is not forced.
    std::vector<BYTE> fix(452, 0);
    const DWORD one = 1;
    std::memcpy(fix.data(), &one, 4);
    std::strcpy(reinterpret_cast<char*>(fix.data() + 4), "outputmethod");
    SetData(u"DD-FixSetting", REG_BINARY, fix.data(), 451);
    EXPECT_TRUE(IsSecurePrintFixedOnPrinter(printer_, model(), &opt, table_));  // a wrong size counts as absent
    SetData(u"DD-FixSetting", REG_BINARY, fix.data(), 452);
    EXPECT_FALSE(IsSecurePrintFixedOnPrinter(printer_, model(), &opt, table_));

    // A model without the feature is never forced, even when the device reports it.
    LoadModel(dt::ModelSource("  FixSecurePrint = Disable\n"));
    // Taken afresh, so the values set above do not carry over into this check.
    opt = builtInDevOption_;
    opt.nFixSecurePrint = 1;
    EXPECT_FALSE(IsSecurePrintFixed(model(), &opt, table_, nullptr));
}

TEST_F(UserLists, SmallHelpers) {
    // A record is accepted when it starts with PPOP, has 1 in byte 4 and a nonzero word at offset
    // 24. The steps below break one condition at a time. The result is the given pointer itself,
    // not a copy.
    BYTE record[32] = {'P', 'P', 'O', 'P', 1};
    EXPECT_EQ(CheckPPOPRecord(record), nullptr);  // its word at 24 is 0
    record[24] = 1;
    EXPECT_EQ(CheckPPOPRecord(record), record);
    record[4] = 2;
    EXPECT_EQ(CheckPPOPRecord(record), nullptr);
    EXPECT_EQ(CheckPPOPRecord(nullptr), nullptr);

    CHAR out[8];
    // With the buffer full of x, the string comparison also proves that the converter writes the
    // terminator.
    std::memset(out, 'x', sizeof out);
    // 0xE9 becomes the two bytes C3 A9, so 3 characters give 4 bytes plus the terminator.
    EXPECT_TRUE(ConvertAnsiToUtf8(3, out, sizeof out, "a\xE9z"));
    EXPECT_STREQ(out, "a\xC3\xA9z");
    EXPECT_TRUE(ConvertAnsiToUtf8(0, out, sizeof out, ""));
    EXPECT_STREQ(out, "a\xC3\xA9z");  // nothing to convert: untouched
    // Eight such characters need 16 bytes, far more than the 4 offered, so the call fails.
    EXPECT_FALSE(ConvertAnsiToUtf8(8, out, 4, "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"));
    EXPECT_FALSE(ConvertAnsiToUtf8(1, nullptr, 4, "a"));

    EXPECT_TRUE(ShellOpen(nullptr, u"https://example.invalid/help"));
    WCHAR op[16], file[64];
    INT show = 0;
    // Reads back what ShellOpen passed on, so the verb, target and show mode can be checked.
    ASSERT_TRUE(PlatLastShellExecute(op, 16, file, 64, nullptr, 0, &show));
    EXPECT_EQ(std::u16string(op), u"open");
    EXPECT_EQ(std::u16string(file), u"https://example.invalid/help");
    EXPECT_EQ(show, SW_SHOWNORMAL);
    EXPECT_FALSE(ShellOpen(nullptr, u""));

    // A dialog without a page parameter reads as a session whose fields are all zero.
    HWND dlg = CreateWindowExW(0, WC_DIALOG, u"Popup", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The window's DWLP_USER slot is still 0, yet the result is not null, so the accessors below
    // can be called without a check of their own.
    SheetPage* page = GetPageContext(dlg);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDocSettings(page), nullptr);
    EXPECT_EQ(GetDevOption(page), nullptr);
    EXPECT_EQ(GetSessionPrinter(page), nullptr);
    EXPECT_EQ(HasChangePermission(page), 0);
    EXPECT_EQ(IsSessionTracking(page), 0u);
    EXPECT_TRUE(IsDocumentSheet(page));
    SheetPage real = {};
    // Once the slot holds an address, that very page is returned. The window is destroyed while
    // the local page still exists, so the stored pointer does not outlive it.
    SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&real));
    EXPECT_EQ(GetPageContext(dlg), &real);
    DestroyWindow(dlg);
}

}  // namespace

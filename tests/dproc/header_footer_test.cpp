// The device's header and footer list turned into the dialogs' tables: which entries count, what
// their fields become, where names stop, and the sheet's buffer and flags around it. Lists are
// exact-size buffers, so a read past an entry or the buffer shows under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/header_footer.h"
#include "page_record.h"
#include "sheet_session.h"

namespace {

using Bytes = std::vector<BYTE>;

// Members are in the order the tests fill them by aggregate initialisation, so Entry{"On", "n",
// "Date1"} sets state, name and date and leaves the rest empty. Reordering them would change what
// those lists mean without a compile error.
struct Entry {
    std::string state = "On", name, date, time, text1, text2;
    const char* sw1[4] = {"", "", "", ""};
    const char* sw2[4] = {"", "", "", ""};
};

// N is deduced from the array itself, so the copy cannot run past the field. No terminator is
// written: a shorter text ends at the zeros the caller put there first, and a text of N or more
// characters fills the field with no terminator at all.
template <size_t N>
void Put(CHAR (&field)[N], const std::string& text) {
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// A list with a given count and entries, size bytes long (the full 20,004 by default).
Bytes List(int count, const std::vector<Entry>& entries, size_t size = HF_DEVICE_LIST_SIZE) {
    // Zero bytes stand for the entries that are not given: their state text is empty, which is not
    // "On", so a count larger than the entries turns up nothing extra.
    Bytes b(size, 0);
    // The list begins with its entry count as a 16-bit number. The count is independent of the
    // entries, so a test can make the two disagree.
    const SHORT n = static_cast<SHORT>(count);
    std::memcpy(b.data(), &n, sizeof n);
    // Nothing here checks that the entries fit. The caller must choose a size of at least
    // HF_DEVICE_ENTRY_START plus one HF_DEVICE_ENTRY_SIZE for each entry.
    for (size_t i = 0; i < entries.size(); ++i) {
        HeaderFooterDeviceEntry e;
        // Clearing the whole entry first is what terminates the short texts that Put copies.
        std::memset(&e, 0, sizeof e);
        const Entry& s = entries[i];
        Put(e.szState, s.state);
        Put(e.szName, s.name);
        Put(e.szDateFormat, s.date);
        Put(e.szTimeFormat, s.time);
        Put(e.szText1, s.text1);
        Put(e.szText2, s.text2);
        for (int k = 0; k < 4; ++k) {
            Put(e.szText1Switch[k], s.sw1[k]);
            Put(e.szText2Switch[k], s.sw2[k]);
        }
        std::memcpy(b.data() + HF_DEVICE_ENTRY_START + i * HF_DEVICE_ENTRY_SIZE, &e, sizeof e);
    }
    return b;
}

// Names count from 1 while rows count from 0, so "Device 3" belongs in row 2.
std::vector<Entry> Named(int n, const std::string& state = "On") {
    std::vector<Entry> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = Entry{state, "Device " + std::to_string(i + 1)};
    return v;
}

// The texts of packed rows, copied out.
std::u16string Text(const WCHAR* field, size_t chars) {
    // The field may sit at an odd address inside its packed row, so its bytes go to an aligned
    // buffer before they are read as characters. The length search has no bound of its own: the
    // field must hold a terminator within chars.
    std::vector<WCHAR> copy(chars);
    std::memcpy(copy.data(), field, chars * sizeof(WCHAR));
    return std::u16string(copy.data(), std::char_traits<char16_t>::length(copy.data()));
}
std::u16string Name(const HeaderFooterDeviceRow& r) { return Text(r.szName, HF_NAME_CHARS); }
std::u16string Name(const HeaderFooterSelectionRow& r) { return Text(r.szName, HF_SELECTION_NAME_CHARS); }

// The two output tables of one conversion, filled beforehand with a byte that no conversion is
// expected to leave in bInUse. A row that was never written can thus be told from one that was
// written as off.
struct Tables {
    HeaderFooterDeviceRow device[HF_DEVICE_ROWS];
    HeaderFooterSelectionRow selection[HF_SELECTION_ROWS];
    Tables() {
        std::memset(device, 0xEE, sizeof device);
        std::memset(selection, 0xEE, sizeof selection);
    }
    // The size handed over is the exact length of the list, which lets the tests with short
    // buffers check where reading stops.
    BOOL Convert(const Bytes& list, const HeaderFooterSelectionRow* defaults = DefaultHeaderFooterSelection()) {
        return ConvertHeaderFooterList(list.data(), list.size(), defaults, device, selection);
    }
    int InUse() const {
        int n = 0;
        // Comparing with 1 keeps rows that still hold the 0xEE fill out of the count.
        for (const HeaderFooterDeviceRow& r : device) n += r.bInUse == 1;
        return n;
    }
    // Lists the selection rows that carry a name from the device. It is meaningful only after
    // Convert: before that the fill bytes would make every row count.
    std::vector<int> FromDevice() const {
        std::vector<int> rows;
        for (int i = 0; i < HF_SELECTION_ROWS; ++i)
            if (selection[i].bFromDevice) rows.push_back(i);
        return rows;
    }
};

TEST(HeaderFooterList, BuiltInSelectionOffersTwentyDefaultNames) {
    const HeaderFooterSelectionRow* d = DefaultHeaderFooterSelection();
    EXPECT_EQ(Name(d[0]), u"Dev Setting 01");
    EXPECT_EQ(Name(d[19]), u"Dev Setting 20");
    // The unary plus passes a promoted copy, so the macro binds no reference to a packed member
    // and prints a number on failure instead of a character.
    for (int i = 0; i < HF_DEVICE_ROWS; ++i) EXPECT_EQ(+d[i].bSelectable, 1) << i;
    // Row 20 is the first one behind the twenty names. It is neither selectable nor named.
    EXPECT_EQ(+d[20].bSelectable, 0);
    EXPECT_EQ(Name(d[20]), u"");
}

TEST(HeaderFooterList, AnEntryThatIsOnBecomesARowWithItsFields) {
    Entry e{"On", "B\xC3\xBCro", "Date3", "Time2", "Kopf", "Fu\xC3\x9F"};
    const char* sw1[4] = {"On", "on", "Off", ""};
    const char* sw2[4] = {"", "On", "ON", "On "};
    // Arrays cannot be assigned, so the pointers are copied as bytes. The literals they point to
    // live for the whole program.
    std::memcpy(e.sw1, sw1, sizeof sw1);
    std::memcpy(e.sw2, sw2, sizeof sw2);
    Tables t;
    // FALSE reports that the list is not empty. It is not a failure.
    EXPECT_FALSE(t.Convert(List(1, {e})));
    const HeaderFooterDeviceRow& r = t.device[0];
    EXPECT_EQ(+r.bInUse, 1);
    EXPECT_EQ(Name(r), u"B\u00FCro");
    // The numbers are copied to locals because EXPECT_EQ takes references, which must not be bound
    // to members of a packed row.
    const SHORT date = r.nDateFormat, time = r.nTimeFormat;
    // Dates are numbered from 0 and times from 1, so "Date3" and "Time2" both come out as 2.
    EXPECT_EQ(date, 2);
    EXPECT_EQ(time, 2);
    EXPECT_EQ(Text(r.szText1, HF_TEXT_CHARS), u"Kopf");
    EXPECT_EQ(Text(r.szText2, HF_TEXT_CHARS), u"Fu\u00DF");
    // Only the exact text "On" switches a line on: "on", "ON" and "On " with a trailing blank all
    // give 0.
    EXPECT_EQ(std::vector<int>(r.bText1Switch, r.bText1Switch + 4), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(r.bText2Switch, r.bText2Switch + 4), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(Name(t.selection[0]), u"B\u00FCro");
    EXPECT_EQ(t.FromDevice(), std::vector<int>{0});
    // A row without a device entry keeps its built-in name.
    EXPECT_EQ(Name(t.selection[1]), u"Dev Setting 02");
}

// An unknown date name becomes 0, the same number as "Date1", while an unknown time name becomes
// 0, which no valid time has. Matching is exact: other case, a trailing blank or a trailing letter
// makes a name unknown.
TEST(HeaderFooterList, FormatNamesMapToTheirNumbers) {
    struct Case {
        const char *date, *time;
        SHORT dateNumber, timeNumber;
    } cases[] = {{"Date1", "Time1", 0, 1}, {"Date5", "Time2", 4, 2}, {"Date6", "Time3", 0, 0},
                 {"date2", "time1", 0, 0}, {"", "", 0, 0},           {"Date2 ", "Time1x", 0, 0}};
    for (const Case& c : cases) {
        Tables t;
        t.Convert(List(1, {Entry{"On", "n", c.date, c.time}}));
        const SHORT date = t.device[0].nDateFormat, time = t.device[0].nTimeFormat;
        EXPECT_EQ(date, c.dateNumber) << c.date;
        EXPECT_EQ(time, c.timeNumber) << c.time;
    }
}

// Which entries are read and converted, and whether the list counts as empty.
TEST(HeaderFooterList, CountAndStateDecideWhatIsConverted) {
    // Here inUse is the number of device rows switched on, named lists the selection rows with a
    // device name, and empty is the expected return value.
    struct Case {
        const char* what;
        Bytes list;
        int inUse;
        std::vector<int> named;
        BOOL empty;
    } cases[] = {
        {"lower-case on is off", List(2, {Entry{"on", "a"}, Entry{"On", "b"}}), 1, {1}, FALSE},
        {"state text must be exact", List(3, {Entry{"On ", "a"}, Entry{"ON", "b"}, Entry{"Off", "c"}}), 0, {}, FALSE},
        {"25 entries convert 20",
         List(25, Named(20)),
         20,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         FALSE},
        {"count bounds the entries", List(2, Named(5)), 2, {0, 1}, FALSE},
        {"entries past the buffer are not read",
         List(20, Named(3), HF_DEVICE_ENTRY_START + 3 * HF_DEVICE_ENTRY_SIZE),
         3,
         {0, 1, 2},
         FALSE},
        {"a cut entry is not read",
         List(2, Named(1), HF_DEVICE_ENTRY_START + 1 * HF_DEVICE_ENTRY_SIZE + 999),
         1,
         {0},
         FALSE},
        {"count 0", List(0, Named(3)), 0, {}, TRUE},
        {"negative count", List(-1, Named(3)), 0, {}, TRUE},
        {"count only", List(0, {}, 2), 0, {}, TRUE},
    };
    for (const Case& c : cases) {
        // Fresh tables for each case, since the check at the end of the loop depends on the 0xEE
        // fill still standing in rows that were not read.
        Tables t;
        EXPECT_EQ(t.Convert(c.list), c.empty) << c.what;
        EXPECT_EQ(t.InUse(), c.inUse) << c.what;
        EXPECT_EQ(t.FromDevice(), c.named) << c.what;
        // Rows the count does not reach are left alone; read ones lose their in-use byte first.
        const int reached = c.list.size() < HF_DEVICE_ENTRY_START
                                ? 0
                                : static_cast<int>((c.list.size() - HF_DEVICE_ENTRY_START) / HF_DEVICE_ENTRY_SIZE);
        SHORT count;
        std::memcpy(&count, c.list.data(), sizeof count);
        // The smallest of three bounds decides. With a count of 25 and a full buffer that is the
        // 20 rows; with a count of 2 and one entry plus 999 bytes it is the single whole entry; a
        // count of -1 is raised to 0.
        const int read = std::min<int>({std::max<int>(count, 0), HF_DEVICE_ROWS, reached});
        for (int i = 0; i < HF_DEVICE_ROWS; ++i)
            EXPECT_EQ(t.device[i].bInUse == 0xEE, i >= read) << c.what << " row " << i;
    }
}

TEST(HeaderFooterList, TextsAreCutToTheirRows) {
    // The same name is cut at two lengths. 40 letters become 31 in the device row but stay whole
    // in the selection row, which cuts 60 letters to 47. A text of 160 characters keeps 127.
    const std::string long40(40, 'n'), long60(60, 'm'), full160(160, 't');
    // 30 letters and a character outside the basic plane: its pair would be cut in half at 31.
    const std::string pairAtCut = std::string(30, 'p') + "\xF0\x9F\x98\x80";
    struct Case {
        std::string name, text;
        std::u16string deviceName, selectionName, text1;
    } cases[] = {
        {long40, full160, std::u16string(31, u'n'), std::u16string(40, u'n'), std::u16string(127, u't')},
        {long60, "", std::u16string(31, u'm'), std::u16string(47, u'm'), u""},
        {pairAtCut, "x", std::u16string(30, u'p'), std::u16string(30, u'p') + u"\U0001F600", u"x"},
    };
    for (const Case& c : cases) {
        // For the name with the pair, 30 letters and two surrogate units make 32 units. A cut at
        // 31 would leave half a pair, so the device row drops both units and ends at 30, while the
        // selection row has room for all 32.
        Tables t;
        Entry e{"On", c.name};
        e.text1 = c.text;
        t.Convert(List(1, {e}));
        EXPECT_EQ(Name(t.device[0]), c.deviceName);
        EXPECT_EQ(Name(t.selection[0]), c.selectionName);
        EXPECT_EQ(Text(t.device[0].szText1, HF_TEXT_CHARS), c.text1);
    }
}

// Row 0 takes its name, row 1 is off and is passed over, row 2 takes its name, and row 3 is on but
// not selectable, which ends the naming. Rows 4 and 5 therefore keep their built-in names although
// their entries are on.
TEST(HeaderFooterList, NamesStopAtTheFirstRowThatIsNotSelectable) {
    HeaderFooterSelectionRow defaults[HF_SELECTION_ROWS];
    std::memcpy(defaults, DefaultHeaderFooterSelection(), sizeof defaults);
    defaults[1].bSelectable = 0;  // its entry is off: no stop
    defaults[3].bSelectable = 0;  // its entry is on: names stop here
    std::vector<Entry> entries = Named(6);
    entries[1].state = "Off";
    Tables t;
    t.Convert(List(6, entries), defaults);
    EXPECT_EQ(t.FromDevice(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Name(t.selection[2]), u"Device 3");
    EXPECT_EQ(Name(t.selection[4]), u"Dev Setting 05");
    // Six entries less the one that is off. The stop concerns names only.
    EXPECT_EQ(t.InUse(), 5);  // the rows themselves are all converted
}

TEST(HeaderFooterList, EveryCallStartsFromTheBuiltInNames) {
    Tables t;
    t.Convert(List(3, Named(3)));
    ASSERT_EQ(t.FromDevice(), (std::vector<int>{0, 1, 2}));
    // The second list has one entry that is off, so nothing overwrites the built-in rows. Any name
    // left from the first call would show in the byte comparison.
    t.Convert(List(1, Named(1, "Off")));
    EXPECT_EQ(std::memcmp(t.selection, DefaultHeaderFooterSelection(), sizeof t.selection), 0);
}

// The sheet's buffer, its valid flag and the empty-list flag in the page context.
class HeaderFooterSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // The session is raw memory cleared to zero, so the valid flag, the buffer address and the
        // empty flag in the page context all start at 0.
        session_.reset(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
        std::memset(session_.get(), 0, sizeof(SheetSession));
        page_.page.pSession = session_.get();
        // The selection table belongs to the process and outlives each test, so it is marked again
        // here. Untouched relies on these marks.
        std::memset(HeaderFooterSelectionTable(), 0xEE, HF_SELECTION_ROWS * sizeof(HeaderFooterSelectionRow));
    }
    // Stores only the address of the list, so the caller's buffer must stay alive and keep its
    // size until the conversion has run. A null list gives a null address and size 0, even
    // together with a set valid flag.
    void Hand(Bytes* list, DWORD valid) {
        BYTE* pc = session_->PageContext;
        const DWORD size = list ? static_cast<DWORD>(list->size()) : 0;
        BYTE* data = list ? list->data() : nullptr;
        // The page context is addressed by byte offsets, so values are copied in and out rather
        // than reached through typed pointers.
        std::memcpy(pc + PAGE_CONTEXT_HEADER_FOOTER_SIZE, &size, sizeof size);
        std::memcpy(pc + PAGE_CONTEXT_HEADER_FOOTER, &data, sizeof data);
        std::memcpy(pc + PAGE_CONTEXT_HEADER_FOOTER_VALID, &valid, sizeof valid);
    }
    DWORD Empty() const {
        DWORD v;
        std::memcpy(&v, session_->PageContext + PAGE_CONTEXT_HEADER_FOOTER_EMPTY, sizeof v);
        return v;
    }
    bool Untouched() const {
        const Bytes marks(HF_SELECTION_ROWS * sizeof(HeaderFooterSelectionRow), 0xEE);
        return std::memcmp(HeaderFooterSelectionTable(), marks.data(), marks.size()) == 0;
    }

    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
};

// Four conditions each stop the conversion before it writes: a cleared valid flag, a null buffer
// with the flag set, a null page, and a page without a session.
TEST_F(HeaderFooterSheet, NothingHappensWithoutAFilledBuffer) {
    Bytes empty = List(0, {});
    Hand(&empty, 0);
    ConvertHeaderFooterSetting(page_);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(Empty(), 0u);
    Hand(nullptr, 1);
    ConvertHeaderFooterSetting(page_);
    EXPECT_TRUE(Untouched());
    ConvertHeaderFooterSetting(nullptr);
    SheetPage noSession = {};
    ConvertHeaderFooterSetting(&noSession);
    EXPECT_TRUE(Untouched());
}

TEST_F(HeaderFooterSheet, AFilledBufferFillsTheProcessTablesAndTheEmptyFlag) {
    Bytes list = List(2, Named(2));
    Hand(&list, 1);
    ConvertHeaderFooterSetting(page_);
    EXPECT_EQ(Name(HeaderFooterSelectionTable()[1]), u"Device 2");
    EXPECT_EQ(+HeaderFooterDeviceTable()[1].bInUse, 1);
    EXPECT_EQ(Name(HeaderFooterSelectionTable()[2]), u"Dev Setting 03");
    EXPECT_EQ(Empty(), 0u);
    // The second conversion meets tables filled by the first. An empty list sets the flag and also
    // puts the built-in names back, so row 1 changes from "Device 2" to "Dev Setting 02".
    Bytes none = List(0, {});
    Hand(&none, 1);
    ConvertHeaderFooterSetting(page_);
    EXPECT_EQ(Empty(), 1u);
    EXPECT_EQ(Name(HeaderFooterSelectionTable()[1]), u"Dev Setting 02");
}

}  // namespace

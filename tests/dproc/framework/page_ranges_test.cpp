// Page-range texts: the check codes, the sorted and merged rewriting, the pages two entries claim at
// once under the model's tab-paper setting, and the total limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "win/memory.h"

namespace {

struct Result {
    LONG code;
    std::u16string text;      // the rewritten text (valid) or the text as it was
    std::u16string conflict;  // the conflict text of code 5
};

// Copies the literal into a zeroed buffer, so it stays terminated although only its characters are
// copied. The input must be shorter than PAGE_RANGE_TEXT_CHARS.
Result Normalize(const char16_t* input) {
    WCHAR text[PAGE_RANGE_TEXT_CHARS] = {};
    std::char_traits<char16_t>::copy(text, input, std::char_traits<char16_t>::length(input));
    WCHAR* conflict = nullptr;
    // Braced initialisers run left to right, so the call rewrites the buffer before the second
    // member copies it. Parentheses or a changed member order would lose that.
    Result r{NormalizePageRangeText(text, &conflict), text, u""};
    if (conflict) {
        r.conflict = conflict;
        // The conflict text is allocated for the caller, so it is freed here once the string holds
        // a copy.
        LocalFree(conflict);
    }
    return r;
}

TEST(PageRanges, OneTextCodesAndRewriting) {
    // The limits outlive a test, so they are set here instead of relying on what ran before.
    SetPageRangeLimits(9999, 9999);
    struct Case {
        const char16_t* text;
        LONG code;
        const char16_t* after;  // the rewritten text, or the conflict text of code 5
    } cases[] = {
        {u"5,1-3,4", 0, u"1-5"},     {u"3-1", 0, u"1-3"},     {u"1,2,", 0, u"1-2"},         {u"7", 0, u"7"},
        {u"2,9,4-6", 0, u"2,4-6,9"}, {u"1-5,3", 5, u"3"},     {u"1-4,3-8,8", 5, u"3-4,8"},  {u"1,,2", 10, nullptr},
        {u",1", 10, nullptr},        {u"1-2-3", 11, nullptr}, {u"1-0", 7, nullptr},         {u"01", 7, nullptr},
        {u"0", 7, nullptr},          {u"1a", 9, nullptr},     {u"1 2", 9, nullptr},         {u"3-", 8, nullptr},
        {u"-3", 8, nullptr},         {u"10000", 6, nullptr},  {u"99999999999", 6, nullptr}, {u"", 2, nullptr},
        {u"1-9999", 0, u"1-9999"},
    };
    // In "1-4,3-8,8" pages 3 and 4 are in the first two parts and 8 in the last two, hence the
    // conflict text "3-4,8". One trailing comma is accepted, but a leading or doubled one gives
    // code 10.
    for (const Case& c : cases) {
        const Result r = Normalize(c.text);
        const std::string name(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(r.code, c.code) << name;
        if (c.code == 0) {
            EXPECT_EQ(r.text, c.after) << name;
        }
        if (c.code == 5) {
            EXPECT_EQ(r.conflict, c.after) << name;
        }
        if (c.code != 0) {
            EXPECT_EQ(r.text, c.text) << name << ": a refused text stays as it was";
        }
        if (c.code != 5) {
            EXPECT_TRUE(r.conflict.empty()) << name;
        }
    }
    // A null text gives the same code as an empty one, and the conflict pointer may be null too.
    EXPECT_EQ(NormalizePageRangeText(nullptr, nullptr), 2);
}

TEST(PageRanges, LimitsOfPageNumberAndTotal) {
    SetPageRangeLimits(50, 20);
    EXPECT_EQ(Normalize(u"51").code, 6);
    EXPECT_EQ(Normalize(u"1-20").code, 0);
    // All numbers are within 50, but 10 pages plus 11 pages make 21, one more than the total of
    // 20.
    EXPECT_EQ(Normalize(u"1-10,30-40").code, 12);
    SetPageRangeLimits(9999, 9999);
}

// Per-page entries: the page text with the print kind, paper source and tab flag at their offsets.
struct Entries {
    std::vector<BYTE> bytes;
    void Add(const char16_t* text, LONG kind = 0, LONG source = 7, LONG tab = 0) {
        // New bytes are zero, which terminates the text. Growing may move the block, so no pointer
        // into it may be kept between calls.
        bytes.resize(bytes.size() + PER_PAGE_ENTRY_BYTES);
        BYTE* e = bytes.data() + bytes.size() - PER_PAGE_ENTRY_BYTES;
        std::memcpy(e, text, std::char_traits<char16_t>::length(text) * 2);
        // The text has the 66 bytes before this offset, 32 characters and a terminator. The
        // offsets are not multiples of four, so the numbers are copied bytewise.
        std::memcpy(e + 66, &kind, 4);
        std::memcpy(e + 70, &source, 4);
        std::memcpy(e + 90, &tab, 4);
    }
    std::u16string Text(int i) const {
        return reinterpret_cast<const char16_t*>(bytes.data() + static_cast<size_t>(i) * PER_PAGE_ENTRY_BYTES);
    }
    // Hands the entry block to the validator, which rewrites it in place, and frees the conflict
    // text. Without a conflict the caller's string is left alone.
    LONG Validate(std::u16string* conflict = nullptr) {
        WCHAR* c = nullptr;
        const LONG code =
            ValidatePerPageRanges(bytes.data(), static_cast<LONG>(bytes.size() / PER_PAGE_ENTRY_BYTES), &c);
        if (c) {
            if (conflict) *conflict = c;
            LocalFree(c);
        }
        return code;
    }
};

class PerPageRangesTest : public dt::ServicesTest {};

TEST_F(PerPageRangesTest, EntriesRewrittenOnlyWhenAllAreValid) {
    Entries list;
    list.Add(u"9,3-4");
    list.Add(u"7", 0, 7, 1);  // tab paper, one page
    list.Add(u"1,2");
    EXPECT_EQ(list.Validate(), 0);
    EXPECT_EQ(list.Text(0), u"3-4,9");
    EXPECT_EQ(list.Text(2), u"1-2");

    Entries bad;
    bad.Add(u"9,3-4");
    bad.Add(u"2-3", 0, 7, 1);
    // The first entry is valid alone, yet its text must stay unsorted, because the tab entry after
    // it names two pages and is refused.
    EXPECT_EQ(bad.Validate(), 13);
    EXPECT_EQ(bad.Text(0), u"9,3-4");

    Entries empty;
    empty.Add(u"1");
    empty.Add(u"");
    EXPECT_EQ(empty.Validate(), 2);

    Entries tabComma;
    tabComma.Add(u"2,3", 0, 7, 1);
    EXPECT_EQ(tabComma.Validate(), 13);
}

TEST_F(PerPageRangesTest, ConflictsFollowTheTabPaperSetting) {
    struct Case {
        LONG setting;
        LONG kindA, sourceA, tabA, kindB, sourceB, tabB;
        bool conflict;
    } cases[] = {
        {3, 4, 7, 0, 0, 7, 0, true},      // any other value: always
        {0, 4, 7, 0, 0, 7, 0, false},     // different print-kind classes
        {0, 1, 7, 0, 2, 7, 0, true},      // same classes (2, 2 and 1, 1)
        {1, 1, 1001, 0, 1, 7, 0, false},  // different paper-source classes
        {2, 1, 7, 0, 0, 7, 0, true},      // row (2,1,1,1)
        {2, 0, 7, 0, 1, 7, 0, true},      // row (1,2,1,1)
        {2, 4, 7, 0, 0, 7, 0, false},     // (3,1,...) is not a row
        {2, 0, 7, 1, 0, 7, 1, false},     // both on tab paper, neither class 2
        {2, 1, 7, 1, 1, 7, 1, true},      // both on tab paper, class 2
    };
    for (const Case& c : cases) {
        model()->PPS_TabPaperSetting = c.setting;
        Entries list;
        // A tab entry may name just one page, otherwise code 13 would hide the conflict being
        // tested. Both entries of a row have the same tab flag, so the shared pages are 3 or 3-4.
        list.Add(c.tabA ? u"3" : u"3-4", c.kindA, c.sourceA, c.tabA);
        list.Add(c.tabB ? u"3" : u"3-4", c.kindB, c.sourceB, c.tabB);
        std::u16string conflict;
        EXPECT_EQ(list.Validate(&conflict), c.conflict ? 5 : 0) << c.setting << " " << c.kindA << "/" << c.kindB;
        if (c.conflict) {
            EXPECT_EQ(conflict, c.tabA ? u"3" : u"3-4");
        }
    }
}

TEST(PageRanges, FormatRefusesWhatDoesNotFit) {
    const PageRange ranges[] = {{1, 5, 0, 0, 0}, {7, 7, 0, 0, 0}, {1000, 2000, 0, 0, 0}};
    WCHAR text[32];
    EXPECT_EQ(FormatPageRanges(ranges, 3, text, 32), 0);
    EXPECT_EQ(std::u16string(text), u"1-5,7,1000-2000");
    // The full text has 15 characters and needs 16 units with its terminator, so 32 are enough and
    // 10 are not.
    EXPECT_EQ(FormatPageRanges(ranges, 3, text, 10), 3);
    EXPECT_EQ(FormatPageRanges(ranges, 0, text, 32), 0);
    // The buffer was used by the calls above, so the terminator at its start shows that an empty
    // list clears it.
    EXPECT_EQ(text[0], 0);
}

}  // namespace

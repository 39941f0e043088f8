/*
 * Runs the string, letter-case, scaled-division and number-parsing calls of the platform layer
 * against fixed answers, mostly as tables of cases fed through one loop. Comparison rows are tried
 * in both directions and case rows are taken up and back down, so a row states more than one
 * result. The ANSI comparisons depend on a code page setting that outlives a single call, which is
 * why they have a fixture that puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "win/codepage.h"
#include "win/strings.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, for a check that cares about the direction only.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(Lstr, LengthCopyAndConcatenate) {
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u"ZELTOR"), 6);
    // The z is not a hex digit, so it ends the \xA0 escape; a letter from a to f there would be
    // read as part of the number.
    EXPECT_EQ(lstrlenA("\x82\xA0z"), 3);  // bytes, not characters

    WCHAR w[16];
    EXPECT_EQ(lstrcpyW(w, u"Form"), w);
    EXPECT_EQ(lstrcatW(w, u"12"), w);
    EXPECT_EQ(std::u16string(w), u"Form12");
    // A null on either side makes the call return null instead of the destination.
    EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
    EXPECT_EQ(lstrcatW(w, nullptr), nullptr);

    char a[16];
    EXPECT_EQ(lstrcatA(lstrcpyA(a, "TYPE"), "3"), a);
    EXPECT_STREQ(a, "TYPE3");
}

// The limit counts the terminator: 3 leaves room for "he" plus zero, and 6 just fits "hello". A
// limit of 1 yields an empty string, while zero or less writes nothing, yet the buffer is still
// returned.
TEST(Lstr, BoundedCopyNeverWritesPastTheLimit) {
    struct Case {
        const char16_t* src;
        int max;
        const char16_t* expected;  // null: the buffer stays untouched
    } cases[] = {
        {u"hello", 3, u"he"}, {u"hi", 10, u"hi"},     {u"hello", 6, u"hello"},
        {u"hello", 1, u""},   {u"hello", 0, nullptr}, {u"hello", -5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        WCHAR buf[16];
        // The filler makes stray writes visible, and for limits of zero or less it shows that not
        // even a terminator was stored.
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(lstrcpynW(buf, c.src, c.max), buf);
        if (c.expected) {
            EXPECT_EQ(std::u16string(buf), c.expected);
            // Starts at the limit rather than at the end of the text, because only cells from
            // there on are promised to stay untouched. For "hi" with limit 10, cells 3 to 9 are
            // left unchecked.
            for (int i = c.max; i < 16; ++i) EXPECT_EQ(buf[i], u'#') << i;
        } else {
            EXPECT_EQ(buf[0], u'#');
        }
    }
    char a[4] = {'#', '#', '#', '#'};
    lstrcpynA(a, "abcdef", 3);
    EXPECT_STREQ(a, "ab");
    EXPECT_EQ(a[3], '#');
}

TEST(Lstr, CompareOrdersLikeTheLocale) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int cmp;   // lstrcmpW
        int cmpi;  // lstrcmpiW
    } cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"a", u"A", -1, 0},   // lower case first
        {u"a", u"B", -1, -1},  // letters alphabetically, not by code
        {u"abc", u"abd", -1, -1},
        {u"ab", u"abc", -1, -1},
        {u"Apple", u"apricot", -1, -1},
        {u"10", u"9", -1, -1},
        {u"-x", u"1", -1, -1},
        {u"Ab", u"aB", 1, 0},
        {u"\x00C4rger", u"\x00E4RGER", 1, 0},      // Latin-1 letters fold too
        {u"\xFF21\xFF22", u"\xFF41\xFF42", 1, 0},  // fullwidth Latin
        {u"\x03C3", u"\x03C2", 1, 0},              // both lower case sigmas, same letter
        {u"\x3042", u"\x3044", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.a) + u" / " + c.b));
        EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp);
        // Expects the exact negated value, so a result must be -1, 0 or 1 and not just carry the
        // right sign.
        EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp);
        EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi);
        EXPECT_EQ(lstrcmpiW(c.b, c.a), -c.cmpi);
    }
    EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
    // Null sorts before the empty string, and two nulls are equal.
    EXPECT_LT(lstrcmpW(nullptr, u""), 0);
    EXPECT_GT(lstrcmpiW(u"", nullptr), 0);
}

class AnsiCompare : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so code page 932 cannot leak into later
    // tests.
    void TearDown() override { PlatSetAnsiCodePage(1252); }
};

TEST_F(AnsiCompare, ReadsTheAnsiCodePage) {
    // 1252: 0xC4/0xE4 are the two cases of one letter.
    EXPECT_EQ(lstrcmpiA("\xC4Z", "\xE4z"), 0);
    EXPECT_EQ(lstrcmpA("public", "public"), 0);
    EXPECT_NE(lstrcmpA("Public", "public"), 0);
    EXPECT_EQ(Sign(lstrcmpiA("alpha", "BETA")), -1);

    // 932: 0xC4 is a katakana, 0xE4 a lead byte; the double-byte hiragana compares as one character.
    ASSERT_TRUE(PlatSetAnsiCodePage(932));
    // Under 932 the byte 0xE4 takes the z after it as its trail byte, so the two strings no longer
    // hold the same number of characters.
    EXPECT_NE(lstrcmpiA("\xC4Z", "\xE4z"), 0);
    EXPECT_EQ(lstrcmpA("\x82\xA0", "\x82\xA0"), 0);
    EXPECT_EQ(lstrcmpA("\x82\xA0", "\x82\xA2"), -1);  // U+3042 before U+3044
}

TEST(Case, UpperAndLowerInPlace) {
    struct Case {
        const char16_t* lower;
        const char16_t* upper;
    } cases[] = {
        {u"printer 9", u"PRINTER 9"},
        {u"\x00E4\x00F6\x00FC\x00FF", u"\x00C4\x00D6\x00DC\x0178"},
        {u"\x0101\x013A\x017E", u"\x0100\x0139\x017D"},
        {u"\x03B1\x03C9\x03AC", u"\x0391\x03A9\x0386"},
        {u"\x0436\x0451", u"\x0416\x0401"},
        {u"\xFF41\xFF5A", u"\xFF21\xFF3A"},
        {u"\x2170", u"\x2160"},
        {u"\x3042\x30A2", u"\x3042\x30A2"},  // no case
    };
    for (const Case& c : cases) {
        // The conversion writes into its argument, so each literal is copied to a string of its
        // own first.
        std::u16string s = c.lower;
        EXPECT_EQ(CharUpperW(s.data()), s.data());
        EXPECT_EQ(s, c.upper);
        EXPECT_EQ(CharLowerW(s.data()), s.data());
        EXPECT_EQ(s, c.lower);
    }
    // A multiplication sign and a final sigma keep their code going up; the sigma comes back as sigma.
    std::u16string s = u"\x00D7\x00F7\x03C2";
    CharUpperW(s.data());
    // U+00D7 and U+00F7 lie 0x20 apart like a case pair but must stay as they are. U+03C2 becomes
    // U+03A3, a capital it shares with U+03C3, so it could not make the round trip of the table
    // above.
    EXPECT_EQ(s, u"\x00D7\x00F7\x03A3");
}

TEST(Case, SingleCharacterForm) {
    // Builds a pointer whose value is a bare character code. The call takes such a value as one
    // character and returns the converted code in the same form, so the result may be compared but
    // not dereferenced.
    auto asPtr = [](char16_t c) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)); };
    EXPECT_EQ(CharUpperW(asPtr(u'q')), asPtr(u'Q'));
    EXPECT_EQ(CharLowerW(asPtr(u'\x00C9')), asPtr(u'\x00E9'));
    EXPECT_EQ(CharUpperW(asPtr(u'7')), asPtr(u'7'));
}

// Halves round away from zero: 5 * 1 / -2 is -2.5 and gives -3, and -11 * 96 / 72 is -14.67 and
// gives -15. A zero divisor or a quotient beyond 32 bits gives -1, which is also the honest answer
// for -1 * 1 / 2.
TEST(MulDiv, RoundsAndReportsOverflow) {
    struct Case {
        int n, num, den, expected;
    } cases[] = {
        {10, 3, 2, 15},           {1, 1, 2, 1},         {-1, 1, 2, -1},    {3, 1, 2, 2},       {-3, 1, 2, -2},
        {5, 1, -2, -3},           {7, 1, 3, 2},         {8, 1, 3, 3},      {-11, 96, 72, -15}, {12, 300, 72, 50},
        {INT_MAX, 2, 2, INT_MAX},  // the product needs 64 bits
        {INT_MAX, 2, 1, -1},      {INT_MIN, 1, -1, -1}, {100, 100, 0, -1}, {0, 5, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << " " << c.num << " " << c.den;
}

// Leading blanks and one sign are accepted, then digits up to the first other character, so
// "12-34" reads as 12. Text without digits gives 0, and values out of range stop at the nearest
// limit.
TEST(WideDecimal, ReadsLikeTheRuntime) {
    struct Case {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"42", 42},
        {u"  -17x", -17},
        {u"+8", 8},
        {u"", 0},
        {u"abc", 0},
        {u"12-34", 12},
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},
        {u"-2147483649", INT_MIN},
        {u"99999999999999999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_wtoi(c.text), c.expected) << testing::PrintToString(std::u16string(c.text));
        // Shares the expected column with _wtoi, so _wtol has to stop at the 32-bit limits as
        // well.
        EXPECT_EQ(_wtol(c.text), c.expected);
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
}

}  // namespace

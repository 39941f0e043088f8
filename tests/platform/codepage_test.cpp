/*
 * Checks the conversions between UTF-16 and code pages 1252, 932, 437, symbol and UTF-8. The
 * tables of texts go through Widen and Narrow, which ask for the size, convert, and turn a failure
 * into a marker text that can be compared like a result. Tests of error codes, sizes and partly
 * filled buffers call the conversion functions directly and clear the last error before a failing
 * call, so that an older code cannot pass for the new one. The ANSI code page is state shared
 * between tests; the one test that changes it uses a fixture that puts 1252 back.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win/codepage.h"
#include "win/errors.h"

namespace {

// Converts with a size query first, as callers do; "<fail>" when either call fails.
std::u16string Widen(UINT cp, const std::string& s, DWORD flags = 0) {
    // The length is passed explicitly, so embedded zeros are converted and no terminator is added.
    // An empty string would mean length 0, which the function refuses, so it comes out as the
    // failure text.
    int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return u"<fail>";
    std::u16string out(n, u'\0');
    // The second call must return exactly the count the first one promised; any difference counts
    // as a failure too.
    if (MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n) != n) return u"<fail>";
    return out;
}

// The default character and the used flag go into both calls, since either can make the size query
// fail. For CP_UTF8 the flag pointer must stay null, or the conversion is refused.
std::string Narrow(UINT cp, const std::u16string& s, BOOL* used = nullptr, const char* def = nullptr, DWORD flags = 0) {
    int n = WideCharToMultiByte(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0, def, used);
    if (n <= 0) return "<fail>";
    std::string out(n, '\0');
    if (WideCharToMultiByte(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n, def, used) != n)
        return "<fail>";
    return out;
}

// A pair that must convert in both directions. Bytes that decode to a character which encodes
// differently do not belong here.
struct RoundTrip {
    std::string bytes;
    std::u16string text;
};

void ExpectRoundTrips(UINT cp, const std::vector<RoundTrip>& cases) {
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // The strict flag makes a byte without a mapping fail instead of turning into a
        // replacement. The symbol page is asked without flags, as it refuses them.
        EXPECT_EQ(Widen(cp, c.bytes, cp == CP_SYMBOL ? 0 : MB_ERR_INVALID_CHARS), c.text);
        // Starts as TRUE so that FALSE afterwards shows that the conversion wrote it.
        BOOL used = TRUE;
        EXPECT_EQ(Narrow(cp, c.text, cp == CP_UTF8 ? nullptr : &used), c.bytes);
        if (cp != CP_UTF8) {
            EXPECT_FALSE(used);
        }
    }
}

TEST(CodePage1252, RoundTrips) {
    ExpectRoundTrips(1252,
                     {
                         {"A~", u"A~"},
                         {"\x80", u"\x20AC"},
                         {"\x81\x8D\x8F\x90\x9D", u"\x0081\x008D\x008F\x0090\x009D"},  // undefined: kept as C1 codes
                         {"\x8A\x9C\x9F", u"\x0160\x0153\x0178"},
                         {"\x85\x93\x94", u"\x2026\x201C\x201D"},
                         {"\xA0\xE9\xFF", u"\x00A0\x00E9\x00FF"},
                     });
    // Every byte has its own character, the one the host's converter gives where it knows the byte.
    iconv_t host = iconv_open("UTF-16LE", "CP1252");
    // The loop has to cover all 256 bytes, because the round trip also proves that no two of them
    // share a character.
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        std::u16string w = Widen(1252, one, MB_ERR_INVALID_CHARS);
        ASSERT_EQ(w.size(), 1u) << b;
        EXPECT_EQ(Narrow(1252, w), one) << b;
        // One byte goes in and there is room for four, so two bytes left over mean that exactly
        // one UTF-16 unit came out.
        char in = static_cast<char>(b), out[4];
        char *ip = &in, *op = out;
        size_t il = 1, ol = sizeof out;
        // Without a host converter, or for a byte it rejects, only this comparison is skipped; the
        // round trip above has been checked already.
        if (host != reinterpret_cast<iconv_t>(-1) && iconv(host, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
            ol == 2) {
            // The unit arrives low byte first: 0xAC 0x20 for byte 0x80 gives 0x20AC. The casts to
            // unsigned char stop bytes from 0x80 up from being sign-extended into the other half.
            EXPECT_EQ(w[0], static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                  (static_cast<unsigned char>(out[1]) << 8)))
                << b;
        }
    }
    if (host != reinterpret_cast<iconv_t>(-1)) iconv_close(host);
}

TEST(CodePage1252, MissingCharactersBecomeTheDefault) {
    // Some literals are split because a \x escape takes all hex digits that follow: written in one
    // piece, the b after \x3042 would become part of the number.
    struct Case {
        std::u16string text;
        const char* def;
        std::string expected;
    } cases[] = {
        {u"a\x3042"
         u"b",
         nullptr, "a?b"},
        {u"a\x3042", "*", "a*"},
        {u"\xD83D\xDE00!", nullptr, "?!"},  // a surrogate pair is one character
        {u"\xDC00x", nullptr, "?x"},        // a lone surrogate too
    };
    for (const Case& c : cases) {
        // Starts as FALSE here, the reverse of the round trips, since a default character must set
        // it.
        BOOL used = FALSE;
        EXPECT_EQ(Narrow(1252, c.text, &used, c.def), c.expected);
        EXPECT_TRUE(used);
    }
    // The flags that ask for no best fit or composite checks change nothing here.
    BOOL used = TRUE;
    EXPECT_EQ(Narrow(1252, u"\x00E9", &used, nullptr, WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK), "\xE9");
    EXPECT_FALSE(used);
}

TEST(CodePage932, RoundTrips) {
    // The second byte of a pair may lie in the ASCII range, as 0x7B in the fourth double-byte
    // entry, so a text cannot be searched or cut byte by byte.
    ExpectRoundTrips(932, {
                              {"A\\~", u"A\\~"},
                              {"\xB1\xDF", u"\xFF71\xFF9F"},  // single-byte katakana
                              {"\x82\xA0", u"\x3042"},
                              {"\x81\x40", u"\x3000"},
                              {"\x88\x9F\xE0\x40", u"\x4E9C\x6F3E"},
                              {"\x93\xFA\x96\x7B", u"\x65E5\x672C"},  // trail byte in the ASCII range
                              {"\x87\x54", u"\x2160"},                // NEC row 13
                              {"\xFA\x40", u"\x2170"},                // IBM extension
                              {"\xF0\x40", u"\xE000"},                // user-defined area
                              {"a\x82\xA0z", u"a\x3042z"},
                          });
    // Duplicated characters encode to the code the system prefers.
    EXPECT_EQ(Narrow(932, u"\x2252"), "\x81\xE0");  // also at 0x8790
    EXPECT_EQ(Narrow(932, u"\x2170"), "\xFA\x40");  // also at 0xEEEF
    // This code decodes to U+2170 but is not what that character encodes to, so it cannot stand in
    // the table above.
    EXPECT_EQ(Widen(932, "\xEE\xEF"), u"\x2170");
    BOOL used = FALSE;
    // Each character gives one question mark; neither is replaced by a similar one such as a plain
    // e or a backslash.
    EXPECT_EQ(Narrow(932, u"\x00E9\x00A5", &used), "??");  // no best fit
    EXPECT_TRUE(used);
}

// Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC. The cases sit on both sides of these limits, with
// the single-byte katakana between the two ranges.
TEST(CodePage932, LeadBytes) {
    struct Case {
        BYTE b;
        bool lead;
    } cases[] = {{0x41, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
                 {0xB1, false}, {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}};
    for (const Case& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(932, c.b), c.lead ? TRUE : FALSE) << int(c.b);
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
    // 0xE3 starts a three-byte UTF-8 sequence, but only double-byte pages have lead bytes in this
    // sense.
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xE3));
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_SYMBOL, 0x82));
    // FALSE alone does not tell an ordinary byte from an unknown page; the last error does.
    SetLastError(0);
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x82));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage932, BrokenDoubleByteCharacters) {
    // Page 932 replaces bad input with U+30FB. What follows a lead byte decides how much is
    // consumed: "1" is 0x31, below the trail range, and survives, while "A" is 0x41, could be a
    // trail byte, and disappears with the lead byte. The case with a zero gives its length because
    // a plain literal would end there.
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"a\x82", u"a\x30FB"},                                       // lone lead byte at the end
        {std::string("\x82\0", 2), std::u16string(u"\x30FB\0", 2)},  // ... before the terminator
        {"\x82"
         "1",
         u"\x30FB"
         u"1"},  // a non-trail byte is read on its own
        {"\x82"
         "A",
         u"\x30FB"},  // "A" can trail: an unassigned pair
        {"\x85\x40z",
         u"\x30FB"
         u"z"},  // an unassigned pair is one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Widen(932, c.bytes), c.text);
        SetLastError(0);
        // The same input in strict mode has to fail already in the size query, with no buffer
        // given.
        EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                      nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(CodePage932, TooSmallBufferNeverSplitsAPair) {
    char buf[4] = {'#', '#', '#', '#'};
    SetLastError(0);
    // "a" takes one of the two bytes and U+3042 needs two, so the conversion stops there. The
    // second byte keeps its filler rather than receive half a character.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\x3042", 2, buf, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], '#');
    // A default character may be a double-byte one.
    EXPECT_EQ(Narrow(932, u"\x00E9", nullptr, "\x81\x48"), "\x81\x48");
}

TEST(CodePageSymbol, MapsThePrivateUseBlock) {
    // Bytes below 0x20 keep their value; the others get 0xF000 added, so "A", 0x41, becomes
    // U+F041. The first pair states its length because it contains a zero.
    ExpectRoundTrips(CP_SYMBOL, {
                                    {std::string("\0\x1F", 2), std::u16string(u"\0\x001F", 2)},
                                    {" A\xFF", u"\xF020\xF041\xF0FF"},
                                });
    SetLastError(0);
    // U+0041 itself lies outside that block. The call fails instead of using a default character,
    // unlike page 1252.
    EXPECT_EQ(WideCharToMultiByte(CP_SYMBOL, 0, u"A", 1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_SYMBOL, MB_PRECOMPOSED, "A", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CodePageUtf8, RoundTrips) {
    // Four-byte sequences become surrogate pairs: D83D DE00 is 0x10000 + 0xF400 + 0x200, or
    // U+1F600. The last entry is U+10FFFF, the highest code point.
    ExpectRoundTrips(CP_UTF8, {
                                  {"abc", u"abc"},
                                  {"\xC3\xA9", u"\x00E9"},
                                  {"\xE3\x81\x82", u"\x3042"},
                                  {"\xEF\xBF\xBD", u"\xFFFD"},
                                  {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                                  {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                              });
}

TEST(CodePageUtf8, InvalidInput) {
    // The number of replacements depends on how far a sequence was still valid. E3 81 is a good
    // beginning and gives one; A0 may not follow ED, nor 90 follow F4, so there the lead byte and
    // each byte after it are replaced separately.
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"\xC3", u"\xFFFD"},
        {"\xE3\x81"
         "A",
         u"\xFFFD"
         u"A"},                                             // a truncated sequence is one replacement
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                      // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
        {"a\xFF"
         "b",
         u"a\xFFFD"
         u"b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Widen(CP_UTF8, c.bytes), c.text);
        EXPECT_EQ(Widen(CP_UTF8, c.bytes, MB_ERR_INVALID_CHARS), u"<fail>");
    }
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, EF BF BD. With WC_ERR_INVALID_CHARS
    // the same input fails instead.
    EXPECT_EQ(Narrow(CP_UTF8,
                     u"a\xD800"
                     u"b"),
              "a\xEF\xBF\xBD"
              "b");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    BOOL used;
    SetLastError(0);
    // The text is valid; the pointer for the used flag alone makes the call fail for this page.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Conversion, SizesTerminatorsAndSmallBuffers) {
    // -1 counts and writes the terminator; an explicit length does not add one.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    // One byte for "a", two for U+3042 and one for the terminator.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\x3042", -1, nullptr, 0, nullptr, nullptr), 4);
    WCHAR w[8];
    // The filler shows whether a conversion with an explicit length touches the element after its
    // last character.
    std::fill(std::begin(w), std::end(w), u'#');
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, w, 8), 3);
    EXPECT_EQ(w[3], u'#');
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 8), 4);
    EXPECT_EQ(w[3], u'\0');
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 4), 4);  // exact fit

    // Too small: fails, with what fit already written (callers that cut texts rely on it).
    char a[4];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"0123456789", 10, a, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The buffer holds no terminator after the failure, so the length must be given here.
    EXPECT_EQ(std::string(a, 4), "0123");
    SetLastError(0);
    // Three characters would fit, but -1 makes the terminator part of the text, so four are
    // needed.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Conversion, BadArguments) {
    WCHAR w[4];
    char a[4];
    // Each case spoils one argument and keeps the others valid, so the error can be traced to it.
    // Among negative lengths only -1 has a meaning, and a null output is accepted only with size
    // 0, as a size query. Flags depend on the page: WC_ERR_INVALID_CHARS, valid for UTF-8, is
    // refused for 1252.
    struct Case {
        const char* what;
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"null source", [&] { return MultiByteToWideChar(1252, 0, nullptr, 3, w, 4); }, ERROR_INVALID_PARAMETER},
        {"zero length", [&] { return MultiByteToWideChar(1252, 0, "a", 0, w, 4); }, ERROR_INVALID_PARAMETER},
        {"length -2", [&] { return MultiByteToWideChar(1252, 0, "a", -2, w, 4); }, ERROR_INVALID_PARAMETER},
        {"negative size", [&] { return MultiByteToWideChar(1252, 0, "a", 1, w, -1); }, ERROR_INVALID_PARAMETER},
        {"null output", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 4); }, ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, w, 4); }, ERROR_INVALID_PARAMETER},
        {"mac page", [&] { return MultiByteToWideChar(CP_MACCP, 0, "a", 1, w, 4); }, ERROR_INVALID_PARAMETER},
        {"both forms", [&] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, w, 4); },
         ERROR_INVALID_FLAGS},
        {"utf-8 flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 4); },
         ERROR_INVALID_FLAGS},
        {"null wide", [&] { return WideCharToMultiByte(1252, 0, nullptr, 1, a, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"zero wide", [&] { return WideCharToMultiByte(1252, 0, u"a", 0, a, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"null bytes", [&] { return WideCharToMultiByte(1252, 0, u"a", 1, nullptr, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"strict 1252",
         [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, a, 4, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"unknown flag", [&] { return WideCharToMultiByte(932, 0x8000, u"a", 1, a, 4, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

class AnsiPage : public ::testing::Test {
protected:
    // Runs also when an ASSERT ends the test early, so later tests find the default page again.
    void TearDown() override { PlatSetAnsiCodePage(1252); }
};

TEST_F(AnsiPage, DefaultsTo1252AndCanBeChanged) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(Widen(CP_ACP, "\x80"), u"\x20AC");
    EXPECT_FALSE(IsDBCSLeadByte(0x82));

    ASSERT_TRUE(PlatSetAnsiCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    // The OEM page follows the ANSI page: 437 goes with 1252, while 932 serves as both.
    EXPECT_EQ(GetOEMCP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    for (UINT cp : {UINT(CP_ACP), UINT(CP_THREAD_ACP), UINT(CP_OEMCP)})
        EXPECT_EQ(Widen(cp, "\x82\xA0"), u"\x3042") << cp;
    EXPECT_EQ(Narrow(CP_ACP, u"\xFF71"), "\xB1");

    // UTF-8 and unknown pages are refused, and the page set before stays in force.
    EXPECT_FALSE(PlatSetAnsiCodePage(CP_UTF8));
    EXPECT_FALSE(PlatSetAnsiCodePage(12345));
    EXPECT_EQ(GetACP(), 932u);
    ASSERT_TRUE(PlatSetAnsiCodePage(1252));
    // 0x82 is a low quotation mark in page 1252, so getting an e with acute shows that the OEM
    // page is 437 again.
    EXPECT_EQ(Widen(CP_OEMCP, "\x82"), u"\x00E9");  // code page 437
}

TEST(Conversion, FirstUseFromManyThreads) {
    std::vector<std::u16string> results(8);
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so no lock is needed. The index is captured by value because the loop goes on
    // changing it. Five bytes give three characters: 82 A0, B1 and 88 9F.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = Widen(932, "\x82\xA0\xB1\x88\x9F"); });
    for (std::thread& t : threads) t.join();
    for (const std::u16string& r : results) EXPECT_EQ(r, u"\x3042\xFF71\x4E9C");
}

}  // namespace

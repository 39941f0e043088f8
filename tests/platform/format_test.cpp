/*
 * Formats text through the wsprintf family and compares both the buffer and the returned count
 * with fixed expectations. Table rows hold a lambda that makes one variadic call, and a shared
 * loop runs each against a new buffer. The narrow and wide functions also take strings of the
 * other width, which go through the ANSI code page; a fixture switches that to 932 and puts 1252
 * back, as the narrow table depends on it. The limit tests fill their buffers with '#', so a write
 * past the bound shows up. Two small variadic functions cover the forms that take an argument
 * list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "win/codepage.h"
#include "win/strings.h"

namespace {

// The arguments of a variadic call cannot be stored as data, so each row wraps its whole call in a
// lambda and keeps the exact argument types the directives read.
struct WideCase {
    const char* what;
    std::function<int(WCHAR*)> call;
    std::u16string expected;
};

TEST(WsprintfW, Directives) {
    // Some rows that need working out: %hd keeps the low 16 bits, so 70000 prints as 70000 - 65536
    // = 4464 and -1 under %hu as 65535. A '*' width of -4 left-justifies in 4 columns. A precision
    // sets the least number of digits and the sign comes on top, so -3 under %.2d gives -03. A
    // zero passed to %c adds no character and does not count, so that row returns 2.
    const WideCase cases[] = {
        {"%d", [](WCHAR* b) { return wsprintfW(b, u"%d", -42); }, u"-42"},
        {"%i", [](WCHAR* b) { return wsprintfW(b, u"P%i", 7); }, u"P7"},
        // LONG is 32 bits: a negative LONG reads as one and does not disturb the next argument.
        {"%ld", [](WCHAR* b) { return wsprintfW(b, u"%ld|%d", LONG(-1), 5); }, u"-1|5"},
        {"%ld min", [](WCHAR* b) { return wsprintfW(b, u"%ld", LONG(INT32_MIN)); }, u"-2147483648"},
        {"%u", [](WCHAR* b) { return wsprintfW(b, u"%u", 4294967295u); }, u"4294967295"},
        {"%lu", [](WCHAR* b) { return wsprintfW(b, u"-%lu", DWORD(3000000000u)); }, u"-3000000000"},
        {"%x %X", [](WCHAR* b) { return wsprintfW(b, u"%x %X %lx", 0xBEEFu, 0xBEEFu, DWORD(0xA0)); }, u"beef BEEF a0"},
        {"%02X", [](WCHAR* b) { return wsprintfW(b, u"%02X%02X%02X", 5u, 0xABu, 0x123u); }, u"05AB123"},
        {"%04x", [](WCHAR* b) { return wsprintfW(b, u"%04x", 0x2Au); }, u"002a"},
        {"%06x", [](WCHAR* b) { return wsprintfW(b, u"kp%06x.tmp", 0xABCDEFu & 0xFFFFFFu); }, u"kpabcdef.tmp"},
        {"%08ld%s", [](WCHAR* b) { return wsprintfW(b, u"BP%08ld%s", LONG(1234), u"AB"); }, u"BP00001234AB"},
        {"%08ld neg", [](WCHAR* b) { return wsprintfW(b, u"%08ld", LONG(-42)); }, u"-0000042"},
        {"%03d-%s", [](WCHAR* b) { return wsprintfW(b, u"%03d-%s", 7, u"Tray"); }, u"007-Tray"},
        {"width", [](WCHAR* b) { return wsprintfW(b, u"[%5d][%-5d][%3d]", 42, 42, 12345); }, u"[   42][42   ][12345]"},
        {"#", [](WCHAR* b) { return wsprintfW(b, u"%#x %#X %#06x %#x", 255u, 255u, 255u, 0u); }, u"0xff 0XFF 0x00ff 0"},
        {"precision", [](WCHAR* b) { return wsprintfW(b, u"%.3d MyTab%.2d %.2d", 5, 7, -3); }, u"005 MyTab07 -03"},
        {"%0*.*d", [](WCHAR* b) { return wsprintfW(b, u"%0*.*d,%0*.*d", 4, 4, 7, 2, 2, 3); }, u"0007,03"},
        {"%*d", [](WCHAR* b) { return wsprintfW(b, u"%*d|%*d", 4, 7, -4, 7); }, u"   7|7   "},
        {"%.*s", [](WCHAR* b) { return wsprintfW(b, u"%.*s", 2, u"abcdef"); }, u"ab"},
        {"%s width", [](WCHAR* b) { return wsprintfW(b, u"%-6s|%6s|%.3s", u"ab", u"ab", u"abcdef"); },
         u"ab    |    ab|abc"},
        {"%s null", [](WCHAR* b) { return wsprintfW(b, u"%s", static_cast<const WCHAR*>(nullptr)); }, u"(null)"},
        {"%c", [](WCHAR* b) { return wsprintfW(b, u"%c%c%C", u'Z', u'\x3042', 'z'); }, u"Z\x3042z"},
        {"%c zero", [](WCHAR* b) { return wsprintfW(b, u"a%cb", 0); }, u"ab"},  // ignored, as the system does
        {"%%", [](WCHAR* b) { return wsprintfW(b, u"%d%%", 50); }, u"50%"},
        {"%I64",
         [](WCHAR* b) {
             // Both decimal values need more than 32 bits, so reading only half of an argument
             // would change the text and shift the arguments after it.
             return wsprintfW(b, u"%I64d %I64u %I64X", LONGLONG(-9000000000), ULONGLONG(UINT64_MAX),
                              ULONGLONG(0x123456789A));
         },
         u"-9000000000 18446744073709551615 123456789A"},
        {"%h", [](WCHAR* b) { return wsprintfW(b, u"%hd %hu 0x%02hx", 70000, -1, 0x100AB); }, u"4464 65535 0xab"},
        {"%p", [](WCHAR* b) { return wsprintfW(b, u"%p", reinterpret_cast<void*>(0x1234)); },
         sizeof(void*) == 8 ? u"0000000000001234" : u"00001234"},
        {"%S", [](WCHAR* b) { return wsprintfW(b, u"%d/%S/%S", 12, "AB", "caf\xE9"); }, u"12/AB/caf\x00E9"},
        {"%hs %ls", [](WCHAR* b) { return wsprintfW(b, u"%hs %ls %ws", "n", u"w", u"x"); }, u"n w x"},
        {"%S width", [](WCHAR* b) { return wsprintfW(b, u"[%4S][%-4hs]", "ab", "cd"); }, u"[  ab][cd  ]"},
        {"nested", [](WCHAR* b) { return wsprintfW(b, u"Software\\%s\\%s\\%s", u"A", u"B", u"C"); },
         u"Software\\A\\B\\C"},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Left uninitialised, so the comparison relies on the call writing its own terminator. A
        // new row must stay below 128 units with the terminator.
        WCHAR buf[128];
        int n = c.call(buf);
        EXPECT_EQ(std::u16string(buf), c.expected);
        // The count leaves out the terminator: "-42" returns 3.
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
}

struct NarrowCase {
    const char* what;
    std::function<int(char*)> call;
    std::string expected;
};

TEST(WsprintfA, NarrowStringsAndTheOtherWidth) {
    // The expected bytes are those of code page 1252, where U+20AC is 0x80 and U+00E9 is 0xE9. In
    // the last row the percent sign arrives inside an argument, and argument text is copied
    // without being read as directives.
    const NarrowCase cases[] = {
        {"%s", [](char* b) { return wsprintfA(b, "%s=%d", "Copies", 3); }, "Copies=3"},
        {"%S", [](char* b) { return wsprintfA(b, "%S", u"caf\x00E9"); }, "caf\xE9"},
        {"%ls", [](char* b) { return wsprintfA(b, "%ls|%hs", u"\x20AC", "x"); }, "\x80|x"},
        {"%S lacks",
         [](char* b) {
             // U+3042 has no place in code page 1252 and becomes a single '?'. The literal is
             // split because 'b' is a hex digit and would otherwise be read as part of the escape.
             return wsprintfA(b, "%S",
                              u"a\x3042"
                              u"b");
         },
         "a?b"},
        {"%c %C", [](char* b) { return wsprintfA(b, "%c%C%lc", 'a', u'\x00E9', u'\x20AC'); }, "a\xE9\x80"},
        {"%ld", [](char* b) { return wsprintfA(b, "%ld,%lu", LONG(-7), DWORD(7)); }, "-7,7"},
        {"%-12345X", [](char* b) { return wsprintfA(b, "%s", "\x1B%-12345X@PJL"); }, "\x1B%-12345X@PJL"},
    };
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[128];
        int n = c.call(buf);
        EXPECT_EQ(std::string(buf), c.expected);
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
}

class Japanese : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlatSetAnsiCodePage(932)); }
    // The code page outlives the test, so it has to be put back: the narrow table expects 0x80 for
    // U+20AC, which holds under 1252.
    void TearDown() override { PlatSetAnsiCodePage(1252); }
};

TEST_F(Japanese, OtherWidthGoesThroughTheAnsiCodePage) {
    WCHAR w[32];
    // 0x82 0xA0 is one double-byte character and 0xB1 a single-byte one, so three bytes become two
    // units.
    EXPECT_EQ(wsprintfW(w, u"%S", "\x82\xA0\xB1"), 2);
    EXPECT_EQ(std::u16string(w), u"\x3042\xFF71");
    char a[32];
    // The way back counts bytes, not characters: 2 + 1 for the two characters and 1 for the '!'.
    EXPECT_EQ(wsprintfA(a, "%S!", u"\x3042\xFF71"), 4);
    EXPECT_STREQ(a, "\x82\xA0\xB1!");
    // The precision counts output units and never splits a double-byte character.
    EXPECT_EQ(wsprintfA(a, "[%.3s]", "\x82\xA0\x82\xA2"), 4);
    // Three bytes would end on 0x82, the lead byte of the second character, so only the first
    // character is copied. With the brackets that makes 4.
    EXPECT_STREQ(a, "[\x82\xA0]");
}

TEST_F(Japanese, BoundedNarrowOutputKeepsDoubleByteCharactersWhole) {
    char a[8];
    std::fill(std::begin(a), std::end(a), '#');
    // A bound of 3 leaves two bytes for text. After "a" only one is free, too few for the
    // double-byte character, so it is dropped whole and the count is 1.
    EXPECT_EQ(wnsprintfA(a, 3, "%s", "a\x82\xA0"), 1);
    EXPECT_STREQ(a, "a");
    EXPECT_EQ(a[3], '#');
}

TEST(Wsprintf, OutputIsCappedAt1024) {
    std::u16string longText(2000, u'x');
    std::u16string buf(1100, u'#');
    // The cap of 1024 includes the terminator: 1023 characters, the zero at index 1023, and index
    // 1024 untouched.
    EXPECT_EQ(wsprintfW(buf.data(), u"%s", longText.c_str()), 1023);
    EXPECT_EQ(buf[1023], u'\0');
    EXPECT_EQ(buf[1024], u'#');
    EXPECT_EQ(buf.substr(0, 1023), longText.substr(0, 1023));

    std::string narrow(1100, '#');
    // Padding counts against the cap as well. The digit would come after 1999 spaces and is never
    // reached.
    EXPECT_EQ(wsprintfA(narrow.data(), "%2000d", 1), 1023);
    EXPECT_EQ(narrow[1023], '\0');
    EXPECT_EQ(narrow[1024], '#');
}

TEST(Wnsprintf, TruncatesAtTheBound) {
    struct Case {
        int cch;
        int result;
        std::u16string expected;  // what the buffer holds
    } cases[] = {
        {5, 4, u"abcd"}, {8, 7, u"abcdefg"}, {7, 6, u"abcdef"}, {1, 0, u""}, {64, 7, u"abcdefg"},
    };
    // The bound includes the terminator, so seven letters need a bound of 8; with 7 the result is
    // 6 letters. A cut text returns the count written, not an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cch);
        std::u16string buf(80, u'#');
        EXPECT_EQ(wnsprintfW(buf.data(), c.cch, u"%s", u"abcdefg"), c.result);
        EXPECT_EQ(std::u16string(buf.c_str()), c.expected);
        // Everything from the bound on must still hold the filler, also where the text ended well
        // before it.
        for (size_t i = c.cch; i < buf.size(); ++i) ASSERT_EQ(buf[i], u'#') << i;
    }
    // Wide fields stop at the bound rather than running on.
    WCHAR small[10];
    EXPECT_EQ(wnsprintfW(small, 10, u"%1000000d", 5), 9);
    EXPECT_EQ(std::u16string(small), std::u16string(9, u' '));
}

TEST(Wnsprintf, BadArgumentsFailWithoutWriting) {
    WCHAR w[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(wnsprintfW(w, 0, u"%d", 1), -1);
    EXPECT_EQ(wnsprintfW(w, -3, u"%d", 1), -1);
    EXPECT_EQ(w[0], u'#');
    EXPECT_EQ(wnsprintfW(nullptr, 4, u"%d", 1), -1);
    // A missing format fails too, but unlike a bad bound it leaves an empty string in the buffer,
    // which the next check reads.
    EXPECT_EQ(wnsprintfW(w, 4, nullptr), -1);
    EXPECT_EQ(w[0], u'\0');
    char a[4];
    // Cutting the text is not a failure: the result is 3, not -1.
    EXPECT_EQ(wnsprintfA(a, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(a, "abc");
}

// The driver's own helpers pass their argument lists on.
int Forward(WCHAR* out, int cch, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = wvnsprintfW(out, cch, fmt, ap);
    va_end(ap);
    return n;
}
int ForwardCapped(char* out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // No buffer size is passed here, so only the general cap of 1024 applies and the caller's
    // buffer must hold the whole text.
    int n = wvsprintfA(out, fmt, ap);
    va_end(ap);
    return n;
}

TEST(Wvsprintf, TakesAnArgumentList) {
    WCHAR w[32];
    EXPECT_EQ(Forward(w, 32, u"%s%d-%ld", u"Form", 3, LONG(-4)), 8);
    EXPECT_EQ(std::u16string(w), u"Form3--4");
    char a[32];
    // 2 to the power 40 has 13 digits, and "/ok" adds 3. The string after it is found only if the
    // 64-bit argument was taken whole.
    EXPECT_EQ(ForwardCapped(a, "%I64u/%S", ULONGLONG(1) << 40, u"ok"), 16);
    EXPECT_STREQ(a, "1099511627776/ok");
}

}  // namespace

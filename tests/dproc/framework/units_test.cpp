// Numbers, units and text services of the dialog framework: the fixed-point texts both ways, the
// inch conversion, the short-file-name test, the string helpers and the model's small services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dproc_fixture.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/user.h"

namespace {

using Formatter = int (*)(LONG, WCHAR*, int);

// The buffer is fixed at 32 characters, so capacity may be smaller, to test a cut, but never
// larger. It starts zeroed and so reads as empty if nothing is written.
std::u16string Format(Formatter f, LONG v, int capacity = 32) {
    WCHAR buffer[32] = {};
    f(v, buffer, capacity);
    return buffer;
}

TEST(FixedPointText, FormatsMagnitudeWithSign) {
    // The value counts the smallest unit shown: 1230 hundredths are 12.30. Formatters that drop a
    // digit cut it off, 1299 giving 12.9 and not 13.0, and keep the sign even when only zeros
    // remain, as in -0.0. The magnitude of INT32_MIN does not fit a LONG, so negating it as a
    // signed value would overflow.
    struct Case {
        Formatter f;
        LONG value;
        const char16_t* text;
    } cases[] = {
        {FormatFixed1, -5, u"-0.5"},
        {FormatFixed1, 0, u"0.0"},
        {FormatFixed1, 12345, u"1234.5"},
        {FormatFixed2, 1230, u"12.30"},
        {FormatFixed2, -7, u"-0.07"},
        {FormatFixed3, 1000, u"1.000"},
        {FormatFixed4, -12, u"-0.0012"},
        {FormatHundredthsAsFixed1, 1299, u"12.9"},
        {FormatHundredthsAsFixed1, -5, u"-0.0"},
        {FormatTenThousandthsAsFixed3, 123459, u"12.345"},
        {FormatFixed1, INT32_MIN, u"-214748364.8"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.f, c.value), c.text) << c.value;
    // The capacity counts the terminator.
    EXPECT_EQ(Format(FormatFixed2, 123456, 4), u"123");
}

TEST(FixedPointText, ParsesWithTruncation) {
    // Digits beyond the second place are dropped, not rounded: 12.345 gives 1234. A character that
    // is no digit still uses up its decimal place as a zero, so 5.x3 reads as 5.03. Leading blanks
    // and either sign are accepted, and text without a number gives 0.
    struct Case {
        const char16_t* text;
        LONG hundredths;
    } cases[] = {
        {u"12.3", 1230}, {u"12.345", 1234}, {u" -0.5", -50}, {u"7", 700},   {u"5.", 500},
        {u"5.x3", 503},  {u"abc", 0},       {u"+4.25", 425}, {u"3.1", 310}, {u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHundredths(reinterpret_cast<const WCHAR*>(c.text)), c.hundredths)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(ParseThousandths(u"11.6935"), 11693);
    EXPECT_EQ(ParseTenThousandths(u"-1.5"), -15000);
    EXPECT_EQ(ParseHundredths(nullptr), 0);
    // Text too long for 32 bits wraps as the registers do rather than failing.
    EXPECT_EQ(ParseHundredths(u"99999999999"), static_cast<LONG>(static_cast<DWORD>(99999999999ULL * 100)));
}

TEST(Units, InchMilToTenthMmRoundsHalfAwayFromZero) {
    // One mil is 0.254 tenths of a millimetre, so 1 rounds to 0 and 2, at 0.508, to 1. The
    // INT32_MAX row needs a wider intermediate, since the product leaves 32 bits long before the
    // result does.
    struct Case {
        LONG mil, tenthMm;
    } cases[] = {{1000, 254}, {1, 0}, {2, 1}, {-1000, -254}, {-2, -1}, {11693, 2970}, {INT32_MAX, 545460846}};
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a call that returned TRUE without writing would be
        // noticed.
        LONG out = 12345;
        EXPECT_TRUE(InchMilToTenthMm(c.mil, &out));
        EXPECT_EQ(out, c.tenthMm) << c.mil;
    }
}

TEST(Units, DigitCountOfTheLongerText) {
    EXPECT_EQ(GetMaxDigitCountL(0, 9999), 4);
    // The minus sign counts as a place: -100 needs four, more than the two of 50.
    EXPECT_EQ(GetMaxDigitCountL(-100, 50), 4);
    EXPECT_EQ(GetMaxDigitCountL(INT32_MIN, 1), 11);
}

TEST(Units, ShortFileNames) {
    // Accepted are one to eight characters, exactly one point and one to three characters after
    // it. A name without a point or with nothing on one side of it is refused, and so are
    // wildcards and semicolons.
    struct Case {
        const char16_t* name;
        bool ok;
    } cases[] = {
        {u"ABCDE.TXT", true}, {u"A.B", true},      {u"ABCDEFGH.ZFO", true}, {u"ABCDEFGHI.TXT", false},
        {u"ABCDE", false},    {u"A.B.C", false},   {u"AB*.TXT", false},     {u".TXT", false},
        {u"ABC.", false},     {u"AB.TEXT", false}, {u"A;B.TXT", false},     {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDosFileName(reinterpret_cast<const WCHAR*>(c.name)) != 0, c.ok);
    EXPECT_FALSE(IsDosFileName(nullptr));
}

TEST(Units, ShortFileNamesCountDoubleByteCharacters) {
    ASSERT_TRUE(PlatSetAnsiCodePage(932));
    // Four double-byte characters fill the eight bytes before the point; a fifth is one too many.
    // U+30BD has the trail byte 0x5C in code page 932, which is no separator.
    EXPECT_TRUE(IsDosFileName(u"\u30BD\u3042\u3044\u3046.TXT"));
    EXPECT_FALSE(IsDosFileName(u"\u30BD\u3042\u3044\u3046\u3048.TXT"));
    // Two characters, but four bytes, one more than the extension may have.
    EXPECT_FALSE(IsDosFileName(u"AB.\u3042\u3044"));
    // Set back because the code page outlives the test.
    PlatSetAnsiCodePage(1252);
}

TEST(Units, StringHelpersOwnTheirAllocations) {
    WCHAR* copy = DupString(u"abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u"abc");
    // From here on copy must be neither used nor freed; only joined is left to release.
    WCHAR* joined = ConcatString(copy, u"def");  // takes the first text over
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::u16string(joined), u"abcdef");
    // A null second text gives null and leaves the first text to its owner.
    EXPECT_EQ(ConcatString(joined, nullptr), nullptr);
    EXPECT_EQ(std::u16string(joined), u"abcdef");
    LocalFree(joined);
    EXPECT_EQ(DupString(nullptr), nullptr);

    WCHAR first[260], second[96];
    // Only the first comma separates; later ones stay in the second part.
    SplitAtComma(u"name,comment,more", first, second);
    EXPECT_EQ(std::u16string(first), u"name");
    EXPECT_EQ(std::u16string(second), u"comment,more");
    // Without a comma both parts come back empty; the text is not put into the first.
    SplitAtComma(u"no comma", first, second);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(second[0], 0);
}

// An order entry made from a record names that record again: by its key, or by its title without one.
TEST(Units, WatermarkOrderEntryNamesItsRecord) {
    struct Case {
        const char* key;
        const char16_t* title;
    } cases[] = {{"WM_CONF", u"Confidential"}, {"", u"Draft"}};
    for (const Case& c : cases) {
        WatermarkRecord record{}, other{};
        std::strncpy(record.szKey, c.key, sizeof record.szKey - 1);
        // Copied as bytes, two for each character, to the member's offset. The terminator comes
        // from the zeroed record.
        std::memcpy(reinterpret_cast<BYTE*>(&record) + offsetof(WatermarkRecord, szWmkTitle), c.title,
                    std::char_traits<char16_t>::length(c.title) * 2);
        std::memcpy(&other, &record, sizeof other);
        // The titles stay equal and only the key differs, so a match by title alone must fail as
        // soon as one side has a key.
        other.szKey[0] = c.key[0] ? 0 : 'K';  // the key taken away, or one given
        WatermarkOrderEntry entry{};
        MakeWatermarkOrderEntry(&entry, &record, 1);
        // The unary plus passes a plain value, because EXPECT_EQ takes its arguments by reference.
        EXPECT_EQ(+entry.bPublic, 1);
        EXPECT_TRUE(IsSameWatermarkName(&entry, &record)) << c.key;
        EXPECT_FALSE(IsSameWatermarkName(&entry, &other)) << c.key;
        // 32 characters of name and one more, left zero, that ends the string even if all 32 are
        // used.
        WCHAR name[33] = {};
        std::memcpy(name, reinterpret_cast<const BYTE*>(&entry) + offsetof(WatermarkOrderEntry, szName), 64);
        EXPECT_EQ(std::u16string(name), c.title);
    }
}

TEST(Units, TrimNumericEditTextCutsAndPlacesTheCaret) {
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 50, nullptr, nullptr, nullptr, nullptr);
    HWND child =
        CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 100, 20, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // The text is cut at the first character not allowed: 12a3 keeps 12, and -1.5 keeps nothing
    // when no sign is permitted. Characters are judged one by one and not as a number, so 1.-2.
    // passes whole.
    struct Case {
        const char16_t* text;
        BOOL sign, point;
        const char16_t* kept;
    } cases[] = {{u"12a3", FALSE, FALSE, u"12"},
                 {u"-1.5x", TRUE, TRUE, u"-1.5"},
                 {u"-1.5", FALSE, TRUE, u""},
                 {u"1.-2.", TRUE, TRUE, u"1.-2."},
                 {u"99", FALSE, FALSE, u"99"}};
    for (const Case& c : cases) {
        // A copy of its own for each row, since the function takes a writable pointer.
        std::u16string text(c.text);
        TrimNumericEditText(parent, 7, reinterpret_cast<WCHAR*>(text.data()), c.sign, c.point);
        WCHAR shown[32] = {};
        GetWindowTextW(child, shown, 32);
        EXPECT_EQ(std::u16string(shown), c.kept);
        DWORD start = 99, end = 99;
        SendMessageW(child, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const DWORD n = static_cast<DWORD>(std::char_traits<char16_t>::length(c.kept));
        // Start and end both at the length of the kept text: the caret stands at the end with
        // nothing selected.
        EXPECT_EQ(start, n);
        EXPECT_EQ(end, n);
    }
    // Takes the child edit box with it.
    DestroyWindow(parent);
    DestroyWindow(edit);
}

class ModelServicesTest : public dt::ServicesTest {};

TEST_F(ModelServicesTest, LanguageTagFromTheModelCountry) {
    // Countries without a tag of their own fall back to the number as four hexadecimal digits:
    // 1036 is 040C and 0 is 0000.
    struct Case {
        LONG country;
        const char16_t* tag;
    } cases[] = {{1033, u"EN-US"}, {17, u"JA"}, {15, u"IS"}, {1036, u"040C"}, {0, u"0000"}};
    for (const Case& c : cases) {
        model()->Country = c.country;
        // Asked again after each change, so a tag remembered from the first row would fail the
        // second.
        EXPECT_EQ(std::u16string(GetLanguageTag()), c.tag);
    }
}

TEST_F(ModelServicesTest, DefaultInPaperKeyIsCutButCountsInFull) {
    // The fixture's paper for the locale's country code (1) is Letter.
    CHAR key[32] = {};
    // Six letters and the terminator.
    EXPECT_EQ(Prc_GetDefaultInPaperKey(key, sizeof key, nullptr), 7u);
    EXPECT_STREQ(key, "Letter");
    // Filled with x, so the terminator in the last place must have been written by the call.
    CHAR small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Prc_GetDefaultInPaperKey(small, sizeof small, nullptr), 7u);
    EXPECT_STREQ(small, "Let");
    // Without a buffer the call only reports the size needed, so a caller can ask first and
    // allocate then.
    EXPECT_EQ(Prc_GetDefaultInPaperKey(nullptr, 0, nullptr), 7u);
}

TEST_F(ModelServicesTest, CompanyNameAndDriverName) {
    WCHAR name[260];
    GetCompanyName(name, 260);
    EXPECT_EQ(std::u16string(name), u"TAVREN HOLBEXA");
    // Room for the first six characters and the terminator.
    WCHAR cut[7];
    GetCompanyName(cut, 7);
    EXPECT_EQ(std::u16string(cut), u"TAVREN");
    GetCompanyName(nullptr, 10);  // nothing to write to: no crash

    EXPECT_EQ(std::u16string(GetPrinterDriverName(printer_)), u"ZELTOR TL8810");
    // A missing printer gives an empty string and not a null pointer, so the result can be used as
    // text directly.
    EXPECT_EQ(std::u16string(GetPrinterDriverName(nullptr)), u"");
    EXPECT_TRUE(IsPrinterAdmin(dt::kPrinter));
    EXPECT_FALSE(IsPrinterAdmin(u"No Such Printer"));
}

}  // namespace

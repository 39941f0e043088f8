// The settings text document: line kinds, lookups, setting in place, the written form, quoting,
// numbers, files, and the header sections with their fallback.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <tuple>
#include <cstring>
#include <fstream>
#include <string>

#include "settings/text/ini_document.h"
#include "settings/text/settings_text.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// Documents come from the library and must go back through FreeIniDocument, so every test holds
// them in a Doc.
struct DocDeleter {
    void operator()(IniDocument* d) const { FreeIniDocument(d); }
};
using Doc = std::unique_ptr<IniDocument, DocDeleter>;

// The length is counted in characters and leaves out the terminator. A failed parse gives an empty
// Doc, which callers check before use.
Doc Parse(const std::u16string& text) { return Doc(IniDocumentFromText(text.data(), static_cast<DWORD>(text.size()))); }

// The size comes back in bytes, hence the halving. The text is copied before FreeIniText releases
// it, and a null result turns into a marker that matches no expected text.
std::u16string Text(const IniDocument* doc) {
    DWORD cb = 0;
    WCHAR* t = IniDocumentToText(doc, &cb);
    std::u16string out = t ? std::u16string(t, cb / 2) : u"<null>";
    FreeIniText(t);
    return out;
}

// Returns the value as the line holds it, with quotes and escapes still in place. The default
// "<absent>" distinguishes a key that is not found or has no value from one that was read.
std::u16string Raw(const IniDocument* doc, const char16_t* section, const char16_t* key) {
    WCHAR v[1024];
    EXPECT_TRUE(GetIniValue(doc, section, key, u"<absent>", v, 1024));
    return v;
}

// Widens byte by byte, which is right for ASCII only. Here it serves file paths.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A text field of a packed record, read without taking its address as a WCHAR pointer.
std::u16string Field(const void* field, size_t cch) {
    // Copies the whole field, then cuts at the first NUL. A field without one is returned in full.
    std::u16string out(cch, u'\0');
    std::memcpy(out.data(), field, cch * 2);
    return out.substr(0, out.find(u'\0'));
}

TEST(IniDocument, LineKindsDecideWhatIsAKey) {
    const Doc doc = Parse(
        u"lead=0\r\n"
        u"  [Named Section] ; trailing words\r\n"
        u"[]\r\n"
        u"[open\r\n"
        u"=orphan\r\n"
        u"\r\n"
        u"word\r\n"
        u"\t a = b = c \t\r\n"
        u"; k=v\r\n"
        u"dup=1\r\n"
        u"dup=2\r\n"
        u"[Named Section]\r\n"
        u"later=1");
    ASSERT_TRUE(doc);
    // The three are the unnamed one for the leading lines and the two that share a name. "[]" and
    // "[open" do not start a section; they are lines of the first "Named Section".
    ASSERT_EQ(IniSectionCount(doc.get()), 3u);
    EXPECT_EQ(std::u16string(IniSectionName(doc.get(), 0)), u"");
    EXPECT_EQ(std::u16string(IniSectionName(doc.get(), 1)), u"Named Section");
    struct Case {
        const char16_t* key;
        BOOL exists;
        const char16_t* raw;
    } cases[] = {
        {u"[]", FALSE, u"<absent>"},  // a bracket pair is an ordinary key line without value
        {u"[open", FALSE, u"<absent>"}, {u"word", FALSE, u"<absent>"},
        {u"a", TRUE, u"b = c"},          // blanks around the first '=' go, the second stays
        {u"; k", FALSE, u"<absent>"},    // comments carry no key
        {u"dup", TRUE, u"1"},            // the first of two wins
        {u"later", FALSE, u"<absent>"},  // a second section of the same name is never read
        {u"lead", FALSE, u"<absent>"},   // the leading lines are not in the named section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        // IniKeyExists asks for a value as well: "word" has a key name, as the line lookup below
        // shows, yet does not count as existing.
        EXPECT_EQ(IniKeyExists(doc.get(), u"Named Section", c.key), c.exists);
        EXPECT_EQ(Raw(doc.get(), u"Named Section", c.key), c.raw);
    }
    EXPECT_EQ(IniLineKey(doc.get(), 1, 2), nullptr);  // "=orphan" is an empty line
    EXPECT_EQ(std::u16string(IniLineKey(doc.get(), 1, 4)), u"word");
    // Names compare with case.
    EXPECT_FALSE(IniKeyExists(doc.get(), u"named section", u"a"));
    EXPECT_FALSE(IniKeyExists(doc.get(), u"Named Section", u"A"));
}

TEST(IniDocument, OnlyCrLfEndsALineAndTheTextRoundTrips) {
    const Doc doc = Parse(u"[S]\r\na=x\ry\nz\r\nb=2\r\n\r\n[T]\r\n; note\r\nc=3");
    ASSERT_TRUE(doc);
    // A lone CR or LF is ordinary text and stays in the value.
    EXPECT_EQ(Raw(doc.get(), u"S", u"a"), u"x\ry\nz");
    // The last line had no line end in the input; the written form gives it one. Comments and
    // blank lines keep their places.
    EXPECT_EQ(Text(doc.get()), u"[S]\r\na=x\ry\nz\r\nb=2\r\n\r\n[T]\r\n; note\r\nc=3\r\n");
}

TEST(IniDocument, SettingReplacesTheFirstLineInPlaceAndBuildsSpacedSections) {
    // The key occurs twice with another line between, so the result shows both that the first one
    // is changed where it stands and that the later duplicate is left as it is.
    Doc doc = Parse(u"[S]\r\nk=1\r\nm=0\r\nk=2");
    ASSERT_TRUE(SetIniValue(doc.get(), u"S", u"k", u"3"));
    EXPECT_EQ(Text(doc.get()), u"[S]\r\nk=3\r\nm=0\r\nk=2\r\n");

    Doc built(CreateIniDocument());
    // New sections are appended in the order they are first set. The written form puts one blank
    // line between two sections and none before the first or after the last.
    for (const char16_t* s : {u"One", u"Two", u"Three"}) {
        ASSERT_TRUE(SetIniInt(built.get(), s, u"n", 1));
        ASSERT_TRUE(SetIniValue(built.get(), s, u"v", u"x"));
    }
    const std::u16string text = Text(built.get());
    EXPECT_EQ(text, u"[One]\r\nn=1\r\nv=x\r\n\r\n[Two]\r\nn=1\r\nv=x\r\n\r\n[Three]\r\nn=1\r\nv=x\r\n");
    // The written form is stable: parsing it and writing it again gives the same text.
    EXPECT_EQ(Text(Parse(text).get()), text);

    // Missing or empty parts, and parts that would read back as something else, are refused and add
    // nothing.
    for (auto [s, k, v] : {std::tuple{u"", u"k", u"v"},
                           {u"S", u"", u"v"},
                           {u"S", u"k", u""},
                           {u"S", u"k", u"1\r\nx=2"},
                           {u"S", u"a=b", u"v"},
                           {u"S", u" k", u"v"},
                           {u"S", u"[T]", u"v"},
                           {u"S", u";k", u"v"},
                           {u"S]x", u"k", u"v"},
                           {u" S", u"k", u"v"}}) {
        // The error is cleared on each round so every refusal has to set it itself. As examples,
        // "1\r\nx=2" would read back as two lines, "a=b" would be split at its first equals sign,
        // and " k" would lose its blank.
        SetLastError(0);
        EXPECT_FALSE(SetIniValue(built.get(), s, k, v));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Compares the whole document, so a refused call that had already added a section or a line
    // would show.
    EXPECT_EQ(Text(built.get()), text);
}

TEST(IniDocument, StringsQuoteEscapeAndCut) {
    Doc doc(CreateIniDocument());
    const std::u16string nasty = u"line1\r\nline2 \"quoted\" it's C:\\path";
    ASSERT_TRUE(SetIniString(doc.get(), u"S", u"k", nasty.c_str()));
    // The line ends, both kinds of quotes and the backslash are each escaped, and the whole is put
    // in double quotes. Without the escaped line ends the value would break into two lines of the
    // document.
    EXPECT_EQ(Raw(doc.get(), u"S", u"k"), u"\"line1\\r\\nline2 \\\"quoted\\\" it\\'s C:\\\\path\"");
    // The escaped text stays one line through a write and a parse.
    const Doc back = Parse(Text(doc.get()));
    WCHAR field[64] = {};
    ASSERT_TRUE(GetIniString(back.get(), u"S", u"k", field, 64));
    EXPECT_EQ(std::u16string(field), nasty);

    struct Case {
        const char16_t* raw;
        const char16_t* read;
    } cases[] = {
        {u"a\\qb", u"ab"},         // an unknown escape drops both characters
        {u"\"", u""},              // one quote alone reads empty
        {u"plain\"", u"plain\""},  // no leading quote: taken whole
        {u"\"tail\\", u"tail"},    // a backslash at the end is dropped
    };
    for (const Case& c : cases) {
        // SetIniValue stores the text unquoted and unescaped, which gives the string reader forms
        // that SetIniString would not produce. Escapes are resolved even where there is no leading
        // quote, as the first case shows.
        ASSERT_TRUE(SetIniValue(doc.get(), u"S", u"r", c.raw));
        WCHAR out[32] = {u'x'};
        ASSERT_TRUE(GetIniString(doc.get(), u"S", u"r", out, 32));
        EXPECT_EQ(std::u16string(out), c.read);
    }
    // A long value is cut to the field; an absent key leaves the field alone.
    ASSERT_TRUE(SetIniString(doc.get(), u"S", u"long", std::u16string(100, u'L').c_str()));
    WCHAR small[32];
    std::fill(std::begin(small), std::end(small), u'?');
    // The limit of 32 includes the terminator, so 31 letters remain and the call still succeeds.
    ASSERT_TRUE(GetIniString(doc.get(), u"S", u"long", small, 32));
    EXPECT_EQ(std::u16string(small), std::u16string(31, u'L'));
    WCHAR kept[8] = u"keep";
    // An absent key also returns TRUE. A caller cannot tell it from a key that was read except by
    // the unchanged field.
    ASSERT_TRUE(GetIniString(doc.get(), u"S", u"absent", kept, 8));
    EXPECT_EQ(std::u16string(kept), u"keep");
}

TEST(IniDocument, EightBitStringsFitOrFail) {
    Doc doc(CreateIniDocument());
    ASSERT_TRUE(SetIniStringA(doc.get(), u"S", u"k", "Caf\xe9"));
    CHAR field[8] = {};
    ASSERT_TRUE(GetIniStringA(doc.get(), u"S", u"k", field, 8));
    EXPECT_STREQ(field, "Caf\xe9");
    CHAR tiny[4] = "old";
    SetLastError(0);
    // The text has four characters and needs five with its terminator. The 8-bit reader does not
    // cut: it fails and leaves the old contents in place.
    EXPECT_FALSE(GetIniStringA(doc.get(), u"S", u"k", tiny, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(tiny, "old");
    // Unlike the UTF-16 reader, an absent key stores an empty text.
    ASSERT_TRUE(GetIniStringA(doc.get(), u"S", u"absent", field, 8));
    EXPECT_STREQ(field, "");
}

TEST(IniDocument, NumbersReadLikeTheRuntimeConversion) {
    Doc doc(CreateIniDocument());
    // The smallest 32-bit number has no positive counterpart, so it tests that the writer does not
    // simply negate it.
    ASSERT_TRUE(SetIniInt(doc.get(), u"N", u"min", static_cast<LONG>(0x80000000u)));
    EXPECT_EQ(Raw(doc.get(), u"N", u"min"), u"-2147483648");
    // Colours may use all 32 bits. The same bits are written as a signed number, so 4294967295
    // becomes -1.
    ASSERT_TRUE(SetIniInt(doc.get(), u"N", u"colour", static_cast<LONG>(4294967295u)));
    EXPECT_EQ(Raw(doc.get(), u"N", u"colour"), u"-1");
    struct Case {
        const char16_t* raw;
        LONG value;
    } cases[] = {{u"12abc", 12},
                 {u"abc", 0},
                 {u"-7", -7},
                 {u"+5", 5},
                 {u"99999999999", 2147483647},
                 {u"-99999999999", static_cast<LONG>(0x80000000u)}};
    // Reading takes the leading digits and stops at the first other character. No digits give 0,
    // and numbers too large for 32 bits end at the nearest limit instead of wrapping.
    for (const Case& c : cases) {
        ASSERT_TRUE(SetIniValue(doc.get(), u"N", u"v", c.raw));
        LONG v = 1234;
        ASSERT_TRUE(GetIniInt(doc.get(), u"N", u"v", &v));
        EXPECT_EQ(v, c.value);
    }
    LONG missing = 5;
    ASSERT_TRUE(GetIniInt(doc.get(), u"N", u"none", &missing));
    // Unlike the UTF-16 string reader, an absent number overwrites the caller's value, here 5 with
    // 0, and still reports success.
    EXPECT_EQ(missing, 0);
}

class IniFiles : public ::testing::Test {
protected:
    // TempDir already ends with a separator, so the name is simply appended.
    std::string Path(const char* name) { return ::testing::TempDir() + name; }
    void Write(const std::string& path, const std::string& bytes) {
        // Binary mode keeps the CRLF pairs and the leading mark exactly as given. The temporary
        // stream is closed at the end of the statement, so the file is complete before it is read.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(IniFiles, WrittenWithMarkAndReadWithOrWithout) {
    Doc doc(CreateIniDocument());
    ASSERT_TRUE(SetIniString(doc.get(), u"S", u"name", u"Caf\u00e9 \u65e5\u672c"));
    const std::string path = Path("ini_written.zsf");
    ASSERT_TRUE(WriteIniFile(doc.get(), Wide(path).c_str()));
    const std::string bytes = ReadAll(path);
    // The first three bytes are the UTF-8 byte order mark. The rest is the document's text in
    // UTF-8, with non-ASCII letters left unescaped.
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.substr(3), "[S]\r\nname=\"Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\"\r\n");
    const std::string bare = Path("ini_bare.zsf");
    // The same bytes without the mark must give the same document.
    Write(bare, bytes.substr(3));
    for (const std::string& p : {path, bare}) {
        const Doc back(ReadIniFile(Wide(p).c_str()));
        ASSERT_TRUE(back) << p;
        EXPECT_EQ(Text(back.get()), Text(doc.get()));
    }
}

TEST_F(IniFiles, RefusesEmptyInvalidAndMissingFiles) {
    // A file with only the mark has no text left and fails like an empty one. In the invalid case
    // the byte C3 calls for a continuation byte, which 28 is not. The NUL case gives its length
    // explicitly, since a plain literal would end at its first byte.
    struct Case {
        const char* name;
        std::string bytes;
        DWORD error;
    } cases[] = {
        {"ini_only_mark.zsf", "\xEF\xBB\xBF", ERROR_INVALID_DATA},
        {"ini_empty.zsf", "", ERROR_INVALID_DATA},
        {"ini_bad_utf8.zsf", "[S]\r\nk=\xC3\x28\r\n", ERROR_NO_UNICODE_TRANSLATION},
        {"ini_nul_first.zsf", std::string("\0[S]", 4), ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Path(c.name), c.bytes);
        SetLastError(0);
        EXPECT_EQ(ReadIniFile(Wide(Path(c.name)).c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadIniFile(Wide(Path("ini_not_there.zsf")).c_str()), nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    SetLastError(0);
    EXPECT_EQ(ReadIniFile(u""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Text after a NUL is not read.
    Write(Path("ini_nul.zsf"), std::string("[S]\r\na=1\r\n\0b=2", 15));
    // The NUL stands right after the line end of a=1, so b=2 is in the file but never becomes a
    // line of the document.
    const Doc cut(ReadIniFile(Wide(Path("ini_nul.zsf")).c_str()));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(IniKeyExists(cut.get(), u"S", u"a"));
    EXPECT_FALSE(IniKeyExists(cut.get(), u"S", u"b"));
}

TEST(SettingsHeader, SectionsRoundTripAndFallBack) {
    SettingsFileHeader h{};
    std::memcpy(h.magic, "QZES", 4);
    h.versionnum = 1;
    BYTE* raw = reinterpret_cast<BYTE*>(&h);
    // Texts are copied by byte offset, and the byte counts include the terminator: "Name" is five
    // characters of two bytes, which makes 10.
    std::memcpy(raw + offsetof(SettingsFileHeader, name), u"Name", 10);
    std::memcpy(raw + offsetof(SettingsFileHeader, model), u"ZELTOR TL8810", 28);
    std::memcpy(raw + offsetof(SettingsFileHeader, language), u"EN-US", 12);
    h.groupFlags[3] = 1;
    Doc doc(CreateIniDocument());
    // The first argument selects the direction, 1 to write and 0 to read. Fields left empty are
    // written as quoted empty texts rather than left out.
    ASSERT_TRUE(ReadWriteEasySetHeader(1, doc.get(), nullptr, &h, nullptr));
    EXPECT_EQ(Text(doc.get()),
              u"[DriverInfo]\r\nmodel=\"ZELTOR TL8810\"\r\nversion=\"\"\r\nversionnum=1\r\nsystem=\"\"\r\n"
              u"language=\"EN-US\"\r\n\r\n[EasySetName]\r\nname=\"Name\"\r\ncomment=\"\"\r\n");
    SettingsFileHeader back{};
    back.groupFlags[0] = 9;  // binary-only fields stay as the caller set them
    ASSERT_TRUE(ReadWriteEasySetHeader(0, doc.get(), nullptr, &back, nullptr));
    EXPECT_EQ(back.versionnum, 1);
    EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(&back) + 584, raw + 584, 74), 0);
    EXPECT_EQ(back.groupFlags[0], 9);

    // The fallback works field by field. The empty name is taken from it while the comment "own"
    // stays, and one replaced field is enough to set used. The missing [DriverInfo] section does
    // not make the read fail.
    const PresetNameEntry fallback{u"Factory", u"Made for you"};
    Doc empty = Parse(u"[EasySetName]\r\nname=\"\"\r\ncomment=\"own\"");
    SettingsFileHeader f{};
    BOOL used = FALSE;
    ASSERT_TRUE(ReadWriteEasySetHeader(0, empty.get(), &fallback, &f, &used));
    EXPECT_TRUE(used);
    EXPECT_EQ(Field(reinterpret_cast<const BYTE*>(&f) + offsetof(SettingsFileHeader, name), 32), u"Factory");
    EXPECT_EQ(Field(reinterpret_cast<const BYTE*>(&f) + offsetof(SettingsFileHeader, comment), 256), u"own");
}

}  // namespace

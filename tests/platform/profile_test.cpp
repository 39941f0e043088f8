// Initialization files: values by section and key (no case, blanks and one pair of quotes taken
// off), the default when anything is missing, cut values and lists, the integer reader, and the
// encodings a file may be written in.
#include <gtest/gtest.h>

#include <string>

#include "test_root.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

// Each test first writes its own files with Put, then asks through Read, List or the API itself.
// The output buffers hold 260 characters, so a size passed to Read or List must not be larger than
// that.
class Profile : public zt::MachineTest {
protected:
    // Writes the bytes exactly as given, since the encoding tests depend on it, and CREATE_ALWAYS
    // replaces an older file of that name. It returns void because the ASSERT macros need that; a
    // failed one leaves only Put, and the test goes on.
    void Put(const char16_t* path, const std::string& bytes) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(h);
    }
    // Returns as many characters as the call reported, inner terminators included, so the reported
    // length is checked along with the text. With a null section or key the same helper gives
    // lists.
    static std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* fallback,
                               const char16_t* file, DWORD size = 260, DWORD* result = nullptr) {
        WCHAR out[260];
        // Characters the call never wrote stay '#', so a count that is too high shows up in the
        // comparison.
        std::fill(out, out + 260, u'#');
        const DWORD n = GetPrivateProfileStringW(section, key, fallback, out, size, file);
        if (result) *result = n;
        return std::u16string(out, n);
    }
    // A null key asks for the key names of a section, and a null section for the names of the
    // sections. It returns all size characters instead of the reported count, so that the
    // terminators after the list can be checked too.
    static std::u16string List(const char16_t* section, DWORD size, DWORD* result) {
        WCHAR out[260];
        std::fill(out, out + 260, u'#');
        *result = GetPrivateProfileStringW(section, nullptr, u"", out, size, u"C:\\set.ini");
        return std::u16string(out, size);
    }
};

// CRLF and bare LF line ends are mixed, one key stands before any section, and MyTab_Management
// appears twice with different values for MT_MngOpen.
const char kSettings[] =
    "Type=outside\r\n"
    "[MyTab_Management]\r\n"
    "  MT_MngOpen = 1  \r\n"
    "MT_MngShare=\"0 \"\r\n"
    "MT_MngEdit='quoted\"\r\n"
    "MT_MngGuide=\r\n"
    "; a remark\r\n"
    "[mytab_arrangement]\n"
    "MyTab_Left01=0x1F\n"
    "MyTab_Left02=-3\n"
    "MyTab_Right01=12abc\n"
    "[MyTab_Management]\n"
    "MT_MngOpen=from the second section\n";

TEST_F(Profile, ValuesBySectionAndKey) {
    Put(u"C:\\set.ini", kSettings);
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {u"MyTab_Management", u"MT_MngOpen", u"1"},          // blanks around the name and value
        {u"MYTAB_MANAGEMENT", u"mt_mngopen", u"1"},          // names without case; the first section
        {u"MyTab_Management", u"MT_MngShare", u"0 "},        // quotes keep what is inside them
        {u"MyTab_Management", u"MT_MngEdit", u"'quoted\""},  // quotes that do not match stay
        {u"MyTab_Management", u"MT_MngGuide", u""},          // an empty value is a value
        {u"MyTab_Management", u"Type", u"Default01"},        // before any section: in none
        {u"MyTab_Management", u"MT_Missing", u"Default01"}, {u"Nothing", u"MT_MngOpen", u"Default01"},
        {u"MyTab_Arrangement", u"MyTab_Left01", u"0x1F"},
    };
    // The default is a text that no key holds, so an empty value that is present can be told from
    // a missing key.
    for (const Case& c : cases) EXPECT_EQ(Read(c.section, c.key, u"Default01", u"C:\\set.ini"), c.value);
    // Blanks at the end of the default are taken off as well.
    EXPECT_EQ(Read(u"MyTab_Management", u"MT_Missing", u"Default02  ", u"C:\\set.ini"), u"Default02");
    // A null default counts as an empty one.
    EXPECT_EQ(Read(u"MyTab_Management", u"MT_Missing", nullptr, u"C:\\set.ini"), u"");
    EXPECT_EQ(Read(u"MyTab_Management", u"MT_MngOpen", u"Default01", u"C:\\missing.ini"), u"Default01");
    // A value longer than the buffer is cut to size - 1 characters.
    DWORD n = 0;
    // Size 4 leaves room for three characters and the terminator: 'quoted" keeps its unmatched
    // quotes and is cut to 'qu, and the count is 3.
    EXPECT_EQ(Read(u"MyTab_Management", u"MT_MngEdit", u"", u"C:\\set.ini", 4, &n), u"'qu");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(GetPrivateProfileStringW(u"MyTab_Management", u"MT_MngOpen", u"", nullptr, 10, u"C:\\set.ini"), 0u);
}

TEST_F(Profile, SectionAndKeyLists) {
    Put(u"C:\\set.ini", kSettings);
    DWORD n = 0;
    // The count covers each name with its terminator but not the one that ends the list: 17 + 18 +
    // 17 = 52, so n + 1 = 53 characters are compared. A section that appears twice is listed
    // twice, spelled as in the file.
    EXPECT_EQ(List(nullptr, 64, &n).substr(0, n + 1),
              std::u16string(u"MyTab_Management\0mytab_arrangement\0MyTab_Management\0\0", 53));
    EXPECT_EQ(n, 52u);
    EXPECT_EQ(List(u"MyTab_Arrangement", 64, &n).substr(0, n + 1),
              std::u16string(u"MyTab_Left01\0MyTab_Left02\0MyTab_Right01\0\0", 41));
    // Cut lists end in two terminators and answer size - 2.
    EXPECT_EQ(List(u"MyTab_Arrangement", 8, &n), std::u16string(u"MyTab_\0\0", 8));
    EXPECT_EQ(n, 6u);
    // An unknown section gives an empty list, which still has its two terminators, and the count
    // is 0.
    EXPECT_EQ(List(u"Nothing", 8, &n).substr(0, 2), std::u16string(u"\0\0", 2));
    EXPECT_EQ(n, 0u);
}

TEST_F(Profile, Integers) {
    Put(u"C:\\set.ini", kSettings);
    // Every key is read with the default 77. A key that is present but holds no number gives 0,
    // and only the missing key gives 77. 0x1F is read as hexadecimal, 12abc stops at the first
    // letter and gives 12, and -3 wraps to 0u - 3u.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        UINT value;
    } cases[] = {{u"MyTab_Management", u"MT_MngOpen", 1},          {u"MyTab_Arrangement", u"MyTab_Left01", 0x1F},
                 {u"MyTab_Arrangement", u"MyTab_Left02", 0u - 3u}, {u"MyTab_Arrangement", u"MyTab_Right01", 12},
                 {u"MyTab_Management", u"MT_MngEdit", 0},          {u"MyTab_Management", u"MT_MngGuide", 0},
                 {u"MyTab_Management", u"MT_Missing", 77}};
    for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntW(c.section, c.key, 77, u"C:\\set.ini"), c.value);
    EXPECT_EQ(GetPrivateProfileIntW(u"MyTab_Management", u"MT_MngOpen", 5, u"C:\\missing.ini"), 5u);
}

TEST_F(Profile, EncodingsAndTheWindowsFolder) {
    // The UTF-16 little-endian mark comes first, then each character as its byte and a zero byte,
    // so E9 becomes E9 00, which is U+00E9.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[S]\r\nK=v\xE9\r\n")) utf16 += std::string(1, c) + '\0';
    Put(u"C:\\wide.ini", utf16);
    EXPECT_EQ(Read(u"S", u"K", u"", u"C:\\wide.ini"), u"v\u00E9");
    // This file opens with the UTF-8 mark, and the three bytes E2 82 AC must come back as the
    // single character U+20AC.
    Put(u"C:\\utf8.ini", "\xEF\xBB\xBF[S]\nK=\xE2\x82\xAC\n");
    EXPECT_EQ(Read(u"S", u"K", u"", u"C:\\utf8.ini"), u"\u20AC");
    // The folder may be there already, which is as good as making it.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    Put(u"C:\\Windows\\plain.ini", "[S]\nK=here\n");
    // A file name without a path is looked up in the Windows folder.
    EXPECT_EQ(Read(u"S", u"K", u"", u"plain.ini"), u"here");
    Put(u"C:\\empty.ini", "");
    // An empty file has no sections, so the default comes back.
    EXPECT_EQ(Read(u"S", u"K", u"none", u"C:\\empty.ini"), u"none");
}

}  // namespace

namespace {

// Writing: a key is set, changed and deleted, a section deleted, and a missing file made; what other
// sections and keys hold stays, and the file reads back through the readers.
TEST_F(Profile, WritingKeysAndSections) {
    const char16_t* file = u"C:\\written.ini";
    const struct {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } steps[] = {
        {u"Printer", u"FormCount", u"2"},  {u"Printer", u"Form1", u"C:\\forms\\\u65e5.zfo"},
        {u"Other", u"Kept", u"yes"},       {u"printer", u"FORMCOUNT", u"3"},
        {u"Printer", u"Form1", nullptr},   {u"Other", nullptr, nullptr},
        {u"Missing", u"Nothing", nullptr},
    };
    // The order matters, since later steps change what earlier ones wrote. The first step makes
    // the file, printer/FORMCOUNT changes the existing key in spite of its case, a null value
    // deletes a key, and a null key deletes the whole section. Deleting from a section that does
    // not exist succeeds as well.
    for (const auto& s : steps) ASSERT_TRUE(WritePrivateProfileStringW(s.section, s.key, s.value, file));
    EXPECT_EQ(Read(u"Printer", u"FormCount", u"", file), u"3");
    EXPECT_EQ(Read(u"Printer", u"Form1", u"none", file), u"none");
    EXPECT_EQ(Read(u"Other", u"Kept", u"none", file), u"none");
    DWORD n = 0;
    // Only Printer is left: Other was deleted, and the deletion in Missing did not create that
    // section. The 8 characters are the seven of the name and its terminator.
    EXPECT_EQ(Read(nullptr, nullptr, u"", file, 260, &n), std::u16string(u"Printer\0", 8));
    // The deleted key can be set again, and U+65E5 in its value must survive the way to the file
    // and back.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", u"Form1", u"C:\\forms\\\u65e5.zfo", file));
    EXPECT_EQ(Read(u"Printer", u"Form1", u"", file), u"C:\\forms\\\u65e5.zfo");
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"Key", u"v", file));
    WCHAR windows[MAX_PATH] = {};
    // The length does not count the terminator: C:\Windows has 10 characters.
    EXPECT_EQ(GetWindowsDirectoryW(windows, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(windows), u"C:\\Windows");
}

}  // namespace

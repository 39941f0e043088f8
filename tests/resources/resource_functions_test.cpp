// The test script (rctest/rctest.rc) compiled into RCTEST.DLL, read back through the platform's resource
// functions: every resource kind, the dialog template parsed into its controls, languages, strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resource_parse.h"
#include "test_root.h"
#include "win/engine.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/version.h"

namespace {

using namespace rt;

// A file that cannot be opened reads as an empty vector, so the tests that index into the bytes
// assert the size first.
std::vector<uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(std::string(RCTEST_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Widens byte by byte without decoding, so it gives the right text only for ASCII input.
std::u16string W(const char* s) { return std::u16string(s, s + strlen(s)); }

// Loads the library anew for each test and lets it go afterwards. Tests may change the locale
// freely, because TearDown puts US English back.
class ResourceModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string path = W(RCTEST_PATH);
        module_ = LoadLibraryW(path.c_str());
        ASSERT_NE(module_, nullptr) << RCTEST_PATH;
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp failed, and then there is no module to
        // free.
        if (module_) FreeLibrary(module_);
        // The locale outlives a single test. Resetting it here, and not at the end of a test body,
        // also covers bodies that an assertion cut short.
        PlatSetLocale(0x0409);
    }
    // The bytes of a resource, found with FindResourceExW (language 0: the default choice).
    std::vector<uint8_t> Bytes(LPCWSTR type, LPCWSTR name, WORD lang = 0) {
        // FindResourceExW takes the type before the name, while FindResourceW takes the name
        // first. Swapping them still compiles, since both are LPCWSTR.
        HRSRC info = FindResourceExW(module_, type, name, lang);
        // A resource that is not found comes back as no bytes, so callers see it as a failed size
        // check or comparison.
        if (!info) return {};
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module_, info)));
        DWORD n = SizeofResource(module_, info);
        return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }
    HMODULE module_ = nullptr;
};

constexpr uint32_t kChildVisible = 0x50000000;

TEST_F(ResourceModule, DialogTemplateParsesBackIntoItsControls) {
    std::vector<uint8_t> d = Bytes(RT_DIALOG, MAKEINTRESOURCEW(100), 0x0409);
    Template t;
    ASSERT_TRUE(ParseTemplate(d.data(), d.size(), t));
    EXPECT_EQ(t.helpId, 42u);
    EXPECT_EQ(t.exStyle, 0x400u);
    EXPECT_EQ(t.style, 0x80C800C0u);  // DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
    EXPECT_EQ(t.cx, 200);
    EXPECT_EQ(t.cy, 130);
    EXPECT_EQ(t.menuOrd, -1);
    EXPECT_EQ(t.menu, u"");
    EXPECT_EQ(t.title, u"Test Dialog");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.charset, 1);
    EXPECT_EQ(t.face, u"MS Shell Dlg");

    // A class or title is either an ordinal or a text. The form not in use holds -1 or the empty
    // string, and both are compared, so a control that mixes them up fails.
    struct Want {
        int clsOrd;
        const char16_t* cls;
        int titleOrd;
        const char16_t* title;
        uint32_t id, style, exStyle, helpId;
        int16_t x, y, cx, cy;
    };
    // Rows stand in template order, because the loop below pairs them with the parsed controls by
    // index. Styles are spelled as the child and visible bits plus what the control adds: "Right"
    // comes to 0x50000000 | 0x20000 | 0x2 | 0x80 = 0x50020082.
    const Want want[] = {
        {0x82, u"", -1, u"Left", 1001, kChildVisible | 0x20000, 0, 0, 5, 5, 40, 8},
        {0x82, u"", -1, u"Right", 1002, kChildVisible | 0x20000 | 0x2 | 0x80, 0, 0, 50, 5, 40, 8},
        {0x82, u"", -1, u"Center", 0xFFFFFFFF, kChildVisible | 0x20000 | 0x1, 0, 0, 95, 5, 40, 8},
        {0x80, u"", -1, u"Push", 1003, kChildVisible | 0x10000, 0, 0, 5, 20, 50, 14},
        {0x80, u"", -1, u"OK", 1, kChildVisible | 0x10000 | 0x1, 0, 0, 60, 20, 50, 14},
        {0x81, u"", -1, u"", 1004, kChildVisible | 0x10000 | 0x80, 0, 0, 5, 40, 80, 12},  // NOT WS_BORDER
        {0x85, u"", -1, u"", 1005, kChildVisible | 0x10000 | 0x200000 | 0x3, 0, 0, 90, 40, 80, 60},
        {0x83, u"", -1, u"", 1006, kChildVisible | 0x800000 | 0x1 | 0x2, 0x200, 0, 5, 55, 80, 30},
        {0x80, u"", -1, u"Group", 1007, kChildVisible | 0x7, 0, 0, 90, 55, 100, 40},
        {0x80, u"", -1, u"Check", 1008, kChildVisible | 0x10000 | 0x2, 0, 0, 95, 65, 40, 10},
        {0x80, u"", -1, u"Auto", 1009, kChildVisible | 0x10000 | 0x3, 0, 0, 140, 65, 40, 10},
        {0x80, u"", -1, u"Radio", 1010, kChildVisible | 0x30000 | 0x4, 0, 0, 95, 78, 40, 10},
        {0x80, u"", -1, u"AutoRadio", 1011, kChildVisible | 0x10000 | 0x9, 0, 0, 140, 78, 45, 10},
        {0x84, u"", -1, u"", 1012, kChildVisible, 0, 0, 5, 90, 80, 8},
        {0x82, u"", 500, u"", 1013, kChildVisible | 0x3, 0, 0, 5, 100, 0, 0},
        {-1, u"msctls_trackbar32", -1, u"", 1014, kChildVisible | 0x10000 | 0x1, 0x20000, 77, 90, 100, 100, 15},
        {0x80, u"", -1, u"Btn", 1015, kChildVisible | 0x10000 | 0x3, 0, 0, 5, 112, 40, 10},
        {0x82, u"", -1, u"\u65E5\u672C\u8A9E", 1300, kChildVisible, 0, 0, 50, 112, 40, 8},
    };
    // Has to be an assertion that stops the test, as the loop indexes t.items by the length of the
    // expected table.
    ASSERT_EQ(t.items.size(), std::size(want));
    for (size_t k = 0; k < std::size(want); ++k) {
        SCOPED_TRACE("control " + std::to_string(k));
        const Item& it = t.items[k];
        const Want& w = want[k];
        EXPECT_EQ(it.clsOrd, w.clsOrd);
        EXPECT_EQ(it.cls, w.cls);
        EXPECT_EQ(it.titleOrd, w.titleOrd);
        EXPECT_EQ(it.title, w.title);
        EXPECT_EQ(it.id, w.id);
        EXPECT_EQ(it.style, w.style);
        EXPECT_EQ(it.exStyle, w.exStyle);
        EXPECT_EQ(it.helpId, w.helpId);
        EXPECT_EQ(it.x, w.x);
        EXPECT_EQ(it.y, w.y);
        EXPECT_EQ(it.cx, w.cx);
        EXPECT_EQ(it.cy, w.cy);
    }
    // Creation data: 1 (WORD), 2L (DWORD), "ab" (narrow, no terminator).
    EXPECT_EQ(t.items.back().extra, (std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 'a', 'b'}));
    // Creation data belongs to the last control alone, which is recognised by its address within
    // the vector.
    for (const Item& it : t.items) EXPECT_TRUE(it.extra.empty() || &it == &t.items.back());
}

TEST_F(ResourceModule, DialogDefaultsWithoutStyleOrFont) {
    Template ja, small;
    std::vector<uint8_t> d = Bytes(RT_DIALOG, MAKEINTRESOURCEW(100), 0x0411);
    ASSERT_TRUE(ParseTemplate(d.data(), d.size(), ja));
    // WS_CAPTION (0xC00000) already contains the WS_BORDER bit (0x800000), so the two together add
    // only 0xC00000 to the sum.
    EXPECT_EQ(ja.style, 0x80C80040u);  // WS_POPUP | WS_BORDER | WS_SYSMENU, + WS_CAPTION, + DS_SETFONT
    EXPECT_EQ(ja.title, u"\u30C6\u30B9\u30C8");
    EXPECT_EQ(ja.face, u"MS UI Gothic");
    ASSERT_EQ(ja.items.size(), 1u);
    // Dialog 101 exists in US English only, so the default choice has a single candidate.
    d = Bytes(RT_DIALOG, MAKEINTRESOURCEW(101));
    ASSERT_TRUE(ParseTemplate(d.data(), d.size(), small));
    // The DS_SETFONT bit (0x40) is not set, so the template carries no font fields and the face
    // below must stay empty.
    EXPECT_EQ(small.style, 0x40000000u);
    EXPECT_EQ(small.x, 10);
    EXPECT_EQ(small.cy, 40);
    EXPECT_EQ(small.title, u"");
    EXPECT_EQ(small.face, u"");
}

TEST_F(ResourceModule, LanguagesAreChosenAndMatched) {
    // These two handles are the yardstick for the rest of the test: each default lookup is judged
    // by which of them it returns.
    HRSRC en = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(100), 0x0409);
    HRSRC ja = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(100), 0x0411);
    ASSERT_NE(en, nullptr);
    ASSERT_NE(ja, nullptr);
    EXPECT_NE(en, ja);
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(100), RT_DIALOG), en);  // the user's language
    // The language is chosen at lookup time, so changing the locale affects a module that is
    // already loaded.
    ASSERT_TRUE(PlatSetLocale(0x0411));
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(100), RT_DIALOG), ja);
    ASSERT_TRUE(PlatSetLocale(0x0407));  // neither: US English comes before the others
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(100), RT_DIALOG), en);

    // A neutral resource wins the default choice but does not match a named language.
    EXPECT_NE(FindResourceW(module_, u"Named", MAKEINTRESOURCEW(259)), nullptr);
    // Cleared first, so that the code read below can only come from this lookup. Type and name
    // both exist here; only the language fails to match.
    SetLastError(0);
    EXPECT_EQ(FindResourceExW(module_, MAKEINTRESOURCEW(259), u"NAMED", 0x0409), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST_F(ResourceModule, MissingResourcesSayWhatIsMissing) {
    // The lookup goes type first, then name, and the error names the first step that fails. "#258"
    // must be read as the number 258: that type exists, so the missing "#3" gives a name error,
    // where a literal reading would give a type error. "CLIPS" shows that sharing a beginning with
    // "CLIP" is no match.
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {MAKEINTRESOURCEW(99), MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {RT_DIALOG, MAKEINTRESOURCEW(102), ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"NOSUCHTYPE", MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"AVI", u"CLIPS", ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"#258", u"#3", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceW(module_, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The test program itself publishes no resources.
    SetLastError(0);
    // Type 258 with name 1 does exist in the test library, so a hit here would mean that the null
    // handle had reached the wrong module.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(258)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(ResourceModule, StringTablesAndLoadString) {
    WCHAR buf[64];
    // The returned length leaves out the terminating NUL, which is written to the buffer all the
    // same.
    EXPECT_EQ(LoadStringW(module_, 1, buf, 64), 5);
    EXPECT_EQ(std::u16string(buf), u"Hello");
    // Each escape counts as the one character it stands for: four for "Say ", four for the quoted
    // hi and one for the line feed.
    EXPECT_EQ(LoadStringW(module_, 2, buf, 64), 9);
    EXPECT_EQ(std::u16string(buf), u"Say \"hi\"\n");
    EXPECT_EQ(LoadStringW(module_, 17, buf, 64), 12);  // second block; adjacent literals joined
    EXPECT_EQ(std::u16string(buf), u"Second block");
    // Truncation keeps room for the NUL.
    EXPECT_EQ(LoadStringW(module_, 1, buf, 3), 2);
    EXPECT_EQ(std::u16string(buf), u"He");
    // An empty slot of an existing block, and a block that does not exist.
    buf[0] = u'x';
    // The buffer was preset to a letter, so the check below proves that the call itself wrote the
    // terminator.
    EXPECT_EQ(LoadStringW(module_, 3, buf, 64), 0);
    EXPECT_EQ(buf[0], 0);
    buf[0] = u'x';
    // Id 500 belongs to block 500 / 16 + 1 = 32, which the library does not have; the outcome must
    // equal that of an empty slot.
    EXPECT_EQ(LoadStringW(module_, 500, buf, 64), 0);
    EXPECT_EQ(buf[0], 0);
    // nBufferMax 0: a read-only pointer into the resource, not terminated.
    const WCHAR* ro = nullptr;
    // With a size of 0 the buffer argument is really the address of a pointer variable, hence the
    // cast. The text is not copied.
    EXPECT_EQ(LoadStringW(module_, 1, reinterpret_cast<LPWSTR>(&ro), 0), 5);
    ASSERT_NE(ro, nullptr);
    // The length has to be passed, because the next string's length word follows the text directly
    // and there is no NUL to stop at.
    EXPECT_EQ(std::u16string(ro, 5), u"Hello");
    std::vector<uint8_t> block = Bytes(RT_STRING, MAKEINTRESOURCEW(1), 0x0409);
    HRSRC info = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x0409);
    const auto* base = static_cast<const uint8_t*>(LoadResource(module_, info));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ro), base + 4);  // after the empty string 0 and the length
    // A block always has sixteen length words, empty slots included, which is 32 bytes. "Hello"
    // and the nine-character string 2 add 28, so 60 in all.
    EXPECT_EQ(block.size(), 2u * 16 + 2 * (5 + 9));
    // The user's language picks the Japanese table.
    ASSERT_TRUE(PlatSetLocale(0x0411));
    EXPECT_EQ(LoadStringW(module_, 1, buf, 64), 5);
    EXPECT_EQ(std::u16string(buf), u"\u3053\u3093\u306B\u3061\u306F");
    // Only the block of the chosen language is consulted; a slot that is empty there is not filled
    // from the English table.
    EXPECT_EQ(LoadStringW(module_, 2, buf, 64), 0);  // the Japanese block has no string 2
}

TEST_F(ResourceModule, BitmapIsThePackedDib) {
    std::vector<uint8_t> file = FileBytes("pic.bmp");
    // A BMP file opens with a 14-byte file header that the resource leaves out, and begin() + 14
    // below needs at least that much.
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(Bytes(RT_BITMAP, MAKEINTRESOURCEW(400)), std::vector<uint8_t>(file.begin() + 14, file.end()));
}

TEST_F(ResourceModule, IconAndCursorGroupsListTheirPictures) {
    std::vector<uint8_t> ico = FileBytes("app.ico");
    // An icon file has a 6-byte header and 16 bytes for each directory entry, so two pictures need
    // more than 38 bytes.
    ASSERT_GT(ico.size(), 6u + 2 * 16);
    std::vector<uint8_t> group = Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(500));
    // The group keeps the 6-byte header, but its entries are shorter than the file's: a 2-byte
    // picture id replaces the 4-byte file offset.
    ASSERT_EQ(group.size(), 6u + 2 * sizeof(GRPICONDIRENTRY));
    // Byte 2 is the low half of the type word, 1 for icons and 2 for cursors; byte 4 is the low
    // half of the picture count.
    EXPECT_EQ(group[2], 1);
    EXPECT_EQ(group[4], 2);
    for (int k = 0; k < 2; ++k) {
        GRPICONDIRENTRY e;
        // Copied out rather than read through a cast, because entries start at byte 6 and need not
        // be aligned for the structure.
        std::memcpy(&e, group.data() + 6 + k * sizeof e, sizeof e);
        const uint8_t* dir = ico.data() + 6 + 16 * k;
        uint32_t size, offset;
        // In a file entry the picture's size is at byte 8 and its offset from the start of the
        // file at byte 12.
        std::memcpy(&size, dir + 8, 4);
        std::memcpy(&offset, dir + 12, 4);
        EXPECT_EQ(e.bWidth, dir[0]);
        EXPECT_EQ(e.wBitCount, 32);
        EXPECT_EQ(e.dwBytesInRes, size);
        EXPECT_EQ(e.nId, k + 1);  // pictures are numbered from 1 in order of appearance
        // Follows the id from the group to the picture itself, so a wrong number fails here even
        // if the group looks right.
        EXPECT_EQ(Bytes(RT_ICON, MAKEINTRESOURCEW(e.nId)),
                  std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + size));
    }

    std::vector<uint8_t> cur = FileBytes("hand.cur");
    // One picture: 6 bytes of header and one 16-byte entry, so the image starts at byte 22.
    ASSERT_GT(cur.size(), 22u);
    group = Bytes(RT_GROUP_CURSOR, MAKEINTRESOURCEW(600));
    ASSERT_EQ(group.size(), 6u + sizeof(GRPCURSORDIRENTRY));
    EXPECT_EQ(group[2], 2);
    GRPCURSORDIRENTRY c;
    std::memcpy(&c, group.data() + 6, sizeof c);
    EXPECT_EQ(c.wWidth, 2);
    EXPECT_EQ(c.wHeight, 4);
    EXPECT_EQ(c.wPlanes, 1);
    EXPECT_EQ(c.wBitCount, 32);
    EXPECT_EQ(c.nId, 3);  // after the icon's two pictures
    std::vector<uint8_t> picture = Bytes(RT_CURSOR, MAKEINTRESOURCEW(3));
    // The file keeps the hot spot in its directory entry, but the resource puts it before the
    // image. The size in the group counts those 4 extra bytes too.
    ASSERT_EQ(c.dwBytesInRes, picture.size());
    std::vector<uint8_t> want = {1, 0, 2, 0};  // the hot spot, then the picture
    want.insert(want.end(), cur.begin() + 22, cur.end());
    EXPECT_EQ(picture, want);
}

// Builds one item of the older menu layout: the words low byte first, then the text as UTF-16 with
// its NUL. {0, 100} gives 00 00 64 00 ahead of the text.
std::vector<uint8_t> MenuText(std::initializer_list<uint16_t> words, const char* text) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    for (const char* p = text;; ++p) {
        b.push_back(static_cast<uint8_t>(*p));
        b.push_back(0);
        // The test comes after the push, so the terminator is written as well and an empty text
        // still yields two zero bytes.
        if (!*p) break;
    }
    return b;
}

TEST_F(ResourceModule, MenusInBothLayouts) {
    // The header is two zero words, the version and the count of extra header bytes.
    std::vector<uint8_t> want = {0, 0, 0, 0};
    // A popup (0x10) has flags but no id, while other items have both. Bit 0x80 marks the last
    // item of its level: in 0x81 it closes the File popup, in 0x4080 the menu bar. The item with
    // zero flags, zero id and no text is the separator.
    for (auto part : {MenuText({0x10}, "&File"), MenuText({0, 100}, "&Open"), MenuText({0, 0}, ""),
                      MenuText({0x81, 101}, "E&xit"), MenuText({0x4080, 102}, "&Help")})
        want.insert(want.end(), part.begin(), part.end());
    EXPECT_EQ(Bytes(RT_MENU, MAKEINTRESOURCEW(300)), want);

    std::vector<uint8_t> ex = Bytes(RT_MENU, MAKEINTRESOURCEW(301));
    Reader r{ex.data(), ex.size()};
    EXPECT_EQ(r.U16(), 1);  // version
    // Counted from the end of this field. The 4 bytes of the header's help id come first, so the
    // first item starts at byte 8.
    EXPECT_EQ(r.U16(), 4);  // offset of the items
    r.U32();
    EXPECT_EQ(r.U32(), 0u);    // type
    EXPECT_EQ(r.U32(), 0u);    // state
    EXPECT_EQ(r.U32(), 200u);  // id
    EXPECT_EQ(r.U16(), 0x81);  // popup, last
    EXPECT_EQ(r.Str(), u"&View");
    // Items begin on 4-byte boundaries. The first runs from byte 8 through 12 bytes of fields, the
    // flag word and 12 bytes of text to byte 34, so 2 bytes are skipped to reach 36. The help id
    // that follows exists for popups only.
    r.Align4();
    EXPECT_EQ(r.U32(), 55u);  // help id
    // From here each item gives type, state and id as three double words, then the flag word and
    // the text.
    EXPECT_EQ(r.U32(), 0x200u);
    EXPECT_EQ(r.U32(), 8u);
    EXPECT_EQ(r.U32(), 201u);
    EXPECT_EQ(r.U16(), 0);
    EXPECT_EQ(r.Str(), u"&Zoom");
    r.Align4();
    EXPECT_EQ(r.U32(), 0x800u);  // separator
    r.U32();
    r.U32();
    EXPECT_EQ(r.U16(), 0x80);
    EXPECT_EQ(r.Str(), u"");
    r.Align4();
    EXPECT_TRUE(r.ok);
    // Ending exactly at the size shows that the walk left no item or padding unread.
    EXPECT_EQ(r.at, ex.size());
}

TEST_F(ResourceModule, VersionInformationLayout) {
    std::vector<uint8_t> d = Bytes(RT_VERSION, MAKEINTRESOURCEW(1));
    VersionNode root;
    ASSERT_TRUE(ParseVersion(d, 0, d.size(), root));
    // The first word of a version block is its own length, children included, so at the root it
    // has to equal the size of the resource.
    EXPECT_EQ(static_cast<size_t>(d[0] | (d[1] << 8)), d.size());
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO f;
    std::memcpy(&f, root.value.data(), sizeof f);
    EXPECT_EQ(f.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(f.dwStrucVersion, 0x00010000u);
    EXPECT_EQ(f.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(f.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(f.dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(f.dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(f.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.dwFileOS, 0x40004u);
    EXPECT_EQ(f.dwFileType, 2u);
    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& sfi = root.children[0];
    EXPECT_EQ(sfi.key, u"StringFileInfo");
    ASSERT_EQ(sfi.children.size(), 1u);
    // The key is the language and code page in hex, 0x0409 and 0x04B0; the Translation value at
    // the end must name the same pair.
    EXPECT_EQ(sfi.children[0].key, u"040904b0");
    ASSERT_EQ(sfi.children[0].children.size(), 2u);
    const VersionNode& company = sfi.children[0].children[0];
    EXPECT_EQ(company.key, u"CompanyName");
    EXPECT_EQ(company.type, 1);
    // For text the length field counts characters, 12 and the NUL, while the value itself is held
    // as bytes. The string below therefore takes 12 and leaves the NUL out.
    EXPECT_EQ(company.valueLength, 13);  // characters with the NUL
    std::u16string text(reinterpret_cast<const char16_t*>(company.value.data()), 12);
    EXPECT_EQ(text, u"Test Company");
    const VersionNode& translation = root.children[1].children.at(0);
    EXPECT_EQ(translation.key, u"Translation");
    EXPECT_EQ(translation.type, 0);
    EXPECT_EQ(translation.value, (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

TEST_F(ResourceModule, UserDefinedDataByNumberAndByName) {
    EXPECT_EQ(Bytes(MAKEINTRESOURCEW(258), MAKEINTRESOURCEW(1)), FileBytes("blob.bin"));
    // Numbers are stored low byte first and without padding: the word 0x1234, the double word
    // 0x56789ABC directly after it, then the text bytes.
    EXPECT_EQ(Bytes(MAKEINTRESOURCEW(258), MAKEINTRESOURCEW(2)),
              (std::vector<uint8_t>{0x34, 0x12, 0xBC, 0x9A, 0x78, 0x56, 'x', 'y', 'z', 0}));
    // A "#" followed by digits means the same as the ordinal, for the type and for the name.
    EXPECT_EQ(Bytes(u"#258", u"#2"), Bytes(MAKEINTRESOURCEW(258), MAKEINTRESOURCEW(2)));
    EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCEW(3)), (std::vector<uint8_t>{1, 0, 2, 0}));
    EXPECT_EQ(Bytes(u"avi", u"Clip"), FileBytes("blob.bin"));  // names match without regard to case
    EXPECT_EQ(Bytes(MAKEINTRESOURCEW(259), u"NAMED"), (std::vector<uint8_t>{7, 0}));
}

TEST_F(ResourceModule, EnumeratesEachNameOnce) {
    std::vector<uintptr_t> names;
    // The lambdas capture nothing, so that they convert to plain callback pointers; results travel
    // through the LONG_PTR argument. Storing the name as a number works because both dialogs have
    // ordinal names.
    auto collect = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lp) -> BOOL {
        reinterpret_cast<std::vector<uintptr_t>*>(lp)->push_back(reinterpret_cast<uintptr_t>(name));
        return TRUE;
    };
    EXPECT_TRUE(EnumResourceNamesW(module_, RT_DIALOG, collect, reinterpret_cast<LONG_PTR>(&names)));
    EXPECT_EQ(names, (std::vector<uintptr_t>{100, 101}));  // 100 has two languages

    int calls = 0;
    // Returning FALSE ends the enumeration at once. There are two dialogs, so a count of 1 proves
    // the stop, and the function then reports failure with its own error code.
    auto stop = [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR lp) -> BOOL {
        ++*reinterpret_cast<int*>(lp);
        return FALSE;
    };
    SetLastError(0);
    EXPECT_FALSE(EnumResourceNamesW(module_, RT_DIALOG, stop, reinterpret_cast<LONG_PTR>(&calls)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));

    std::u16string named;
    // Copies the text during the callback, so the check below does not rely on the name pointer
    // afterwards.
    auto byName = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lp) -> BOOL {
        *reinterpret_cast<std::u16string*>(lp) = IS_INTRESOURCE(name) ? u"#" : name;
        return TRUE;
    };
    EXPECT_TRUE(EnumResourceNamesW(module_, u"AVI", byName, reinterpret_cast<LONG_PTR>(&named)));
    EXPECT_EQ(named, u"CLIP");
    // A null argument is fine for this callback, since a missing type has no names to report and
    // it is not called.
    EXPECT_FALSE(EnumResourceNamesW(module_, MAKEINTRESOURCEW(99), byName, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// Types come once each, named before ordinals and ordinals ascending; a resource's languages come
// once each, and a missing type or name is told apart.
TEST_F(ResourceModule, EnumeratesTypesAndLanguages) {
    std::vector<std::u16string> types;
    // An ordinal type is kept as "#" plus one character whose code is the ordinal, not as decimal
    // digits: 258 becomes "#" and U+0102. This lets the loop below compare numbers through element
    // [1].
    auto collect = [](HMODULE, LPWSTR type, LONG_PTR lp) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::u16string>*>(lp);
        out->push_back(IS_INTRESOURCE(type)
                           ? u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<uintptr_t>(type)))
                           : std::u16string(type));
        return TRUE;
    };
    ASSERT_TRUE(EnumResourceTypesW(module_, collect, reinterpret_cast<LONG_PTR>(&types)));
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), u"AVI");
    // Entry 0 is the named type, so the first pair of ordinals is 1 and 2. The strict comparison
    // rejects duplicates as well as a wrong order.
    for (size_t i = 2; i < types.size(); ++i) EXPECT_LT(types[i - 1][1], types[i][1]) << i;
    for (WORD wanted : {2, 3, 5, 6, 14, 16, 258, 259})
        EXPECT_NE(std::find(types.begin(), types.end(), u"#" + std::u16string(1, static_cast<char16_t>(wanted))),
                  types.end())
            << wanted;

    // An error of 0 marks a case that must succeed. In the failing ones the list stays empty, so
    // the callback must not have run.
    struct Case {
        LPCWSTR type, name;
        std::vector<WORD> languages;
        DWORD error;
    } cases[] = {{RT_DIALOG, MAKEINTRESOURCEW(100), {0x0409, 0x0411}, 0},
                 {RT_DIALOG, MAKEINTRESOURCEW(101), {0x0409}, 0},
                 {RT_STRING, MAKEINTRESOURCEW(1), {0x0409, 0x0411}, 0},
                 {u"avi", u"clip", {0x0409}, 0},
                 {RT_DIALOG, MAKEINTRESOURCEW(4711), {}, ERROR_RESOURCE_NAME_NOT_FOUND},
                 {MAKEINTRESOURCEW(99), MAKEINTRESOURCEW(1), {}, ERROR_RESOURCE_TYPE_NOT_FOUND}};
    auto languages = [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR lp) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(lp)->push_back(language);
        return TRUE;
    };
    for (const Case& c : cases) {
        std::vector<WORD> got;
        SetLastError(0);
        const BOOL ok = EnumResourceLanguagesW(module_, c.type, c.name, languages, reinterpret_cast<LONG_PTR>(&got));
        EXPECT_EQ(ok != FALSE, c.error == 0) << c.error;
        EXPECT_EQ(got, c.languages) << c.error;
        // The last error is looked at only after a failure, as a successful call need not set it.
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    auto stop = [](HMODULE, LPWSTR, LONG_PTR) -> BOOL { return FALSE; };
    EXPECT_FALSE(EnumResourceTypesW(module_, stop, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
    EXPECT_FALSE(EnumResourceTypesW(nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ResourceModule, HandleOfAnotherModuleIsRefused) {
    HRSRC info = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(258));
    ASSERT_NE(info, nullptr);
    SetLastError(0);
    // The null module is the program itself, so a handle found in the test library does not belong
    // to it.
    EXPECT_EQ(LoadResource(nullptr, info), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, info), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A pointer into the table that is not an entry's start.
    HRSRC inside = reinterpret_cast<HRSRC>(reinterpret_cast<char*>(info) + 1);
    EXPECT_EQ(LoadResource(module_, inside), nullptr);
    // FALSE is the success value of FreeResource, unlike that of most functions here.
    EXPECT_FALSE(FreeResource(LoadResource(module_, info)));
}

// Stands outside the fixture because it needs the library loaded with other flags, and through the
// Eng functions as well.
TEST(DataModule, ResourcesOfALibraryMappedAsData) {
    std::u16string path = W(RCTEST_PATH);
    HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    WCHAR buf[16];
    EXPECT_EQ(LoadStringW(data, 1, buf, 16), 5);
    EXPECT_TRUE(FreeLibrary(data));

    HANDLE engine = EngLoadModule(path.data());
    ASSERT_NE(engine, nullptr);
    // Preset to a value that neither call may leave behind: a hit must store the real size, a miss
    // must store 0.
    ULONG size = 99;
    // The id comes before the type, so this is the ten-byte item 2 of type 258 that the user data
    // test spells out.
    auto* p = static_cast<const uint8_t*>(EngFindResource(engine, 2, 258, &size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(p[0], 0x34);
    size = 99;
    EXPECT_EQ(EngFindResource(engine, 9, 258, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EngFreeModule(engine);
    std::u16string missing = W("/nonexistent/ZELTOR_Q.DLL");
    EXPECT_EQ(EngLoadModule(missing.data()), nullptr);
}

// A file's version resource as a program reads it: the whole block copied, its fixed part found inside
// the copy; files without one, a short buffer and damaged blocks fail with a reason.
TEST_F(ResourceModule, VersionInformationOfAFile) {
    // Read through the resource functions, this copy is what the file-based calls below are
    // measured against.
    const std::vector<uint8_t> resource = Bytes(RT_VERSION, MAKEINTRESOURCEW(1));
    const std::u16string path = W(RCTEST_PATH);
    // Starts as non-zero so that the check below shows the call clearing it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_EQ(size, resource.size());
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    EXPECT_EQ(block, resource);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO copy;
    // The returned pointer leads into block, which must stay alive while it is used; the copy also
    // avoids relying on its alignment.
    std::memcpy(&copy, fixed, sizeof copy);
    EXPECT_EQ(copy.dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(copy.dwFileVersionLS, 0x00030004u);

    // One byte too short and filled with a pattern, so even a partial write would show in the
    // comparison.
    std::vector<uint8_t> small(size - 1, 0xEE);
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, small.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small, std::vector<uint8_t>(size - 1, 0xEE)) << "nothing cut is handed out";

    WCHAR exe[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    // Kept in a variable because the table stores only its c_str() pointer.
    const std::u16string missing = W("/nonexistent/NOVERSION.DLL");
    struct Case {
        const char* name;
        const WCHAR* file;
        DWORD error;
    } cases[] = {{"no such file", missing.c_str(), ERROR_FILE_NOT_FOUND},
                 {"a program without resources", exe, ERROR_RESOURCE_DATA_NOT_FOUND},
                 {"no name", u"", ERROR_INVALID_PARAMETER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFileVersionInfoSizeW(c.file, &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        // Buffer and size are good here, so the file alone can be the reason for the failure.
        EXPECT_FALSE(GetFileVersionInfoW(c.file, 0, size, block.data()));
    }

    // Only the root is answered, and only when the block holds a whole fixed part.
    LPVOID value = nullptr;
    // The block does contain this node, so the refusal comes from the path and not from missing
    // data.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo", &value, &length));
    std::vector<uint8_t> cut = block;
    // The fixed part starts at byte 40, after 6 bytes of header, 32 of key and 2 of padding, and
    // takes 52 bytes. A length of 60 stops 20 bytes into it.
    cut[0] = 60, cut[1] = 0;  // a length that ends inside the fixed part
    EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\", &value, &length));
    EXPECT_EQ(value, nullptr);
    std::vector<uint8_t> unsigned_ = block;
    // Byte 40 is the lowest byte of the signature, so 0xBD turns into 0x42 and the fixed part is
    // no longer recognised.
    unsigned_[40] ^= 0xFF;
    EXPECT_FALSE(VerQueryValueW(unsigned_.data(), u"\\", &value, &length));
}

}  // namespace

// The data-file compiler: its errors, the program's exit status and output file, and a round
// trip of every record kind decoded from the bytes by the format's own rules.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_root.h"
#include "zpdc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian views of a compiled file.
struct View {
    // Only a reference, so the compiled bytes must outlive the view. Offsets count from the start
    // of the file.
    const Bytes& b;
    // The sum is made in 64 bits, because an offset near the top of 32 bits would wrap: 0xFFFFFFFE
    // + 4 would become 2 and pass the check. A bad offset records a failure and reads as 0, so the
    // test goes on without touching memory outside the file.
    uint32_t U32(uint32_t at) const {
        EXPECT_LE(at + 4ull, b.size());
        if (at + 4ull > b.size()) return 0;
        // The top byte is widened as unsigned first, since a byte of 0x80 or more shifted by 24
        // would not fit a signed int.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    }
    int32_t S32(uint32_t at) const { return static_cast<int32_t>(U32(at)); }
    // Has no range check of its own, so the caller must know that both bytes are inside the file.
    uint16_t U16(uint32_t at) const { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
    // Reads up to the NUL. Stopping at the end of the file means that the terminator is missing,
    // which fails the test.
    std::string Str(uint32_t at) const {
        std::string s;
        while (at < b.size() && b[at] != 0) s += static_cast<char>(b[at++]);
        EXPECT_LT(at, b.size()) << "string without NUL";
        return s;
    }
    // UTF-16 text must start at an even offset and ends at a zero unit. A character outside the
    // basic plane comes back as its two surrogate units.
    std::u16string WStr(uint32_t at) const {
        EXPECT_EQ(at % 2, 0u);
        std::u16string s;
        while (at + 1 < b.size() && U16(at) != 0) s += static_cast<char16_t>(U16(at)), at += 2;
        return s;
    }
    // Offset of the key entry of that name, walking the chain as the reader does.
    uint32_t Key(const std::string& name) const {
        // The word at 4 is the directory's end and the first entry is at 8. The last entry's next,
        // at +48, equals that end, which stops the loop.
        const uint32_t end = U32(4);
        for (uint32_t at = 8; at < end; at = U32(at + 48)) {
            if (Str(at) == name) return at;
            // A next that does not move forward would make the walk go round for ever.
            if (U32(at + 48) <= at) break;
        }
        // 0 is the file's header and can be no entry, so it serves as "not found".
        return 0;
    }
    // Two steps: the list header's word at key + 60 gives the index, and the index holds one
    // 32-bit file offset for each item. The number i is not checked against the count at key + 52.
    uint32_t Item(uint32_t key, uint32_t i) const { return U32(U32(key + 60) + 4 * i); }
};

// Compiles from memory under the name t.zpds, which is the name the error texts then carry.
bool Compile(const std::string& source, Bytes& out, std::string& error) {
    return CompileZpd(source, "t.zpds", out, error);
}

// A failure here does not end the test, and the caller gets whatever bytes there are, so it has to
// check for an empty result before reading offsets.
Bytes MustCompile(const std::string& source) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(Compile(source, out, error)) << error;
    return out;
}

// The line counts from 1 and is the one the error must name, which is not always where the
// compiler notices the fault: a key without its end is reported at the key's own line.
struct ErrorCase {
    const char* what;
    std::string source;
    int line;
    const char* message;
};

const std::string kKeyOpen = "key K option\n default A\n";

// Many cases lie just past a limit: 291 characters where 290 are allowed, a key name of 32 where
// 31 are, 256 in a u8, and 32 or 128 characters in inline fields of that size, which leave no room
// for the NUL. In the record cases a u32 at 6 would end at 10 in a record of 8, and a u16 at 2
// falls inside the u32 at 0. The bytes C3 28 are invalid because 28 cannot continue a sequence
// begun by C3.
const ErrorCase kErrors[] = {
    {"unknown item kind", "key K nosuch\nend\n", 1, "unknown kind 'nosuch'"},
    {"unknown statement", "\nkeys K\n", 2, "unknown statement 'keys'"},
    {"unknown statement in key", "key K\n  colour 1\nend\n", 2, "unknown statement 'colour'"},
    {"name over 290", "key K text\n item name=" + std::string(291, 'n') + "\nend\n", 2, "text over 290"},
    {"UTF-16 over 290", "key K text\n item name=A text=" + std::string(291, 'w') + "\nend\n", 2, "text over 290"},
    {"inline field overflow", "settings S\n  Name = " + std::string(32, 'v') + "\nend\n", 2, "does not fit"},
    {"parameter overflow", kKeyOpen + " item name=A param=" + std::string(128, 'p') + "\nend\n", 3, "does not fit"},
    {"duplicate key without regard to case", "key Copies\nend\n\nkey COPIES\nend\n", 4, "duplicate key 'COPIES'"},
    {"duplicate item", kKeyOpen + " item name=A\n item name=a\nend\n", 4, "duplicate item"},
    {"duplicate setting", "settings S\n A = 1\n a = 2\nend\n", 3, "duplicate setting"},
    {"bad number", kKeyOpen + " item name=A value=12x\nend\n", 3, "bad number '12x'"},
    {"number out of range", "kind k 4\n b u8 @0\nend\nkey K k\n item b=256\nend\n", 5, "out of range"},
    {"unknown field", kKeyOpen + " item name=A colour=red\nend\n", 3, "unknown field 'colour'"},
    {"field set twice", kKeyOpen + " item name=A value=1 value=2\nend\n", 3, "set twice"},
    {"missing default", "key K option\n item name=A\nend\n", 1, "has no default"},
    {"default that is no item", "key K option\n default B\n item name=A\nend\n", 2, "'B' is not an item"},
    {"character not in 1252", "key K text\n item name=\"\u2713\"\nend\n", 2, "U+2713"},
    {"key name too long", "key " + std::string(32, 'k') + "\nend\n", 1, "1 to 31 characters"},
    {"missing end", "key K\n flags 1\n", 1, "has no 'end'"},
    {"end without block", "end\n", 1, "'end' without a block"},
    {"unclosed bracket", "kind k 8\n a u32[2] @0\nend\nkey K k\n item a=[1 2\n\nend\n", 5, "not closed"},
    {"unmatched bracket", "key K\n]\nend\n", 2, "unmatched"},
    {"text without closing quote", "key K text\n item name=\"abc\nend\n", 2, "closing quote"},
    {"unknown escape", "key K text\n item name=\"a\\q\"\nend\n", 2, "unknown escape"},
    {"invalid UTF-8", "key K text\n item name=\"\xC3\x28\"\nend\n", 2, "invalid UTF-8"},
    {"field outside its record", "kind k 8\n a u32 @6\nend\n", 2, "outside"},
    {"overlapping fields", "kind k 8\n a u32 @0\n b u16 @2\nend\n", 3, "overlaps"},
    {"compiler-filled field", "key K text\n item name=A next=4\nend\n", 2, "filled by the compiler"},
    {"count of no array", "kind k 8\n n count(x) @0\nend\n", 2, "no array field 'x'"},
    {"array of unknown kind", "kind k 8\n a array(nope) @0\nend\n", 2, "unknown kind 'nope'"},
    {"range min above max", "key R\n range min=5 max=1 default=3\nend\n", 2, "min is above max"},
    {"range without default", "key R\n range min=1 max=5\nend\n", 2, "needs min, max and default"},
    {"range default outside", "key R\n range min=1 max=5 default=9\nend\n", 2, "outside"},
    {"items without kind", "key K\n item name=A\nend\n", 2, "no kind"},
    {"odd hex digits", "kind k 4\n b bytes[4] @0\nend\nkey K k\n item b=abc\nend\n", 5, "odd number"},
    {"too many bytes", "kind k 4\n b bytes[2] @0\nend\nkey K k\n item b=aabbcc\nend\n", 5, "at most 2 bytes"},
    {"missing include", "include \"no/such.zpds\"\n", 1, "cannot read"},
};

TEST(Zpdc, ErrorsNameFileAndLine) {
    for (const ErrorCase& c : kErrors) {
        // Starts with bytes in it, so finding it empty afterwards proves that a failed compile
        // clears the caller's buffer.
        Bytes out = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(Compile(c.source, out, error)) << c.what;
        const std::string where = "t.zpds:" + std::to_string(c.line) + ": ";
        // Searching backwards from position 0 can match only there, so the error must begin with
        // the file and line.
        EXPECT_EQ(error.rfind(where, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

// Compiles one source that uses the built-in kinds and a declared one, then follows the offsets by
// hand. The expected positions are written out here and not taken from the compiler, so a change
// of layout on the writing side fails the test.
TEST(Zpdc, RoundTripOfEveryRecordKind) {
    const Bytes b = MustCompile(R"(
header 0x5A504400
kind inner 8
  id   u16 @0
  tag  char[6] @2
end
kind every 96 default-required
  name    str8 @0
  small   u8 @4
  half    u16 @6
  word    u32 @8
  signed  s32 @12
  wide    wstr @16
  long    wstr_long @20
  chars   char[8] @24
  wchars  wchar[4] @32
  raw     bytes[4] @40
  nums    s32[3] @44
  count   count(parts) @56
  parts   array(inner) @60
  link    next @64
end

key Options option
  flags 0x100
  words 7 8
  default "Second"
  item name=First text="Erste" value=-1 word16=16 word20=20 word24=1 param="P,1"
  item name=Second text="Zweite" value=2 param=P2
end
key Shorts short_option
  default S1
  item name=S1 text="s" value=3 param=sp word144=0xFFFFFFFF
end
key Tabs tab_paper
  default T1
  item name=T1 text="s" value=4 word24=5
end
key Texts text
  item name=A text8="a8" text="a16"
  item name=B text8="\u{20AC}é" text="\u{1F600}"
end
settings Settings
  Collate = Enable
  "Quoted Name" = "two words"
end
settings Direct setting_list
  index direct
  Encryption = AES
end
key Range
  range min=-10 max=10 default=0 min2=-20 max2=20
end
key Every every
  default E1
  item name=E1 small=255 half=65535 word=0xFFFFFFFF signed=-2147483648 wide="wide" long="long"
  item name=E2 chars="1234567" wchars="abc" raw="01 ff" nums=[-1 2] parts=[
    { id=1 tag=one }
    { id=2 tag=two }
  ]
end
)");
    // Ends the test here, because after a failed compile the reads below would only add misleading
    // failures.
    ASSERT_FALSE(b.empty());
    const View v{b};
    EXPECT_EQ(v.U32(0), 0x5A504400u);

    // Directory: entries in source order, each list header behind its entry, a range record
    // behind a range key's header, the last next at the directory end.
    const char* keys[] = {"Options", "Shorts", "Tabs", "Texts", "Settings", "Direct", "Range", "Every"};
    // An entry of 52 bytes and a list header of 12 make 64, and a range key adds a record of 48,
    // which makes 112. So Options is at 8, Shorts at 72, Range at 392, Every at 504, and the
    // directory ends at 568.
    uint32_t at = 8;
    for (const char* key : keys) {
        EXPECT_EQ(v.Key(key), at) << key;
        at += std::string(key) == "Range" ? 112 : 64;
    }
    EXPECT_EQ(v.U32(4), at);
    EXPECT_EQ(v.U32(v.Key("Every") + 48), at);

    // Option items (156) with flags, the two words and the default.
    const uint32_t options = v.Key("Options");
    // Flags are at +44, after the two free words at +36 and +40. In the list header that follows,
    // +52 is the count, +56 the default and +60 the index.
    EXPECT_EQ(v.U32(options + 44), 0x100u);
    EXPECT_EQ(v.U32(options + 36), 7u);
    EXPECT_EQ(v.U32(options + 40), 8u);
    EXPECT_EQ(v.U32(options + 32), 0u);  // not a chained list
    EXPECT_EQ(v.U32(options + 52), 2u);
    const uint32_t first = v.Item(options, 0), second = v.Item(options, 1);
    // The items lie one behind the other. Of the 156 bytes the last 128 are the param text kept
    // inside the record from +28 on, which is why 128 characters are too many in the error cases.
    EXPECT_EQ(second - first, 156u);
    // The default is stored as the file offset of the item itself, not as its name or number.
    EXPECT_EQ(v.U32(options + 56), second);
    // The name is an offset to a string elsewhere and needs one more read, while param at +28 is
    // read in place.
    EXPECT_EQ(v.Str(v.U32(first)), "First");
    EXPECT_EQ(v.WStr(v.U32(first + 8)), u"Erste");
    EXPECT_EQ(v.S32(first + 12), -1);
    EXPECT_EQ(v.U32(first + 16), 16u);
    EXPECT_EQ(v.U32(first + 20), 20u);
    EXPECT_EQ(v.U32(first + 24), 1u);
    EXPECT_EQ(v.Str(first + 28), "P,1");
    EXPECT_EQ(v.Str(second + 28), "P2");

    // Short option (148) and tab-paper (28) items.
    const uint32_t s1 = v.Item(v.Key("Shorts"), 0);
    // The param text starts 12 bytes earlier than in a full option, at +16, and its 128 bytes put
    // word144 at +144.
    EXPECT_EQ(v.S32(s1 + 12), 3);
    EXPECT_EQ(v.Str(s1 + 16), "sp");
    EXPECT_EQ(v.U32(s1 + 144), 0xFFFFFFFFu);
    const uint32_t t1 = v.Item(v.Key("Tabs"), 0);
    EXPECT_EQ(v.S32(t1 + 12), 4);
    EXPECT_EQ(v.U32(t1 + 24), 5u);
    // Three steps from the key: the default's offset, the name's offset in that item, then the
    // text.
    EXPECT_EQ(v.Str(v.U32(v.U32(v.Key("Tabs") + 56))), "T1");

    // Text items: chained from the key entry, 8-bit texts in code page 1252, UTF-16 with pairs.
    const uint32_t texts = v.Key("Texts");
    // Text records carry a next field at +12, so they can be reached in two ways, by the chain
    // from +32 of the entry or through the index. Both must lead to the same records.
    const uint32_t a = v.U32(texts + 32);
    EXPECT_EQ(a, v.Item(texts, 0));
    EXPECT_EQ(v.U32(texts + 56), 0u);  // no default
    const uint32_t bItem = v.U32(a + 12);
    EXPECT_EQ(bItem, v.Item(texts, 1));
    EXPECT_EQ(v.U32(bItem + 12), 0u);
    EXPECT_EQ(v.Str(v.U32(a + 4)), "a8");
    EXPECT_EQ(v.WStr(v.U32(a + 8)), u"a16");
    // The euro sign is 0x80 and é is 0xE9 in code page 1252, one byte each, although the source
    // holds them as an escape and as UTF-8.
    EXPECT_EQ(v.Str(v.U32(bItem + 4)), "\x80\xE9");
    EXPECT_EQ(v.WStr(v.U32(bItem + 8)), u"\U0001F600");

    // Setting block: one index entry -> {count, -, pairs} -> 64-byte pairs.
    const uint32_t settings = v.Key("Settings");
    // The count in the list header is 1, for the block. The number of settings, 2, is in the
    // block's own first word.
    EXPECT_EQ(v.U32(settings + 52), 1u);
    const uint32_t block = v.Item(settings, 0);
    EXPECT_EQ(v.U32(block), 2u);
    const uint32_t pairs = v.U32(block + 8);
    // A pair is two inline texts of 32 bytes, the name and then the value, so the second pair
    // starts at +64 and a value can have 31 characters.
    EXPECT_EQ(v.Str(pairs), "Collate");
    EXPECT_EQ(v.Str(pairs + 32), "Enable");
    EXPECT_EQ(v.Str(pairs + 64), "Quoted Name");
    EXPECT_EQ(v.Str(pairs + 96), "two words");

    // The direct form: the header's third word is the {count, pairs} block itself.
    const uint32_t direct = v.U32(v.Key("Direct") + 60);
    // This block has no unused word between count and pairs, so the offset of the pairs is at +4
    // and not at +8 as in the indexed form.
    EXPECT_EQ(v.U32(direct), 1u);
    EXPECT_EQ(v.Str(v.U32(direct + 4)), "Encryption");
    EXPECT_EQ(v.Str(v.U32(direct + 4) + 32), "AES");

    // Range record at entry + 64.
    const uint32_t range = v.Key("Range") + 64;
    // The record starts with the second pair of limits, min2 and max2. The plain min, max and
    // default come at +36, +40 and +44.
    EXPECT_EQ(v.S32(range), -20);
    EXPECT_EQ(v.S32(range + 4), 20);
    EXPECT_EQ(v.S32(range + 36), -10);
    EXPECT_EQ(v.S32(range + 40), 10);
    EXPECT_EQ(v.S32(range + 44), 0);
    // A range key has no items, so the count in its list header stays 0.
    EXPECT_EQ(v.U32(v.Key("Range") + 52), 0u);

    // A declared kind with every field type.
    const uint32_t every = v.Key("Every");
    const uint32_t e1 = v.Item(every, 0), e2 = v.Item(every, 1);
    // The size declared for the kind, 96, is the distance between records, even though the fields
    // end at 68.
    EXPECT_EQ(e2 - e1, 96u);
    // E1 takes the greatest value of each unsigned width and the least signed one, so a field that
    // is narrowed or has the wrong sign shows up.
    EXPECT_EQ(b[e1 + 4], 255);
    EXPECT_EQ(v.U16(e1 + 6), 65535);
    EXPECT_EQ(v.U32(e1 + 8), 0xFFFFFFFFu);
    EXPECT_EQ(v.S32(e1 + 12), INT32_MIN);
    EXPECT_EQ(v.WStr(v.U32(e1 + 16)), u"wide");
    EXPECT_EQ(v.WStr(v.U32(e1 + 20)), u"long");
    // E1 names no parts, which leaves both the count and the offset of the array at 0.
    EXPECT_EQ(v.U32(e1 + 56), 0u);
    EXPECT_EQ(v.U32(e1 + 60), 0u);
    // The source never sets link: a field of type next is filled by the compiler with the offset
    // of the following item, and with 0 in the last one.
    EXPECT_EQ(v.U32(e1 + 64), e2);
    EXPECT_EQ(v.U32(e2 + 64), 0u);
    EXPECT_EQ(v.U32(every + 32), e1);
    // Seven characters and the NUL fill the 8 bytes exactly, and abc with its NUL fills the four
    // wide units after them.
    EXPECT_EQ(v.Str(e2 + 24), "1234567");
    EXPECT_EQ(v.WStr(e2 + 32), u"abc");
    // The space between the hex pairs is skipped and the bytes not given are 0, so 01 FF 00 00
    // reads as 0x0000FF01.
    EXPECT_EQ(v.U32(e2 + 40), 0x0000FF01u);
    EXPECT_EQ(v.S32(e2 + 44), -1);
    EXPECT_EQ(v.S32(e2 + 48), 2);
    // Two numbers were given for three places, and the last place is 0.
    EXPECT_EQ(v.S32(e2 + 52), 0);
    EXPECT_EQ(v.U32(e2 + 56), 2u);
    // The array is stored apart from the item, which holds only its offset. Its records are 8
    // bytes each, so the second id is at +8 and the second tag at +10.
    const uint32_t parts = v.U32(e2 + 60);
    EXPECT_EQ(v.U16(parts), 1);
    EXPECT_EQ(v.Str(parts + 2), "one");
    EXPECT_EQ(v.U16(parts + 8), 2);
    EXPECT_EQ(v.Str(parts + 10), "two");
    EXPECT_EQ(v.U32(every + 56), e1);

    // Equal strings are stored once.
    EXPECT_EQ(v.U32(s1 + 8), v.U32(t1 + 8));
}

// Files on disk: includes and the program itself.
class ZpdcFiles : public zt::MachineTest {
protected:
    void SetUp() override { dir_ = zt::ScratchDir("zpdc"); }
    void WriteText(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + name).parent_path());
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Goes through the shell, so the paths in args must need no quoting. Errors go to stderr.txt,
    // which a later run overwrites, so read it before calling again. A command that did not exit
    // normally gives -1, which matches no status expected here.
    int Run(const std::string& args) {
        const std::string command = zt::BinDir() + "/zpdc " + args + " 2>" + dir_ + "/stderr.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string dir_;
};

TEST_F(ZpdcFiles, IncludesResolveBesideTheIncludingFile) {
    WriteText("kinds.zpds", "kind pair2 8\n  id u32 @0\n  n u32 @4\nend\n");
    WriteText("model/keys.zpds", "include \"../kinds.zpds\"\nkey P pair2\n  item id=5\nend\n");
    WriteText("model/bad.zpds", "\n\nkey Q\n  item id=1\nend\n");
    WriteText("main.zpds", "include \"model/keys.zpds\"\ninclude \"model/bad.zpds\"\n");
    WriteText("loop.zpds", "include \"loop.zpds\"\n");

    Bytes out;
    std::string error;
    EXPECT_FALSE(CompileZpd(ReadText(dir_ + "/main.zpds"), dir_ + "/main.zpds", out, error));
    EXPECT_NE(error.find("model/bad.zpds:4: "), std::string::npos) << error;

    // pair2 is declared in kinds.zpds, which only keys.zpds includes. Since main.zpds takes in
    // keys.zpds first, the kind is known here too.
    WriteText("model/bad.zpds", "key Q pair2\n  item n=1\nend\n");
    ASSERT_TRUE(CompileZpd(ReadText(dir_ + "/main.zpds"), dir_ + "/main.zpds", out, error)) << error;
    const View v{out};
    EXPECT_EQ(v.U32(v.Item(v.Key("P"), 0)), 5u);
    EXPECT_EQ(v.U32(v.Item(v.Key("Q"), 0) + 4), 1u);

    // A file that includes itself must be refused, as following it would never come to an end.
    EXPECT_FALSE(CompileZpd(ReadText(dir_ + "/loop.zpds"), dir_ + "/loop.zpds", out, error));
    EXPECT_NE(error.find("includes itself"), std::string::npos) << error;
}

TEST_F(ZpdcFiles, ProgramWritesWholeFileOrNothing) {
    WriteText("good.zpds", "key Copies\n  range min=1 max=9 default=1\nend\n");
    WriteText("bad.zpds", "key Copies\n  range min=1 max=9 default=1\nend\nkey copies\nend\n");
    const std::string output = dir_ + "/OUT.ZPD";

    EXPECT_EQ(Run("-o " + output + " " + dir_ + "/bad.zpds"), 1);
    EXPECT_NE(ReadText(dir_ + "/stderr.txt").find("bad.zpds:4: duplicate key"), std::string::npos)
        << ReadText(dir_ + "/stderr.txt");
    EXPECT_FALSE(std::filesystem::exists(output));

    EXPECT_EQ(Run("-o " + output + " " + dir_ + "/good.zpds"), 0);
    // The program must give the same bytes as the library call for the same source, so the tests
    // on CompileZpd hold for the program's output as well.
    Bytes expected;
    std::string error;
    ASSERT_TRUE(CompileZpd(ReadText(dir_ + "/good.zpds"), dir_ + "/good.zpds", expected, error));
    EXPECT_EQ(ReadText(output), std::string(expected.begin(), expected.end()));

    // A failed run leaves the previous output as it was, and no temporary file beside it.
    EXPECT_EQ(Run("-o " + output + " " + dir_ + "/bad.zpds"), 1);
    EXPECT_EQ(ReadText(output), std::string(expected.begin(), expected.end()));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 4);  // good, bad, stderr, OUT

    // A wrong command line gives 2, while a source that cannot be read or compiled gives 1, so a
    // build can tell the two apart.
    EXPECT_EQ(Run(dir_ + "/good.zpds"), 2);  // no output named
    EXPECT_EQ(Run("-o " + output + " " + dir_ + "/missing.zpds"), 1);
}

// The header --enums writes: each item behind its type, an item named after its key without the key's
// name, a name that starts with a digit taken behind the type; a name C++ cannot take refused.
TEST_F(ZpdcFiles, EnumsNameEachItemBehindItsType) {
    WriteText("codes.zpds",
              "kind code 8\n  name str8 @0\n  value s32 @4\nend\n"
              "key Method code\n  item name=Method_Secure value=3\n  item name=Plain value=0\nend\n"
              "key Nup code\n  item name=2up value=1\n  item name=Nup value=6\nend\n"
              "key Bad code\n  item name=two-up value=1\nend\n");
    const std::string header = dir_ + "/codes.h";
    // Arguments after the source pair a key with the name of its enum. The key Bad is in the file
    // as well, but it is not asked for here and so does not fail this run.
    ASSERT_EQ(Run("--enums " + header + " " + dir_ + "/codes.zpds Method=MethodKind Nup=NupKind"), 0)
        << ReadText(dir_ + "/stderr.txt");
    const std::string text = ReadText(header);
    // Method_Secure loses the key's name and underscore and becomes MethodKind_Secure. The item
    // Nup is the key's whole name with nothing behind it, so it is kept as NupKind_Nup, and 2up is
    // a valid name once the type stands before it.
    for (const char* line :
         {"enum MethodKind : int {\n  MethodKind_Secure = 3,\n  MethodKind_Plain = 0,\n};",
          "enum NupKind : int {\n  NupKind_2up = 1,\n  NupKind_Nup = 6,\n};",
          "kNupKindNames[] = {\n    {\"NupKind_2up\", NupKind_2up},\n    {\"NupKind_Nup\", NupKind_Nup},\n};"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(Run("--enums " + dir_ + "/bad.h " + dir_ + "/codes.zpds Bad=BadKind"), 1);
    EXPECT_NE(ReadText(dir_ + "/stderr.txt").find("item 'two-up' cannot name a value"), std::string::npos)
        << ReadText(dir_ + "/stderr.txt");
    // The refusal must come before the header is created, or a build could pick up an incomplete
    // one.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/bad.h"));
}

}  // namespace

// The enums a key's items give: in the source's order with their values; a key that is not there or
// an item without a number is refused, so code never names a value the data lacks.
TEST(Zpdc, KeyItemsGiveTheValuesTheirNames) {
    const std::string source =
        "key Staple short_option\n  default Off\n  item name=Off text=\"Off\" value=0\n"
        "  item name=LeftTop text=\"Left\" value=3\nend\n"
        "key Plain text\n  item name=A text=\"a\"\nend\n";
    std::vector<std::vector<ZpdItem>> items;
    std::string error;
    ASSERT_TRUE(ZpdKeyItems(source, "t.zpds", {"Staple"}, items, error)) << error;
    // One list for each key asked for, so a single name gives a single list although the source
    // has two keys.
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].size(), 2u);
    EXPECT_EQ(items[0][1].name, "LeftTop");
    EXPECT_EQ(items[0][1].value, 3);
    // Staple is there, but one unknown key among those asked for fails the whole call.
    EXPECT_FALSE(ZpdKeyItems(source, "t.zpds", {"Staple", "Punch"}, items, error));
    EXPECT_NE(error.find("no key 'Punch'"), std::string::npos) << error;
    // Items of the text kind have no value field, so there is no number to give an enum name to.
    EXPECT_FALSE(ZpdKeyItems(source, "t.zpds", {"Plain"}, items, error));
    EXPECT_NE(error.find("without a name or a number value"), std::string::npos) << error;
}

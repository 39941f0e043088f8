// The data-file reader over fixtures compiled in the test and over hostile byte images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/files.h"
#include "win/memory.h"
#include "zpd_reader.h"
#include "zpdc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// unique_ptr does not call its deleter for a null pointer, so a failed ZpdOpen can be held in a
// File without a check.
struct Closer {
    void operator()(ZpdFile* f) const { ZpdClose(f); }
};
using File = std::unique_ptr<ZpdFile, Closer>;

// Each byte becomes one UTF-16 unit without any decoding, so the result is right only for ASCII
// paths.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A source that does not compile is reported with the compiler's message but does not stop the
// test; the caller then gets whatever was put into `out`.
Bytes Compile(const std::string& source) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(CompileZpd(source, "fixture.zpds", out, error)) << error;
    return out;
}

// Writes little-endian whatever the host's order, and grows the image with zeros when the field
// lies past its end: Put32(b, 4, 200) stores C8 00 00 00 at 4 to 7.
void Put32(Bytes& b, size_t pos, uint32_t v) {
    if (b.size() < pos + 4) b.resize(pos + 4);
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A hand-made image: header {0, directoryEnd}, then whatever the test places.
Bytes Image(uint32_t directoryEnd, size_t size) {
    // The image is zero-filled, which later gives names placed by PutEntry their NUL. A size of 8
    // leaves just the header.
    Bytes b(size, 0);
    Put32(b, 4, directoryEnd);
    return b;
}

// A directory entry takes 64 bytes: the name at its start and the offset of the next entry at 48.
// The name is copied without a NUL and relies on zeros already being there. Bytes 52 to 63 are
// left for the test to fill. Because this call can lengthen the image, tests that need an exact
// file size resize again afterwards.
void PutEntry(Bytes& b, size_t pos, const std::string& name, uint32_t next) {
    if (b.size() < pos + 64) b.resize(pos + 64);
    std::memcpy(&b[pos], name.data(), name.size());
    Put32(b, pos + 48, next);
}

// Each image is written to disk and opened through ZpdOpen, so the tests go through the same path
// as a real data file. OpenFileBacked then takes away the memory image to force the other read
// path.
class ZpdReader : public zt::MachineTest {
protected:
    // The counter gives each file a folder of its own, so two files open at the same time do not
    // overwrite each other although both are called T.ZPD.
    std::string Write(const Bytes& bytes, const std::string& name = "T.ZPD") {
        const std::string path = zt::ScratchDir("zpd" + std::to_string(files_++)) + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    // An ASSERT cannot be used in a function that returns a value, so a failed open is only
    // recorded here and null is returned; callers that go on to use the file check it themselves.
    File Open(const Bytes& bytes) {
        File f(ZpdOpen(Wide(Write(bytes)).c_str()));
        EXPECT_NE(f, nullptr);
        return f;
    }
    int files_ = 0;
    // The same file without its memory image: every read goes to the open file.
    File OpenFileBacked(const Bytes& bytes) {
        // The image has to be released the way it was obtained: a mapped view is unmapped, a heap
        // copy goes back to GlobalFree. If ZpdOpen left no image, the file is already in the
        // wanted state.
        File f = Open(bytes);
        if (f && f->image) {
            if (f->mapped)
                UnmapViewOfFile(f->image);
            else
                GlobalFree(const_cast<BYTE*>(f->image));
            // Both fields are cleared, since a pointer left here would offer released memory to
            // later reads and to the closing of the file.
            f->image = nullptr;
            f->mapped = FALSE;
        }
        return f;
    }
};

// The keys are picked for the lookups below: FeatureSetting is a prefix of FeatureSetting2,
// PaperSize has a default and two items, and Copies has a second range with a negative bound.
const char* const kModel = R"(
key FeatureSetting setting_block
  index direct
end
settings FeatureSetting2
  Collate = Enable
end
key PaperSize option
  default A4
  item name=A4 text="A4" value=9 param=A4
  item name=A3 text="A3" value=8 param=A3
end
key Copies
  range min=1 max=9999 default=7 min2=-5 max2=5
end
)";

// The compiler decides where records go, so the test does not expect fixed offsets. It reads the
// entry back and compares the stored spelling, which also shows that "copies" led to "Copies" and
// not to a neighbour.
TEST_F(ZpdReader, FindsWholeNamesWithoutRegardToCase) {
    File f = Open(Compile(kModel));
    ASSERT_TRUE(f);
    struct Case {
        const char* wanted;
        const char* found;  // null: absent
    } cases[] = {
        {"featuresetting", "FeatureSetting"},
        {"FEATURESETTING2", "FeatureSetting2"},
        {"PaperSize", "PaperSize"},
        {"Paper", nullptr},
        {"PaperSizes", nullptr},
        {"FeatureSetting ", nullptr},
        {"", nullptr},
        {"copies", "Copies"},
    };
    for (const Case& c : cases) {
        const DWORD offset = ZpdFindRecord(f.get(), c.wanted);
        if (!c.found) {
            // Offset 0 holds the file's header and can never be an entry, which leaves 0 free to
            // mean "not found".
            EXPECT_EQ(offset, 0u) << c.wanted;
            continue;
        }
        ZpdKeyEntry entry = {};
        ASSERT_TRUE(ZpdReadKeyEntry(f.get(), offset, &entry)) << c.wanted;
        EXPECT_STREQ(entry.name, c.found);
    }
}

// Opens of the same bytes share what the first built, and a file of another key chain (the same size,
// one byte of a name or of a next offset changed) is looked up in its own.
TEST_F(ZpdReader, EachOpenFindsTheKeysOfTheBytesItOpened) {
    // Three entries of 64 bytes at 8, 72 and 136 fill the directory exactly up to 200. Gamma's
    // next offset of 300 lies past that end and so closes the chain.
    Bytes first = Image(200, 256);
    PutEntry(first, 8, "Alpha", 72);
    PutEntry(first, 72, "Beta", 136);
    PutEntry(first, 136, "Gamma", 300);
    Bytes renamed = first;
    renamed[72] = 'Z';  // "Zeta"
    Bytes shorter = first;
    // Beta's next offset at 120 changes from 136 to 300. Gamma's bytes are still in the file, but
    // no entry leads to them, so the lookup has to give 0.
    Put32(shorter, 72 + 48, 300);  // the chain ends after "Beta"
    struct Case {
        const Bytes* bytes;
        DWORD alpha, beta, zeta, gamma;
    } cases[] = {{&first, 8, 72, 0, 136},
                 {&first, 8, 72, 0, 136},
                 {&renamed, 8, 0, 72, 136},
                 {&shorter, 8, 72, 0, 0},
                 {&first, 8, 72, 0, 136}};
    // The first image is opened twice in a row and once more after the two variants, so a lookup
    // answered from the wrong file's keys would show in either direction. Each file is closed
    // before the next one opens.
    for (const Case& c : cases) {
        File f = Open(*c.bytes);
        ASSERT_TRUE(f);
        EXPECT_EQ(ZpdFindRecord(f.get(), "alpha"), c.alpha);
        EXPECT_EQ(ZpdFindRecord(f.get(), "Beta"), c.beta);
        EXPECT_EQ(ZpdFindRecord(f.get(), "Zeta"), c.zeta);
        EXPECT_EQ(ZpdFindRecord(f.get(), "GAMMA"), c.gamma);
    }
}

TEST(ZpdSameText, WholeTextsWithoutRegardToAsciiCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Encryption", "ENCRYPTION", true},
        {"aes", "AES", true},
        {"", "", true},
        {"AES", "AES2", false},
        {"AES2", "AES", false},
        {"A-Z", "a_z", false},
        {"[x]", "{x}", false},  // the characters beside the letters do not fold
    };
    // '[' and '{' differ only in bit 0x20, just as 'A' and 'a' do, so a comparison that masks that
    // bit for every character would wrongly call them equal.
    for (const Case& c : cases) EXPECT_EQ(ZpdSameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(ZpdReader, EntryAtOrPastDirectoryEndIsNotReturned) {
    // The first entry at offset 8 is always read, but returned only when it lies below the end.
    const struct {
        uint32_t directoryEnd;
        bool found;
    } cases[] = {{0, false}, {4, false}, {8, false}, {9, true}, {64, true}};
    // The entry sits at 8, so an end of 8 excludes it and an end of 9 is the smallest that lets it
    // through, even though its 64 bytes reach far beyond 9.
    for (const auto& c : cases) {
        Bytes b = Image(c.directoryEnd, 8);
        PutEntry(b, 8, "Key", 0xFFFFFFFF);
        File f = Open(b);
        EXPECT_EQ(ZpdFindRecord(f.get(), "Key"), c.found ? 8u : 0u) << c.directoryEnd;
    }
}

// Runs once from the memory image and once from the file, since both must cut a read in the same
// way. The second entry starts at 80 in a file of 100 bytes, so only 20 of its bytes exist.
TEST_F(ZpdReader, ReadAcrossTheEndCopiesWhatIsThere) {
    Bytes b = Image(200, 100);  // the directory claims more than the file has
    PutEntry(b, 8, "First", 80);
    b.resize(100);
    std::memcpy(&b[80], "Tail", 4);
    for (bool fileBacked : {false, true}) {
        File f = fileBacked ? OpenFileBacked(b) : Open(b);
        BYTE dest[52];
        std::memset(dest, 0xAA, sizeof(dest));
        EXPECT_EQ(ZpdReadAt(f.get(), dest, 52, 80), 20u);
        EXPECT_EQ(std::memcmp(dest, "Tail", 4), 0);
        EXPECT_EQ(dest[20], 0xAA);  // the rest keeps what the caller put there
        EXPECT_EQ(ZpdReadAt(f.get(), dest, 52, 100), 0u);
        // Only the byte at 99 is left, so the count returned is 1; one offset further on it is 0,
        // which is an ordinary result and not an error.
        EXPECT_EQ(ZpdReadAt(f.get(), dest, 52, 99), 1u);

        ZpdKeyEntry entry = {};
        // An entry of which only 20 bytes exist still counts as read. Offset 0 is refused, so the
        // 0 of a failed lookup cannot be taken for an entry.
        EXPECT_TRUE(ZpdReadKeyEntry(f.get(), 80, &entry));
        EXPECT_FALSE(ZpdReadKeyEntry(f.get(), 0, &entry));
        EXPECT_EQ(ZpdFindRecord(f.get(), "Tail"), 0u);  // a short entry ends the search
        EXPECT_EQ(ZpdFindRecord(f.get(), "First"), 8u);

        // Past the end: the fixed reads fail, the 4-byte and byte reads succeed with nothing copied.
        DWORD word = 0x12345678;
        EXPECT_TRUE(ZpdRead4(f.get(), 500, &word));
        EXPECT_EQ(word, 0x12345678u);
        EXPECT_TRUE(ZpdReadBytes(f.get(), 500, 4, &word));
        EXPECT_FALSE(ZpdRead16(f.get(), 500, dest));
        // Ten bytes remain at 90 and that is enough for TRUE: this read fails when nothing at all
        // could be copied, not when the block is short.
        EXPECT_TRUE(ZpdRead16(f.get(), 90, dest));
    }
}

TEST_F(ZpdReader, KeyChainThatDoesNotMoveForwardEnds) {
    // Entries whose next offsets point back (or at themselves) must not hang the search.
    for (uint32_t back : {8u, 60u, 9u}) {
        // With the directory end at 1000 each offset used here is inside the directory, so only
        // the check for forward movement can end the search. The two entries overlap, but B's name
        // at 60 starts just after A's next offset at 56 to 59, so both stay readable.
        Bytes b = Image(1000, 8);
        PutEntry(b, 8, "A", 60);
        PutEntry(b, 60, "B", back);
        b.resize(1000);
        File f = Open(b);
        EXPECT_EQ(ZpdFindRecord(f.get(), "Missing"), 0u) << back;
        // An entry is compared before its next offset is followed, so a bad link costs only what
        // would come after it.
        EXPECT_EQ(ZpdFindRecord(f.get(), "B"), 60u);
    }
}

// A name of 32 characters fills its field and leaves no place for a NUL. A comparison that ran on
// to the next zero byte would see 36 characters and accept the longer name instead.
TEST_F(ZpdReader, KeyNameWithoutNulInItsField) {
    Bytes b = Image(200, 8);
    PutEntry(b, 8, std::string(32, 'K'), 200);
    Put32(b, 8 + 32, 0x41414141);  // the word after the name field is not part of it
    b.resize(200);
    File f = Open(b);
    EXPECT_EQ(ZpdFindRecord(f.get(), std::string(32, 'K').c_str()), 8u);
    EXPECT_EQ(ZpdFindRecord(f.get(), (std::string(32, 'K') + "AAAA").c_str()), 0u);
}

// Strings at offset 8 of a hand-made image. `end` cuts the file right after the text.
struct StringCase {
    const char* what;
    int reader;  // 8: ZpdReadString, 16: ZpdReadWideString, 450: ZpdReadLongWideString
    // Counted in the reader's own units, so a UTF-16 text takes twice as many bytes in the file.
    size_t length;
    bool terminated;
    bool fileEndsAfter;
    // The room includes the NUL: 39 characters fit into 40 units, 40 characters do not.
    DWORD destUnits;
    bool ok;
};

// The readers differ on empty text, which the 8-bit one accepts and both UTF-16 ones refuse. The
// longest text is 290 units for the first two and 450 for the long one, each tried with one unit
// of room for the NUL. Text that meets the end of the file counts as ended there.
const StringCase kStringCases[] = {
    {"8-bit 290", 8, 290, true, false, 291, true},
    {"8-bit 291 without NUL", 8, 291, false, false, 291, false},
    {"8-bit 291 with NUL", 8, 291, true, false, 291, false},
    {"8-bit empty", 8, 0, true, false, 291, true},
    {"8-bit running to the end of the file", 8, 40, false, true, 291, true},
    {"8-bit larger than the destination", 8, 40, true, false, 40, false},
    {"8-bit filling the destination", 8, 39, true, false, 40, true},
    {"UTF-16 290", 16, 290, true, false, 291, true},
    {"UTF-16 291 is refused", 16, 291, false, false, 291, false},
    {"UTF-16 empty fails", 16, 0, true, false, 291, false},
    {"UTF-16 running to the end of the file", 16, 12, false, true, 291, true},
    {"UTF-16 larger than the destination", 16, 12, true, false, 12, false},
    {"long UTF-16 450", 450, 450, true, false, 451, true},
    {"long UTF-16 451 is refused", 450, 451, false, false, 451, false},
    {"long UTF-16 empty fails", 450, 0, true, false, 451, false},
};

TEST_F(ZpdReader, StringLimits) {
    for (const StringCase& c : kStringCases) {
        const size_t unit = c.reader == 8 ? 1 : 2;
        Bytes b = Image(8, 8);
        for (size_t i = 0; i < c.length; ++i) {
            // The letters change from one position to the next, so a copy shifted by a unit would
            // not match.
            b.push_back(static_cast<uint8_t>('a' + i % 26));
            if (unit == 2) b.push_back(0);
        }
        if (c.terminated) b.insert(b.end(), unit, 0);
        if (!c.fileEndsAfter) b.insert(b.end(), 64, 'z');  // no NUL beyond the text either
        for (bool fileBacked : {false, true}) {
            File f = fileBacked ? OpenFileBacked(b) : Open(b);
            // The 8 bytes past the stated room are a guard. With 290 characters in 291 units the
            // check after the NUL looks at the first guard byte.
            std::vector<uint8_t> dest(c.destUnits * unit + 8, 0xAA);
            BOOL ok;
            if (c.reader == 8) {
                ok = ZpdReadString(f.get(), 8, reinterpret_cast<CHAR*>(dest.data()), c.destUnits);
            } else if (c.reader == 16) {
                ok = ZpdReadWideString(f.get(), 8, reinterpret_cast<WCHAR*>(dest.data()), c.destUnits);
            } else {
                ok = ZpdReadLongWideString(f.get(), 8, reinterpret_cast<WCHAR*>(dest.data()), c.destUnits);
            }
            EXPECT_EQ(ok != 0, c.ok) << c.what << (fileBacked ? " (file)" : "");
            if (ok) {
                EXPECT_EQ(std::memcmp(dest.data(), &b[8], c.length * unit), 0) << c.what;
                for (size_t i = 0; i < unit; ++i) EXPECT_EQ(dest[c.length * unit + i], 0) << c.what;
                EXPECT_EQ(dest[(c.length + 1) * unit], 0xAA) << c.what;  // nothing beyond the NUL
            } else {
                // A refused string leaves the destination as it was, so a caller never sees a cut
                // text.
                EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](uint8_t v) { return v == 0xAA; })) << c.what;
            }
        }
    }
}

// Leading spaces are skipped but a tab is not, one sign may follow, and the first character that
// is not a digit ends the number. Overflow wraps to 32 bits: 2147483648 becomes the smallest LONG
// and 4294967297, which is 2^32 + 1, becomes 1.
TEST_F(ZpdReader, ParseDecimal) {
    const struct {
        const char* text;
        LONG value;
    } cases[] = {
        {"  +12", 12},
        {"-7a", -7},
        {"abc", 0},
        {"- 5", 0},
        {"", 0},
        {"\t5", 0},
        {"007", 7},
        {"+-3", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN},
        {"4294967297", 1},
        {"12 34", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ParseDecimal(nullptr), 0);
}

// The size must exceed the name's length by at least two: 14 characters fit into 16, 15 do not.
// Apart from that the name may have at most 127 characters, however large the buffer is.
TEST_F(ZpdReader, DefaultNameMustLeaveRoom) {
    const struct {
        size_t length;
        DWORD size;
        bool ok;
    } cases[] = {
        {14, 16, true}, {15, 16, false},  {16, 16, false},   {1, 3, true},
        {1, 2, false},  {127, 200, true}, {128, 200, false},  // the name is staged in 128 bytes
    };
    for (const auto& c : cases) {
        const std::string name(c.length, 'N');
        // The default is the second item of the list, so a reader that simply took the first would
        // return "Other".
        File f =
            Open(Compile("key List option\n default " + name + "\n item name=Other\n item name=" + name + "\nend\n"));
        std::vector<CHAR> dest(c.size + 4, 'x');
        EXPECT_EQ(ZpdReadDefaultName(f.get(), "list", dest.data(), c.size) != 0, c.ok) << c.length << "/" << c.size;
        if (c.ok) {
            EXPECT_EQ(std::string(dest.data()), name);
        } else {
            // Unlike the string readers, this one clears the whole given size when it fails.
            EXPECT_TRUE(std::all_of(dest.begin(), dest.begin() + c.size, [](CHAR v) { return v == 0; }));
        }
        EXPECT_EQ(dest[c.size], 'x');  // never past the given size
    }
}

TEST_F(ZpdReader, DefaultNameNeedsKeyAndDefault) {
    File f = Open(Compile(kModel + std::string("key Texts text\n item name=T text=\"t\"\nend\n")));
    CHAR dest[32];
    EXPECT_TRUE(ZpdReadDefaultName(f.get(), "PaperSize", dest, sizeof(dest)));
    EXPECT_STREQ(dest, "A4");
    EXPECT_FALSE(ZpdReadDefaultName(f.get(), "NoSuchKey", dest, sizeof(dest)));
    EXPECT_FALSE(ZpdReadDefaultName(f.get(), "Texts", dest, sizeof(dest)));   // default offset 0
    EXPECT_FALSE(ZpdReadDefaultName(f.get(), "Copies", dest, sizeof(dest)));  // no list at all
}

TEST_F(ZpdReader, RangeRecordIsReadWholeOrNotAtAll) {
    const Bytes full = Compile(kModel);
    File whole = Open(full);
    const DWORD copies = ZpdFindRecord(whole.get(), "Copies");
    ASSERT_NE(copies, 0u);
    LONG range[3] = {};
    ASSERT_TRUE(ZpdReadTriple(whole.get(), copies + ZPD_RANGE_DELTA, range));
    // The triple comes back as maximum, minimum, default, which is not the order of the source
    // line "min=1 max=9999 default=7".
    EXPECT_EQ(range[0], 9999);
    EXPECT_EQ(range[1], 1);
    EXPECT_EQ(range[2], 7);
    ZpdRangeRecord record = {};
    ASSERT_EQ(ZpdReadAt(whole.get(), &record, sizeof(record), copies + ZPD_RANGE_DELTA), sizeof(record));
    EXPECT_EQ(record.minimum2, -5);
    EXPECT_EQ(record.maximum2, 5);

    // The same record in files that end 36, 40 and 44 bytes into it.
    for (size_t cut : {36u, 40u, 44u}) {
        // The file is cut inside the record. Even with 44 bytes of it present the read must fail,
        // and the values 11, 22 and 33 show that no part of the triple was handed out.
        Bytes b(full.begin(), full.begin() + copies + ZPD_RANGE_DELTA + cut);
        File f = Open(b);
        LONG result[3] = {11, 22, 33};
        EXPECT_FALSE(ZpdReadTriple(f.get(), copies + ZPD_RANGE_DELTA, result)) << cut;
        EXPECT_EQ(result[0], 11);
        EXPECT_EQ(result[1], 22);
        EXPECT_EQ(result[2], 33);
    }
    LONG result[3] = {};
    // Adding a length of more than 16 to this offset wraps around 32 bits to a small number, so a
    // limit check on the plain sum would let it pass.
    EXPECT_FALSE(ZpdReadTriple(whole.get(), 0xFFFFFFF0u, result));
}

// Follows the references as a user of the reader has to: key offset, list header, table of 4-byte
// offsets, item, and from there the offsets of its strings.
TEST_F(ZpdReader, ReadsCompiledRecords) {
    File f = Open(Compile(kModel));
    const DWORD paper = ZpdFindRecord(f.get(), "PaperSize");
    ZpdListHeader list = {};
    ASSERT_TRUE(ZpdReadListHeader(f.get(), paper + ZPD_LIST_HEADER_DELTA, &list));
    ASSERT_EQ(list.count, 2u);
    DWORD second = 0;
    // Each table slot takes 4 bytes, so adding 4 selects the second item, A3.
    ASSERT_TRUE(ZpdRead4(f.get(), list.indexTable + 4, &second));
    ZpdOptionItem item = {};
    ASSERT_TRUE(ZpdRead156(f.get(), second, &item));
    CHAR name[ZPD_STRING_BUFFER];
    WCHAR text[ZPD_STRING_BUFFER];
    ASSERT_TRUE(ZpdReadString(f.get(), item.name, name));
    ASSERT_TRUE(ZpdReadWideString(f.get(), item.text, text));
    EXPECT_STREQ(name, "A3");
    EXPECT_EQ(std::u16string(text), u"A3");
    EXPECT_EQ(item.value, 8);
    EXPECT_STREQ(item.parameter, "A3");

    const DWORD settings = ZpdFindRecord(f.get(), "FeatureSetting2");
    ASSERT_TRUE(ZpdReadListHeader(f.get(), settings + ZPD_LIST_HEADER_DELTA, &list));
    DWORD blockOffset = 0;
    ZpdSettingBlock block = {};
    ZpdSettingPair pair = {};
    // Settings have one more level than options: the table slot leads to a block, and the block
    // gives the count and the offset of its name and value pairs.
    ASSERT_TRUE(ZpdRead4(f.get(), list.indexTable, &blockOffset));
    ASSERT_EQ(ZpdReadAt(f.get(), &block, sizeof(block), blockOffset), sizeof(block));
    ASSERT_EQ(block.count, 1u);
    ASSERT_EQ(ZpdReadAt(f.get(), &pair, sizeof(pair), block.pairs), sizeof(pair));
    EXPECT_STREQ(pair.name, "Collate");
    EXPECT_STREQ(pair.value, "Enable");
}

TEST_F(ZpdReader, FileBackedReadsMatchTheImage) {
    const Bytes bytes = Compile(kModel);
    File image = Open(bytes);
    File file = OpenFileBacked(bytes);
    // Without this check the test could compare the memory image with itself and prove nothing.
    ASSERT_EQ(file->image, nullptr);
    for (const char* key : {"FeatureSetting", "PaperSize", "copies", "Paper"})
        EXPECT_EQ(ZpdFindRecord(file.get(), key), ZpdFindRecord(image.get(), key)) << key;
    CHAR a[32], b[32];
    ASSERT_TRUE(ZpdReadDefaultName(file.get(), "PaperSize", a, sizeof(a)));
    ASSERT_TRUE(ZpdReadDefaultName(image.get(), "PaperSize", b, sizeof(b)));
    EXPECT_STREQ(a, b);
    LONG ra[3], rb[3];
    const DWORD copies = ZpdFindRecord(image.get(), "Copies") + ZPD_RANGE_DELTA;
    ASSERT_TRUE(ZpdReadTriple(file.get(), copies, ra));
    ASSERT_TRUE(ZpdReadTriple(image.get(), copies, rb));
    EXPECT_EQ(std::memcmp(ra, rb, sizeof(ra)), 0);
}

TEST_F(ZpdReader, FailedFileReadIsReportedAsAllOnes) {
    // The file must be without its image, because reads served from memory would never touch the
    // handle replaced below.
    File f = OpenFileBacked(Compile(kModel));
    // A handle that cannot be read from stands in for a failing disk.
    const std::string path = zt::ScratchDir("zpd-w") + "/W.ZPD";
    HANDLE writeOnly =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    // The old handle is closed here because the structure holds only one; the new one then belongs
    // to the file and is not closed by the test.
    CloseHandle(f->file);
    f->file = writeOnly;
    BYTE dest[16] = {};
    // A failed read has its own result, separate from the 0 at the end of the file. That is why
    // the 4-byte and byte reads fail here although they succeed past the end.
    EXPECT_EQ(ZpdReadAt(f.get(), dest, 16, 8), ZPD_READ_FAILED);
    EXPECT_FALSE(ZpdRead4(f.get(), 8, dest));
    EXPECT_FALSE(ZpdReadBytes(f.get(), 8, 16, dest));
    EXPECT_FALSE(ZpdRead16(f.get(), 8, dest));
    CHAR text[ZPD_STRING_BUFFER];
    EXPECT_FALSE(ZpdReadString(f.get(), 8, text));
    // A search has no way to report the error, so an unreadable directory looks like a missing
    // key.
    EXPECT_EQ(ZpdFindRecord(f.get(), "PaperSize"), 0u);
}

TEST_F(ZpdReader, OpenFailsForMissingFile) {
    EXPECT_EQ(ZpdOpen(Wide(zt::ScratchDir("zpd-none") + "/NONE.ZPD").c_str()), nullptr);
    EXPECT_EQ(ZpdOpen(nullptr), nullptr);
    File f = Open(Bytes{});  // an empty file opens and reads nothing
    BYTE dest[4];
    EXPECT_EQ(ZpdReadAt(f.get(), dest, 4, 0), 0u);
    EXPECT_EQ(ZpdFindRecord(f.get(), "Any"), 0u);
}

TEST_F(ZpdReader, HostileOffsetsStayInsideTheFile) {
    // A key whose list header, default item and string offsets all point past the end.
    Bytes b = Image(200, 8);
    // The entry's next offset equals the directory end, so the chain has this one key. The three
    // words written after it are its list fields.
    PutEntry(b, 8, "Key", 200);
    Put32(b, 8 + 52, 0xFFFFFFFF);   // count
    Put32(b, 8 + 56, 0xFFFFFFF0);   // default item
    Put32(b, 8 + 60, 0x7FFFFFFF);   // index table
    PutEntry(b, 100, "Key2", 200);  // not in the chain: the first entry's next ends it
    b.resize(200);
    b[198] = 'Z';
    b[199] = 'Q';
    File f = Open(b);
    CHAR name[16];
    EXPECT_FALSE(ZpdReadDefaultName(f.get(), "Key", name, sizeof(name)));
    EXPECT_EQ(ZpdFindRecord(f.get(), "Key2"), 0u);  // not in the chain
    DWORD word = 0;
    // The offset plus 4 wraps around to 3, which lies inside the file. The call succeeds like
    // other 4-byte reads past the end, and `word` keeps its value.
    EXPECT_TRUE(ZpdRead4(f.get(), 0xFFFFFFFFu, &word));
    EXPECT_EQ(word, 0u);
    WCHAR wide[ZPD_STRING_BUFFER];
    EXPECT_FALSE(ZpdReadWideString(f.get(), 0xFFFFFFFEu, wide));
    CHAR text[ZPD_STRING_BUFFER];
    ASSERT_TRUE(ZpdReadString(f.get(), 198, text));  // the file's end ends the string
    EXPECT_STREQ(text, "ZQ");
}

// Needs the data files from the build in the binary folder, so it fails when they have not been
// built.
TEST_F(ZpdReader, DefaultModelDataFile) {
    File f(ZpdOpen(Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str()));
    ASSERT_NE(f, nullptr) << "build/bin/ZELTOR_D.ZPD";
    for (const char* key : {"FeatureSetting", "DevInfo", "PaperSizeFigure", "Copies", "PaperSize", "Version"})
        EXPECT_NE(ZpdFindRecord(f.get(), key), 0u) << key;
    CHAR name[128];
    EXPECT_TRUE(ZpdReadDefaultName(f.get(), "PaperSize", name, sizeof(name)));
    LONG range[3];
    ASSERT_TRUE(ZpdReadTriple(f.get(), ZpdFindRecord(f.get(), "Copies") + ZPD_RANGE_DELTA, range));
    EXPECT_EQ(range[0], 9999);
    EXPECT_EQ(range[1], 1);

    File version(ZpdOpen(Wide(zt::BinDir() + "/ZELTOR__.ZPD").c_str()));
    ASSERT_NE(version, nullptr);
    ZpdKeyEntry entry = {};
    ASSERT_TRUE(ZpdReadKeyEntry(version.get(), ZpdFindRecord(version.get(), "Version"), &entry));
    ZpdTextItem item = {};
    // A text key's entry leads straight to its first text item, and that item holds the offsets of
    // its name and of its 8-bit text.
    ASSERT_TRUE(ZpdRead16(version.get(), entry.firstTextItem, &item));
    CHAR text[ZPD_STRING_BUFFER];
    ASSERT_TRUE(ZpdReadString(version.get(), item.name, text));
    EXPECT_STREQ(text, "Ver_driver");
    ASSERT_TRUE(ZpdReadString(version.get(), item.text8, text));
    EXPECT_STREQ(text, "1.0.0.0");
}

}  // namespace

// The settings records: their field tables, the compiled default images, the fixed halftone
// header and the OEMDEV checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "settings_fields.h"
#include "settings_records.h"

namespace {

// Builds the value byte by byte, lowest byte first, so neither the alignment of the offset nor the
// byte order of the machine matters. The bytes 9A 1A 00 00 give 0x9A + 0x1A00 = 6810. The width
// must be at most 4, because a DWORD cannot be shifted by 32 bits or more.
DWORD ReadLE(const void* record, size_t offset, size_t width) {
    const BYTE* p = static_cast<const BYTE*>(record) + offset;
    DWORD v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
    return v;
}

// Linear search by text, not by pointer. The result points into the table itself, and nullptr
// means the key is absent, so callers assert on it before they read a member.
const SettingsField* FindField(const SettingsField* fields, DWORD count, const std::string& name) {
    for (DWORD i = 0; i < count; ++i)
        if (name == fields[i].pszName) return &fields[i];
    return nullptr;
}

// Records on the heap, filled with a pattern so that a fill that skips bytes shows. Members of the
// packed records are compared as values (unary +): a reference to one may be misaligned.
std::unique_ptr<OEMDEV> PatternedOemDev(BYTE pattern) {
    auto p = std::make_unique<OEMDEV>();
    // Replaces the zeros that make_unique left, so even a pattern of 0 is an explicit choice of
    // the test.
    std::memset(p.get(), pattern, sizeof(OEMDEV));
    return p;
}

// Pairs a field table with the record it describes. The count is in table entries and the size is
// in bytes; the pointers refer to the static tables and own nothing.
struct RecordTable {
    const char* name;
    const SettingsField* fields;
    DWORD count;
    DWORD size;
};

const RecordTable kTables[] = {
    {"OEMDEV", kOemDevFields, kOemDevFieldCount, sizeof(OEMDEV)},
    {"DEVOPTION", kDevOptionFields, kDevOptionFieldCount, sizeof(DEVOPTION)},
};

}  // namespace

// Every byte of each record belongs to exactly one field or reserved range of its table, and the
// keys are unique texts without blanks.
TEST(SettingsFieldTables, CoverEveryByteOnce) {
    for (const RecordTable& t : kTables) {
        SCOPED_TRACE(t.name);
        // One counter per byte of the record. After the walk, 0 marks a gap between fields and 2
        // or more marks an overlap.
        std::vector<int> owners(t.size, 0);
        std::set<std::string> names;
        for (DWORD i = 0; i < t.count; ++i) {
            const SettingsField& f = t.fields[i];
            SCOPED_TRACE(f.pszName);
            EXPECT_TRUE(names.insert(f.pszName).second) << "duplicate name";
            EXPECT_EQ(std::string(f.pszName).find(' '), std::string::npos);
            ASSERT_GE(f.count, 1);
            // An array needs a nonzero stride, otherwise its elements would all land on the same
            // bytes; a single field must state 0.
            EXPECT_EQ(f.count == 1, f.stride == 0);
            for (DWORD e = 0; e < f.count; ++e)
                for (DWORD b = 0; b < f.width; ++b) {
                    // For PTInfoEach[%d].szKey (offset 180, width 32, count 11, stride 45) the
                    // last element starts at 180 + 10 * 45 = 630 and ends at byte 661. The bytes
                    // up to the next row belong to the other fields of the row.
                    const DWORD at = f.offset + e * f.stride + b;
                    // Has to be an ASSERT placed before the increment: it leaves the test instead
                    // of letting a bad table entry write past the end of the vector.
                    ASSERT_LT(at, t.size);
                    ++owners[at];
                }
        }
        for (DWORD b = 0; b < t.size; ++b) ASSERT_EQ(owners[b], 1) << "byte " << b;
    }
    // The checksum has to be the final word, 11332 + 4 = 11336, since the sum runs over the words
    // in front of it.
    const SettingsField& last = kOemDevFields[kOemDevFieldCount - 1];
    EXPECT_STREQ(last.pszName, "dwCheckSum");
    EXPECT_EQ(last.offset, 11332);
    EXPECT_EQ(last.width, 4);
}

// The key texts the settings text will use, with their places in the record.
TEST(SettingsFieldTables, KeysNameTheirFields) {
    // The expected numbers are written out by hand and not taken from offsetof, so a member that
    // moves in the struct together with its table entry still fails here.
    struct Case {
        const char* key;
        WORD offset, width;
        BYTE kind, count;
        WORD stride;
    } const cases[] = {
        {"sizPaper.cx", 76, 2, SFK_I16, 1, 0},
        {"InTrayPPFValue.szPPFName", 675, 128, SFK_WCHAR, 1, 0},
        {"PTInfoEach[%d].szKey", 180, 32, SFK_CHAR, 11, 45},
        {"PTInfoEach[%d].nPaperPrePunched", 224, 1, SFK_U8, 11, 45},
        {"ColorAdjustMFP.EachText.Match.nBrightness", 5529, 1, SFK_I8, 1, 0},
        {"SubTTFontName[%d]", 7020, 32, SFK_CHAR, 27, 32},
        {"bySubPrnFontIndex[%d]", 7884, 1, SFK_U8, 27, 1},
        {"SubTTFontNameNumber[%d]", 8780, 4, SFK_I32, 27, 4},
        {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray", 9936, 2, SFK_I16, 1, 0},
        {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nValueMediaPunch", 10748, 1, SFK_U8, 1, 0},
        {"byReserved10749", 10749, 537, SFK_RESERVED, 1, 0},
        {"hPrinter", 64, 8, SFK_HANDLE, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The "%d" is part of the stored key and is matched literally: one table entry stands for
        // all elements of an array.
        const SettingsField* f = FindField(kOemDevFields, kOemDevFieldCount, c.key);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->offset, c.offset);
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->count, c.count);
        EXPECT_EQ(f->stride, c.stride);
    }
    const SettingsField* rows = FindField(kDevOptionFields, kDevOptionFieldCount, "TrayInfo[%d].nEntryNameIndex");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->offset, 306);
    EXPECT_EQ(rows->count, DEVOPTION_TRAY_COUNT);
    EXPECT_EQ(rows->stride, DEVOPTION_TRAY_ROW_SIZE);
    const SettingsField* values = FindField(kDevOptionFields, kDevOptionFieldCount, "nOptionValue[%d]");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->offset, 6984);
    EXPECT_EQ(values->count, DEVOPTION_OPTION_MAX);
}

TEST(SettingsRecords, SizesAndPlaces) {
    // The places follow from each other: 224 + 11336 = 11560 for the marker, and 11576 + 132 =
    // 11708 for the DEVOPTION that follows the halftone header. A size change in one record
    // therefore shows up in several rows.
    struct Case {
        const char* what;
        size_t got, want;
    } const cases[] = {
        {"OEMDEV", sizeof(OEMDEV), 11336},
        {"DEVOPTION", sizeof(DEVOPTION), 7824},
        {"DEVHTINFO", sizeof(DEVHTINFO), 132},
        {"DEVMODEEXT", sizeof(DEVMODEEXT), 8100},
        {"DriverDevMode", sizeof(DriverDevMode), 11568},
        {"DevModeWork", sizeof(DevModeWork), 19680},
        {"OEMDEV in DriverDevMode", offsetof(DriverDevMode, OEMDev), 224},
        {"marker in DriverDevMode", offsetof(DriverDevMode, dwMarker), 11560},
        {"DEVMODEEXT in DevModeWork", offsetof(DevModeWork, DevModeExt), 11576},
        {"DEVOPTION in DevModeWork", offsetof(DevModeWork, DevModeExt) + offsetof(DEVMODEEXT, DevOption), 11708},
        {"WmkInfo in OEMDEV", offsetof(OEMDEV, WmkInfo), 3794},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The compiled built-in image: header, plain and built-in values, the two reserved ranges with a
// value, texts, the font rows, and the checksum; nothing of the memory it was written over stays.
TEST(CompiledOemDevDefaults, WritesTheBuiltInImage) {
    auto oem = PatternedOemDev(0xAA);
    FillCompiledOemDevDefaults(oem.get());

    EXPECT_EQ(+oem->dwSize, 11336u);
    EXPECT_EQ(std::memcmp(oem->dwSignature, "RADO", 4), 0);
    EXPECT_EQ(+oem->dwVersion, 1u);
    EXPECT_EQ(+oem->dwRecordSize, 11336u);
    // The array initialiser fills the remainder with zeros, so comparing all 16 bytes also checks
    // that nothing of the 0xAA pattern is left behind the text.
    const char model[16] = "TL8810";
    const char pdl[16] = "PCLXL";
    EXPECT_EQ(std::memcmp(oem->szModelCode, model, 16), 0);
    EXPECT_EQ(std::memcmp(oem->szPdlName, pdl, 16), 0);
    EXPECT_EQ(+oem->hPrinter, nullptr);

    EXPECT_EQ(+oem->nOrientation, 1);
    EXPECT_EQ(+oem->nPaperSize, 9);
    EXPECT_EQ(+oem->sizPaper.cx, 2100);
    EXPECT_EQ(+oem->sizPaper.cy, 2970);
    EXPECT_EQ(+oem->rcMargin.bottom, 43);
    EXPECT_EQ(+oem->sizInUserDefPaperIN.cy, 1169);
    EXPECT_EQ(+oem->nOutPaperSize, 357);
    EXPECT_EQ(+oem->nDefaultSource, 7);
    EXPECT_EQ(+oem->nMediaType, 257);
    EXPECT_EQ(+oem->PTInfoAuto.nPaperType2, 256);
    for (const OemPaperTypeInfo& row : oem->PTInfoEach) {
        EXPECT_EQ(+row.szKey[0], 0);
        EXPECT_EQ(+row.nPaperWeight, 257);
        EXPECT_EQ(+row.nPaperColor, 257);
    }
    EXPECT_EQ(+oem->nFrontCoverTray, 32767);
    EXPECT_EQ(+oem->CoverMFP.nPIBCoverTray, 1001);
    EXPECT_EQ(+oem->WmkInfo.wSize, 72);
    EXPECT_EQ(+oem->WmkInfo.bBkGrnd, 1);
    EXPECT_EQ(+oem->nFormListPos, -1);
    EXPECT_EQ(+oem->nFormListPos2p, -1);
    EXPECT_EQ(+oem->nResoHV, 848);
    EXPECT_EQ(+oem->nChkBlankRatio, 75);
    EXPECT_EQ(+oem->byDeviceFontCount, 128);
    EXPECT_EQ(+oem->Offset_SortOffSheets, 1);
    // Read by byte offset instead of through a member: the two bytes must be 01 00.
    EXPECT_EQ(ReadLE(oem.get(), 3264, 2), 1u);
    EXPECT_EQ(+oem->byReserved8900[0], 0);
    EXPECT_EQ(+oem->byReserved8900[1], 5);
    // The comparison covers all 41 characters, 82 bytes, so the unused tail of each profile name
    // has to be zero too.
    const char16_t sRGB[41] = u"sRGB";
    EXPECT_EQ(std::memcmp(oem->CharRGBSc.szProfileName, sRGB, sizeof(sRGB)), 0);
    EXPECT_EQ(std::memcmp(oem->GraphRGBSc.szProfileName, sRGB, sizeof(sRGB)), 0);

    // Reserved ranges without a value and fields that only a start-up rule sets stay zero.
    for (DWORD i = 0; i < kOemDevFieldCount; ++i) {
        const SettingsField& f = kOemDevFields[i];
        // Two kinds of field must be zero: reserved ranges whose table value is 0, and start-up
        // fields. The checksum word is exempt because the fill stores the sum there, and a
        // reserved range with a nonzero table value is skipped.
        const bool zero = (f.kind == SFK_RESERVED && f.defKind == SDK_VALUE && f.defValue == 0) ||
                          (f.defKind == SDK_STARTUP && f.offset != offsetof(OEMDEV, dwCheckSum));
        if (!zero) continue;
        for (DWORD e = 0; e < f.count; ++e)
            for (DWORD b = 0; b < f.width; ++b)
                ASSERT_EQ(reinterpret_cast<const BYTE*>(oem.get())[f.offset + e * f.stride + b], 0)
                    << f.pszName << " element " << e << " byte " << b;
    }

    // Nothing here calls OEMDevStoreChecksum, so the fill must store the sum itself, after its
    // last other write.
    EXPECT_TRUE(OEMDevChecksumMatches(oem.get()));
    // 0x55 differs from 0xAA in every bit, so a byte the fill skips cannot be equal in both
    // images, even where no single expectation looks at it.
    auto again = PatternedOemDev(0x55);
    FillCompiledOemDevDefaults(again.get());
    EXPECT_EQ(std::memcmp(oem.get(), again.get(), sizeof(OEMDEV)), 0);
}

TEST(CompiledOemDevDefaults, HoldsTheBuiltInFontRows) {
    auto oem = PatternedOemDev(0);
    FillCompiledOemDevDefaults(oem.get());
    // The rows below are indexed by this number, so a different count ends the test here.
    ASSERT_EQ(+oem->SubFontEntryNum, 9);
    // Each row is spread over parallel arrays in the record that share one index: the TrueType
    // name, the device name, the font number and the name sum.
    struct Row {
        const char* trueType;
        const char* device;
        BYTE font;
    } const rows[] = {
        {"Arial", "Arial", 5},
        {"Courier New", "Courier", 11},
        {"Times New Roman", "Times New Roman", 23},
        {"Symbol", "Symbol", 20},
        {"Wingdings", "Wingdings", 26},
        {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "HGGothic-Bold", 29},
        {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "HGPGothic-Bold", 30},
        {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", "HGMincho-Light", 31},
        {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", "HGPMincho-Light", 32},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(oem->SubTTFontName[i], rows[i].trueType);
        EXPECT_STREQ(oem->SubPrnFontName[i], rows[i].device);
        EXPECT_EQ(+oem->bySubPrnFontIndex[i], rows[i].font);
        // The name sum counts the bytes as unsigned: the code-page-932 names sum high bytes.
        LONG sum = 0;
        // Where char is signed, 0x82 would add -126 instead of 130, hence the cast. For "Arial"
        // the sum is 65 + 114 + 105 + 97 + 108 = 489.
        for (const char* p = rows[i].trueType; *p; ++p) sum += static_cast<unsigned char>(*p);
        EXPECT_EQ(+oem->SubTTFontNameNumber[i], sum);
    }
    // Spelled out without the loop above, as a check on the loop itself. The total is 1383; with
    // signed bytes the six high ones would each lose 256 and give -153.
    EXPECT_EQ(+oem->SubTTFontNameNumber[5],
              0x82 + 0x6c + 0x82 + 0x72 + 0x20 + 0x83 + 0x53 + 0x83 + 0x56 + 0x83 + 0x62 + 0x83 + 0x4e);
    for (size_t i = 9; i < OEMDEV_SUBFONT_MAX; ++i) {
        EXPECT_EQ(+oem->SubTTFontName[i][0], 0);
        EXPECT_EQ(+oem->SubTTFontNameNumber[i], 0);
    }
}

TEST(CompiledDevOptionDefaults, WritesTheBuiltInImage) {
    auto dev = std::make_unique<DEVOPTION>();
    std::memset(dev.get(), 0xAA, sizeof(DEVOPTION));
    FillCompiledDevOptionDefaults(dev.get());
    for (const DevOptionTrayInfo& row : dev->TrayInfo) {
        EXPECT_EQ(+row.szKey[0], 0);
        EXPECT_EQ(+row.nPaperSize, 9);
        EXPECT_EQ(+row.nPaperDir, 1);
        EXPECT_EQ(+row.nPaperType, 256);
        EXPECT_EQ(+row.nPaperColor, 257);
        EXPECT_EQ(+row.byReserved47[0], 0);
        EXPECT_EQ(+row.nEntryNameIndex, -2);
        EXPECT_EQ(+row.szEntryName[0], 0);
    }
    EXPECT_EQ(+dev->nAutoAcquisition, 1);
    EXPECT_EQ(+dev->nDisplayConstMsg, 1);
    EXPECT_EQ(+dev->nOutputMethodPreserve, 1);
    EXPECT_EQ(+dev->nOptionCount, 0);
    // The value slots are cleared even though nOptionCount is 0, up to the far end of the array.
    EXPECT_EQ(+dev->nOptionValue[63], 0);
    const BYTE myTab[4] = {1, 0, 1, 1};
    EXPECT_EQ(std::memcmp(dev->byMyTabMode, myTab, 4), 0);
    EXPECT_EQ(+dev->bNoPaperName[11], 0);
    EXPECT_EQ(+dev->dwOverlaySharedKind, 0u);
}

TEST(CompiledDefaults, NullRecordsAreIgnored) {
    // These calls return nothing to check; the test passes this part by coming back from them
    // without touching memory.
    FillCompiledOemDevDefaults(nullptr);
    FillCompiledDevOptionDefaults(nullptr);
    FillCompiledHalftoneHeader(nullptr);
    FillBuiltInFontSubstitution(nullptr);
    BYTE image[8] = {};
    EXPECT_FALSE(FillSettingsDefaults(nullptr, 8, kOemDevFields, kOemDevFieldCount));
    // A table that does not fit the image leaves the image as it was.
    std::memset(image, 0xAA, sizeof(image));
    // The fit must be settled before the first write. If it were checked field by field, early
    // fields could already have replaced part of the pattern when a later one failed.
    EXPECT_FALSE(FillSettingsDefaults(image, sizeof(image), kOemDevFields, kOemDevFieldCount));
    for (BYTE b : image) EXPECT_EQ(b, 0xAA);
}

// The halftone header, word by word at the byte offsets the reset writes.
TEST(HalftoneHeader, HoldsTheFixedValues) {
    // The 33 words at steps of 4 cover 132 bytes, the full size of DEVHTINFO, so no byte of the
    // header goes unchecked.
    struct Word {
        size_t offset;
        DWORD value;
    } const words[] = {
        {0, 2},      {4, 7},     {8, 0},      {12, 6810},  {16, 3050},   {20, 0},      {24, 2260},
        {28, 6550},  {32, 0},    {36, 1810},  {40, 500},   {44, 0},      {48, 2000},   {52, 2450},
        {56, 65534}, {60, 5210}, {64, 2100},  {68, 0},     {72, 4750},   {76, 5100},   {80, 0},
        {84, 3324},  {88, 3474}, {92, 10000}, {96, 10000}, {100, 10000}, {104, 10000}, {108, 1422},
        {112, 952},  {116, 787}, {120, 495},  {124, 324},  {128, 248},
    };
    DEVHTINFO ht;
    std::memset(&ht, 0xAA, sizeof(ht));
    FillCompiledHalftoneHeader(&ht);
    for (const Word& w : words) EXPECT_EQ(ReadLE(&ht, w.offset, 4), w.value) << "byte " << w.offset;
}

// Known sums: the words are read little-endian, the sum wraps, and the checksum word itself is
// not part of the sum.
TEST(OEMDevChecksum, SumsTheWordsBeforeTheLast) {
    auto oem = PatternedOemDev(0);
    BYTE* bytes = reinterpret_cast<BYTE*>(oem.get());
    EXPECT_EQ(OEMDevChecksum(oem.get()), 0u);
    bytes[0] = 0x01;
    // Byte 11331 is the top byte of the last summed word, so it adds 0x80000000 to the 1 from the
    // first word. This proves both ends of the range are included.
    bytes[11331] = 0x80;
    EXPECT_EQ(OEMDevChecksum(oem.get()), 0x80000001u);
    std::memset(bytes, 0xFF, sizeof(OEMDEV));
    // The record has 11336 / 4 = 2834 words, of which 2833 are summed. Each word 0xFFFFFFFF counts
    // as -1 modulo 2^32, giving 0xFFFFF4EF; including the checksum word would give one less.
    EXPECT_EQ(OEMDevChecksum(oem.get()), static_cast<DWORD>(0u - 2833u));
    EXPECT_EQ(OEMDevChecksum(nullptr), 0u);
    // Null has to fail explicitly, although its sum is reported as 0.
    EXPECT_FALSE(OEMDevChecksumMatches(nullptr));
    OEMDevStoreChecksum(nullptr);
}

// One changed byte anywhere, the checksum word included, fails the check; storing the checksum
// again makes the record pass.
TEST(OEMDevChecksum, DetectsOneChangedByte) {
    // The last three offsets are the edges: 11331 is the final summed byte, while 11332 and 11335
    // are the first and last bytes of the checksum word.
    const size_t offsets[] = {0, 4, 16, 64, 675, 5529, 11331, 11332, 11335};
    for (size_t offset : offsets) {
        SCOPED_TRACE(offset);
        auto oem = PatternedOemDev(0);
        FillCompiledOemDevDefaults(oem.get());
        ASSERT_TRUE(OEMDevChecksumMatches(oem.get()));
        // Flipping one bit changes a single word by a power of two, which cannot vanish modulo
        // 2^32. At offset 675 that is bit 24 of word 168, a change of 0x01000000. In the checksum
        // word the sum stays and the stored value moves instead.
        reinterpret_cast<BYTE*>(oem.get())[offset] ^= 0x01;
        EXPECT_FALSE(OEMDevChecksumMatches(oem.get()));
        OEMDevStoreChecksum(oem.get());
        EXPECT_TRUE(OEMDevChecksumMatches(oem.get()));
    }
}

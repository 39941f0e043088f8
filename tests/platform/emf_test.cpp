// Metafiles: the corpus page read and enumerated, and damaged files refused whole or their damaged
// records refused when played, never read past.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "win/gdi.h"

namespace {

// Lays out the header record at fixed byte offsets over a zeroed buffer, so a field not put here
// reads as 0. The caller passes the totals for the whole file, this header included.
std::vector<BYTE> Header(DWORD totalBytes, DWORD records) {
    std::vector<BYTE> h(108, 0);
    auto put = [&](size_t off, DWORD v) { std::memcpy(h.data() + off, &v, 4); };
    put(0, EMR_HEADER);
    put(4, 108);
    put(24, 0);
    put(28, 0);
    put(32, 2100);  // frame: 21 x 29.7 mm
    put(36, 2970);
    put(40, ENHMETA_SIGNATURE);
    put(44, 0x10000);
    put(48, totalBytes);
    put(52, records);
    // The handle count is a 16-bit field with a reserved one after it, so this four-byte write
    // sets the count to 4 and the other to 0. The object index 9 in a case below lies past such a
    // table.
    put(56, 4);    // handles
    put(72, 800);  // reference device: 800 x 1131 pixels, 210 x 297 mm
    put(76, 1131);
    put(80, 210);
    put(84, 297);
    return h;
}

void Append(std::vector<BYTE>& out, const std::vector<DWORD>& words) {
    for (DWORD w : words) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &w, 4);
    }
}

// A metafile of the given records (each a list of words, type and size first) and EOF.
std::vector<BYTE> Metafile(std::vector<std::vector<DWORD>> records) {
    // The body comes first because the header needs its size. One 16-byte record gives 108 + 16 +
    // 20 = 144 bytes and 3 records, the header and EOF being counted too.
    std::vector<BYTE> body;
    for (auto& r : records) Append(body, r);
    Append(body, {EMR_EOF, 20, 0, 16, 20});
    std::vector<BYTE> all = Header(static_cast<DWORD>(108 + body.size()), static_cast<DWORD>(records.size() + 2));
    for (BYTE b : body) all.push_back(b);
    return all;
}

TEST(Metafile, CorpusPageIsReadAndEnumerated) {
    std::ifstream in(std::string("/work/shared/corpus/shapes.emf"), std::ios::binary);
    if (!in) GTEST_SKIP() << "no corpus";
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    ASSERT_GE(GetEnhMetaFileHeader(emf, sizeof h, &h), 88u);
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    // Filled in by the callback, which captures nothing so that it can convert to a plain function
    // pointer, and reaches this struct through the LPARAM.
    struct Count {
        int records = 0;
        DWORD last = 0;
    } count;
    EnumEnhMetaFile(
        nullptr, emf,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM p) {
            auto* c = reinterpret_cast<Count*>(p);
            ++c->records;
            c->last = r->iType;
            // A nonzero result asks for the next record; 0 would end the enumeration early and
            // leave the count short of nRecords.
            return 1;
        },
        &count, nullptr);
    EXPECT_EQ(static_cast<DWORD>(count.records), h.nRecords);
    EXPECT_EQ(count.last, static_cast<DWORD>(EMR_EOF));
    EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), h.nBytes);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

TEST(Metafile, DamagedFilesAreRefusedWhole) {
    // The header lies at 0, the move record at 108 and EOF at 124, 144 bytes in all. This file
    // must load, or the refusals below would prove nothing about the damage.
    const std::vector<BYTE> good = Metafile({{27, 16, 10, 10}});  // MOVETOEX
    ASSERT_NE(SetEnhMetaFileBits(static_cast<UINT>(good.size()), good.data()), nullptr);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", std::vector<BYTE>(good.begin(), good.end() - 8)});
    auto past = good;
    DWORD big = 4000;
    std::memcpy(past.data() + 108 + 4, &big, 4);  // the first record's size past the end
    cases.push_back({"a record size past the end", past});
    auto odd = good;
    // A record's head is its type and size, 8 bytes, so a size of 6 cannot hold it, and stepping
    // on by 6 would also lose the four-byte alignment.
    DWORD six = 6;
    std::memcpy(odd.data() + 108 + 4, &six, 4);
    cases.push_back({"a record smaller than its head", odd});
    // With no records given, EOF itself starts at 108. Changing the low byte of its type keeps its
    // size of 20, so the sizes still add up and the missing end is the one thing wrong.
    auto noEof = Metafile({});
    noEof[108] = 27;  // the EOF record becomes another kind
    cases.push_back({"no end record", noEof});
    auto signature = good;
    signature[40] = 'X';
    cases.push_back({"no signature", signature});
    cases.push_back({"shorter than a header", std::vector<BYTE>(good.begin(), good.begin() + 60)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the code read afterwards comes from this call and not from the case
        // before.
        SetLastError(0);
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data()), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
}

// These files load, since their record sizes add up. What is false is a count, index or offset
// inside a record, which comes to light when it is played.
TEST(Metafile, RecordsWithCountsPastTheirSizeAreRefusedWhenPlayed) {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const RECT frame{0, 0, 800, 1131};
    // The second word is the record's true size, such as 36 for nine words. 0x40000000 points of 8
    // bytes come to 0x200000000, which is 0 in 32 bits, so a check in 32-bit arithmetic would let
    // them through. The 100 short points need 400 bytes where 4 are left.
    struct Case {
        const char* name;
        std::vector<DWORD> record;
    } cases[] = {
        {"a huge point count", {4, 36, 0, 0, 0, 0, 0x40000000, 1, 1}},           // POLYLINE
        {"16-bit points past the end", {87, 32, 0, 0, 0, 0, 100, 0}},            // POLYLINE16
        {"poly counts past the end", {8, 40, 0, 0, 0, 0, 0x10000000, 4, 3, 3}},  // POLYPOLYGON
        {"object index past the table", {39, 24, 9, 0, 0, 0}},                   // CREATEBRUSHINDIRECT
        {"a restore with nothing saved", {34, 12, 0xFFFFFFFFu}},                 // RESTOREDC -1
        {"a region larger than its record", {75, 24, 1000, RGN_COPY, 32, 1}},    // EXTSELECTCLIPRGN
        {"a pattern's bitmap outside the record", {94, 32, 1, 0, 5000, 40, 5040, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Metafile({c.record});
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        SetLastError(0);
        EXPECT_FALSE(PlayEnhMetaFile(dc, emf, &frame));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        DeleteEnhMetaFile(emf);
    }
    // State records play on any DC, and the DC's state is the same afterwards.
    SetROP2(dc, R2_XORPEN);
    // The restore of -1, refused above with nothing saved, has a saved state to go back to here.
    // That state already has the new operation and map mode, so both are still changed when the
    // records end, and it is the play that must put the DC back.
    const auto state = Metafile({{20, 12, R2_BLACK}, {17, 12, MM_LOMETRIC}, {33, 8}, {34, 12, 0xFFFFFFFFu}});
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(state.size()), state.data());
    EXPECT_TRUE(PlayEnhMetaFile(dc, emf, &frame));
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    UINT played = 0, skipped = 0;
    ASSERT_TRUE(PlatEnhMetaFilePlayCounts(emf, &played, &skipped));
    // The four records plus the header and EOF.
    EXPECT_EQ(played, 6u);
    EXPECT_EQ(skipped, 0u);
    DeleteEnhMetaFile(emf);
    DeleteDC(dc);
}

// A record that cannot be played is left out and the rest of the page plays; the play then fails with
// the cause, and each record left out is named with its own.
TEST(Metafile, RecordsThatCannotBePlayedAreLeftOutAndReported) {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const RECT frame{0, 0, 800, 1131};
    const std::vector<DWORD> moveTo{27, 16, 10, 10}, pixelFormat{104, 12, 0}, setRop2{20, 12, R2_BLACK};
    const std::vector<DWORD> badPolyline{4, 36, 0, 0, 0, 0, 0x40000000, 1, 1}, unknown{200, 8};
    struct Case {
        const char* name;
        std::vector<std::vector<DWORD>> records;
        // Compared only when something is left out, so the first row's ERROR_SUCCESS is not
        // checked.
        DWORD error;
        UINT played;  // with the header and the end
        // Type and cause, in file order. In the last row the play reports ERROR_INVALID_DATA
        // although the unsupported record came first, so the play's error is not simply the first
        // cause met.
        std::vector<std::pair<DWORD, DWORD>> left;
    } cases[] = {
        {"every record plays", {moveTo, setRop2}, ERROR_SUCCESS, 4, {}},
        {"kinds this platform does not play",
         {moveTo, pixelFormat, setRop2, unknown},
         ERROR_NOT_SUPPORTED,
         4,
         {{104, ERROR_NOT_SUPPORTED}, {200, ERROR_NOT_SUPPORTED}}},
        {"a damaged record among them",
         {pixelFormat, badPolyline, moveTo},
         ERROR_INVALID_DATA,
         3,
         {{104, ERROR_NOT_SUPPORTED}, {4, ERROR_INVALID_DATA}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Metafile(c.records);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        SetLastError(0);
        EXPECT_EQ(PlayEnhMetaFile(dc, emf, &frame), c.left.empty() ? TRUE : FALSE);
        if (!c.left.empty()) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        UINT played = 0, skipped = 0;
        ASSERT_TRUE(PlatEnhMetaFilePlayCounts(emf, &played, &skipped));
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(skipped, c.left.size());
        std::vector<std::pair<DWORD, DWORD>> left;
        DWORD type = 0, why = 0;
        // The index runs one past the last record left out, and the FALSE returned there ends the
        // loop.
        for (UINT i = 0; PlatEnhMetaFileLeftOut(emf, i, &type, &why); ++i) left.emplace_back(type, why);
        EXPECT_EQ(left, c.left);
        DeleteEnhMetaFile(emf);
    }
    DeleteDC(dc);
}

// Frame edges anywhere in their range, and play rectangles as wide as a RECT holds: the frame map
// is worked out without overflowing (the sanitizer build stops on an overflow) and the play ends.
TEST(Metafile, FramesAtTheEndsOfTheRangeMapWithoutOverflow) {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The minimum is computed because 2147483648 does not fit a 32-bit LONG and so cannot be
    // written as a negated LONG literal. From kMin to kMax the width is 4294967295, more than a
    // LONG holds.
    constexpr LONG kMax = 0x7FFFFFFF, kMin = -kMax - 1;
    struct Case {
        const char* name;
        LONG frame[4];  // left, top, right, bottom (0.01 mm)
        RECT to;
    } cases[] = {
        {"right and bottom at the maximum", {0, 0, kMax, kMax}, {0, 0, 800, 1131}},
        {"left and top at the minimum", {kMin, kMin, 2100, 2970}, {0, 0, 800, 1131}},
        {"the whole range", {kMin, kMin, kMax, kMax}, {0, 0, 800, 1131}},
        {"a play rectangle across the whole range", {0, 0, 2100, 2970}, {kMin, kMin, kMax, kMax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = Metafile({{27, 16, 10, 10}, {54, 16, 100, 100}});  // MOVETOEX, LINETO
        for (int i = 0; i < 4; ++i) std::memcpy(bytes.data() + 24 + 4 * i, &c.frame[i], 4);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        // The result is left unchecked: what counts is that the call returns, whether or not it
        // reports success.
        PlayEnhMetaFile(dc, emf, &c.to);
        DeleteEnhMetaFile(emf);
    }
    DeleteDC(dc);
}

}  // namespace

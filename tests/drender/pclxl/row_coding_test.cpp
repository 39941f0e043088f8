// Row coders: PackBits rows decoded by an independent decoder (Pillow, run as a script), delta rows by
// the test decoder; the ink tests.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "drender_fixture.h"
#include "row_coding.h"
#include "test_root.h"

namespace {

// Checks the coders that turn raster rows into PackBits or delta-row bytes, and the tests that
// tell whether a row has ink. Each coder meets fixed byte sequences first and then random rows,
// which must decode back unchanged. PackBits rows pass through a temporary file to a Python
// script, whose output lines are matched in row order; delta rows are also compared with a plain
// byte-by-byte coder. The ink tests use small handmade rows on both sides of the white limit.
std::string Hex(const std::vector<uint8_t>& b) {
    std::string s;
    char h[3];
    for (uint8_t c : b) {
        std::snprintf(h, sizeof h, "%02x", c);
        s += h;
    }
    return s;
}

// The coder returns the bytes it wrote, and the buffer is cut to that. The two bytes beyond
// (3n+3)/2 are slack, since the random test holds the coder to the smaller size.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out((3 * row.size() + 3) / 2 + 2);
    out.resize(Rdr_PackBitsRow(out.data(), row.data(), static_cast<DWORD>(row.size())));
    return out;
}

TEST(PackBits, EdgeCasesOfTheVariant) {
    // A header below 0x80 announces one more literal byte than its value, so 0x02 copies three. A
    // header above 0x80 repeats the next byte 257 minus header times, so 0xFF gives two.
    struct Case {
        std::vector<uint8_t> row, coded;
    } cases[] = {
        {{0x07}, {0x00, 0x07}},
        {{0x01, 0x02}, {0x01, 0x01, 0x02}},
        {{0x41, 0x42, 0x43, 0x43, 0x43}, {0x02, 0x41, 0x42, 0x43, 0xFF, 0x43}},  // the literal keeps a pair's first
        {{5, 5}, {0xFF, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(Pack(c.row), c.coded) << Hex(c.row);
    // One run covers at most 128 bytes: 130 zeros become 0x81 for 128 copies and 0xFF for the
    // other two.
    std::vector<uint8_t> zeros(130, 0);
    EXPECT_EQ(Pack(zeros), (std::vector<uint8_t>{0x81, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(Rdr_PackBitsRow(zeros.data(), zeros.data(), 0), 0u);
    EXPECT_EQ(Rdr_PackBitsRow(nullptr, zeros.data(), 3), 0u);
}

TEST(PackBits, AnIndependentDecoderRestoresEveryRow) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> rows = {{1}, {9, 9}, std::vector<uint8_t>(300, 0xAA)};
    for (int n = 0; n < 60; ++n) {
        std::vector<uint8_t> row(1 + rng() % 400);
        // Runs and literals of every length, including 128 and 129.
        for (size_t i = 0; i < row.size();) {
            const size_t len = 1 + rng() % 140;
            // Only four run values, so neighbouring runs often join into a longer one.
            const uint8_t v = static_cast<uint8_t>(rng() % 4);
            const bool run = rng() % 2;
            for (size_t k = 0; k < len && i < row.size(); ++k, ++i) row[i] = run ? v : static_cast<uint8_t>(rng());
        }
        rows.push_back(row);
    }
    const std::string input = zt::SourceDir() + "/tests/drender/pclxl/packbits_decode.py";
    // A writable array, because mkstemp replaces the X characters in place.
    char name[] = "/tmp/zeltor-packbits-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The enclosing block closes the stream, so every line is flushed before the script reads
        // the file.
        std::ofstream out(name);
        for (const auto& row : rows) {
            const std::vector<uint8_t> coded = Pack(row);
            ASSERT_LE(coded.size(), (3 * row.size() + 3) / 2);
            // The decoded length goes ahead of the coded bytes.
            out << row.size() << " " << Hex(coded) << "\n";
        }
    }
    const std::string command = "/usr/bin/python3 " + input + " < " + name;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << "python3 with Pillow (python3-pil) decodes the rows";
    std::remove(name);
    std::istringstream lines(output);
    std::string line;
    for (const auto& row : rows) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, Hex(row));
    }
}

TEST(DeltaRow, EdgeCases) {
    std::vector<uint8_t> seed(300, 0), row = seed, out(400);
    EXPECT_EQ(Rdr_DeltaRow(row.data(), seed.data(), out.data(), 300), 0u) << "an unchanged row";
    EXPECT_EQ(Rdr_DeltaRow(row.data(), seed.data(), out.data(), 0), 0u);
    // The header holds the byte count less one in its top three bits and the distance in the low
    // five. Distance 40 fills those with 31 and leaves 9 for the next byte.
    row[40] = 0x77;
    DWORD n = Rdr_DeltaRow(row.data(), seed.data(), out.data(), 300);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), (std::vector<uint8_t>{0x1F, 0x09, 0x77}));
    row = seed;
    // 286 is 31 + 255 + 0: an extension byte of 255 means another follows, so the closing zero is
    // needed.
    row[286] = 0x55;
    n = Rdr_DeltaRow(row.data(), seed.data(), out.data(), 300);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), (std::vector<uint8_t>{0x1F, 0xFF, 0x00, 0x55}));
    row = seed;
    // Ten changed bytes split into eight, header 7 << 5 = 0xE0, and two, header 1 << 5 = 0x20 with
    // distance 0.
    for (int i = 0; i < 10; ++i) row[i] = static_cast<uint8_t>(i + 1);
    n = Rdr_DeltaRow(row.data(), seed.data(), out.data(), 300);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n),
              (std::vector<uint8_t>{0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}));
    const uint8_t first[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    n = Rdr_DeltaRowFirst(first, out.data(), 10);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n),
              (std::vector<uint8_t>{0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}));
}

// The delta-row coding taken a byte at a time, as the row format defines it: each run of changed bytes in
// pieces of up to eight, the first piece carrying the distance from the end of the one before.
std::vector<uint8_t> DeltaRowByBytes(const std::vector<uint8_t>& row, const std::vector<uint8_t>& seed) {
    std::vector<uint8_t> out;
    // last is the end of the previous changed run, so i - last is the unchanged gap to skip.
    // Unchanged bytes at the row's end produce no output.
    size_t i = 0, last = 0;
    while (i < row.size()) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < row.size() && row[end] != seed[end]) ++end;
        for (bool first = true; i < end; first = false) {
            const size_t piece = std::min<size_t>(end - i, 8);
            size_t offset = first ? i - last : 0;
            out.push_back(static_cast<uint8_t>(((piece - 1) << 5) | std::min<size_t>(offset, 31)));
            if (offset >= 31) {
                // The loop also takes an exact 255, so the byte pushed after it is below 255 and
                // ends the distance.
                for (offset -= 31; offset >= 255; offset -= 255) out.push_back(255);
                out.push_back(static_cast<uint8_t>(offset));
            }
            out.insert(out.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + piece));
            i += piece;
        }
        last = i;
    }
    return out;
}

TEST(DeltaRow, TheDecoderRestoresRandomRows) {
    std::mt19937 rng(11);
    for (int n = 0; n < 200; ++n) {
        const size_t len = 1 + rng() % 700;
        std::vector<uint8_t> seed(len), row(len);
        for (auto& b : seed) b = static_cast<uint8_t>(rng() % 3);
        row = seed;
        // Sparse and dense changes, with gaps long enough for extension bytes.
        const int changes = static_cast<int>(rng() % 40);
        // With no changes the coding is empty, and decoding must still return the seed row.
        for (int c = 0; c < changes; ++c) {
            const size_t at = rng() % len, run = 1 + rng() % 20;
            // Adding 1 to 200 always alters a byte, though overlapping runs can bring one back to
            // its seed value.
            for (size_t k = at; k < at + run && k < len; ++k) row[k] = static_cast<uint8_t>(row[k] + 1 + rng() % 200);
        }
        // Larger than the limit asserted below, so a coding slightly too long fails the assertion
        // instead of overrunning the buffer.
        std::vector<uint8_t> coded(len + (len + 7) / 8 + len / 255 + 8);
        coded.resize(Rdr_DeltaRow(row.data(), seed.data(), coded.data(), static_cast<LONG>(len)));
        ASSERT_LE(coded.size(), len + (len + 7) / 8) << "room the caller sizes";
        EXPECT_EQ(coded, DeltaRowByBytes(row, seed)) << "the words compared give the bytes' coding";
        std::vector<uint8_t> back;
        ASSERT_TRUE(zt::DecodeDeltaRow(seed, coded, back));
        EXPECT_EQ(back, row);
        std::vector<uint8_t> firstCoded(len + (len + 7) / 8);
        firstCoded.resize(Rdr_DeltaRowFirst(row.data(), firstCoded.data(), static_cast<DWORD>(len)));
        // The size depends on the length alone, as zero bytes are sent too: each full eight costs
        // nine bytes, and a remainder costs one header more. Ten bytes give 9 + 3 = 12.
        EXPECT_EQ(firstCoded.size(), (len / 8) * 9 + (len % 8 ? len % 8 + 1 : 0));
        ASSERT_TRUE(zt::DecodeDeltaRow(std::vector<uint8_t>(len, 0), firstCoded, back));
        EXPECT_EQ(back, row);
    }
}

TEST(InkTests, RowHasInk) {
    // Of the eight pixels that 254 and 255 can form, these six count as white and the two below as
    // ink, so a plain threshold per byte would not pass.
    const uint8_t white24[] = {255, 255, 255, 254, 254, 254, 255, 254, 255,
                               254, 254, 255, 255, 255, 254, 254, 255, 254};
    EXPECT_FALSE(Rdr_RowHasInk(white24, 24, 6 * 24));
    const uint8_t ink24a[] = {254, 255, 255}, ink24b[] = {255, 254, 254};
    EXPECT_TRUE(Rdr_RowHasInk(ink24a, 24, 24));
    EXPECT_TRUE(Rdr_RowHasInk(ink24b, 24, 24));
    const uint8_t rgbx[] = {254, 254, 254, 0, 255, 255, 255, 7};
    EXPECT_FALSE(Rdr_RowHasInk(rgbx, 32, 64)) << "the fourth byte does not count";
    // The last argument is the row width in bits: 16 stops before the zero byte, 24 includes it.
    const uint8_t bytes8[] = {255, 254, 0};
    EXPECT_FALSE(Rdr_RowHasInk(bytes8, 8, 16));
    EXPECT_TRUE(Rdr_RowHasInk(bytes8, 8, 24));
    // Low byte first, the pixels are 0x7FFF, which is white, and 0xFFFF, which counts as ink.
    const uint8_t w16[] = {0xFF, 0x7F, 0xFF, 0xFF};
    EXPECT_FALSE(Rdr_RowHasInk(w16, 16, 16));
    EXPECT_TRUE(Rdr_RowHasInk(w16, 16, 32));
    EXPECT_FALSE(Rdr_RowHasInk(bytes8, 12, 24)) << "an unknown depth";
}

class PaletteInk : public zt::PdevTest {};

TEST_F(PaletteInk, OnlyUsedNonWhiteEntriesCount) {
    const uint8_t grey[] = {255, 0};
    // The set bit in oneBit is the last of 16 pixels, so a width of 15 leaves it out.
    const uint8_t zeros[2] = {0, 0}, oneBit[2] = {0, 0x01};
    EXPECT_FALSE(Rdr_PaletteRowHasInk(pdev, zeros, 2, 1, grey, 2, 1, 16)) << "only the white entry is used";
    EXPECT_TRUE(Rdr_PaletteRowHasInk(pdev, oneBit, 2, 1, grey, 2, 1, 16));
    EXPECT_FALSE(Rdr_PaletteRowHasInk(pdev, oneBit, 2, 1, grey, 2, 1, 15)) << "the pixel lies past the row";
    const uint8_t allWhite[] = {255, 254};
    EXPECT_FALSE(Rdr_PaletteRowHasInk(pdev, oneBit, 2, 1, allWhite, 2, 1, 16));
    const uint8_t noWhite[] = {0, 10};
    EXPECT_TRUE(Rdr_PaletteRowHasInk(pdev, zeros, 2, 1, noWhite, 2, 1, 16));
    // Entry 0 is white, 1 black and 2 near-white. A row using just 0 and 2 has no ink; the final
    // nibble of 0x21 brings in entry 1.
    const uint8_t rgb[] = {255, 255, 255, 0, 0, 0, 254, 254, 254};
    const uint8_t nibbles[] = {0x02, 0x20};
    EXPECT_FALSE(Rdr_PaletteRowHasInk(pdev, nibbles, 2, 2, rgb, 9, 2, 16));
    const uint8_t nibbles1[] = {0x02, 0x21};
    EXPECT_TRUE(Rdr_PaletteRowHasInk(pdev, nibbles1, 2, 2, rgb, 9, 2, 16));
    const uint8_t eight[] = {0, 2, 1};
    EXPECT_TRUE(Rdr_PaletteRowHasInk(pdev, eight, 3, 2, rgb, 9, 3, 24));
    EXPECT_FALSE(Rdr_PaletteRowHasInk(pdev, eight, 3, 2, rgb, 9, 3, 16));
    // This comes last because the mark gives TRUE even for a white row, which would upset the
    // FALSE checks above.
    pdev->xl.fPageMarks = XL_MARK_IMAGE;
    EXPECT_TRUE(Rdr_PaletteRowHasInk(pdev, zeros, 2, 1, allWhite, 2, 1, 16)) << "the page already has an image mark";
}

}  // namespace

// The image writer and the bitmap entry points: the compression choice, rows decoded back, blocks,
// marks, grey conversions, pre-reduction, mirroring, source-free raster operations and the slide
// background rule.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "draw_fixture.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "rdr_job.h"
#include "win/engine.h"
#include "win/gdi.h"

// Allocations of the nothrow array form fail above a size while a test asks for it: the working memory
// of an image that cannot be had.
std::atomic<size_t> g_failArraysFrom{0};
// Replaces the operator for the whole test program. A limit of 0 switches the failure off;
// otherwise a request of the limit or more gets null, so with 30000 a request of 29,999 bytes
// still succeeds. A size of 0 asks malloc for one byte, because malloc(0) may return null, which a
// caller would take for a failure.
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    const size_t limit = g_failArraysFrom.load();
    if (limit && size >= limit) return nullptr;
    return std::malloc(size ? size : 1);
}
// The array forms have to be replaced together: what the new[] operators here take from malloc
// must go back through free.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The throwing form ignores the limit, so code that does not expect a failed allocation keeps
// working while a test has the limit set.
void* operator new[](size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

namespace {

using zt::DrawTest;
using zt::TestBrush;
using zt::TestClip;
using zt::TestPath;

// A bitmap the tests own: top-down unless bottomUp.
struct Bitmap {
    // The surface below points into this vector, so the vector must not be resized after
    // construction, and a copy of the struct would still point at the bits of the first one.
    std::vector<uint8_t> bits;
    SURFOBJ so{};
    Bitmap(LONG w, LONG h, ULONG format, bool bottomUp = false) {
        // A format not named here counts as 32 bits a pixel.
        const DWORD bpp = format == BMF_1BPP    ? 1
                          : format == BMF_4BPP  ? 4
                          : format == BMF_8BPP  ? 8
                          : format == BMF_16BPP ? 16
                          : format == BMF_24BPP ? 24
                                                : 32;
        // Rows are padded to whole 32-bit units: 41 pixels of 24 bits are 984 bits, (984 + 31) /
        // 32 = 31 units, so 124 bytes for 123 bytes of pixels.
        const LONG pitch = static_cast<LONG>((w * bpp + 31) / 32 * 4);
        bits.assign(static_cast<size_t>(pitch) * h, 0xFF);
        so.sizlBitmap = SIZEL{w, h};
        so.iBitmapFormat = format;
        so.iType = STYPE_BITMAP;
        so.pvBits = bits.data();
        so.lDelta = bottomUp ? -pitch : pitch;
        // For a bottom-up bitmap row 0 is the last one in memory, and the negative lDelta walks
        // back from there; pvBits stays at the lowest address in both cases.
        so.pvScan0 = bottomUp ? bits.data() + static_cast<size_t>(pitch) * (h - 1) : bits.data();
    }
    // Works for both directions through the sign of lDelta: with three bottom-up rows, Row(0) lies
    // two pitches into the bits and Row(2) at their start.
    uint8_t* Row(LONG y) { return static_cast<uint8_t*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta; }
    size_t Pitch() const { return static_cast<size_t>(so.lDelta < 0 ? -so.lDelta : so.lDelta); }
};

// A bitmap the engine made (top-down, white), which its raster services take.
struct EngineBitmap {
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
    EngineBitmap(LONG w, LONG h, ULONG format) {
        handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, format, BMF_TOPDOWN, nullptr));
        so = handle ? EngLockSurface(handle) : nullptr;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // is thrown and ends the test.
        if (!so) throw std::runtime_error("no engine bitmap");
        std::memset(so->pvBits, 0xFF, so->cjBits);
    }
    // The destructor gives up the handle and the lock, so a copy would release both twice.
    EngineBitmap(const EngineBitmap&) = delete;
    EngineBitmap& operator=(const EngineBitmap&) = delete;
    ~EngineBitmap() {
        // The lock goes first, since the surface is deleted by its handle and so is no longer used
        // by then.
        EngUnlockSurface(so);
        EngDeleteSurface(handle);
    }
    uint8_t* Row(LONG y) { return static_cast<uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta; }
};

// Decodes one row of PackBits data and leaves the position after it, so repeated calls take the
// rows of a block in turn. A control byte c from 0 up copies c + 1 bytes, a negative one repeats
// the next byte 1 - c times (0xFD is -3, so four copies) and -128 does nothing. A run that passes
// n is not cut, so the row comes out longer; input that ends early gives a shorter one.
std::vector<uint8_t> UnpackBits(const std::vector<uint8_t>& in, size_t& at, size_t n) {
    std::vector<uint8_t> out;
    while (out.size() < n && at < in.size()) {
        const int8_t c = static_cast<int8_t>(in[at++]);
        if (c >= 0) {
            for (int i = 0; i <= c && at < in.size(); ++i) out.push_back(in[at++]);
        } else if (c != -128) {
            const uint8_t v = at < in.size() ? in[at++] : 0;
            for (int i = 0; i < 1 - c; ++i) out.push_back(v);
        }
    }
    return out;
}

// The rows of every ReadImage of the stream decoded back (n bytes a row as the mode sends them).
std::vector<std::vector<uint8_t>> ImageRows(const zt::XlStream& s, size_t padded, size_t unpadded) {
    std::vector<std::vector<uint8_t>> rows;
    // The delta coder describes a row by its difference from the one before. The first is measured
    // against zeros, and the seed is kept from one ReadImage to the next.
    std::vector<uint8_t> seed(unpadded, 0);
    for (const zt::XlOperator& op : s.ops) {
        if (op.code != XL_OP_READ_IMAGE) continue;
        const int64_t mode = op.Int(XL_ATTR_COMPRESS_MODE), height = op.Int(XL_ATTR_BLOCK_HEIGHT);
        // A block has to start at the number of rows decoded so far, so gaps, overlaps and a
        // second image in the same stream show up here.
        EXPECT_EQ(op.Int(XL_ATTR_START_LINE), static_cast<int64_t>(rows.size()));
        size_t at = 0;
        for (int64_t r = 0; r < height; ++r) {
            if (mode == 0) {
                // Raw rows and run-length rows come with their padding, delta rows without it, so
                // a caller compares the unpadded part.
                rows.emplace_back(op.data.begin() + at, op.data.begin() + at + padded);
                at += padded;
            } else if (mode == 1) {
                rows.push_back(UnpackBits(op.data, at, padded));
            } else if (mode == 3) {
                // A delta row is led by its length in two bytes, low byte first: 05 01 means 261
                // bytes follow.
                const size_t n = op.data[at] | (op.data[at + 1] << 8);
                std::vector<uint8_t> row;
                EXPECT_TRUE(zt::DecodeDeltaRow(
                    seed, std::vector<uint8_t>(op.data.begin() + at + 2, op.data.begin() + at + 2 + n), row));
                at += 2 + n;
                seed = row;
                rows.push_back(row);
            }
        }
        // The rows must use up the data exactly. A JPEG block, mode 2, adds no rows above and so
        // fails here unless it is empty.
        EXPECT_EQ(at, op.data.size()) << "mode " << mode;
    }
    return rows;
}

class ImageTest : public DrawTest {
protected:
    // The two models are compiled once for the whole suite, since the tests only read them. They
    // differ in the PDLType setting: 2.1 allows delta row, 2.0 does not.
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("draw-images");
        for (int delta = 0; delta < 2; ++delta) {
            const std::string source = std::string(zt::kTestModelSource) +
                                       "settings DevInfo\n  PDLType = " + (delta ? "2.1" : "2.0") + "\nend\n";
            std::filesystem::create_directories(folder_ / (delta ? "delta" : "plain"));
            ASSERT_TRUE(zt::CompileFixture(source, folder_ / (delta ? "delta" : "plain") / "ZELTOR_D.ZPD"));
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override {
        DrawTest::SetUp();
        // A test starts with the model that allows delta row and switches by itself where it needs
        // the other.
        UseModel(true);
    }
    void TearDown() override {
        // Reset here too, so that a test that ends early does not leave allocations failing for
        // the ones after it.
        g_failArraysFrom = 0;
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
        DrawTest::TearDown();
    }
    // Switches the model for the calls that follow. The loaded data is counted and shared, so
    // every reference is released before the other folder is loaded; the last check proves that
    // the new data is the one in force.
    void UseModel(bool delta) {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_ / (delta ? "delta" : "plain")).c_str()));
        ASSERT_EQ(Rdr_ModelAllowsDeltaRow() != 0, delta);
    }
    static std::filesystem::path folder_;
};
std::filesystem::path ImageTest::folder_;

TEST_F(ImageTest, TheCompressionChoice) {
    // The setting is what the user's data holds and the resolved value is what the device record
    // made of it. Both are needed: settings 4 and 5 both resolve to 2, JPEG, yet a BitBlt image
    // 1,280 wide on a delta row model gets mode 3 under 4 and mode 2 under 5. The result is 1 for
    // run-length, 2 for JPEG and 3 for delta row.
    struct Case {
        BYTE setting;
        LONG resolved;
        // Sets the size of the JPEG unit: 16 x 16 pixels for 0 and 8 x 8 for 2. A 10 x 10 image
        // under 2 is therefore large enough for JPEG, while under 0 an image 10 high gets
        // run-length even though the model has delta row, and one 10 wide but 20 high gets delta
        // row.
        LONG sampling;
        LONG m, h;
        BOOL bitblt;
        bool delta;
        LONG mode;
        const char* what;
    } cases[] = {
        {4, 2, 2, 1279, 100, FALSE, true, 3, "narrower than 1,280: delta row"},
        {4, 2, 2, 1279, 100, FALSE, false, 1, "narrower, no delta row on the model: run-length"},
        {4, 2, 2, 1280, 100, FALSE, true, 2, "1,280 wide: JPEG"},
        {4, 2, 2, 1280, 100, TRUE, true, 3, "from BitBlt: the model rule"},
        {4, 2, 2, 1280, 100, TRUE, false, 1, "from BitBlt, no delta row: run-length"},
        {5, 2, 0, 100, 10, FALSE, true, 1, "lower than one MCU (16 high): run-length"},
        {5, 2, 0, 10, 20, FALSE, true, 3, "narrower than one MCU: the model rule"},
        {5, 2, 2, 10, 10, FALSE, true, 2, "8 x 8 MCU: JPEG at any width"},
        {5, 2, 0, 1280, 100, TRUE, true, 2, "mode 5 keeps JPEG for BitBlt"},
        {2, 1, 0, 2000, 100, FALSE, true, 1, "run-length asked for"},
        {9, -1, 0, 2000, 100, FALSE, true, 1, "an unknown setting: run-length"},
        {3, 3, 0, 2000, 100, FALSE, false, 1, "delta row asked for on a model without it"},
    };
    for (const Case& c : cases) {
        UseModel(c.delta);
        dm().nCompressMode = c.setting;
        pdev->nImageCompression = c.resolved;
        pdev->nJpegSampling = c.sampling;
        EXPECT_EQ(Rdr_ChooseCompression(pdev, c.m, c.h, c.bitblt), c.mode) << c.what;
    }
}

TEST_F(ImageTest, RunLengthAndDeltaRowRowsDecodeToTheSource) {
    // 24-bit rows: a gradient, a flat run and an incompressible stretch, so that both row forms occur.
    Bitmap b(41, 12, BMF_24BPP);
    // A fixed start value gives the same noise on every run, so a failure can be repeated.
    uint32_t seed = 7;
    for (LONG y = 0; y < 12; ++y)
        for (LONG x = 0; x < 41 * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Rows 0 to 3 are the gradient, 4 to 7 the flat run and 8 to 11 the noise, so the form
            // that suits a row changes after every fourth one.
            b.Row(y)[x] = y < 4 ? static_cast<uint8_t>(x * 2 + y) : y < 8 ? 0x40 : static_cast<uint8_t>(seed >> 16);
        }
    // 41 pixels of three bytes are 123 bytes, padded to 124.
    const size_t unpadded = 41 * 3, padded = 124;
    // The expected modes, one for each ReadImage. Run-length sends rows it cannot shorten raw, and
    // a change of form starts a new block: gradient raw, flat rows packed, noise raw. Delta row
    // takes all twelve rows in one block, and without it on the model the same request falls back
    // to the run-length pattern.
    struct Case {
        LONG resolved;
        bool delta;
        std::vector<int64_t> modes;
    } cases[] = {
        {1, true, {0, 1, 0}},
        {3, true, {3}},
        {3, false, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        UseModel(c.delta);
        pdev->nImageCompression = c.resolved;
        const RECTL dest{100, 200, 141, 212};
        ASSERT_TRUE(Rdr_WriteImage(pdev, nullptr, &b.so, b.so.sizlBitmap, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
        const zt::XlStream s = Ops();
        std::vector<int64_t> modes;
        for (const zt::XlOperator& op : s.ops)
            if (op.code == XL_OP_READ_IMAGE) modes.push_back(op.Int(XL_ATTR_COMPRESS_MODE));
        EXPECT_EQ(modes, c.modes) << c.resolved;
        const zt::XlOperator* begin = s.First(XL_OP_BEGIN_IMAGE);
        ASSERT_NE(begin, nullptr);
        // Mapping 0 means that the pixels are colours themselves; 1, used for indexed images,
        // means that they point into a palette.
        EXPECT_EQ(begin->Int(XL_ATTR_COLOR_MAPPING), 0);
        EXPECT_EQ(begin->Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{41, 12}));
        EXPECT_EQ(s.First(XL_OP_SET_CURSOR)->Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{100, 200}));
        const auto rows = ImageRows(s, padded, unpadded);
        ASSERT_EQ(rows.size(), 12u);
        // The comparison stops at byte 123, because the raw and packed rows carry a padding byte
        // that the delta rows lack.
        for (LONG y = 0; y < 12; ++y)
            EXPECT_EQ(std::vector<uint8_t>(rows[y].begin(), rows[y].begin() + unpadded),
                      std::vector<uint8_t>(b.Row(y), b.Row(y) + unpadded))
                << "row " << y;
        EXPECT_EQ(s.Names().back(), "EndImage");
        // The stream leaves out state that is already set, so the next case has to start from a
        // reset to write its own cursor and colour space.
        Rdr_ResetGraphicsState(pdev);
    }
}

TEST_F(ImageTest, IndexedImagesUseOnlyTheCodersTheModelHas) {
    Bitmap b(16, 4, BMF_8BPP);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 16; ++x) b.Row(y)[x] = static_cast<uint8_t>(x * 3 + y);
    std::vector<ULONG> table(256);
    // The three bytes of an entry differ, so a wrong order would show: entry 5 is 0x050A0F, with
    // red in the low byte, and must appear in the palette as 0F 0A 05.
    for (size_t i = 0; i < 256; ++i) table[i] = static_cast<ULONG>(i * 0x010203);
    XLATEOBJ* x = Xlate(table);
    for (int delta = 0; delta < 2; ++delta) {
        UseModel(delta != 0);
        // JPEG is among the requests although it does not suit palette indexes; were it used,
        // ImageRows would decode no rows and the row count below would fail.
        for (LONG resolved : {0L, 2L, 3L}) {
            pdev->nImageCompression = resolved;
            const RECTL dest{0, 0, 16, 4};
            ASSERT_TRUE(Rdr_WriteImage(pdev, nullptr, &b.so, b.so.sizlBitmap, POINTL{0, 0}, &dest, x, FALSE, FALSE));
            const zt::XlStream s = Ops();
            for (const zt::XlOperator& op : s.ops)
                if (op.code == XL_OP_READ_IMAGE) {
                    // A raw block is allowed on either model; what must not appear is run-length
                    // where delta row exists, or delta row where it does not.
                    EXPECT_NE(op.Int(XL_ATTR_COMPRESS_MODE), delta ? 1 : 3) << resolved;
                }
            EXPECT_EQ(s.First(XL_OP_BEGIN_IMAGE)->Int(XL_ATTR_COLOR_MAPPING), 1);
            // Sixteen one-byte pixels already fill whole 32-bit units, so padded and unpadded
            // lengths are the same.
            const auto rows = ImageRows(s, 16, 16);
            ASSERT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows[2][5], b.Row(2)[5]);
            Rdr_ResetGraphicsState(pdev);
        }
    }
    // The palette: the translation's entries as R, G, B.
    pdev->nImageCompression = 1;
    const RECTL dest{0, 0, 16, 4};
    Rdr_WriteImage(pdev, nullptr, &b.so, b.so.sizlBitmap, POINTL{0, 0}, &dest, x, FALSE, FALSE);
    const zt::XlStream s = Ops();
    const std::string palette = s.First(XL_OP_SET_COLOR_SPACE)->Text(XL_ATTR_PALETTE_DATA);
    // 256 entries of three bytes; the size is checked before the substring is taken.
    ASSERT_EQ(palette.size(), 768u);
    EXPECT_EQ(palette.substr(3 * 5, 3), std::string("\x0F\x0A\x05", 3));
}

TEST_F(ImageTest, RowsGoInBlocksOf32ForRowsOf1000Bytes) {
    Bitmap b(1000, 100, BMF_8BPP);
    uint32_t seed = 1;
    // Noise keeps every row in the same form, so a change of form does not split the image and the
    // block limit alone decides where it is cut.
    for (uint8_t& v : b.bits) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(seed >> 16);
    }
    pdev->nImageCompression = 1;
    const RECTL dest{0, 0, 1000, 100};
    ASSERT_TRUE(Rdr_WriteImage(pdev, nullptr, &b.so, b.so.sizlBitmap, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
    const zt::XlStream s = Ops();
    std::vector<int64_t> starts, heights;
    for (const zt::XlOperator& op : s.ops)
        if (op.code == XL_OP_READ_IMAGE) {
            starts.push_back(op.Int(XL_ATTR_START_LINE));
            heights.push_back(op.Int(XL_ATTR_BLOCK_HEIGHT));
        }
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 32, 64, 96}));
    // 100 rows make three blocks of 32 and a last one with the 4 that remain.
    EXPECT_EQ(heights, (std::vector<int64_t>{32, 32, 32, 4}));
}

TEST_F(ImageTest, WithoutWorkingMemoryNoImageIsBegun) {
    Bitmap b(2000, 4, BMF_24BPP);
    pdev->nImageCompression = 1;
    const RECTL dest{0, 0, 2000, 4};
    // A row is 2,000 x 3 = 6,000 bytes, well below the limit.
    g_failArraysFrom = 30000;  // the row buffers fit, the block buffer does not
    EXPECT_FALSE(Rdr_WriteImage(pdev, nullptr, &b.so, b.so.sizlBitmap, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
    // Switched off before the stream is read, so that the check itself does not run short of
    // memory.
    g_failArraysFrom = 0;
    const zt::XlStream s = Ops();
    // The memory has to be had before BeginImage is written, because an image that was begun and
    // could not be finished would leave the stream broken. The sum is zero just when none of the
    // three operators occurs.
    EXPECT_EQ(s.Count(XL_OP_BEGIN_IMAGE) + s.Count(XL_OP_READ_IMAGE) + s.Count(XL_OP_END_IMAGE), 0u);
}

TEST_F(ImageTest, MarksOfImagesByDepth) {
    dm().bStopBlankPaper = 1;
    struct Case {
        ULONG format;
        // The bytes of one pixel in memory order, so blue comes first; its length also gives the
        // pixel size for the loop below.
        std::vector<uint8_t> pixel;
        bool mark;
        const char* what;
    } cases[] = {
        {BMF_24BPP, {0xFF, 0xFF, 0xFF}, false, "white"},
        {BMF_24BPP, {0xFE, 0xFE, 0xFE}, false, "near white"},
        {BMF_24BPP, {0xFE, 0xFF, 0xFF}, true, "FE FF FF"},
        {BMF_24BPP, {0x00, 0x00, 0x00}, true, "black"},
        {BMF_32BPP, {0xFF, 0xFF, 0xFF, 0x00}, false, "32-bit white"},
        {BMF_32BPP, {0x00, 0xFF, 0xFF, 0xFF}, true, "32-bit blue-free"},
        {BMF_16BPP, {0xFF, 0x7F}, false, "16-bit white"},
        {BMF_16BPP, {0x00, 0x00}, true, "16-bit black"},
    };
    for (const Case& c : cases) {
        // Of the 27 pixels, 26 are white and the one at column 4 of row 1 has the colour of the
        // case, so a mark can come from that pixel alone and the check has to look inside the
        // image, not just at its start. White is 0x7FFF at 16 bits, and at 32 bits its fourth byte
        // is 0, which must not count as a colour.
        Bitmap b(9, 3, c.format);
        const size_t bytes = c.pixel.size();
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 9; ++x)
                std::memcpy(b.Row(y) + x * bytes,
                            c.format == BMF_24BPP && (x != 4 || y != 1)   ? "\xFF\xFF\xFF"
                            : c.format == BMF_32BPP && (x != 4 || y != 1) ? "\xFF\xFF\xFF\x00"
                            : c.format == BMF_16BPP && (x != 4 || y != 1)
                                ? "\xFF\x7F"
                                : reinterpret_cast<const char*>(c.pixel.data()),
                            bytes);
        // The marks gather over a page, so the flag from an earlier case has to be cleared first.
        pdev->xl.fPageMarks = 0;
        pdev->nImageCompression = 1;
        const RECTL dest{0, 0, 9, 3};
        ASSERT_TRUE(Rdr_WriteImage(pdev, nullptr, &b.so, b.so.sizlBitmap, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
        Take();
        EXPECT_EQ((pdev->xl.fPageMarks & XL_MARK_IMAGE) != 0, c.mark) << c.what;
    }
}

TEST_F(ImageTest, GreyWeightsAndPrintBlack) {
    Bitmap src(4, 1, BMF_24BPP);
    const uint8_t px[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0xFE, 0xFE, 0xFE}};  // B, G, R in memory
    for (int i = 0; i < 4; ++i) std::memcpy(src.Row(0) + 3 * i, px[i], 3);
    Bitmap gray(4, 1, BMF_8BPP), black(4, 1, BMF_8BPP);
    ASSERT_TRUE(Rdr_BitmapToGray(pdev, &src.so, src.so.sizlBitmap, POINTL{0, 0}, nullptr, &gray.so));
    // In the order of the source these are pure red, green and blue, which weigh differently, and
    // a neutral FE, which keeps its value of 254.
    EXPECT_EQ(std::vector<uint8_t>(gray.Row(0), gray.Row(0) + 4), (std::vector<uint8_t>{76, 150, 28, 254}));
    ASSERT_TRUE(Rdr_BitmapToPrintBlack(pdev, &src.so, src.so.sizlBitmap, POINTL{0, 0}, nullptr, &black.so));
    // Print black takes near white to 0 as well, so FE FE FE ends up like the three pure colours.
    EXPECT_EQ(std::vector<uint8_t>(black.Row(0), black.Row(0) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A 4-bit source reads no more than its 16 palette entries; without a table it cannot be converted.
    Bitmap four(2, 1, BMF_4BPP);
    // The high half of the byte is the left pixel: index 15, which is white in the table, then
    // index 0, which is black.
    four.Row(0)[0] = 0xF0;
    std::vector<ULONG> table(16, 0xFFFFFF);
    table[0] = 0x000000;
    ASSERT_TRUE(Rdr_BitmapToGray(pdev, &four.so, four.so.sizlBitmap, POINTL{0, 0}, Xlate(table), &gray.so));
    EXPECT_EQ(gray.Row(0)[0], 255);
    EXPECT_EQ(gray.Row(0)[1], 0);
    EXPECT_FALSE(Rdr_BitmapToGray(pdev, &four.so, four.so.sizlBitmap, POINTL{0, 0}, nullptr, &gray.so));
    // Grey output sends a 24-bit image as an 8-bit grey image, with print black as 0 and 255 only.
    dm().nColorMode = 1;
    dm().bPrintBlack = 1;
    dm().nPrintBlack = 1;
    pdev->nImageCompression = 1;
    RECTL dest{0, 0, 4, 1};
    ASSERT_TRUE(Rdr_StretchImage(pdev, nullptr, &src.so, src.so.sizlBitmap, POINTL{0, 0}, &dest, nullptr, nullptr,
                                 nullptr, nullptr, 0xCCCC, FALSE, FALSE));
    const zt::XlStream s = Ops();
    // Depth 2 is the enumeration's value for 8 bits a pixel, not a number of bits.
    EXPECT_EQ(s.First(XL_OP_BEGIN_IMAGE)->Int(XL_ATTR_COLOR_DEPTH), 2);
    const auto rows = ImageRows(s, 4, 4);
    ASSERT_EQ(rows.size(), 1u);
    const std::string palette = s.First(XL_OP_SET_COLOR_SPACE)->Text(XL_ATTR_PALETTE_DATA);
    // Looks the pixel up in the palette that was sent, at one byte an entry since it is grey. The
    // check thus holds however the indexes are arranged: what counts is that the printed value is
    // 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint8_t>(palette[rows[0][i]]), 0) << i;
}

TEST_F(ImageTest, LargeJpegImagesAreReducedFirst) {
    // The cases show the longer side going to half, but not below 1,024, and the other side
    // following in proportion. 3,000 x 1,500 is halved; 1,500 would become 750, so it stops at
    // 1,024 and the 1,200 becomes 1,200 x 1,024 / 1,500 = 819. A side of 1,023 leaves a 1,023 x
    // 5,000 image as it is.
    struct Case {
        LONG w, h, rw, rh;
    } cases[] = {
        {3000, 1500, 1500, 750},  {1500, 1200, 1024, 819}, {1200, 1500, 819, 1024},
        {1023, 5000, 1023, 5000}, {2048, 1024, 1024, 512},
    };
    dm().nCompressMode = 5;
    pdev->nImageCompression = 2;
    for (const Case& c : cases) {
        const SIZEL r = Rdr_PreReducedSize(pdev, SIZEL{c.w, c.h});
        EXPECT_EQ(r.cx, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(r.cy, c.rh) << c.w << "x" << c.h;
    }
    dm().nCompressMode = 4;
    // Setting 4 sends the same source at its full size, although JPEG is still the resolved
    // compression.
    EXPECT_EQ(Rdr_PreReducedSize(pdev, SIZEL{3000, 1500}).cx, 3000);
    // Through the stretch: a 1,500 x 1,200 source reaches the printer as 1,024 x 819 (run-length here, as
    // no JPEG encoder is loaded).
    dm().nCompressMode = 5;
    EngineBitmap big(1500, 1200, BMF_24BPP);
    RECTL dest{0, 0, 3000, 2400};
    ASSERT_TRUE(Rdr_StretchImage(pdev, nullptr, big.so, big.so->sizlBitmap, POINTL{0, 0}, &dest, nullptr, nullptr,
                                 nullptr, nullptr, 0xCCCC, FALSE, FALSE));
    const zt::XlStream s = Ops();
    const zt::XlOperator* begin = s.First(XL_OP_BEGIN_IMAGE);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_WIDTH), 1024);
    EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_HEIGHT), 819);
    // The reduction changes the source size alone; the printer scales the smaller picture up to
    // the destination that was asked for.
    EXPECT_EQ(begin->Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{3000, 2400}));
}

// The reduced picture is the engine's colour-on-colour stretch of the source (of the mirrored source
// for a destination given right to left); a source the engine cannot stretch sends no image.
TEST_F(ImageTest, TheEngineReducesLargeJpegImages) {
    dm().nCompressMode = 5;
    pdev->nImageCompression = 2;
    struct Case {
        LONG w, h, rw, rh;
        bool mirrored;
    } cases[] = {{1500, 1200, 1024, 819, false}, {2048, 1024, 1024, 512, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirrored ? "mirrored" : "as given");
        // The picture holds what the engine ought to be given: the source itself, or the source
        // with its columns reversed by hand for the mirrored case.
        EngineBitmap src(c.w, c.h, BMF_24BPP), picture(c.w, c.h, BMF_24BPP);
        for (LONG y = 0; y < c.h; ++y)
            for (LONG x = 0; x < c.w; ++x) {
                // The bytes vary with the column, the row and both together, so a shifted, swapped
                // or unmirrored row does not pass for the right one.
                const uint8_t px[3] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                       static_cast<uint8_t>(x ^ (y >> 3))};
                std::memcpy(src.Row(y) + 3 * x, px, 3);
                std::memcpy(picture.Row(y) + 3 * (c.mirrored ? c.w - 1 - x : x), px, 3);
            }
        RECTL from{0, 0, c.w, c.h};
        if (c.mirrored) {
            // Left lies beyond right, which is how a caller asks for a mirrored stretch. The case
            // goes through the entry point, which has to read the direction from the rectangle.
            RECTL dest{2 * c.w, 0, 0, 2 * c.h};
            ASSERT_TRUE(
                DrvStretchBlt(&surface, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr, 3));
        } else {
            RECTL dest{0, 0, 2 * c.w, 2 * c.h};
            ASSERT_TRUE(Rdr_StretchImage(pdev, nullptr, src.so, src.so->sizlBitmap, POINTL{0, 0}, &dest, nullptr,
                                         nullptr, nullptr, nullptr, 0xCCCC, FALSE, FALSE));
        }
        // The expected result comes from the same engine call with the same mode, so the rows can
        // be compared byte for byte without knowing how the engine picks its pixels.
        EngineBitmap want(c.rw, c.rh, BMF_24BPP);
        RECTL to{0, 0, c.rw, c.rh};
        ASSERT_TRUE(EngStretchBlt(want.so, picture.so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr,
                                  COLORONCOLOR));
        // Both reduced pictures are 1,024 wide, so a row has 3,072 bytes and needs no padding.
        const size_t row = static_cast<size_t>(c.rw) * 3;
        const auto rows = ImageRows(Ops(), row, row);
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.rh));
        for (LONG y = 0; y < c.rh; ++y)
            ASSERT_EQ(rows[y], std::vector<uint8_t>(want.Row(y), want.Row(y) + row)) << "row " << y;
    }
    // Large enough to need the reduction, but its surface was filled in by hand and not made by
    // the engine, so the stretch is refused and the failure has to reach the caller.
    Bitmap forged(1500, 1200, BMF_24BPP);
    RECTL dest{0, 0, 3000, 2400};
    EXPECT_FALSE(Rdr_StretchImage(pdev, nullptr, &forged.so, forged.so.sizlBitmap, POINTL{0, 0}, &dest, nullptr,
                                  nullptr, nullptr, nullptr, 0xCCCC, FALSE, FALSE));
    EXPECT_EQ(Ops().Count(XL_OP_BEGIN_IMAGE), 0u);
}

TEST_F(ImageTest, MirroringReversesColumnsAndRowsExactly) {
    // At 1 and 4 bits the widths end inside a byte: 37 pixels use 5 bits of the fifth byte and 5
    // pixels use half of the third. Reversing whole bytes would not be enough there.
    struct Case {
        ULONG format;
        LONG w;
    } cases[] = {{BMF_1BPP, 37}, {BMF_4BPP, 5}, {BMF_8BPP, 7}, {BMF_24BPP, 3}, {BMF_32BPP, 2}};
    for (const Case& c : cases) {
        for (bool bottomUp : {false, true}) {
            Bitmap b(c.w, 3, c.format, bottomUp);
            uint32_t seed = 3;
            for (uint8_t& v : b.bits) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            // Bit 1 reverses the rows, bit 2 the columns, and 3 does both.
            for (DWORD flags : {1u, 2u, 3u}) {
                // The result is a new array that belongs to the caller, hence the delete[] at the
                // end of the loop.
                BYTE* m = Rdr_MirrorBitmap(&b.so, flags);
                ASSERT_NE(m, nullptr);
                SURFOBJ mirrored = b.so;
                const LONG pitch = static_cast<LONG>(b.Pitch());
                // The copy has the pitch of the source but is laid out bottom-up whatever the
                // source was, so its row 0 is the last of three, two pitches into the array.
                mirrored.lDelta = -pitch;
                mirrored.pvScan0 = m + static_cast<size_t>(pitch) * 2;
                const DWORD bpp = c.format == BMF_1BPP    ? 1
                                  : c.format == BMF_4BPP  ? 4
                                  : c.format == BMF_8BPP  ? 8
                                  : c.format == BMF_24BPP ? 24
                                                          : 32;
                // Reads a pixel of either surface in the same way, leftmost pixel in the highest
                // bits: at 1 bit, x = 9 is bit 6 of the second byte, and at 4 bits an even x is
                // the high half.
                auto pixel = [&](const SURFOBJ& so, LONG x, LONG y) {
                    const uint8_t* row =
                        static_cast<const uint8_t*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
                    if (bpp == 1) return static_cast<uint32_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
                    if (bpp == 4) return static_cast<uint32_t>((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4));
                    uint32_t v = 0;
                    std::memcpy(&v, row + x * (bpp / 8), bpp / 8);
                    return v;
                };
                for (LONG y = 0; y < 3; ++y)
                    for (LONG x = 0; x < c.w; ++x) {
                        // Mirroring is undone on the coordinates: with 37 columns, column 0 of the
                        // result has to equal column 36 of the source.
                        const LONG sx = (flags & 2) ? c.w - 1 - x : x, sy = (flags & 1) ? 2 - y : y;
                        ASSERT_EQ(pixel(mirrored, x, y), pixel(b.so, sx, sy))
                            << c.format << " flags " << flags << " at " << x << "," << y;
                    }
                delete[] m;
            }
        }
    }
    Bitmap b(4, 4, BMF_8BPP);
    // Null is also the answer when there is nothing to mirror, and for a format without rows of
    // pixels such as JPEG, so a caller cannot take null for a lack of memory alone.
    EXPECT_EQ(Rdr_MirrorBitmap(&b.so, 0), nullptr);
    b.so.iBitmapFormat = BMF_JPEG;
    EXPECT_EQ(Rdr_MirrorBitmap(&b.so, 2), nullptr);
}

TEST_F(ImageTest, ARightToLeftStretchSendsTheMirroredImage) {
    Bitmap b(5, 1, BMF_8BPP);
    for (int x = 0; x < 5; ++x) b.Row(0)[x] = static_cast<uint8_t>(10 + x);
    pdev->nImageCompression = 1;
    RECTL dest{500, 100, 0, 150};  // right to left
    RECTL srcRect{0, 0, 5, 1};
    ASSERT_TRUE(
        DrvStretchBlt(&surface, &b.so, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr, 3));
    const zt::XlStream s = Ops();
    // Five one-byte pixels are padded to eight; the comparison below leaves out the three padding
    // bytes.
    const auto rows = ImageRows(s, 8, 5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(rows[0].begin(), rows[0].begin() + 5), (std::vector<uint8_t>{14, 13, 12, 11, 10}));
    // The cursor goes to the top-left of the ordered rectangle, x = 0, and not to the 500 given as
    // left.
    EXPECT_EQ(s.First(XL_OP_SET_CURSOR)->Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{0, 100}));
}

TEST_F(ImageTest, SourceFreeRopsPaintRectanglesWithTheBrush) {
    Bitmap src(8, 8, BMF_24BPP);
    TestBrush red(0x0000FF);
    // A ROP3 does not depend on the source when both bit pairs in each half of the byte are equal:
    // 0x5A is 01 01 and 10 10. That leaves 0, 5, A and F for a half, so sixteen codes, and these
    // are all of them.
    const BYTE sourceFree[] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                               0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    for (BYTE rop : sourceFree) {
        RECTL dest{10, 20, 30, 40};
        POINTL at{0, 0};
        // The code is put in both bytes of the ROP4, for the pixels inside and outside a mask, so
        // it is the same everywhere.
        ASSERT_TRUE(DrvBitBlt(&surface, &src.so, nullptr, nullptr, nullptr, &dest, &at, nullptr, &red, nullptr,
                              rop | (rop << 8)));
        const zt::XlStream s = Ops();
        EXPECT_EQ(s.Count(XL_OP_BEGIN_IMAGE), 0u) << int(rop);
        const zt::XlOperator* r = s.First(XL_OP_RECTANGLE);
        ASSERT_NE(r, nullptr) << int(rop);
        EXPECT_EQ(r->Find(XL_ATTR_BOUNDING_BOX)->value.ints, (std::vector<int64_t>{10, 20, 30, 40}));
        // The operator is checked where it occurs; it may be left out when the raster operation in
        // force is already the right one.
        if (const zt::XlOperator* setRop = s.First(XL_OP_SET_ROP)) {
            EXPECT_EQ(setRop->Int(XL_ATTR_ROP3), rop);
        }
    }
    // These codes do depend on the source, as 0x66 shows with the unequal pairs 01 and 10, so they
    // have to send an image even without a brush.
    for (BYTE rop : {BYTE{0xCC}, BYTE{0x66}, BYTE{0x88}}) {
        RECTL dest{10, 20, 18, 28};
        POINTL at{0, 0};
        ASSERT_TRUE(
            DrvBitBlt(&surface, &src.so, nullptr, nullptr, nullptr, &dest, &at, nullptr, nullptr, nullptr, rop));
        const zt::XlStream s = Ops();
        EXPECT_EQ(s.Count(XL_OP_BEGIN_IMAGE), 1u) << int(rop);
        EXPECT_EQ(s.Count(XL_OP_RECTANGLE), 0u) << int(rop);
    }
}

TEST_F(ImageTest, TheSlideBackgroundIsLeftOut) {
    // Thirteen units: the twelve characters of the name and the terminating zero.
    std::memcpy(dm().szHostModule, u"powerpnt.exe", 13 * sizeof(char16_t));
    dm().bPPTRmvWhiteBkg = 1;
    TestBrush white(0xFFFFFF);
    // The white rectangle is dropped only as the first drawing of a page and for the newer host
    // version; after another call, or with version 12, it is painted.
    struct Case {
        DWORD version;
        bool second;
        bool painted;
    } cases[] = {{16, false, false}, {16, true, true}, {12, false, true}};
    for (const Case& c : cases) {
        dm().dwHostVersion = c.version;
        // Puts the page back to undrawn, since the rule asks whether a drawing call came before.
        pdev->bDrawCalled = 0;
        RECTL dest{0, 0, 4960, 7016};
        if (c.second) {
            // Operation 0xAA keeps the destination as it is, so nothing visible is drawn, but the
            // call still counts and the white rectangle after it is no longer the first.
            ASSERT_TRUE(DrvBitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &white,
                                  nullptr, 0xAAAA));
            Take();
        }
        ASSERT_TRUE(
            DrvBitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &white, nullptr, 0xF0F0));
        EXPECT_EQ(Ops().Count(XL_OP_RECTANGLE), c.painted ? 1u : 0u) << c.version << (c.second ? " second" : " first");
    }
}

TEST_F(ImageTest, CopyingFromTheDeviceGivesWhite) {
    HBITMAP h = EngCreateBitmap(SIZEL{8, 4}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    ASSERT_NE(h, nullptr);
    SURFOBJ* target = EngLockSurface(reinterpret_cast<HSURF>(h));
    ASSERT_NE(target, nullptr);
    SURFOBJ device = surface;
    RECTL rect{0, 0, 8, 4};
    POINTL at{0, 0};
    // The page cannot be read back, so the driver answers with white in the target and writes
    // nothing to the stream.
    EXPECT_TRUE(DrvCopyBits(target, &device, nullptr, nullptr, &rect, &at));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(static_cast<uint8_t*>(target->pvScan0)[5], 0xFF);
    EngUnlockSurface(target);
    EngDeleteSurface(reinterpret_cast<HSURF>(h));
    // A bitmap copied onto the device is sent 1:1.
    Bitmap b(8, 4, BMF_8BPP);
    pdev->nImageCompression = 1;
    RECTL dest{100, 100, 108, 104};
    ASSERT_TRUE(DrvCopyBits(&surface, &b.so, nullptr, nullptr, &dest, &at));
    const zt::XlStream s = Ops();
    const zt::XlOperator* begin = s.First(XL_OP_BEGIN_IMAGE);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_WIDTH), 8);
}

TEST_F(ImageTest, AGradientIsItsImageClippedToItsShape) {
    TRIVERTEX v[4] = {
        {100, 100, 0, 0, 0, 0}, {300, 100, 0xFF00, 0, 0, 0}, {300, 250, 0, 0xFF00, 0, 0}, {100, 250, 0, 0, 0xFF00, 0}};
    // The two triangles share the diagonal from vertex 0 to vertex 2 and together cover the
    // rectangle; the rectangle mesh names just those two corners.
    GRADIENT_TRIANGLE tri[2] = {{0, 1, 2}, {0, 2, 3}};
    GRADIENT_RECT rect[1] = {{0, 2}};
    RECTL ext{100, 100, 300, 250};
    POINTL dither{0, 0};
    pdev->nImageCompression = 1;
    struct Case {
        ULONG mode;
        PVOID mesh;
        ULONG n;
        // The clip that gives the image its shape. Each triangle is a closed figure of its own, so
        // cursor, lines and close occur twice before the clip is replaced; a rectangle takes one
        // operator.
        std::vector<std::string> clip;
    } cases[] = {
        {GRADIENT_FILL_TRIANGLE,
         tri,
         2,
         {"NewPath", "SetCursor", "LinePath", "CloseSubPath", "SetCursor", "LinePath", "CloseSubPath",
          "SetClipReplace"}},
        {GRADIENT_FILL_RECT_H, rect, 1, {"NewPath", "RectanglePath", "SetClipReplace"}},
    };
    for (const Case& c : cases) {
        Rdr_ResetGraphicsState(pdev);
        ASSERT_TRUE(DrvGradientFill(&surface, nullptr, nullptr, v, 4, c.mesh, c.n, &ext, &dither, c.mode));
        const zt::XlStream s = Ops();
        const std::vector<std::string> n = s.Names();
        const auto at = std::find(n.begin(), n.end(), "NewPath");
        ASSERT_NE(at, n.end());
        EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(c.clip.size())), c.clip);
        const zt::XlOperator* clipMode = s.First(XL_OP_SET_CLIP_MODE);
        ASSERT_NE(clipMode, nullptr);
        EXPECT_EQ(clipMode->Int(XL_ATTR_CLIP_MODE), 1);
        EXPECT_EQ(s.Count(XL_OP_BEGIN_IMAGE), 1u);
        const zt::XlOperator* begin = s.First(XL_OP_BEGIN_IMAGE);
        EXPECT_EQ(begin->Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{200, 150}));
        // The gradient is rendered at one pixel for each unit of the destination, so 300 - 100 =
        // 200 columns.
        EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_WIDTH), 200);
        // The next call selects its own clip again.
        EXPECT_EQ(pdev->dwClipUniq, 0u);
    }
    // Without a dither origin the engine draws it (here: refused on a surface without bits), the driver
    // sends nothing; the page still counts as drawn on.
    pdev->bDrawCalled = 0;
    EXPECT_FALSE(DrvGradientFill(&surface, nullptr, nullptr, v, 4, tri, 2, &ext, nullptr, GRADIENT_FILL_TRIANGLE));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(pdev->bDrawCalled, 1);
}

TEST_F(ImageTest, AStretchWithAMaskIsRenderedFirst) {
    Bitmap src(10, 10, BMF_24BPP), mask(10, 10, BMF_1BPP);
    RECTL dest{50, 60, 70, 90}, from{0, 0, 10, 10};
    POINTL maskAt{0, 0};
    pdev->nImageCompression = 1;
    // In a ROP4 the low byte applies where the mask is 1 and the high byte where it is 0: 0xCC
    // copies the source and 0xAA keeps the destination.
    ASSERT_TRUE(DrvStretchBltROP(&surface, &src.so, &mask.so, nullptr, nullptr, nullptr, nullptr, &dest, &from, &maskAt,
                                 4, nullptr, 0xAACC));
    const zt::XlStream s = Ops();
    const zt::XlOperator* begin = s.First(XL_OP_BEGIN_IMAGE);
    ASSERT_NE(begin, nullptr);
    // The engine draws at the size of the destination, 70 - 50 by 90 - 60, so the 10 x 10 source
    // arrives as 20 x 30.
    EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_WIDTH), 20);
    EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_HEIGHT), 30);
    // Twenty pixels of three bytes are 60 bytes, already without need of padding.
    const auto rows = ImageRows(s, 60, 60);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[7][11], 0x80);  // what the engine rendered, not the source's white
}

// Drawing into a bitmap of its own: a rectangle clip is moved into the bitmap for the engine; a clip of
// several rectangles (which the engine enumerates in page space) is left to the page, where the image
// lands.
TEST_F(ImageTest, OwnBitmapsKeepTheCallersClip) {
    TestPath two;
    // The clip's two rectangles are separate closed figures with a gap from 180 to 220, so the
    // CloseSubPath operators can be counted further down.
    two.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{100, 100}, {180, 100}, {180, 250}, {100, 250}});
    two.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{220, 100}, {300, 100}, {300, 250}, {220, 250}});
    TestClip complex(11, DC_COMPLEX, RECTL{100, 100, 300, 250}, &two);
    TestClip rect(12, DC_RECT, RECTL{120, 110, 300, 250});
    TRIVERTEX v[2] = {{100, 100, 0xFF00, 0, 0, 0}, {300, 250, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT mesh[1] = {{0, 1}};
    RECTL ext{100, 100, 300, 250}, from{0, 0, 10, 10};
    POINTL dither{0, 0}, maskAt{0, 0};
    Bitmap src(10, 10, BMF_24BPP), mask(10, 10, BMF_1BPP);
    pdev->nImageCompression = 1;
    const auto gradient = [&](CLIPOBJ* pco) {
        return DrvGradientFill(&surface, pco, nullptr, v, 2, mesh, 1, &ext, &dither, GRADIENT_FILL_RECT_H);
    };
    const auto masked = [&](CLIPOBJ* pco) {
        // The destination is passed as a pointer to changeable data, so each call gets its own
        // copy and ext stays the same for the other cases.
        RECTL dest = ext;
        return DrvStretchBltROP(&surface, &src.so, &mask.so, pco, nullptr, nullptr, nullptr, &dest, &from, &maskAt, 4,
                                nullptr, 0xAACC);
    };
    struct Case {
        const char* what;
        std::function<BOOL(CLIPOBJ*)> draw;
        TestClip* clip;
        bool engineClipped;                // the engine got the clip, its bounds moved by the extents' top-left
        std::vector<std::string> clipOps;  // the clip operators from the first SetClipReplace/Intersect back
    } cases[] = {
        {"gradient, rectangle", gradient, &rect, true, {"SetClipMode", "NewPath", "RectanglePath", "SetClipReplace"}},
        {"gradient, several rectangles",
         gradient,
         &complex,
         false,
         {"CloseSubPath", "SetClipReplace", "NewPath", "RectanglePath", "SetClipIntersect"}},
        {"masked stretch, rectangle", masked, &rect, true, {}},
        {"masked stretch, several rectangles", masked, &complex, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rdr_ResetGraphicsState(pdev);
        // With the cache kept, a clip that an earlier case had selected could be taken as known
        // and its path would be missing from the stream.
        Rdr_FreeClipCache(pdev);
        // Emptied so that a raster call recorded by an earlier case cannot satisfy the checks of
        // this one.
        zt::g_lastRaster = {};
        ASSERT_TRUE(c.draw(c.clip));
        if (c.engineClipped) {
            // The engine gets the caller's own clip object, not a copy, with its bounds moved by
            // (-100, -100) for the time of the call: 120, 110 and 300 become 20, 10 and 200.
            EXPECT_EQ(zt::g_lastRaster.clip, c.clip);
            EXPECT_EQ(zt::g_lastRaster.bounds.left, 20);
            EXPECT_EQ(zt::g_lastRaster.bounds.top, 10);
            EXPECT_EQ(zt::g_lastRaster.bounds.right, 200);
        } else {
            EXPECT_EQ(zt::g_lastRaster.clip, nullptr);
        }
        // The same object goes back to the caller, so the bounds have to be restored after the
        // engine returns.
        EXPECT_EQ(c.clip->rclBounds.left, c.clip == &rect ? 120 : 100);  // handed back unmoved
        const zt::XlStream s = Ops();
        const std::vector<std::string> n = s.Names();
        const auto image = std::find(n.begin(), n.end(), "BeginImage");
        ASSERT_NE(image, n.end());
        // The image lands under a clip written before it: the caller's own path for several rectangles.
        const auto last = std::find_if(std::make_reverse_iterator(image), n.rend(), [](const std::string& o) {
            return o == "SetClipReplace" || o == "SetClipIntersect" || o == "SetClipRectangle";
        });
        ASSERT_NE(last, n.rend());
        if (!c.clipOps.empty()) {
            // The base of a reverse iterator lies one past the element it stands for, so the range
            // that ends here has the clip operator as its last name.
            const auto end = last.base();
            ASSERT_GE(end - n.begin(), static_cast<long>(c.clipOps.size()));
            EXPECT_EQ(std::vector<std::string>(end - static_cast<long>(c.clipOps.size()), end), c.clipOps);
        }
        // The caller's path must come before the image and be written once. The gradient's own
        // rectangle uses RectanglePath and adds no CloseSubPath, so two is the exact count.
        if (c.clip == &complex) {
            EXPECT_NE(std::find(n.begin(), image, "SetClipReplace"), image);
            EXPECT_EQ(std::count(n.begin(), image, "CloseSubPath"), 2);  // the two rectangles of the clip
        }
    }
}

// The image lands at its destination's top-left whatever the clip: a clip whose bounds reach outside the
// destination only limits what is painted (placing the image at the clip's top-left would shift it).
TEST_F(ImageTest, AnImageIsPlacedAtItsDestinationUnderAnyClip) {
    Bitmap b(4, 4, BMF_8BPP);
    pdev->nImageCompression = 1;
    TestClip inside(21, DC_RECT, RECTL{110, 120, 130, 140});
    TestClip across(22, DC_RECT, RECTL{150, 50, 400, 300});
    TestClip around(23, DC_RECT, RECTL{0, 0, 1000, 1000});
    // The clips lie within the destination, over its right and top edges, and right around it; the
    // expected cursor and size are the same for all three.
    for (TestClip* clip : {&inside, &across, &around}) {
        RECTL dest{100, 100, 200, 200};
        POINTL at{0, 0};
        ASSERT_TRUE(DrvCopyBits(&surface, &b.so, clip, nullptr, &dest, &at));
        const zt::XlStream s = Ops();
        const zt::XlOperator* begin = s.First(XL_OP_BEGIN_IMAGE);
        ASSERT_NE(begin, nullptr);
        // Keeps the last cursor before the image, since that is where it lands; an earlier one may
        // belong to something else.
        const zt::XlOperator* cursor = nullptr;
        for (const zt::XlOperator& op : s.ops) {
            if (&op == begin) break;
            if (op.code == XL_OP_SET_CURSOR) cursor = &op;
        }
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{100, 100})) << clip->rclBounds.left;
        // The size is not cut to the clip either, as that would change the scale of the image.
        EXPECT_EQ(begin->Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{100, 100}));
    }
}

// The drawn areas of the coverage ratio: a marked image records its destination cut to the clip's bounds,
// a brush rectangle that paints records itself cut likewise; white images, white rectangles and a job that
// makes a form record nothing.
TEST_F(ImageTest, ImagesAndRectanglesRecordTheirDrawnAreas) {
    dm().bChkBlankRatio = 1;
    pdev->nImageCompression = 1;
    Bitmap marked(4, 4, BMF_24BPP), white(4, 4, BMF_24BPP);
    // A single zero byte in white rows is enough for the image to count as marked.
    marked.Row(2)[3] = 0;
    TestBrush black(0x000000), paper(0xFFFFFF);
    // Across reaches into the destination from x = 102, so the recorded area starts there; beside
    // does not touch it, and an empty overlap records nothing although the call succeeds.
    TestClip across(31, DC_RECT, RECTL{102, 50, 300, 300}), beside(32, DC_RECT, RECTL{200, 200, 300, 300});
    TestClip left(33, DC_RECT, RECTL{0, 0, 25, 100});
    // Returns a drawing function for the given bitmap. It holds a reference, so the bitmaps have
    // to outlive the cases below.
    const auto image = [&](Bitmap& b) {
        return [&b, this](CLIPOBJ* pco) {
            RECTL dest{100, 100, 104, 104};
            POINTL at{0, 0};
            return DrvCopyBits(&surface, &b.so, pco, nullptr, &dest, &at);
        };
    };
    const auto rectangle = [&](TestBrush& brush) {
        return [&brush, this](CLIPOBJ* pco) {
            RECTL dest{10, 20, 30, 40};
            return DrvBitBlt(&surface, nullptr, nullptr, pco, nullptr, &dest, nullptr, nullptr, &brush, nullptr,
                             0xF0F0);
        };
    };
    struct Case {
        const char* what;
        std::function<BOOL(CLIPOBJ*)> draw;
        CLIPOBJ* clip;
        bool form;
        std::vector<RECTL> areas;
    } cases[] = {
        {"marked image", image(marked), nullptr, false, {{100, 100, 104, 104}}},
        {"marked image, clip across", image(marked), &across, false, {{102, 100, 104, 104}}},
        {"marked image, clip beside", image(marked), &beside, false, {}},
        {"white image", image(white), nullptr, false, {}},
        {"marked image, making a form", image(marked), nullptr, true, {}},
        {"black rectangle, clip at its left", rectangle(black), &left, false, {{10, 20, 25, 40}}},
        {"white rectangle", rectangle(paper), nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm().bCreateForm = c.form;
        // The areas gather over calls, so they are cleared for each case; with the graphics state
        // reset as well, the result does not depend on the order of the cases.
        Rdr_ClearDrawnAreas(pdev);
        Rdr_ResetGraphicsState(pdev);
        ASSERT_TRUE(c.draw(c.clip));
        Take();
        const std::vector<RECTL> got = zt::DrawnAreas(pdev);
        // The counts must agree before the loop reads the expected areas by index.
        ASSERT_EQ(got.size(), c.areas.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].left == c.areas[i].left && got[i].top == c.areas[i].top &&
                        got[i].right == c.areas[i].right && got[i].bottom == c.areas[i].bottom)
                << got[i].left << "," << got[i].top << "," << got[i].right << "," << got[i].bottom;
    }
    Rdr_ClearDrawnAreas(pdev);
}

}  // namespace

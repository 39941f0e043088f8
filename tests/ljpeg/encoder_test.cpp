// Whole encodings checked against libjpeg: every file decodes to the right size and close to the
// source, measured and written sizes agree, and the file's tables and layout are the baseline ones.
#include "jpeg_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using jt::DecodeAs;
using jt::MakePicture;
using jt::ParamsFor;
using jt::Pattern;

// Labels a failing combination. Order 0 is red first and 1 blue first; sampling 0 uses MCUs of
// 16x16 pixels, 1 of 16x8 and 2 of 8x8, the last without chroma subsampling.
std::string Describe(int bpp, int order, int sampling, DWORD w, DWORD h, int q) {
    return std::to_string(bpp) + " bpp, order " + std::to_string(order) + ", sampling " + std::to_string(sampling) +
           ", " + std::to_string(w) + "x" + std::to_string(h) + ", quality " + std::to_string(q);
}

// Every depth, channel order and sampling, at sizes that do and do not fill whole MCUs.
TEST(JpegEncoder, EveryFormatDecodesCloseToTheSource) {
    // 1x1 is almost entirely edge repetition, 17x17 spills a single pixel into a second 16-pixel
    // MCU, 37x23 is odd both ways, and 160x120 fills whole 8x8 blocks.
    const struct { DWORD w, h; } sizes[] = {{1, 1}, {17, 17}, {37, 23}, {160, 120}};
    for (int bpp : {8, 16, 24, 32})
        for (int order : {0, 1})
            for (int sampling : {0, 1, 2})
                for (const auto& sz : sizes) {
                    SCOPED_TRACE(Describe(bpp, order, sampling, sz.w, sz.h, 90));
                    const jt::Picture pic = MakePicture(sz.w, sz.h, bpp, static_cast<BYTE>(order), Pattern::kPhoto);
                    const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, 90, static_cast<BYTE>(sampling)));
                    ASSERT_EQ(e.measureCode, 0);
                    ASSERT_EQ(e.encodeCode, 0);
                    EXPECT_EQ(e.written, e.measured) << "mode 0 must measure exactly what mode 1 writes";
                    const jt::Decoded d = jt::Decode(e.file, bpp == 8 ? DecodeAs::kGrey : DecodeAs::kRgb);
                    ASSERT_TRUE(d.ok) << d.message;
                    EXPECT_EQ(d.width, int(sz.w));
                    EXPECT_EQ(d.height, int(sz.h));
                    EXPECT_EQ(d.components, bpp == 8 ? 1 : 3);
                    // Subsampled chroma loses most at the picture's hard colour edges.
                    const double bound = bpp == 8 ? 44.0 : sampling == 2 ? 34.0 : 27.5;
                    EXPECT_GT(jt::Psnr(d.pixels, pic.expected), bound);
                }
}

// Quality drives the tables: higher quality, closer pixels and a larger file.
TEST(JpegEncoder, QualityBoundsTheError) {
    // Minimum PSNR for each quality. The rows must stay in rising order of quality, because the
    // loop also requires each file to be larger than the one before.
    const struct {
        int quality;
        double grey, colour;
    } table[] = {{1, 27.0, 22.0},  {10, 34.5, 28.5}, {25, 40.0, 33.0}, {50, 42.5, 34.5},
                 {75, 44.0, 35.0}, {90, 45.5, 35.5}, {100, 57.0, 49.0}};
    for (int bpp : {8, 24}) {
        const jt::Picture pic = MakePicture(256, 192, bpp, 1, Pattern::kPhoto);
        // Starts again for each depth, as grey and colour sizes are not comparable.
        DWORD previous = 0;
        for (const auto& row : table) {
            SCOPED_TRACE(Describe(bpp, 1, 2, 256, 192, row.quality));
            const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, static_cast<BYTE>(row.quality), 2));
            ASSERT_EQ(e.encodeCode, 0);
            EXPECT_EQ(e.written, e.measured);
            const jt::Decoded d = jt::Decode(e.file, bpp == 8 ? DecodeAs::kGrey : DecodeAs::kRgb);
            ASSERT_TRUE(d.ok) << d.message;
            EXPECT_GT(jt::Psnr(d.pixels, pic.expected), bpp == 8 ? row.grey : row.colour);
            EXPECT_GT(e.written, previous);
            previous = e.written;
        }
    }
}

// Flat pictures come back exactly in the file's own colour space at quality 100, and white at any.
TEST(JpegEncoder, FlatColoursAreExact) {
    struct Case {
        const char* name;
        int bpp;
        BYTE order;
        BYTE sampling;
        BYTE quality;
        BYTE rgb[3];  // as MakePicture takes it: R, G, B (grey takes R)
        // The samples expected in the file itself. A grey file has one component, so just the
        // first value is compared.
        BYTE ycc[3];
    };
    // White survives coarse tables by clamping: its level 127 gives a DC of 1016, which at quality
    // 1 is divided by 255 and rounded to 4. That decodes to 1020 / 8 = 127.5 above 128, held at
    // 255. A 16-bit white is 248 because the five bits 31 are shifted up without filling the low
    // three.
    const Case cases[] = {
        {"white", 24, 0, 0, 100, {255, 255, 255}, {255, 128, 128}},
        {"white at quality 1", 24, 0, 0, 1, {255, 255, 255}, {255, 128, 128}},
        {"white at quality 50", 32, 1, 1, 50, {255, 255, 255}, {255, 128, 128}},
        {"black", 24, 1, 2, 100, {0, 0, 0}, {0, 128, 128}},
        {"pure blue, red first: Cb held at 255", 24, 0, 0, 100, {0, 0, 255}, {29, 255, 107}},
        {"pure blue, blue first", 24, 1, 2, 100, {0, 0, 255}, {29, 255, 107}},
        {"pure blue, 32 bits", 32, 1, 1, 100, {0, 0, 255}, {29, 255, 107}},
        {"pure red: Cr held at 255", 24, 0, 2, 100, {255, 0, 0}, {77, 85, 255}},
        {"16-bit white is 248", 16, 1, 0, 100, {255, 255, 255}, {248, 128, 128}},
        {"16-bit white, red first", 16, 0, 2, 100, {255, 255, 255}, {248, 128, 128}},
        {"grey white", 8, 0, 0, 75, {255, 0, 0}, {255, 0, 0}},
        {"grey 77", 8, 0, 0, 100, {77, 0, 0}, {77, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 35x19 fills no whole number of MCUs, so the repeated edges must stay flat as well.
        const jt::Picture pic = MakePicture(35, 19, c.bpp, c.order, Pattern::kFlat, c.rgb);
        const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, c.quality, c.sampling));
        ASSERT_EQ(e.encodeCode, 0);
        // Decoding to YCbCr skips the conversion back to RGB, whose rounding would hide or add
        // errors of one.
        const jt::Decoded d = jt::Decode(e.file, c.bpp == 8 ? DecodeAs::kGrey : DecodeAs::kYcc);
        ASSERT_TRUE(d.ok) << d.message;
        const int n = d.components;
        for (size_t i = 0; i < d.pixels.size(); i += n)
            for (int ch = 0; ch < n; ++ch)
                ASSERT_EQ(d.pixels[i + ch], c.ycc[ch]) << "pixel " << i / n << " channel " << ch;
    }
}

// For grey pictures the transform, quantiser, edge repetition and tables are libjpeg's baseline
// ones, so the scan must be the same bytes.
TEST(JpegEncoder, GreyScanEqualsLibjpeg) {
    // 8x8 is exactly one block; 13x11 and 301x77 need edge repetition in both directions.
    const struct { DWORD w, h; } sizes[] = {{8, 8}, {13, 11}, {256, 192}, {301, 77}};
    for (const auto& sz : sizes)
        for (int q : {1, 10, 50, 75, 95, 100}) {
            SCOPED_TRACE(Describe(8, 0, 0, sz.w, sz.h, q));
            const jt::Picture pic = MakePicture(sz.w, sz.h, 8, 0, Pattern::kPhoto);
            const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, static_cast<BYTE>(q), 0));
            ASSERT_EQ(e.encodeCode, 0);
            const std::vector<BYTE> ref = jt::LibjpegEncodeGrey(pic.expected, int(sz.w), int(sz.h), q);
            ASSERT_FALSE(ref.empty());
            const std::vector<BYTE> scan = jt::ScanPart(e.file);
            // Guards the comparison below, which two empty scans would also pass.
            ASSERT_GT(scan.size(), 10u);
            // Compares the entropy-coded part alone, so differences in header layout do not
            // matter.
            EXPECT_EQ(scan, jt::ScanPart(ref));
        }
}

// Pins the header bytes for one grey and one colour file, so a change in segment order, length or
// table numbering is noticed even if decoders would still accept it.
TEST(JpegEncoder, FileLayout) {
    for (int bpp : {8, 24}) {
        SCOPED_TRACE(bpp);
        const bool colour = bpp != 8;
        const jt::Picture pic = MakePicture(300, 200, bpp, 0, Pattern::kPhoto);
        const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, 75, 1));
        ASSERT_EQ(e.encodeCode, 0);
        const std::vector<BYTE>& f = e.file;
        const auto segs = jt::ParseSegments(f, nullptr, nullptr);
        std::vector<BYTE> markers;
        for (const auto& s : segs) markers.push_back(s.marker);
        // Start of image, APP0, Huffman tables, quantisation tables, baseline frame, scan, end of
        // image. The Huffman tables come before the quantisation tables here.
        EXPECT_EQ(markers, (std::vector<BYTE>{0xD8, 0xE0, 0xC4, 0xDB, 0xC0, 0xDA, 0xD9}));
        ASSERT_EQ(segs.size(), 7u);
        EXPECT_EQ(segs.back().offset + 2, f.size()) << "the file ends with its end of image marker";

        // Length 16, the JFIF tag, version 1.1, no density unit, a 1:1 aspect and no thumbnail. It
        // starts at byte 2, right after the start marker.
        const BYTE app0[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        EXPECT_EQ(std::memcmp(f.data() + 2, app0, sizeof app0), 0);
        // One segment holds all tables. A DC table takes 1 + 16 + 12 = 29 bytes and an AC table 1
        // + 16 + 162 = 179, so grey needs 2 + 208 = 210 and colour 2 + 416 = 418.
        EXPECT_EQ(segs[2].length, colour ? 418u : 210u);
        // Each 8-bit table takes 65 bytes with its number, plus 2 for the length: 67 for one, 132
        // for two.
        EXPECT_EQ(segs[3].length, colour ? 132u : 67u);

        const BYTE* sof = f.data() + segs[4].offset + 2;
        // Height comes before width, high byte first: 0, 200 is 200 and 1, 44 is 300. The 0x21 is
        // sampling 1, with luminance twice as wide as chroma and equally high.
        const std::vector<BYTE> sofWant =
            colour ? std::vector<BYTE>{0, 17, 8, 0, 200, 1, 44, 3, 1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}
                   : std::vector<BYTE>{0, 11, 8, 0, 200, 1, 44, 1, 1, 0x11, 0};
        EXPECT_EQ(std::vector<BYTE>(sof, sof + sofWant.size()), sofWant);
        const BYTE* sos = f.data() + segs[5].offset + 2;
        // Component 1 uses Huffman tables 0 and the chroma components tables 1. The closing 0, 63,
        // 0 is the full coefficient range of a sequential scan.
        const std::vector<BYTE> sosWant = colour ? std::vector<BYTE>{0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}
                                                 : std::vector<BYTE>{0, 8, 1, 1, 0x00, 0, 63, 0};
        EXPECT_EQ(std::vector<BYTE>(sos, sos + sosWant.size()), sosWant);

        // The Huffman tables are libjpeg's standard ones, in the order DC 0, AC 0, DC 1, AC 1.
        const BYTE* p = f.data() + segs[2].offset + 4;
        const struct {
            BYTE id;
            bool ac;
            int index;
        } order[] = {{0x00, false, 0}, {0x10, true, 0}, {0x01, false, 1}, {0x11, true, 1}};
        // p walks through the segment: one byte of class and number, 16 code counts, then the
        // symbols. Grey files carry the first two tables only.
        for (int t = 0; t < (colour ? 4 : 2); ++t) {
            SCOPED_TRACE(t);
            const jt::StdHuff ref = jt::LibjpegHuffTable(order[t].ac, order[t].index);
            EXPECT_EQ(*p++, order[t].id);
            EXPECT_EQ(std::vector<BYTE>(p, p + 16), ref.bits);
            p += 16;
            EXPECT_EQ(std::vector<BYTE>(p, p + ref.values.size()), ref.values);
            p += ref.values.size();
        }
        // The walk must end exactly where the next segment begins, which rules out extra tables or
        // padding.
        EXPECT_EQ(p, f.data() + segs[3].offset);
    }
}

// Qualities lie on both sides of 50, where libjpeg's scale changes from 5000 / q to 200 - 2q
// percent. At 75 the scale is 50, so base 16 becomes 8 and 11 becomes 6 after rounding. At 100 the
// scale is 0 and entries are raised to 1; at 1 they are capped at 255.
TEST(JpegEncoder, QuantisationTablesFollowQuality) {
    const jt::Picture pic = MakePicture(16, 16, 24, 0, Pattern::kPhoto);
    for (int q : {1, 2, 24, 25, 49, 50, 51, 75, 99, 100}) {
        SCOPED_TRACE(q);
        const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, static_cast<BYTE>(q), 2));
        ASSERT_EQ(e.encodeCode, 0);
        const jt::Decoded d = jt::Decode(e.file, DecodeAs::kYcc);
        ASSERT_TRUE(d.ok) << d.message;
        ASSERT_EQ(d.quant.size(), 2u);
        EXPECT_EQ(d.quant[0], jt::LibjpegQuantTable(q, 0));
        EXPECT_EQ(d.quant[1], jt::LibjpegQuantTable(q, 1));
        if (q == 100) {
            EXPECT_EQ(d.quant[0], std::vector<uint16_t>(64, 1));
        } else if (q == 1) {
            EXPECT_EQ(d.quant[1], std::vector<uint16_t>(64, 255));
        } else if (q == 50) {
            EXPECT_EQ(d.quant[0][0], 16);
            EXPECT_EQ(d.quant[1][63], 99);
        } else if (q == 75) {
            EXPECT_EQ(d.quant[0][0], 8);
            EXPECT_EQ(d.quant[0][1], 6);
        }
    }
}

// The first row in memory is the bottom of the picture.
TEST(JpegEncoder, RowsAreBottomUp) {
    for (int bpp : {8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const BYTE white[3] = {255, 255, 255};
        jt::Picture pic = MakePicture(32, 32, bpp, 0, Pattern::kFlat, white);
        // Blackens the first row in memory of a white picture; it must come out as the last
        // decoded row.
        std::memset(pic.input.data(), 0, pic.rowLength());
        const jt::Encoded e = jt::EncodeTwice(ParamsFor(pic, 95, 2));
        ASSERT_EQ(e.encodeCode, 0);
        const jt::Decoded d = jt::Decode(e.file, bpp == 8 ? DecodeAs::kGrey : DecodeAs::kYcc);
        ASSERT_TRUE(d.ok) << d.message;
        const int n = d.components;
        const BYTE* top = d.pixels.data();
        const BYTE* bottom = d.pixels.data() + size_t(31) * 32 * n;
        const BYTE* aboveBottom = bottom - size_t(32) * n;
        // Limits are loose because the sharp edge rings after quantisation. The first component,
        // grey or luminance, is enough to tell black from white.
        EXPECT_LT(bottom[0], 40);
        EXPECT_LT(bottom[31 * n], 40);
        // The row above must still be bright, so exactly one row is dark. The limit for the top
        // row leaves room for 16-bit white, which is 248.
        EXPECT_GT(aboveBottom[0], 200);
        EXPECT_GT(top[0], 240);
    }
}

// The encoder must derive the row length from width and depth alone. 45 pixels of 3 bytes are 135,
// or 136 rounded up to a multiple of four; neither these nor zero, negative or extreme pitches may
// change the file.
TEST(JpegEncoder, RowPitchHasNoEffect) {
    const jt::Picture pic = MakePicture(45, 21, 24, 1, Pattern::kPhoto);
    const jt::Encoded base = jt::EncodeTwice(ParamsFor(pic, 80, 0));
    ASSERT_EQ(base.encodeCode, 0);
    for (LONG pitch : {LONG(0), LONG(135), LONG(-136), LONG(1), LONG(INT_MIN), LONG(INT_MAX)}) {
        SCOPED_TRACE(pitch);
        JpegEncodeParams p = ParamsFor(pic, 80, 0);
        p.lPitch = pitch;
        EXPECT_EQ(jt::EncodeTwice(p).file, base.file);
    }
}

// The same colours give the same file whatever the pixel layout, and the mode counts by its low
// 8 bits only.
TEST(JpegEncoder, PixelLayoutsOfTheSameColoursGiveTheSameFile) {
    for (BYTE sampling : {0, 1, 2}) {
        SCOPED_TRACE(int(sampling));
        const jt::Encoded ref = jt::EncodeTwice(ParamsFor(MakePicture(50, 33, 24, 0, Pattern::kPhoto), 85, sampling));
        ASSERT_EQ(ref.encodeCode, 0);
        for (int bpp : {24, 32})
            for (BYTE order : {0, 1}) {
                SCOPED_TRACE(Describe(bpp, order, sampling, 50, 33, 85));
                EXPECT_EQ(
                    jt::EncodeTwice(ParamsFor(MakePicture(50, 33, bpp, order, Pattern::kPhoto), 85, sampling)).file,
                    ref.file);
            }
        // 16-bit pictures need a reference of their own, since their colours have fewer bits than
        // the 24-bit ones. Here the two channel orders are compared with each other.
        const jt::Encoded ref16 = jt::EncodeTwice(ParamsFor(MakePicture(50, 33, 16, 0, Pattern::kPhoto), 85, sampling));
        EXPECT_EQ(jt::EncodeTwice(ParamsFor(MakePicture(50, 33, 16, 1, Pattern::kPhoto), 85, sampling)).file,
                  ref16.file);
    }

    const jt::Picture pic = MakePicture(20, 20, 24, 0, Pattern::kPhoto);
    const jt::Encoded ref = jt::EncodeTwice(ParamsFor(pic, 60, 0));
    JpegEncodeParams p = ParamsFor(pic, 60, 0);
    // The low byte is 0, so this call measures and leaves the size in cbOutput. The buffer is then
    // allocated to that size and set in pOutput before the writing call, whose mode 0x7701 has a
    // low byte of 1.
    ASSERT_EQ(Jpeg_EncodeStart(&p, 0x300), 0);
    EXPECT_EQ(p.cbOutput, ref.measured);
    std::vector<BYTE> out(p.cbOutput);
    p.pOutput = out.data();
    ASSERT_EQ(Jpeg_EncodeStart(&p, 0x7701), 0);
    EXPECT_EQ(out, ref.file);
}

// An MCU that reaches beyond the picture repeats its last column and row: a picture padded that
// way by hand codes the same scan.
TEST(JpegEncoder, EdgeMcusRepeatTheLastColumnAndRow) {
    // Padded sizes are the next multiples of the MCU: sampling 0 takes 17x17 to 32x32, sampling 1
    // takes 17x9 to 32x16, and sampling 2 takes 9x3 to 16x8.
    const struct {
        int bpp;
        BYTE sampling;
        DWORD w, h, paddedW, paddedH;
    } cases[] = {{24, 0, 17, 17, 32, 32}, {24, 1, 17, 9, 32, 16}, {24, 2, 9, 3, 16, 8}, {8, 0, 13, 11, 16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.bpp, 0, c.sampling, c.w, c.h, 70));
        const jt::Picture small = MakePicture(c.w, c.h, c.bpp, 0, Pattern::kPhoto);
        // Supplies a buffer of the padded size; all its pixels are overwritten below.
        jt::Picture big = MakePicture(c.paddedW, c.paddedH, c.bpp, 0, Pattern::kPhoto);
        const int bytes = c.bpp / 8;
        for (DWORD y = 0; y < c.paddedH; ++y)
            for (DWORD x = 0; x < c.paddedW; ++x) {
                // Coordinates beyond the small picture are held at its last row and column. For
                // 13x11 padded to 16x16, pixel (15, 15) is taken from (12, 10).
                const DWORD sy = y < c.h ? y : c.h - 1, sx = x < c.w ? x : c.w - 1;
                // Rows are stored bottom-up, so picture row y is at memory row height - 1 - y,
                // with each picture using its own height and row length. Mixing them would pad the
                // top instead of the bottom.
                std::memcpy(big.input.data() + (c.paddedH - 1 - y) * big.rowLength() + x * bytes,
                            small.input.data() + (c.h - 1 - sy) * small.rowLength() + sx * bytes, bytes);
            }
        const jt::Encoded a = jt::EncodeTwice(ParamsFor(small, 70, c.sampling));
        const jt::Encoded b = jt::EncodeTwice(ParamsFor(big, 70, c.sampling));
        ASSERT_EQ(a.encodeCode, 0);
        ASSERT_EQ(b.encodeCode, 0);
        // The whole files cannot match, because their frame headers state different sizes.
        EXPECT_EQ(jt::ScanPart(a.file), jt::ScanPart(b.file));
    }
}

}  // namespace

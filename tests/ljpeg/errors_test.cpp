// Bad parameters, output buffers that are too small, input that ends early, and calls on several
// threads at once.
#include "jpeg_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

using jt::MakePicture;
using jt::ParamsFor;
using jt::Pattern;

// Each case breaks one or more parameters and expects the code of the check that comes first: size
// (0x2030), then quality and sampling (0x2F00), then depth (0x21A0), then mode (0x2F00). Quality
// and sampling share a code, so the order between those two does not show here. A new case that
// pins an order needs faults whose codes differ.
TEST(JpegErrors, ParameterChecksInTheirOrder) {
    const jt::Picture pic = MakePicture(20, 10, 24, 0, Pattern::kPhoto);
    struct Case {
        const char* name;
        std::function<void(JpegEncodeParams&)> change;
        INT mode;
        WORD code;
    };
    const Case cases[] = {
        {"width 0 before every other fault",
         [](JpegEncodeParams& p) {
             p.nWidth = 0;
             p.bQuality = 0;
             p.bSampling = 9;
             p.wBitsPerPixel = 7;
         },
         5, 0x2030},
        {"height 0", [](JpegEncodeParams& p) { p.nHeight = 0; }, 1, 0x2030},
        {"width beyond the frame header's 16 bits", [](JpegEncodeParams& p) { p.nWidth = 65536; }, 1, 0x2030},
        {"height beyond the frame header's 16 bits", [](JpegEncodeParams& p) { p.nHeight = 70000; }, 0, 0x2030},
        {"quality 0 before a bad depth",
         [](JpegEncodeParams& p) {
             p.bQuality = 0;
             p.wBitsPerPixel = 12;
         },
         1, 0x2F00},
        {"quality 101", [](JpegEncodeParams& p) { p.bQuality = 101; }, 1, 0x2F00},
        {"sampling 3 before a bad depth",
         [](JpegEncodeParams& p) {
             p.bSampling = 3;
             p.wBitsPerPixel = 12;
         },
         1, 0x2F00},
        {"sampling 3 for grey",
         [](JpegEncodeParams& p) {
             p.bSampling = 3;
             p.wBitsPerPixel = 8;
         },
         1, 0x2F00},
        {"depth 12 before a bad mode", [](JpegEncodeParams& p) { p.wBitsPerPixel = 12; }, 2, 0x21A0},
        {"depth 0", [](JpegEncodeParams& p) { p.wBitsPerPixel = 0; }, 1, 0x21A0},
        {"mode 2 after all parameters passed", [](JpegEncodeParams&) {}, 2, 0x2F00},
        {"only the low 8 bits of the mode count", [](JpegEncodeParams&) {}, 0x1FF, 0x2F00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegEncodeParams p = ParamsFor(pic, 75, 0);
        c.change(p);
        // A value other than zero, because calls that fail later set cbOutput to 0; the memcmp
        // below then shows that a parameter error does not.
        p.cbOutput = 1234;
        const JpegEncodeParams before = p;
        EXPECT_EQ(Jpeg_EncodeStart(&p, c.mode), c.code);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << "a parameter error leaves the record unchanged";
    }
    EXPECT_EQ(Jpeg_EncodeStart(nullptr, 0), 0x2F00);
}

// Cuts the output capacity at points inside each part of the file.
TEST(JpegErrors, OutputCapacityTooSmall) {
    for (int bpp : {8, 24}) {
        SCOPED_TRACE(bpp);
        const jt::Picture pic = MakePicture(40, 30, bpp, 0, Pattern::kPhoto);
        const jt::Encoded full = jt::EncodeTwice(ParamsFor(pic, 75, 0));
        ASSERT_EQ(full.encodeCode, 0);
        const auto segs = jt::ParseSegments(full.file, nullptr, nullptr);
        // Offset of the first segment with this marker. ADD_FAILURE rather than ASSERT, because a
        // failing ASSERT returns no value and the lambda must return one; both returns need the
        // same type, hence size_t(0).
        auto at = [&](BYTE marker) {
            for (const auto& s : segs)
                if (s.marker == marker) return s.offset;
            ADD_FAILURE() << "no marker " << int(marker);
            return size_t(0);
        };
        const size_t n = full.file.size();
        struct Case {
            const char* name;
            size_t capacity;
            WORD code;
        };
        // Each code tells which part did not fit; the start and the end of the image share 0x2005.
        // The end of image is the file's last two bytes: n - 2 leaves room for neither, n - 1 for
        // the first of them only.
        const Case cases[] = {
            {"no room at all", 0, 0x2005},         {"inside the start of image", 1, 0x2005},
            {"inside APP0", at(0xE0) + 9, 0x2095}, {"inside DHT", at(0xC4) + 100, 0x2045},
            {"inside DQT", at(0xDB) + 4, 0x2055},  {"inside SOF0", at(0xC0) + 10, 0x2075},
            {"inside SOS", at(0xDA) + 5, 0x2085},  {"first byte of the end of image", n - 2, 0x2005},
            {"one byte short", n - 1, 0x2005},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The buffer is 16 bytes longer than the whole file, so a write past the claimed
            // capacity still lands in memory the test owns and shows up as a byte other than 0xCC.
            std::vector<BYTE> out(n + 16, 0xCC);
            JpegEncodeParams p = ParamsFor(pic, 75, 0);
            p.pOutput = out.data();
            p.cbOutput = static_cast<DWORD>(c.capacity);
            EXPECT_EQ(Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE), c.code);
            EXPECT_EQ(p.cbOutput, 0u);
            // What was written is a prefix of the file; nothing lies past it, least of all past the capacity.
            size_t i = 0;
            while (i < c.capacity && out[i] == full.file[i]) ++i;
            // i stands at the capacity or at the first byte that differs from the complete file,
            // so a wrongly coded byte fails here just as a stray one does.
            for (; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << "stray byte at " << i;
        }
    }
}

// Every capacity that ends inside the entropy-coded data fails inside the scan, and no block's
// bytes go past the capacity, wherever it cuts a block.
TEST(JpegErrors, OutputCapacityEndingInsideTheScan) {
    for (BYTE quality : {50, 100}) {
        SCOPED_TRACE(int(quality));
        const jt::Picture pic = MakePicture(48, 32, 24, 0, Pattern::kPhoto);
        const jt::Encoded full = jt::EncodeTwice(ParamsFor(pic, quality, 2));
        ASSERT_EQ(full.encodeCode, 0);
        size_t scanBegin = 0, scanEnd = 0;
        jt::ParseSegments(full.file, &scanBegin, &scanEnd);
        // The first capacity, scanBegin, holds the headers exactly and no scan byte; the last,
        // scanEnd - 1, lacks just one byte. Stepping by one reaches each position within a block.
        for (size_t cap = scanBegin; cap < scanEnd; ++cap) {
            std::vector<BYTE> out(full.file.size() + 16, 0xCC);
            JpegEncodeParams p = ParamsFor(pic, quality, 2);
            p.pOutput = out.data();
            p.cbOutput = static_cast<DWORD>(cap);
            const WORD code = Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE);
            // 0x2085 only where the padded last byte of the scan no longer fits.
            if (cap + 1 < scanEnd) {
                ASSERT_EQ(code, 0x2080) << "capacity " << cap;
            } else {
                ASSERT_TRUE(code == 0x2080 || code == 0x2085) << std::hex << code;
            }
            ASSERT_EQ(p.cbOutput, 0u);
            for (size_t i = cap; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << "capacity " << cap << ", byte " << i;
        }
    }
}

// A null pointer counts as an empty buffer even when the size beside it is not 0: cbInput keeps
// the picture's full size here and cbOutput says 100000. The grey case thus gets the code of "no
// input" and the output case that of "no room at all" in the neighbouring tests.
TEST(JpegErrors, NullBuffersAreEmpty) {
    const jt::Picture grey = MakePicture(16, 16, 8, 0, Pattern::kPhoto);
    const jt::Picture rgb = MakePicture(16, 16, 24, 0, Pattern::kPhoto);
    JpegEncodeParams p = ParamsFor(grey, 75, 2);
    p.pInput = nullptr;
    EXPECT_EQ(Jpeg_EncodeStart(&p, JPEG_MODE_MEASURE), 0x2080);
    p = ParamsFor(rgb, 75, 2);
    p.pInput = nullptr;
    EXPECT_EQ(Jpeg_EncodeStart(&p, JPEG_MODE_MEASURE), 0x2085);
    p = ParamsFor(rgb, 75, 2);
    p.pOutput = nullptr;
    p.cbOutput = 100000;
    EXPECT_EQ(Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE), 0x2005);
    EXPECT_EQ(p.cbOutput, 0u);
}

// The input sits against an inaccessible page: reading one byte too far would crash the test.
TEST(JpegErrors, InputThatEndsEarly) {
    struct Case {
        const char* name;
        int bpp;
        DWORD width, height;
        long shortBy;  // bytes fewer than the picture needs up to its last valid pixel
        WORD code;
    };
    // Rows are stored bottom-up, so a short input loses the end of the picture's top row first. At
    // width 21 and 24 bits a row has 63 bytes, padded to 64, and the picture needs 8 * 64 + 63 =
    // 575. Grey 20 x 10 needs 200: short by 4, the top row ends at column 16, where an MCU starts
    // (0x2080); short by 10, it ends at column 10, inside one (0x2085).
    const Case cases[] = {
        {"24 bits, complete without the top row's padding", 24, 21, 9, 0, 0},
        {"32 bits, complete", 32, 21, 9, 0, 0},
        {"16 bits, complete without the top row's padding", 16, 21, 9, 0, 0},
        {"8 bits, complete", 8, 21, 9, 0, 0},
        {"24 bits, one byte short", 24, 21, 9, 1, 0x2085},
        {"32 bits, one byte short", 32, 21, 9, 1, 0x2085},
        {"16 bits, one byte short", 16, 21, 9, 1, 0x2085},
        {"24 bits, a whole row short", 24, 21, 9, 64, 0x2085},
        {"8 bits, ends inside an MCU's row", 8, 20, 10, 1, 0x2085},
        {"8 bits, ends where an MCU's row starts", 8, 20, 10, 4, 0x2080},
        {"8 bits, ends inside the second MCU's row", 8, 20, 10, 10, 0x2085},
        {"8 bits, ends where the top row starts", 8, 20, 10, 20, 0x2080},
        {"8 bits, no input", 8, 20, 10, 200, 0x2080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const jt::Picture pic = MakePicture(c.width, c.height, c.bpp, 1, Pattern::kPhoto);
        const size_t size = pic.neededSize() - c.shortBy;
        // At size 0 the pointer is still not null: it points straight at the inaccessible page.
        jt::GuardedBuffer input(pic.input.data(), size);
        ASSERT_NE(input.data(), nullptr);
        for (INT mode : {JPEG_MODE_MEASURE, JPEG_MODE_ENCODE}) {
            std::vector<BYTE> out(1 << 16);
            JpegEncodeParams p = ParamsFor(pic, 80, 0);
            p.pInput = input.data();
            p.cbInput = static_cast<DWORD>(size);
            p.pOutput = out.data();
            p.cbOutput = static_cast<DWORD>(out.size());
            EXPECT_EQ(Jpeg_EncodeStart(&p, mode), c.code) << "mode " << mode;
            if (c.code != 0) {
                EXPECT_EQ(p.cbOutput, 0u);
            }
        }
    }
}

// When both the output and the input run short, the first failure in MCU order is the one
// reported: here the first MCU's coded bytes no longer fit, while the second MCU's input is short.
TEST(JpegErrors, FirstFailureInMcuOrderWins) {
    for (int bpp : {8, 24}) {
        SCOPED_TRACE(bpp);
        const jt::Picture pic = MakePicture(16, 8, bpp, 0, Pattern::kPhoto);
        const jt::Encoded full = jt::EncodeTwice(ParamsFor(pic, 90, 2));
        ASSERT_EQ(full.encodeCode, 0);
        size_t scanBegin = 0;
        jt::ParseSegments(full.file, &scanBegin, nullptr);
        const DWORD bytes = bpp / 8;
        std::vector<BYTE> out(full.file.size());
        // The run with enough room proves that the short input fails on its own; without it, the
        // 0x2080 of the other run would not show which failure came first.
        for (const bool outputShort : {false, true}) {
            JpegEncodeParams p = ParamsFor(pic, 90, 2);
            // At 24 bits the input is 384 - 12 = 372 bytes, so the top row has 12 of its 16
            // pixels: the first MCU's 8 are complete, the second lacks 4.
            p.cbInput = pic.neededSize() - 4 * bytes;  // ends inside the second MCU's top row
            p.pOutput = out.data();
            p.cbOutput = outputShort ? static_cast<DWORD>(scanBegin) : static_cast<DWORD>(out.size());
            EXPECT_EQ(Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE), outputShort ? 0x2080 : 0x2085) << outputShort;
        }
    }
}

// Each call keeps its own error word: encodings failing with different codes on two threads must
// each report their own code.
TEST(JpegErrors, ConcurrentCallsReportTheirOwnCodes) {
    // At width 24 a row takes 72 bytes with no padding, so full - 1 below cuts a real pixel byte
    // and not just padding.
    const jt::Picture pic = MakePicture(24, 24, 24, 0, Pattern::kPhoto);
    // The threads share only the picture, which the loop does not write; buffer, record and
    // counter belong to one thread each, so a mismatch points to state shared inside the encoder.
    auto run = [&](DWORD capacity, DWORD inputSize, WORD expected, int* mismatches) {
        std::vector<BYTE> out(1 << 14);
        for (int i = 0; i < 3000; ++i) {
            JpegEncodeParams p = ParamsFor(pic, 75, 1);
            p.cbInput = inputSize;
            p.pOutput = out.data();
            p.cbOutput = capacity;
            if (Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE) != expected) ++*mismatches;
        }
    };
    int a = 0, b = 0, c = 0;
    const DWORD full = static_cast<DWORD>(pic.input.size());
    std::thread t1(run, 100, full, WORD(0x2045), &a);          // stops inside DHT
    std::thread t2(run, 1 << 14, full - 1, WORD(0x2085), &b);  // input one byte short
    std::thread t3(run, 1 << 14, full, WORD(0), &c);           // succeeds
    // The counters are plain ints, so they may be read only after the threads that write them have
    // been joined.
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
}

}  // namespace

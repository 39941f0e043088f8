// Helpers of the encoder's tests: test pictures in the encoder's input layout, the two-call
// encoding the rendering core performs, the file's segments, and libjpeg as the decoding oracle.
#pragma once
#include "jpeg_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jt {

enum class Pattern { kPhoto, kFlat };

// A picture both as the encoder reads it (bottom-up rows of the given depth, padding and unused
// bytes filled with junk) and as it should come back (top-down RGB, or grey, as the encoder sees the
// channels: 16-bit channels are the 5-bit values shifted left by 3).
struct Picture {
    DWORD width = 0, height = 0;
    int bpp = 24;
    BYTE order = 0;
    std::vector<BYTE> input;
    std::vector<BYTE> expected;  // width x height x (bpp == 8 ? 1 : 3)
    DWORD rowLength() const { return (width * bpp + 31) / 32 * 4; }
    // Bytes up to the last valid pixel of the top row, the least the encoder may be given.
    DWORD neededSize() const { return (height - 1) * rowLength() + width * (bpp / 8); }
};

// kPhoto: smooth gradients, edges and a little noise, with different red and blue; kFlat: every
// pixel `flat` (R, G, B; grey takes R).
Picture MakePicture(DWORD width, DWORD height, int bpp, BYTE order, Pattern pattern, const BYTE flat[3] = nullptr);

// Parameters for a picture, with no output yet.
JpegEncodeParams ParamsFor(const Picture& pic, BYTE quality, BYTE sampling);

// Mode 0, then mode 1 into a buffer of exactly the measured size.
struct Encoded {
    WORD measureCode = 0, encodeCode = 0;
    DWORD measured = 0, written = 0;
    std::vector<BYTE> file;
};
Encoded EncodeTwice(JpegEncodeParams params);

// Marker segments of a file, in order; SOI and EOI have no length.
struct Segment {
    BYTE marker = 0;
    size_t offset = 0;  // of the 0xFF
    size_t length = 0;  // the segment's length field (0 for SOI, EOI)
};
std::vector<Segment> ParseSegments(const std::vector<BYTE>& file, size_t* scanBegin, size_t* scanEnd);
// From the SOS marker to the end of the file.
std::vector<BYTE> ScanPart(const std::vector<BYTE>& file);

// libjpeg decoding; fails on any error or warning (a corrupt scan shows as a warning).
struct Decoded {
    bool ok = false;
    std::string message;
    int width = 0, height = 0, components = 0;
    std::vector<BYTE> pixels;                  // top-down
    std::vector<std::vector<uint16_t>> quant;  // natural order, as the file gave them
};
enum class DecodeAs { kRgb, kYcc, kGrey };
Decoded Decode(const std::vector<BYTE>& file, DecodeAs as);

// libjpeg's baseline encoding of a top-down grey picture: islow DCT, standard tables, no
// optimisation.
std::vector<BYTE> LibjpegEncodeGrey(const std::vector<BYTE>& grey, int width, int height, int quality);

// libjpeg's standard Huffman tables (bits[1..16], values) and quality-scaled quantisation tables.
struct StdHuff {
    std::vector<BYTE> bits, values;
};
StdHuff LibjpegHuffTable(bool ac, int index);
std::vector<uint16_t> LibjpegQuantTable(int quality, int index);

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b);

// A read-only copy of data that ends exactly at an inaccessible page, so that reading one byte
// past the end faults in every build.
class GuardedBuffer {
public:
    GuardedBuffer(const BYTE* data, size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    const BYTE* data() const { return data_; }

private:
    BYTE* base_ = nullptr;
    size_t mapped_ = 0;
    const BYTE* data_ = nullptr;
};

}  // namespace jt

// Reading the bottom-up input rows into the planes of one MCU, colour conversion and chroma
// subsampling.
#pragma once
#include "win/types.h"

namespace jpeg {

// Converted samples of one MCU, 16 bytes per row whatever the MCU width.
constexpr int kPlaneStride = 16;
struct McuPlanes {
    alignas(32) BYTE y[256];
    alignas(32) BYTE cb[256];
    alignas(32) BYTE cr[256];
};

// Converts n pixels of one input row into luminance and chrominance samples.
using RowConverter = void (*)(const BYTE* src, int n, BYTE* y, BYTE* cb, BYTE* cr);

// The converter for a pixel format: 8 (grey: only y is written), 16, 24 or 32 bits per pixel. The
// fastest the processor runs; the portable one gives the same samples.
RowConverter SelectConverter(int bitsPerPixel, bool blueFirst);
RowConverter SelectPortableConverter(int bitsPerPixel, bool blueFirst);

// Where and how the input lies.
struct InputLayout {
    const BYTE* data;
    ULONGLONG size;       // bytes that may be read
    ULONGLONG rowLength;  // ((width x bits + 31) / 32) x 4
    DWORD width;
    DWORD height;
    int bytesPerPixel;
    int mcuWidth;
    int mcuHeight;
    RowConverter convert;
};

enum class ReadResult { kOk, kRowOutside, kShortInput };

// Reads and converts the MCU at MCU row r, column k, repeating the last valid column and row into
// the part of the MCU beyond the picture. kRowOutside: an 8-bit row starts at or past the input
// size; kShortInput: a row's valid pixels end past it. Nothing past the input size is read.
ReadResult ReadMcu(const InputLayout& in, DWORD r, DWORD k, McuPlanes* planes);

// Chroma halved both ways (sums of 2 x 2 shifted right by 2) or horizontally (pairs shifted right
// by 1), from a 16-wide plane into an 8 x 8 block.
void Subsample2x2(const BYTE* plane, BYTE out[64]);
void Subsample2x1(const BYTE* plane, BYTE out[64]);

}  // namespace jpeg

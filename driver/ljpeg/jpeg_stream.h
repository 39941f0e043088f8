// The byte streams the encoder reads its input through and writes (or counts) its output through.
#pragma once
#include "win/types.h"

struct JpegStream;

// The operations, in their fixed order. Tell returns the position, the two order operations return
// nothing, every other operation returns 1 for success and 0 for failure.
struct JpegStreamOps {
    void (*SetReadOrder)(JpegStream* s, INT order);
    void (*SetWriteOrder)(JpegStream* s, INT order);
    DWORD (*Tell)(JpegStream* s);
    INT (*Seek)(JpegStream* s, LONG offset, INT origin);
    INT (*ReadBit)(JpegStream* s, BYTE* out);
    INT (*ReadByte)(JpegStream* s, BYTE* out);
    INT (*Read16)(JpegStream* s, WORD* out);
    INT (*Read32)(JpegStream* s, DWORD* out);
    INT (*WriteBit)(JpegStream* s, INT bit);
    INT (*WriteByte)(JpegStream* s, BYTE value);
    INT (*Write16)(JpegStream* s, WORD value);
    INT (*Write32)(JpegStream* s, DWORD value);
    INT (*FlushBits)(JpegStream* s);
    INT (*WriteBits)(JpegStream* s, INT count, WORD value);
};

#define JPEG_ORDER_LITTLE 1
#define JPEG_ORDER_BIG 0

// The operations followed by the state. The position and capacity are 64-bit so that a count past
// 4 GiB is seen as a failure instead of wrapping.
struct JpegStream {
    JpegStreamOps ops;
    BYTE bitBuffer;      // the partly filled byte, its first bit in bit 7
    BYTE bitCount;       // bits in bitBuffer, 0 to 7
    BYTE order;          // JPEG_ORDER_LITTLE or not
    BYTE counting;       // 1 in the counting sink
    BYTE* data;          // nullptr in the counting sink
    ULONGLONG capacity;  // buffer size; in the counting sink the high-water mark
    ULONGLONG position;
    WORD* error;  // the call's error word; failing operations OR JPEG_ERR_STREAM into it
};

// A stream over a caller's buffer: position 0, no pending bits, little-endian. A null buffer has
// capacity 0.
void JpegMemoryStream(JpegStream* s, BYTE* data, DWORD capacity, WORD* error);
// A sink that stores nothing and only counts; its result is the high-water mark.
void JpegCountingSink(JpegStream* s, WORD* error);

// Largest count the sink accepts: its result must fit the 32-bit size field.
#define JPEG_COUNT_LIMIT 0xFFFFFFFFull

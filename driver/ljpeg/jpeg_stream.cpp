// Memory stream and counting sink. The scan coder bypasses these for its bulk output and works on
// the same state (bit buffer, position, capacity), so both paths stay consistent.
#include "jpeg_stream.h"

#include "jpeg_interface.h"

namespace {

// Returns 0 so that an operation can record the failure and end in one statement. The OR keeps
// bits already set: JPEG_ERR_BASE 0x2000 becomes 0x2005.
INT Fail(JpegStream* s) {
    *s->error |= JPEG_ERR_STREAM;
    return 0;
}

// ---- memory stream --------------------------------------------------------------------------

bool MemPut(JpegStream* s, BYTE b) {
    if (s->position + 1 > s->capacity) return false;
    s->data[s->position++] = b;
    return true;
}

// A completed bit byte, followed by a stuffed zero when it is 0xFF.
bool MemPutStuffed(JpegStream* s, BYTE b) {
    // If the 0xFF fits but its zero does not, the 0xFF stays stored and the position stays
    // advanced although the result is false.
    if (!MemPut(s, b)) return false;
    return b != 0xFF || MemPut(s, 0x00);
}

// Reads and writes share the one order field, so this serves both order slots. Every value but 1
// selects big-endian.
void MemSetOrder(JpegStream* s, INT order) { s->order = order == 1 ? JPEG_ORDER_LITTLE : JPEG_ORDER_BIG; }

DWORD Tell(JpegStream* s) { return static_cast<DWORD>(s->position); }

INT MemSeek(JpegStream* s, LONG offset, INT origin) {
    LONGLONG base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = static_cast<LONGLONG>(s->position); break;
        case 2: base = static_cast<LONGLONG>(s->capacity); break;
        default: return 0;
    }
    const LONGLONG target = base + offset;
    // The target must lie inside the buffer, so seeking to the very end is refused and an empty
    // buffer refuses every seek. The position is unchanged on failure.
    if (target < 0 || static_cast<ULONGLONG>(target) >= s->capacity) return 0;
    s->position = static_cast<ULONGLONG>(target);
    return 1;
}

INT MemReadByte(JpegStream* s, BYTE* out) {
    // A byte read drops what is left of a partly read byte; MemReadBit has already moved the
    // position past it.
    s->bitCount = 0;
    s->bitBuffer = 0;
    if (s->position + 1 > s->capacity) return Fail(s);
    *out = s->data[s->position++];
    return 1;
}

INT MemReadBit(JpegStream* s, BYTE* out) {
    if (s->bitCount == 0) {
        if (s->position + 1 > s->capacity) return Fail(s);
        const BYTE b = s->data[s->position];
        // A data 0xFF counts only with its stuffed zero, and both are consumed together. Followed
        // by anything else it is a failure, and the position stays on the 0xFF.
        if (b == 0xFF) {
            if (s->position + 2 > s->capacity || s->data[s->position + 1] != 0x00) return Fail(s);
            s->position += 2;
        } else {
            s->position += 1;
        }
        s->bitBuffer = b;
        // While reading, bitCount is the number of bits still to hand out; the write operations
        // use it for the bits already filled.
        s->bitCount = 8;
    }
    *out = static_cast<BYTE>(s->bitBuffer >> 7);
    s->bitBuffer = static_cast<BYTE>(s->bitBuffer << 1);
    --s->bitCount;
    return 1;
}

INT MemRead16(JpegStream* s, WORD* out) {
    BYTE a, b;
    if (!MemReadByte(s, &a) || !MemReadByte(s, &b)) return 0;
    *out = s->order == JPEG_ORDER_LITTLE ? static_cast<WORD>(a | b << 8) : static_cast<WORD>(a << 8 | b);
    return 1;
}

// The order applies to the halves as well as to their bytes: 11 22 33 44 reads as 0x44332211 in
// little-endian order and 0x11223344 in big-endian.
INT MemRead32(JpegStream* s, DWORD* out) {
    WORD a, b;
    if (!MemRead16(s, &a) || !MemRead16(s, &b)) return 0;
    *out = s->order == JPEG_ORDER_LITTLE ? (a | static_cast<DWORD>(b) << 16) : (static_cast<DWORD>(a) << 16 | b);
    return 1;
}

// Shared by WriteBit and WriteBits: one bit into the buffer, the byte stored when complete.
bool MemPushBit(JpegStream* s, INT bit) {
    // Bits fill from bit 7 downwards: 1, 0, 1 into an empty buffer gives 0xA0. The OR relies on
    // the unfilled low bits being zero, so the buffer is cleared with each completed byte.
    s->bitBuffer = static_cast<BYTE>(s->bitBuffer | (bit & 1) << (7 - s->bitCount));
    if (++s->bitCount < 8) return true;
    const BYTE b = s->bitBuffer;
    s->bitBuffer = 0;
    s->bitCount = 0;
    return MemPutStuffed(s, b);
}

INT MemWriteBit(JpegStream* s, INT bit) { return MemPushBit(s, bit) ? 1 : Fail(s); }

INT MemWriteBits(JpegStream* s, INT count, WORD value) {
    if (count < 0 || count > 16) return 0;
    // The highest of the count bits goes first: count 3 with value 5 pushes 1, 0, 1. A count of 0
    // succeeds and pushes nothing.
    for (INT i = count - 1; i >= 0; --i)
        if (!MemPushBit(s, value >> i & 1)) return 0;
    return 1;
}

INT MemWriteByte(JpegStream* s, BYTE value) {
    if (s->bitCount != 0) {
        // The pending byte goes out padded with zeros. It holds at most 7 bits, so its bit 0 is
        // clear, it cannot be 0xFF, and the unstuffed MemPut suffices.
        const BYTE pending = s->bitBuffer;
        s->bitBuffer = 0;
        s->bitCount = 0;
        if (!MemPut(s, pending)) return Fail(s);
    }
    return MemPut(s, value) ? 1 : Fail(s);
}

INT MemWrite16(JpegStream* s, WORD value) {
    const BYTE hi = static_cast<BYTE>(value >> 8), lo = static_cast<BYTE>(value);
    if (s->order == JPEG_ORDER_LITTLE) return MemWriteByte(s, lo) && MemWriteByte(s, hi);
    return MemWriteByte(s, hi) && MemWriteByte(s, lo);
}

INT MemWrite32(JpegStream* s, DWORD value) {
    const WORD hi = static_cast<WORD>(value >> 16), lo = static_cast<WORD>(value);
    if (s->order == JPEG_ORDER_LITTLE) return MemWrite16(s, lo) && MemWrite16(s, hi);
    return MemWrite16(s, hi) && MemWrite16(s, lo);
}

INT MemFlushBits(JpegStream* s) {
    if (s->bitCount == 0) return 1;
    // The free low bits are filled with ones: 3 pending bits 0xA0 become 0xBF. Seven pending ones
    // become 0xFF, which is why this store goes through the stuffing path.
    const BYTE b = static_cast<BYTE>(s->bitBuffer | ((1u << (8 - s->bitCount)) - 1));
    s->bitBuffer = 0;
    s->bitCount = 0;
    return MemPutStuffed(s, b) ? 1 : Fail(s);
}

// The initialisers are positional and must follow the member order of JpegStreamOps.
constexpr JpegStreamOps kMemoryOps = {
    MemSetOrder, MemSetOrder, Tell,         MemSeek,    MemReadBit, MemReadByte,  MemRead16,
    MemRead32,   MemWriteBit, MemWriteByte, MemWrite16, MemWrite32, MemFlushBits, MemWriteBits,
};

// ---- counting sink --------------------------------------------------------------------------

bool Count(JpegStream* s, ULONGLONG n) {
    // Checked before adding, so a refused count leaves the position and the high-water mark as
    // they were.
    if (s->position + n > JPEG_COUNT_LIMIT) return false;
    s->position += n;
    if (s->position > s->capacity) s->capacity = s->position;
    return true;
}

void SinkSetOrder(JpegStream*, INT) {}

INT SinkSeek(JpegStream* s, LONG offset, INT origin) {
    LONGLONG base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = static_cast<LONGLONG>(s->position); break;
        case 2: base = static_cast<LONGLONG>(s->capacity); break;
        default: return 0;
    }
    const LONGLONG target = base + offset;
    // Unlike MemSeek there is no upper bound. Seeking alone does not raise the high-water mark;
    // the next counted byte does: from a mark of 100, a seek to 200 and one byte make it 201.
    if (target < 0) return 0;
    s->position = static_cast<ULONGLONG>(target);
    return 1;
}

INT SinkReadBit(JpegStream*, BYTE*) { return 0; }
INT SinkReadByte(JpegStream*, BYTE*) { return 0; }
INT SinkRead16(JpegStream*, WORD*) { return 0; }
INT SinkRead32(JpegStream*, DWORD*) { return 0; }

// The bit values are assembled although no byte is stored, because a completed 0xFF counts as two
// bytes and any other as one.
bool SinkPushBit(JpegStream* s, INT bit) {
    s->bitBuffer = static_cast<BYTE>(s->bitBuffer | (bit & 1) << (7 - s->bitCount));
    if (++s->bitCount < 8) return true;
    const BYTE b = s->bitBuffer;
    s->bitBuffer = 0;
    s->bitCount = 0;
    return Count(s, b == 0xFF ? 2 : 1);
}

INT SinkWriteBit(JpegStream* s, INT bit) { return SinkPushBit(s, bit) ? 1 : Fail(s); }

INT SinkWriteBits(JpegStream* s, INT count, WORD value) {
    if (count < 0 || count > 16) return 0;
    for (INT i = count - 1; i >= 0; --i)
        if (!SinkPushBit(s, value >> i & 1)) return 0;
    return 1;
}

INT SinkWriteByte(JpegStream* s, BYTE) {
    // A pending partial byte counts as one more, just as MemWriteByte stores it before the value.
    const ULONGLONG n = s->bitCount != 0 ? 2 : 1;
    s->bitBuffer = 0;
    s->bitCount = 0;
    return Count(s, n) ? 1 : Fail(s);
}

// The value does not affect the count, so zeros stand in for it.
INT SinkWrite16(JpegStream* s, WORD) { return SinkWriteByte(s, 0) && SinkWriteByte(s, 0); }

INT SinkWrite32(JpegStream* s, DWORD) { return SinkWrite16(s, 0) && SinkWrite16(s, 0); }

INT SinkFlushBits(JpegStream* s) {
    if (s->bitCount == 0) return 1;
    // Needs the same padding with ones as MemFlushBits, or the two modes could disagree on a
    // stuffed zero.
    const BYTE b = static_cast<BYTE>(s->bitBuffer | ((1u << (8 - s->bitCount)) - 1));
    s->bitBuffer = 0;
    s->bitCount = 0;
    return Count(s, b == 0xFF ? 2 : 1) ? 1 : Fail(s);
}

constexpr JpegStreamOps kSinkOps = {
    SinkSetOrder, SinkSetOrder, Tell,          SinkSeek,    SinkReadBit, SinkReadByte,  SinkRead16,
    SinkRead32,   SinkWriteBit, SinkWriteByte, SinkWrite16, SinkWrite32, SinkFlushBits, SinkWriteBits,
};

}  // namespace

void JpegMemoryStream(JpegStream* s, BYTE* data, DWORD capacity, WORD* error) {
    s->ops = kMemoryOps;
    s->bitBuffer = 0;
    s->bitCount = 0;
    s->order = JPEG_ORDER_LITTLE;
    s->counting = 0;
    s->data = data;
    // With capacity 0 the bounds checks fail before the null pointer is used.
    s->capacity = data != nullptr ? capacity : 0;
    s->position = 0;
    s->error = error;
}

void JpegCountingSink(JpegStream* s, WORD* error) {
    s->ops = kSinkOps;
    s->bitBuffer = 0;
    s->bitCount = 0;
    s->order = JPEG_ORDER_LITTLE;
    // ScanWriter tests this flag to have blocks counted instead of stored.
    s->counting = 1;
    s->data = nullptr;
    s->capacity = 0;
    s->position = 0;
    s->error = error;
}

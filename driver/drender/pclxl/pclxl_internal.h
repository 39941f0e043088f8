// Building blocks of the PCL XL writers: a small byte builder for one operator's attributes, written
// through Rdr_WriteBytes in one call.
#pragma once
#include <cstring>

#include "pclxl_writer.h"
#include "rdr_output.h"

namespace xl {

// Collects the bytes of one operator in a fixed buffer and hands them over in a single call. A
// typed method puts down the value's tag, the value and then the attribute id; Op comes after the
// attributes it closes. Write empties the buffer, so one object can serve several operators in
// turn. A byte that does not fit marks the object for good, and from then on Write returns FALSE
// without sending.
class Bytes {
public:
    void U8(BYTE v) {
        if (n_ < sizeof(b_))
            b_[n_++] = v;
        else
            overflow_ = true;
    }
    // The low byte goes first, so 0x1234 becomes 34 12; U32 builds on the same order.
    void U16(WORD v) {
        U8(static_cast<BYTE>(v));
        U8(static_cast<BYTE>(v >> 8));
    }
    void U32(DWORD v) {
        U16(static_cast<WORD>(v));
        U16(static_cast<WORD>(v >> 16));
    }
    void BE16(WORD v) {
        U8(static_cast<BYTE>(v >> 8));
        U8(static_cast<BYTE>(v));
    }
    void Attr(BYTE id) {
        U8(XL_TAG_ATTR_UBYTE);
        U8(id);
    }
    void UByte(BYTE v, BYTE id) {
        U8(XL_TAG_UBYTE);
        U8(v);
        Attr(id);
    }
    void UInt16(WORD v, BYTE id) {
        U8(XL_TAG_UINT16);
        U16(v);
        Attr(id);
    }
    // The cast keeps the two's complement bits: -2 goes out as FE FF.
    void SInt16(SHORT v, BYTE id) {
        U8(XL_TAG_SINT16);
        U16(static_cast<WORD>(v));
        Attr(id);
    }
    void UInt32(DWORD v, BYTE id) {
        U8(XL_TAG_UINT32);
        U32(v);
        Attr(id);
    }
    void UInt16XY(WORD x, WORD y, BYTE id) {
        U8(XL_TAG_UINT16_XY);
        U16(x);
        U16(y);
        Attr(id);
    }
    void SInt16XY(SHORT x, SHORT y, BYTE id) {
        U8(XL_TAG_SINT16_XY);
        U16(static_cast<WORD>(x));
        U16(static_cast<WORD>(y));
        Attr(id);
    }
    // Takes a ready IEEE single pattern, as FloatBits or Rdr_MicroToReal32 returns it.
    void Real32(DWORD bits, BYTE id) {
        U8(XL_TAG_REAL32);
        U32(bits);
        Attr(id);
    }
    void Real32XY(DWORD x, DWORD y, BYTE id) {
        U8(XL_TAG_REAL32_XY);
        U32(x);
        U32(y);
        Attr(id);
    }
    void UInt16Box(const XlBoxU& b, BYTE id) {
        U8(XL_TAG_UINT16_BOX);
        U16(b.left);
        U16(b.top);
        U16(b.right);
        U16(b.bottom);
        Attr(id);
    }
    void SInt16Box(const XlBox& b, BYTE id) {
        U8(XL_TAG_SINT16_BOX);
        U16(static_cast<WORD>(b.left));
        U16(static_cast<WORD>(b.top));
        U16(static_cast<WORD>(b.right));
        U16(static_cast<WORD>(b.bottom));
        Attr(id);
    }
    // The count carries its own uint16 tag; the elements must follow, and the attribute id comes
    // after them.
    void ArrayHead(BYTE tag, WORD count) {
        U8(tag);
        U8(XL_TAG_UINT16);
        U16(count);
    }
    // Does no range check, so op must be a valid index of g_XlOperator.
    void Op(int op) { U8(g_XlOperator[op]); }
    // Embedded data length: one byte below 256, else 32 bits.
    void DataLength(DWORD n) {
        if (n < 256) {
            U8(XL_TAG_DATA_LENGTH_BYTE);
            U8(static_cast<BYTE>(n));
        } else {
            U8(XL_TAG_DATA_LENGTH);
            U32(n);
        }
    }
    void LongDataLength(DWORD n) {
        U8(XL_TAG_DATA_LENGTH);
        U32(n);
    }
    DWORD Size() const { return n_; }
    BOOL Write(RDR_PDEV* pdev) {
        if (overflow_) return FALSE;
        const DWORD n = n_;
        // Reset before the write, so the buffer is empty even when the write fails.
        n_ = 0;
        return n ? Rdr_WriteBytes(pdev, b_, n) : TRUE;
    }

private:
    BYTE b_[128];
    DWORD n_ = 0;
    bool overflow_ = false;
};

inline DWORD FloatBits(FLOAT f) {
    DWORD d;
    // Copies the bit pattern without a numeric conversion: 1.0f gives 0x3F800000.
    std::memcpy(&d, &f, 4);
    return d;
}

// Writes a ubyte array attribute (header, then the bytes themselves) with its attribute id.
BOOL WriteUByteArrayAttr(RDR_PDEV* pdev, const BYTE* bytes, WORD n, BYTE attr);

}  // namespace xl

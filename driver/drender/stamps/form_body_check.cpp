// The PCL XL check of an overlay form's body (binary, little-endian binding).
#include "form_body_check.h"

#include <memory>
#include <new>

#include "pclxl_tags.h"
#include "rdr_output.h"
#include "rdr_pdev.h"

namespace {

bool IsWhiteSpace(BYTE b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

// Element sizes of the scalar types C0..C5 (the arrays C8..CD, pairs D0..D5 and boxes E0..E5 share them).
constexpr BYTE kElement[6] = {1, 2, 4, 2, 4, 4};

// The operators a page's content may hold: no session, page or stream framing, for the form runs as a
// stream inside each page.
bool IsPageOperator(BYTE b) {
  static const BYTE kOperators[] = {
      0x46, 0x47, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
      0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
      0x7B, 0x7C, 0x7D, 0x7F, 0x80, 0x81, 0x84, 0x85, 0x86, 0x91, 0x93, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9E,
      0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB8, 0xB9,
  };
  for (BYTE op : kOperators)
    if (op == b) return true;
  return false;
}

}  // namespace

void FormBodyCheck::Feed(const BYTE* data, size_t size) {
  for (size_t i = 0; i < size && !failed_;) {
    const BYTE b = data[i];
    switch (stage_) {
      case kTag:
        Tag(b);
        ++i;
        break;
      case kScalar:
      case kData: {
        const uint64_t take = need_ < size - i ? need_ : size - i;
        need_ -= take;
        i += static_cast<size_t>(take);
        if (!need_) stage_ = kTag;
        break;
      }
      case kArrayLengthTag:
        if (b != XL_TAG_UBYTE && b != XL_TAG_UINT16) failed_ = true;
        need_ = b == XL_TAG_UBYTE ? 1 : 2;
        number_ = shift_ = 0;
        stage_ = kArrayLength;
        ++i;
        break;
      case kArrayLength:
      case kAttributeId:
      case kDataLength:
        number_ |= static_cast<uint32_t>(b) << shift_;
        shift_ += 8;
        ++i;
        if (--need_) break;
        if (stage_ == kAttributeId) {
          Attribute(number_);
          stage_ = kTag;
        } else {
          need_ = stage_ == kArrayLength ? static_cast<uint64_t>(number_) * element_ : number_;
          stage_ = need_ ? (stage_ == kArrayLength ? kScalar : kData) : kTag;
        }
        break;
    }
  }
}

void FormBodyCheck::Tag(BYTE b) {
  if (IsWhiteSpace(b)) return;
  const BYTE kind = b & 0xF8, type = b & 0x07;
  if ((kind == 0xC0 || kind == 0xC8 || kind == 0xD0 || kind == 0xE0) && type < 6) {
    // A value: a scalar, an array (with its own length), a pair or a box.
    ++pending_;
    afterOperator_ = false;
    const BYTE element = kElement[type];
    if (kind == 0xC8) {
      element_ = element;
      stage_ = kArrayLengthTag;
    } else {
      need_ = kind == 0xC0 ? element : kind == 0xD0 ? 2u * element : 4u * element;
      stage_ = kScalar;
    }
  } else if (b == XL_TAG_ATTR_UBYTE || b == 0xF9) {
    need_ = b == XL_TAG_ATTR_UBYTE ? 1 : 2;
    number_ = shift_ = 0;
    stage_ = kAttributeId;
  } else if (b == XL_TAG_DATA_LENGTH || b == XL_TAG_DATA_LENGTH_BYTE) {
    // Embedded data belongs to the operator just before it.
    if (!afterOperator_) failed_ = true;
    afterOperator_ = false;
    need_ = b == XL_TAG_DATA_LENGTH ? 4 : 1;
    number_ = shift_ = 0;
    stage_ = kDataLength;
  } else if (IsPageOperator(b)) {
    Operator(b);
  } else {
    failed_ = true;
  }
}

void FormBodyCheck::Attribute(uint32_t id) {
  // Each attribute takes exactly the one value before it.
  if (pending_ != 1) failed_ = true;
  pending_ = 0;
  if (id < 256) attributes_[id / 32] |= 1u << (id % 32);
  else attributes_[0] |= 1u;  // a two-byte id: an attribute all the same
}

void FormBodyCheck::Operator(BYTE b) {
  auto has = [this](uint32_t id) { return (attributes_[id / 32] >> (id % 32)) & 1u; };
  if (pending_) failed_ = true;  // a value no attribute took
  // The operators that place something carry where.
  if (b == XL_OP_SET_CURSOR && !has(XL_ATTR_POINT)) failed_ = true;
  if ((b == XL_OP_RECTANGLE || b == XL_OP_RECTANGLE_PATH) && !has(XL_ATTR_BOUNDING_BOX)) failed_ = true;
  for (uint32_t& word : attributes_) word = 0;
  afterOperator_ = true;
  ++operators_;
}

bool FormBodyCheck::Finish() const {
  bool attributesLeft = false;
  for (uint32_t word : attributes_) attributesLeft = attributesLeft || word;
  return !failed_ && stage_ == kTag && !pending_ && !attributesLeft && operators_ > 0;
}

BOOL Rdr_CheckOverlayBody(PageStore* store) {
  constexpr DWORD kPiece = 65536;
  if (!store) return FALSE;
  std::unique_ptr<BYTE[]> piece(new (std::nothrow) BYTE[kPiece]);
  if (!piece) return FALSE;
  FormBodyCheck check;
  for (DWORD at = 0; at < store->cbEnd;) {
    const DWORD want = store->cbEnd - at < kPiece ? store->cbEnd - at : kPiece;
    DWORD got = 0;
    if (!Rdr_StoreRead(store, at, piece.get(), want, &got) || got != want) return FALSE;
    check.Feed(piece.get(), got);
    at += got;
  }
  return check.Finish() ? TRUE : FALSE;
}

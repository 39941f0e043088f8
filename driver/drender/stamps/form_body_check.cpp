// The PCL XL check of an overlay form's body (binary, little-endian binding): the grammar of page
// content as the rendering core's writers produce it.
#include "form_body_check.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "pclxl_tags.h"
#include "rdr_fonts.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_pdev.h"
#include "win/kernel.h"

namespace {

// Checks a PCL XL byte stream by running a small state machine over it and stopping at the first
// thing that breaks a rule. Rdr_CheckOverlayBody reads the stored body in pieces and hands them to
// Feed, which gathers values and attributes; each operator byte then goes through Tag to Operator.
// There Check compares the gathered attributes with the operator's entry in kRules, and the switch
// applies rules that depend on earlier operators, such as the colour space, cursor, font or open
// image. Operators that carry data set up a decoder, which DataStart, DataBytes and DataEnd run.
// Finish must come after the last Feed, since only it sees what was left open.
constexpr BYTE kAttrFontFormat = 0xA9;
constexpr BYTE kOpPushGs = 0x61, kOpBeginFontHeader = 0x4F, kOpEndFontHeader = 0x51;

// Each name is a bit or a union of bits, so one rule can admit several types: BOX takes an
// unsigned or a signed box, and Check tests the type with a single AND.
constexpr WORD UB = kFvUByte, U16 = kFvUInt16, S16 = kFvSInt16, U32 = kFvUInt32, R32 = kFvReal32, UBA = kFvUByteArray,
               U16A = kFvUInt16Array, S16A = kFvSInt16Array, U16XY = kFvUInt16XY, S16XY = kFvSInt16XY,
               R32XY = kFvReal32XY, BOX = kFvUInt16Box | kFvSInt16Box;
// This lies outside the groups 1 to 4 that Check counts in inGroup. A real group number must stay
// within 1 to 4, or the counter array is too short for it. In each rule nAttrs has to equal the
// number of attributes listed, because Check walks just that many and treats one beyond them as
// not belonging to the operator.
constexpr BYTE kOptional = 255;

// Operators a page's content may hold, with the attributes the core writes for them. Group n: exactly
// one attribute of the group; kOptional: may be given.
const FormOperatorRule kRules[] = {
    {0x4F, "BeginFontHeader", {{XL_ATTR_FONT_NAME, UBA, 0}, {kAttrFontFormat, UB, 0}}, 2, 0},
    {0x50, "ReadFontHeader", {{XL_ATTR_FONT_HEADER_LENGTH, U16, 0}}, 1, 0},
    {0x51, "EndFontHeader", {}, 0, 0},
    {0x52, "BeginChar", {{XL_ATTR_FONT_NAME, UBA, 0}}, 1, 0},
    {0x53, "ReadChar", {{XL_ATTR_CHAR_CODE, U16, 0}, {XL_ATTR_CHAR_DATA_SIZE, U32, 0}}, 2, 0},
    {0x54, "EndChar", {}, 0, 0},
    {0x55, "RemoveFont", {{XL_ATTR_FONT_NAME, UBA, 0}}, 1, 0},
    {0x60, "PopGS", {}, 0, 0},
    {0x61, "PushGS", {}, 0, 0},
    {0x62, "SetClipReplace", {{XL_ATTR_CLIP_REGION, UB, 0}}, 1, 0},
    {0x63,
     "SetBrushSource",
     {{XL_ATTR_GRAY_LEVEL, UB, 1},
      {XL_ATTR_RGB_COLOR, UBA, 1},
      {XL_ATTR_NULL_BRUSH, UB, 1},
      {XL_ATTR_PATTERN_SELECT_ID, S16, 1}},
     4,
     0},
    {0x64, "SetCharAngle", {{XL_ATTR_CHAR_ANGLE, S16, 0}}, 1, 0},
    {0x65, "SetCharScale", {{XL_ATTR_CHAR_SCALE, R32XY, 0}}, 1, 0},
    {0x66, "SetCharShear", {{XL_ATTR_CHAR_SHEAR, R32XY, 0}}, 1, 0},
    {0x67, "SetClipIntersect", {{XL_ATTR_CLIP_REGION, UB, 0}}, 1, 0},
    {0x68, "SetClipRectangle", {{XL_ATTR_BOUNDING_BOX, BOX, 0}, {XL_ATTR_CLIP_REGION, UB, 0}}, 2, 0},
    {0x69, "SetClipToPage", {}, 0, 0},
    {0x6A,
     "SetColorSpace",
     {{XL_ATTR_COLOR_SPACE, UB, 0}, {XL_ATTR_PALETTE_DEPTH, UB, kOptional}, {XL_ATTR_PALETTE_DATA, UBA, kOptional}},
     3,
     0},
    {0x6B, "SetCursor", {{XL_ATTR_POINT, S16XY, 0}}, 1, 0},
    {0x6C, "SetCursorRel", {{XL_ATTR_POINT, S16XY, 0}}, 1, 0},
    {0x6E, "SetFillMode", {{XL_ATTR_FILL_MODE, UB, 0}}, 1, 0},
    {0x6F, "SetFont", {{XL_ATTR_FONT_NAME, UBA, 0}, {XL_ATTR_CHAR_SIZE, U16, 0}, {XL_ATTR_SYMBOL_SET, U16, 0}}, 3, 0},
    {0x70,
     "SetLineDash",
     {{XL_ATTR_SOLID_LINE, UB, 1}, {XL_ATTR_LINE_DASH_STYLE, U16A, 1}, {XL_ATTR_DASH_OFFSET, U16, kOptional}},
     3,
     0},
    {0x71, "SetLineCap", {{XL_ATTR_LINE_CAP_STYLE, UB, 0}}, 1, 0},
    {0x72, "SetLineJoin", {{XL_ATTR_LINE_JOIN_STYLE, UB, 0}}, 1, 0},
    {0x74, "SetPageDefaultCTM", {}, 0, 0},
    {0x75, "SetPageOrigin", {{XL_ATTR_PAGE_ORIGIN, S16XY, 0}}, 1, 0},
    {0x76, "SetPageRotation", {{XL_ATTR_PAGE_ANGLE, S16, 0}}, 1, 0},
    {0x77, "SetPageScale", {{XL_ATTR_PAGE_SCALE, R32XY, 0}}, 1, 0},
    {0x78, "SetPaintTxMode", {{XL_ATTR_TX_MODE, UB, 0}}, 1, 0},
    {0x79, "SetPenSource", {{XL_ATTR_GRAY_LEVEL, UB, 1}, {XL_ATTR_RGB_COLOR, UBA, 1}, {XL_ATTR_NULL_PEN, UB, 1}}, 3, 0},
    {0x7A, "SetPenWidth", {{XL_ATTR_PEN_WIDTH, U16, 0}}, 1, 0},
    {0x7B, "SetROP", {{XL_ATTR_ROP3, UB, 0}}, 1, 0},
    {0x7C, "SetSourceTxMode", {{XL_ATTR_TX_MODE, UB, 0}}, 1, 0},
    {0x7D, "SetCharBoldValue", {{XL_ATTR_CHAR_BOLD_VALUE, R32, 0}}, 1, 0},
    {0x7F, "SetClipMode", {{XL_ATTR_CLIP_MODE, UB, 0}}, 1, 0},
    {0x84, "CloseSubPath", {}, 0, 0},
    {0x85, "NewPath", {}, 0, 0},
    {0x86, "PaintPath", {}, 0, 0},
    {0x93, "BezierPath", {{XL_ATTR_NUMBER_OF_POINTS, U16, 0}, {XL_ATTR_POINT_TYPE, UB, 0}}, 2, 0},
    {0x95, "BezierRelPath", {{XL_ATTR_NUMBER_OF_POINTS, U16, 0}, {XL_ATTR_POINT_TYPE, UB, 0}}, 2, 0},
    {0x9B,
     "LinePath",
     {{XL_ATTR_END_POINT, S16XY, 1}, {XL_ATTR_NUMBER_OF_POINTS, U16, 1}, {XL_ATTR_POINT_TYPE, UB, kOptional}},
     3,
     0},
    {0x9D, "LineRelPath", {{XL_ATTR_NUMBER_OF_POINTS, U16, 0}, {XL_ATTR_POINT_TYPE, UB, 0}}, 2, 0},
    {0xA0, "Rectangle", {{XL_ATTR_BOUNDING_BOX, BOX, 0}}, 1, 0},
    {0xA1, "RectanglePath", {{XL_ATTR_BOUNDING_BOX, BOX, 0}}, 1, 0},
    {0xA8,
     "Text",
     {{XL_ATTR_TEXT_DATA, UBA | U16A, 0},
      {XL_ATTR_X_SPACING_DATA, S16A, kOptional},
      {XL_ATTR_Y_SPACING_DATA, S16A, kOptional}},
     3,
     0},
    {0xB0,
     "BeginImage",
     {{XL_ATTR_COLOR_MAPPING, UB, 0},
      {XL_ATTR_COLOR_DEPTH, UB, 0},
      {XL_ATTR_SOURCE_WIDTH, U16, 0},
      {XL_ATTR_SOURCE_HEIGHT, U16, 0},
      {XL_ATTR_DESTINATION_SIZE, U16XY, 0}},
     5,
     0},
    {0xB1,
     "ReadImage",
     {{XL_ATTR_START_LINE, U16, 0}, {XL_ATTR_BLOCK_HEIGHT, U16, 0}, {XL_ATTR_COMPRESS_MODE, UB, 0}},
     3,
     0},
    {0xB2, "EndImage", {}, 0, 0},
    {0xB3,
     "BeginRastPattern",
     {{XL_ATTR_COLOR_MAPPING, UB, 0},
      {XL_ATTR_COLOR_DEPTH, UB, 0},
      {XL_ATTR_SOURCE_WIDTH, U16, 0},
      {XL_ATTR_SOURCE_HEIGHT, U16, 0},
      {XL_ATTR_DESTINATION_SIZE, U16XY, 0},
      {XL_ATTR_PATTERN_DEFINE_ID, S16, 0},
      {XL_ATTR_PATTERN_PERSISTENCE, UB, 0}},
     7,
     0},
    {0xB4,
     "ReadRastPattern",
     {{XL_ATTR_START_LINE, U16, 0}, {XL_ATTR_BLOCK_HEIGHT, U16, 0}, {XL_ATTR_COMPRESS_MODE, UB, 0}},
     3,
     0},
    {0xB5, "EndRastPattern", {}, 0, 0},
};

// The enumerations an operator's attribute takes. Only an intersection may keep what lies outside a
// path, so a replaced clip or a clip rectangle is the inside.
struct EnumRange {
    // The bounds are inclusive. An entry may name only an attribute that kRules makes mandatory
    // for that operator: the range test reads the value without asking whether it was given, and
    // an absent one would yield what an earlier operator left there.
    BYTE op, attr, lo, hi;
    const char* why;
};
constexpr EnumRange kEnumRanges[] = {
    {XL_OP_SET_LINE_CAP, XL_ATTR_LINE_CAP_STYLE, 0, 3, "an unknown line cap"},
    {XL_OP_SET_LINE_JOIN, XL_ATTR_LINE_JOIN_STYLE, 0, 3, "an unknown line join"},
    {XL_OP_SET_FILL_MODE, XL_ATTR_FILL_MODE, 0, 1, "an unknown fill mode"},
    {XL_OP_SET_CLIP_INTERSECT, XL_ATTR_CLIP_REGION, 0, 1, "an unknown clip region"},
    {XL_OP_SET_CLIP_REPLACE, XL_ATTR_CLIP_REGION, 0, 0, "a clip region other than the inside"},
    {XL_OP_SET_CLIP_RECTANGLE, XL_ATTR_CLIP_REGION, 0, 0, "a clip region other than the inside"},
    {XL_OP_SET_CLIP_MODE, XL_ATTR_CLIP_MODE, 0, 1, "an unknown clip mode"},
    {XL_OP_SET_PAINT_TX_MODE, XL_ATTR_TX_MODE, 0, 1, "an unknown transfer mode"},
    {XL_OP_SET_SOURCE_TX_MODE, XL_ATTR_TX_MODE, 0, 1, "an unknown transfer mode"},
};

// Big-endian, as TrueType stores its numbers. The result is 64 bits wide so that an offset plus a
// length cannot wrap: 0xFFFFFFF0 + 0x20 gives 0x100000010 and fails the comparison with the font's
// size, where a 32-bit sum would give 0x10 and pass.
uint64_t Be32(const BYTE* p) { return (uint64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// Element sizes of the types C0..C5.
constexpr BYTE kElement[6] = {1, 2, 4, 2, 4, 4};

}  // namespace

// Returns null for a byte that is no permitted operator. Tag relies on this to refuse the byte,
// and only after a non-null answer does it call Operator, which dereferences the result without
// asking again. The pointer goes into a static table and stays valid.
const FormOperatorRule* Rdr_FormOperatorRule(BYTE op) {
    for (const FormOperatorRule& r : kRules)
        if (r.op == op) return &r;
    return nullptr;
}

// Turns a value's tag into its type bit. Zero means the tag is not accepted as a value, and Tag
// then goes on to try the byte as an attribute or an operator. 0xC4 is among the refused ones
// although kElement has a size for it. Any tag accepted here must have low three bits of 0 to 5,
// because they index kElement.
WORD Rdr_FormValueType(BYTE tag) {
    switch (tag) {
        case 0xC0: return kFvUByte;
        case 0xC1: return kFvUInt16;
        case 0xC2: return kFvUInt32;
        case 0xC3: return kFvSInt16;
        case 0xC5: return kFvReal32;
        case 0xC8: return kFvUByteArray;
        case 0xC9: return kFvUInt16Array;
        case 0xCB: return kFvSInt16Array;
        case 0xD1: return kFvUInt16XY;
        case 0xD3: return kFvSInt16XY;
        case 0xD5: return kFvReal32XY;
        case 0xE1: return kFvUInt16Box;
        case 0xE3: return kFvSInt16Box;
        default: return 0;
    }
}

// Keeps the first reason and its position and ignores later ones, so code that runs on after a
// failure cannot replace the cause with a consequence. A non-null reason_ also ends the loops in
// Feed and DataBytes. The text is held by pointer and must outlive the check, as string literals
// do.
void FormBodyCheck::Fail(const char* why) {
    if (reason_) return;
    reason_ = why;
    failedAt_ = at_;
}

// Reads element index of an attribute, little-endian, and widens it to 64 bits. The low three bits
// of the tag give the element type for single values, arrays, pairs and boxes alike. For example,
// the bytes FE FF under a signed 16-bit tag give -2, under an unsigned one 65534. A real comes
// back as its raw bits. Ask Has first for an optional attribute, since the slot keeps its old
// content after an operator is done.
int64_t FormBodyCheck::Int(BYTE id, uint32_t index) const {
    const Attr& a = attrs_[id];
    const BYTE size = kElement[a.tag & 7];
    // An element beyond the bytes kept reads as 0, as long arrays are stored only in part.
    if (static_cast<size_t>(index + 1) * size > sizeof a.bytes) return 0;
    const BYTE* p = a.bytes + index * size;
    uint32_t v = 0;
    for (BYTE i = 0; i < size; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    const BYTE type = a.tag & 7;
    if (type == 3) return static_cast<int16_t>(v);
    if (type == 4) return static_cast<int32_t>(v);
    return v;
}

// The length is compared first, so that a name which merely begins with the other one does not
// match, and memcmp looks at no more bytes than the stored name has.
bool FormBodyCheck::SameName(BYTE id, const BYTE* name, uint32_t length) const {
    return attrs_[id].count == length && std::memcmp(attrs_[id].bytes, name, length) == 0;
}

// Takes the body in pieces cut anywhere, even in the middle of a number: all progress is kept in
// members, among them stage_, need_ and number_. at_ counts the bytes used since the start of the
// body and is what Fail reports. The pieces must come in order and without gaps.
void FormBodyCheck::Feed(const BYTE* data, size_t size) {
    for (size_t i = 0; i < size && !reason_;) {
        const BYTE b = data[i];
        switch (stage_) {
            case kTag:
                Tag(b);
                ++i;
                ++at_;
                break;
            case kValue: {
                // need_ may reach past this piece, so only the part present is taken and the rest
                // is left for the next call.
                const size_t take = need_ < size - i ? static_cast<size_t>(need_) : size - i;
                // Bytes that do not fit are consumed but not stored, while count still holds the
                // full number of elements. Code that reads bytes directly must therefore compare
                // count with a limit first.
                for (size_t k = 0; k < take && valueFill_ < sizeof value_.bytes; ++k)
                    value_.bytes[valueFill_++] = data[i + k];
                need_ -= take;
                i += take;
                at_ += take;
                if (!need_) ValueDone();
                break;
            }
            case kData: {
                const size_t take = need_ < size - i ? static_cast<size_t>(need_) : size - i;
                DataBytes(data + i, take);
                need_ -= take;
                i += take;
                at_ += take;
                if (!need_ && DataEnd()) stage_ = kTag;
                break;
            }
            case kArrayLengthTag:
                // An array's length is itself a tagged number of one or two bytes, low byte first.
                // It counts elements, not bytes.
                if (b != XL_TAG_UBYTE && b != XL_TAG_UINT16) Fail("an array without its length");
                need_ = b == XL_TAG_UBYTE ? 1 : 2;
                number_ = shift_ = 0;
                stage_ = kArrayLength;
                ++i;
                ++at_;
                break;
            case kArrayLength:
            case kAttributeId:
            case kDataLength:
                number_ |= static_cast<uint32_t>(b) << shift_;
                shift_ += 8;
                ++i;
                ++at_;
                // The number is complete only when its last byte has been added; until then the
                // stage stays as it is.
                if (--need_) break;
                if (stage_ == kAttributeId) {
                    // Each attribute takes exactly the one value before it.
                    if (!pending_)
                        Fail("an attribute without its value");
                    else if (Has(static_cast<BYTE>(number_)))
                        Fail("an attribute given twice");
                    // Storing after a failure does no harm, because the loop stops before another
                    // byte is looked at.
                    attrs_[number_ & 0xFF] = value_;
                    present_[(number_ & 0xFF) / 32] |= 1u << (number_ % 32);
                    pending_ = false;
                    stage_ = kTag;
                } else if (stage_ == kArrayLength) {
                    value_.count = number_;
                    // A length of 3 for an array of 16-bit elements makes need_ 6. An array of
                    // length 0 has no bytes to wait for and is finished at once; otherwise the
                    // next byte, already a tag, would be taken as its content.
                    need_ = static_cast<uint64_t>(number_) * element_;
                    stage_ = kValue;
                    if (!need_) ValueDone();
                } else {
                    DataStart(number_);
                }
                break;
        }
    }
}

// pending_ marks a finished value that waits for its attribute id. A second value arriving
// meanwhile would silently overwrite the first in value_, so it is refused.
void FormBodyCheck::ValueDone() {
    if (pending_) Fail("a value no attribute takes");
    pending_ = true;
    stage_ = kTag;
}

// Decides what a byte means when no value, number or data is in progress. Values come first, then
// the attribute ids that name them, then the operator that uses them all.
void FormBodyCheck::Tag(BYTE b) {
    if (wantData_) {
        // The data an operator reads follows it at once.
        if (b != XL_TAG_DATA_LENGTH && b != XL_TAG_DATA_LENGTH_BYTE) return Fail("an operator without its data");
        // The data length takes four bytes or one, depending on its tag.
        need_ = b == XL_TAG_DATA_LENGTH ? 4 : 1;
        number_ = shift_ = 0;
        stage_ = kDataLength;
        return;
    }
    if (const WORD type = Rdr_FormValueType(b)) {
        value_ = Attr();
        value_.tag = b;
        valueFill_ = 0;
        element_ = kElement[b & 7];
        if (type & (kFvUByteArray | kFvUInt16Array | kFvSInt16Array)) {
            stage_ = kArrayLengthTag;
        } else {
            // The upper bits of the tag tell how many elements there are: 1 for a single value, 2
            // for a pair, 4 for a box. Tag 0xE3 thus has 4 elements of 2 bytes, and need_ becomes
            // 8.
            value_.count = (b & 0xF8) == 0xC0 ? 1 : (b & 0xF8) == 0xD0 ? 2 : 4;
            need_ = static_cast<uint64_t>(value_.count) * element_;
            stage_ = kValue;
        }
        return;
    }
    if (b == XL_TAG_ATTR_UBYTE) {
        need_ = 1;
        number_ = shift_ = 0;
        stage_ = kAttributeId;
        return;
    }
    // Data that is expected was handled by the wantData_ branch above, so a data tag that gets
    // here follows no operator that reads data.
    if (b == XL_TAG_DATA_LENGTH || b == XL_TAG_DATA_LENGTH_BYTE) return Fail("data no operator reads");
    if (Rdr_FormOperatorRule(b)) return Operator(b);
    Fail("a byte that is no operator, value or attribute of page content");
}

// Compares the attributes gathered since the last operator with the rule, first each one the rule
// lists, then whether there are any others, then the groups. It reports the first mismatch and
// returns false, and Operator then leaves its own state alone.
bool FormBodyCheck::Check(const FormOperatorRule& rule) {
    if (pending_) {
        Fail("a value no attribute takes");
        return false;
    }
    // One bit for each of the 256 attribute ids, laid out like present_: id 0xA9 is 169, which is
    // bit 9 of word 5. The strangers are then found word by word with present_ and not known.
    uint32_t known[8] = {};
    BYTE inGroup[5] = {};
    for (BYTE k = 0; k < rule.nAttrs; ++k) {
        const FormAttrRule& a = rule.attrs[k];
        known[a.id / 32] |= 1u << (a.id % 32);
        if (!Has(a.id)) {
            if (a.group == 0) {
                Fail("an operator without an attribute it requires");
                return false;
            }
            continue;
        }
        // The types are bit sets, so a non-zero AND means the type given is one of those allowed.
        if (!(Rdr_FormValueType(attrs_[a.id].tag) & a.types)) {
            Fail("an attribute of a type the operator does not take");
            return false;
        }
        if (a.group != 0 && a.group != kOptional) ++inGroup[a.group];
    }
    for (int w = 0; w < 8; ++w)
        if (present_[w] & ~known[w]) {
            Fail("an attribute the operator does not take");
            return false;
        }
    for (BYTE k = 0; k < rule.nAttrs; ++k) {
        const BYTE g = rule.attrs[k].group;
        // A group needs exactly one member. For SetLineDash, SolidLine and LineDashStyle share
        // group 1: with both given the count is 2 and they exclude each other, with neither it is
        // 0 and one is missing. Bit g - 1 of optionalGroups would permit a count of 0.
        if (g != 0 && g != kOptional && inGroup[g] != 1 && !(inGroup[g] == 0 && (rule.optionalGroups >> (g - 1)) & 1)) {
            Fail(inGroup[g] ? "attributes that exclude each other" : "an operator without an attribute it requires");
            return false;
        }
    }
    return true;
}

// Runs once for each operator, with its attributes already gathered. It checks them, checks that
// the operator may stand here, updates the state that later operators depend on, and finally
// forgets the attributes. A failure returns early, as nothing is read after it.
void FormBodyCheck::Operator(BYTE b) {
    const FormOperatorRule& rule = *Rdr_FormOperatorRule(b);
    ++operators_;
    if (!Check(rule)) return;
    auto in = [](int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
    auto bad = [this](const char* why) { Fail(why); };
    // Inside an image, a raster pattern, a font header or a character only its own operators may stand.
    const bool imageOp = b == XL_OP_READ_IMAGE || b == XL_OP_END_IMAGE;
    const bool patternOp = b == XL_OP_READ_RAST_PATTERN || b == XL_OP_END_RAST_PATTERN;
    const bool headerOp = b == XL_OP_READ_FONT_HEADER || b == kOpEndFontHeader;
    const bool charOp = b == XL_OP_READ_CHAR || b == XL_OP_END_CHAR;
    // An operator belongs to exactly one context. The Begin operators count as page operators, so
    // images, patterns, font headers and characters cannot be nested in one another.
    const Context wanted = imageOp ? kImage : patternOp ? kPattern : headerOp ? kFontHeader : charOp ? kChar : kPage;
    if (wanted != context_) {
        static const char* const kOutside[] = {
            "ReadImage or EndImage without BeginImage", "ReadRastPattern or EndRastPattern without BeginRastPattern",
            "ReadFontHeader or EndFontHeader without BeginFontHeader", "ReadChar or EndChar without BeginChar"};
        static const char* const kInside[] = {"", "an operator inside an image", "an operator inside a raster pattern",
                                              "an operator inside a font header", "an operator inside a character"};
        // The two message tables follow the order of the Context values, kOutside without the page
        // entry and hence with wanted - 1. Reordering the enumeration means reordering them too.
        // The empty text is never shown, since in the page context an operator of another context
        // takes the first branch.
        return bad(wanted != kPage ? kOutside[wanted - 1] : kInside[context_]);
    }
    for (const EnumRange& r : kEnumRanges)
        if (r.op == b && !in(Int(r.attr), r.lo, r.hi)) return bad(r.why);
    switch (b) {
        case XL_OP_SET_COLOR_SPACE: {
            const int64_t space = Int(XL_ATTR_COLOR_SPACE);
            if (!in(space, 1, 2)) return bad("a colour space other than grey or RGB");
            if (Has(XL_ATTR_PALETTE_DEPTH) != Has(XL_ATTR_PALETTE_DATA))
                return bad("a palette without its depth or data");
            // A colour space set without a palette also drops the earlier palette, so an indexed
            // image after it is refused.
            paletteEntries_ = 0;
            if (Has(XL_ATTR_PALETTE_DATA)) {
                const uint32_t n = attrs_[XL_ATTR_PALETTE_DATA].count, per = space == 2 ? 3 : 1;
                // Depth code 2 stands for 8 bits, as in the image operators below. The data must
                // hold whole entries, at most 256: 48 bytes are 16 entries in RGB and 48 in grey,
                // while 50 bytes are refused in RGB.
                if (Int(XL_ATTR_PALETTE_DEPTH) != 2 || n == 0 || n % per || n / per > 256)
                    return bad("a palette of a wrong size");
                paletteEntries_ = n / per;
            }
            colorSpace_ = static_cast<BYTE>(space);
            break;
        }
        case XL_OP_SET_BRUSH_SOURCE:
        case XL_OP_SET_PEN_SOURCE:
            // A colour is given in the space the body set: the page's own is not the body's to know.
            if (Has(XL_ATTR_RGB_COLOR) && (attrs_[XL_ATTR_RGB_COLOR].count != 3 || colorSpace_ != 2))
                return bad("an RGB colour that is not three bytes of an RGB space the body set");
            if (Has(XL_ATTR_GRAY_LEVEL) && colorSpace_ != 1)
                return bad("a grey level outside a grey space the body set");
            if ((Has(XL_ATTR_NULL_BRUSH) && Int(XL_ATTR_NULL_BRUSH) != 0) ||
                (Has(XL_ATTR_NULL_PEN) && Int(XL_ATTR_NULL_PEN) != 0))
                return bad("a null brush or pen of a value other than 0");
            if (Has(XL_ATTR_PATTERN_SELECT_ID)) {
                bool defined = false;
                // Only patterns that have already ended are in the list, so a definition must come
                // before the brush that selects it.
                for (uint32_t k = 0; k < nPatterns_; ++k)
                    defined = defined || patterns_[k] == Int(XL_ATTR_PATTERN_SELECT_ID);
                if (!defined) return bad("a pattern the body does not define");
            }
            break;
        case XL_OP_SET_LINE_DASH:
            // A solid line has no dashes to shift, hence an offset given with it is refused too.
            if (Has(XL_ATTR_SOLID_LINE) && (Int(XL_ATTR_SOLID_LINE) != 0 || Has(XL_ATTR_DASH_OFFSET)))
                return bad("a solid line of a value other than 0");
            if (Has(XL_ATTR_LINE_DASH_STYLE) && !in(attrs_[XL_ATTR_LINE_DASH_STYLE].count, 1, 20))
                return bad("a dash style of no or more than 20 lengths");
            break;
        case kOpPushGs: ++depth_; break;
        case XL_OP_POP_GS:
            // The depth is tested at every PopGS and not just at the end: a PopGS followed by a
            // PushGS would balance to 0 and yet restore a state that belongs to the page around
            // the form.
            if (--depth_ < 0) return bad("PopGS without its PushGS");
            break;
        case XL_OP_SET_CURSOR: cursor_ = true; break;
        // A new path has no current point, so drawing, text and images need another SetCursor
        // after it.
        case XL_OP_NEW_PATH: cursor_ = false; break;
        case XL_OP_SET_CURSOR_REL:
        case XL_OP_CLOSE_SUB_PATH:
            if (!cursor_) return bad("a path without its starting point");
            break;
        case XL_OP_LINE_PATH:
        case XL_OP_BEZIER_PATH:
        case XL_OP_LINE_REL_PATH:
        case XL_OP_BEZIER_REL_PATH: {
            if (!cursor_) return bad("a path without its starting point");
            if (Has(XL_ATTR_END_POINT)) {
                // LinePath takes either one end point, which has no data, or a number of points
                // with data. The rule table cannot tie the optional point type to the second form,
                // so that is done here.
                if (Has(XL_ATTR_POINT_TYPE)) return bad("a point type without points");
                break;
            }
            if (!Has(XL_ATTR_POINT_TYPE)) return bad("points without their type");
            const int64_t n = Int(XL_ATTR_NUMBER_OF_POINTS), type = Int(XL_ATTR_POINT_TYPE);
            const bool bezier = b == XL_OP_BEZIER_PATH || b == XL_OP_BEZIER_REL_PATH;
            // A Bézier segment takes three points, two controls and an end, so their number must
            // be a multiple of 3.
            if (n < 1 || (bezier && n % 3) || !in(type, 0, 3)) return bad("a path of a wrong number or type of points");
            // Types 0 and 1 use two bytes for a point, types 2 and 3 four. Six points are thus 12
            // or 24 bytes, and the data that follows must have exactly that length.
            ExpectData(kPlain, static_cast<uint32_t>(n * (type < 2 ? 2 : 4)));
            break;
        }
        case XL_OP_BEGIN_IMAGE:
        case XL_OP_BEGIN_RAST_PATTERN: {
            const int64_t mapping = Int(XL_ATTR_COLOR_MAPPING), depth = Int(XL_ATTR_COLOR_DEPTH);
            width_ = static_cast<uint32_t>(Int(XL_ATTR_SOURCE_WIDTH));
            height_ = static_cast<uint32_t>(Int(XL_ATTR_SOURCE_HEIGHT));
            if (!colorSpace_) return bad("an image before the body sets its colour space");
            if (b == XL_OP_BEGIN_IMAGE && !cursor_) return bad("an image without the point where it goes");
            if (!in(mapping, 0, 1) || !in(depth, 0, 2) || !width_ || !height_ || !Int(XL_ATTR_DESTINATION_SIZE, 0) ||
                !Int(XL_ATTR_DESTINATION_SIZE, 1))
                return bad("an image of an unknown format or no size");
            const uint32_t bits = depth == 0 ? 1 : depth == 1 ? 4 : 8;
            direct_ = mapping == 0;
            if (direct_ && bits != 8) return bad("direct colours of fewer than 8 bits");
            // The palette must have exactly one entry for each value a pixel can take: 2, 16 or
            // 256 for 1, 4 or 8 bits. No pixel can then point past the palette.
            if (!direct_ && paletteEntries_ != (1u << bits))
                return bad("an indexed image without a palette of its depth");
            // rowBytes_ rounds a row up to whole bytes and paddedRow_ to a multiple of 4. Five RGB
            // pixels are 120 bits, so 15 bytes and 16 padded; ten pixels of 1 bit are 2 bytes and
            // 4 padded.
            const uint64_t rowBits = static_cast<uint64_t>(width_) * bits * (direct_ && colorSpace_ == 2 ? 3 : 1);
            rowBytes_ = static_cast<uint32_t>((rowBits + 7) / 8);
            paddedRow_ = static_cast<uint32_t>((rowBits + 31) / 32 * 4);
            rows_ = 0;
            if (b == XL_OP_BEGIN_RAST_PATTERN) {
                if (!in(Int(XL_ATTR_PATTERN_PERSISTENCE), 0, 2)) return bad("an unknown pattern persistence");
                patternId_ = static_cast<int16_t>(Int(XL_ATTR_PATTERN_DEFINE_ID));
                context_ = kPattern;
            } else {
                context_ = kImage;
            }
            break;
        }
        case XL_OP_READ_IMAGE:
        case XL_OP_READ_RAST_PATTERN: {
            const int64_t start = Int(XL_ATTR_START_LINE), rows = Int(XL_ATTR_BLOCK_HEIGHT),
                          mode = Int(XL_ATTR_COMPRESS_MODE);
            // Blocks must follow each other without gaps or overlap. After rows 0 to 99, rows_ is
            // 100 and the next block has to start at 100. Together with the test at the end
            // operator this means each row is given exactly once.
            if (start != rows_ || rows < 1 || rows_ + rows > height_)
                return bad("image rows out of their order or the image");
            // JPEG data holds a whole picture, so it is admitted for images only, with direct
            // colours and all rows in one block.
            if (!in(mode, 0, 3) || (mode == 2 && (b != XL_OP_READ_IMAGE || !direct_ || start != 0 || rows != height_)))
                return bad("an unknown compression, or JPEG where it cannot stand");
            rows_ += static_cast<uint32_t>(rows);
            ExpectData(mode == 0   ? kPlain
                       : mode == 1 ? kPackBits
                       : mode == 2 ? kJpeg
                                   : kDeltaRow,
                       static_cast<uint32_t>(rows) * paddedRow_);
            // What the decoders must produce for this block. Delta rows are counted without their
            // padding, the other forms with it, so DataBytes uses rowBytes_ for the one and
            // paddedRow_ for run-length data.
            expected_ = static_cast<uint64_t>(rows) * (mode == 3 ? rowBytes_ : paddedRow_);
            break;
        }
        case XL_OP_END_IMAGE:
        case XL_OP_END_RAST_PATTERN:
            if (rows_ != height_) return bad("an image that ends before its last row");
            // The id is recorded when the pattern ends, so a brush can select only a pattern whose
            // rows have all been given.
            if (b == XL_OP_END_RAST_PATTERN && nPatterns_ < sizeof patterns_ / sizeof patterns_[0])
                patterns_[nPatterns_++] = patternId_;
            context_ = kPage;
            break;
        case kOpBeginFontHeader:
            if (!in(attrs_[XL_ATTR_FONT_NAME].count, 1, 32) || Int(kAttrFontFormat) != 0)
                return bad("a font of no, a long name or an unknown format");
            openFontLength_ = attrs_[XL_ATTR_FONT_NAME].count;
            std::memcpy(openFont_, attrs_[XL_ATTR_FONT_NAME].bytes, openFontLength_);
            // A header may be spread over several ReadFontHeader operators, so its parsing state
            // is reset here once and not in DataStart.
            headerAt_ = segmentAt_ = 0;
            segmentLeft_ = 0;
            headerEnded_ = sawGlyphs_ = inGlyphs_ = tablesChecked_ = false;
            context_ = kFontHeader;
            break;
        case XL_OP_READ_FONT_HEADER:
            if (Int(XL_ATTR_FONT_HEADER_LENGTH) < 1) return bad("an empty font header");
            ExpectData(kFontHeaderData, static_cast<uint32_t>(Int(XL_ATTR_FONT_HEADER_LENGTH)));
            break;
        case kOpEndFontHeader:
            // The checks made byte by byte see only what is there; these flags catch what never
            // came. A glyph segment too short for its table directory, for instance, leaves
            // tablesChecked_ false.
            if (!headerEnded_ || !sawGlyphs_ || !tablesChecked_)
                return bad("a font header without its glyph segment, its tables or its end");
            if (nFonts_ == sizeof fonts_ / sizeof fonts_[0]) return bad("more soft fonts than a form holds");
            std::memcpy(fonts_[nFonts_], openFont_, openFontLength_);
            // Kept for each font, because the characters that come later have a different head in
            // a bitmap font than in a TrueType one.
            fontBitmap_[nFonts_] = descriptor_[4] == 254;
            fontLength_[nFonts_++] = openFontLength_;
            context_ = kPage;
            break;
        case XL_OP_BEGIN_CHAR:
        case XL_OP_REMOVE_FONT: {
            uint32_t k = 0;
            while (k < nFonts_ && !SameName(XL_ATTR_FONT_NAME, fonts_[k], fontLength_[k])) ++k;
            if (k == nFonts_) return bad("a character or removal of a font the body does not download");
            if (b == XL_OP_BEGIN_CHAR) {
                openBitmap_ = fontBitmap_[k];
                context_ = kChar;
            } else {
                // The last font moves into the gap, so the list stays dense; its three parallel
                // arrays must move together. The order of the fonts changes, which is harmless as
                // they are found by name.
                fontBitmap_[k] = fontBitmap_[nFonts_ - 1];
                fontLength_[k] = fontLength_[--nFonts_];
                std::memcpy(fonts_[k], fonts_[nFonts_], sizeof fonts_[k]);
                // The font removed may be the one chosen, and the choice is not remembered by
                // name, so text needs a new SetFont in either case.
                font_ = false;
            }
            break;
        }
        case XL_OP_READ_CHAR:
            // The head check in DataBytes runs when the tenth byte arrives. Shorter data would
            // never reach it and would pass unexamined.
            if (Int(XL_ATTR_CHAR_DATA_SIZE) < 10) return bad("a character shorter than its head");
            ExpectData(kCharData, static_cast<uint32_t>(Int(XL_ATTR_CHAR_DATA_SIZE)));
            break;
        case XL_OP_END_CHAR: context_ = kPage; break;
        case XL_OP_SET_FONT: {
            // A font the body downloads or one the printer has: the interpreter refuses any other name.
            const Attr& name = attrs_[XL_ATTR_FONT_NAME];
            // A name longer than the bytes kept is not offered to the callback, which would
            // otherwise read past them. Without a callback only downloaded fonts are known.
            bool known =
                knownFont_ && name.count <= sizeof name.bytes && knownFont_(fontContext_, name.bytes, name.count);
            for (uint32_t k = 0; k < nFonts_ && !known; ++k)
                known = SameName(XL_ATTR_FONT_NAME, fonts_[k], fontLength_[k]);
            if (!known) return bad("a font that is neither downloaded by the body nor the printer's");
            font_ = true;
            break;
        }
        case XL_OP_TEXT: {
            const uint32_t n = attrs_[XL_ATTR_TEXT_DATA].count;
            if (!font_) return bad("text before the body chooses its font");
            if (!cursor_) return bad("text without the point where it goes");
            // Spacing, where given, has one entry for each character of the text.
            if (!n || (Has(XL_ATTR_X_SPACING_DATA) && attrs_[XL_ATTR_X_SPACING_DATA].count != n) ||
                (Has(XL_ATTR_Y_SPACING_DATA) && attrs_[XL_ATTR_Y_SPACING_DATA].count != n))
                return bad("text of no characters or spacing of another length");
            break;
        }
        default: break;
    }
    // Only the presence bits are cleared; the values stay in attrs_. Without this the next
    // operator would find these attributes again and refuse them as foreign or given twice.
    for (uint32_t& word : present_) word = 0;
}

// Points, font headers and characters have a size known beforehand, and the length given must
// equal it. Compressed data and JPEG can have any length but 0, and DataEnd judges whether they
// were complete. The decoder's state starts afresh for each block, while that of the font header
// carries on.
void FormBodyCheck::DataStart(uint32_t length) {
    wantData_ = false;
    const bool exact = dataKind_ == kPlain || dataKind_ == kFontHeaderData || dataKind_ == kCharData;
    if (exact ? length != dataLength_ : length == 0) return Fail("data of another length than declared");
    need_ = length;
    decoded_ = 0;
    literal_ = 0;
    runByte_ = false;
    deltaStage_ = 0;
    rowAt_ = rowLeft_ = replace_ = offset_ = 0;
    dataSeen_ = 0;
    stage_ = kData;
    if (!need_ && DataEnd()) stage_ = kTag;
}

// Looks at each data byte once and stores only small heads, so the data may be of any size and cut
// at any place. The first two and last two bytes are kept for the JPEG test in DataEnd.
void FormBodyCheck::DataBytes(const BYTE* p, size_t n) {
    for (size_t i = 0; i < n && !reason_; ++i) {
        const BYTE b = p[i];
        if (dataSeen_ < 2) first_[dataSeen_] = b;
        ++dataSeen_;
        last_[0] = last_[1];
        last_[1] = b;
        switch (dataKind_) {
            case kPlain:
            case kJpeg: break;
            case kFontHeaderData:
                // The first eight bytes describe the font; after them come segments, each with a
                // head of six bytes and then its data.
                if (headerAt_ < 8) {
                    descriptor_[headerAt_++] = b;
                    // Format 0, a TrueType (1) or bitmap (254) font, variety 0.
                    if (headerAt_ == 8 &&
                        (descriptor_[0] != 0 || (descriptor_[4] != 1 && descriptor_[4] != 254) || descriptor_[5] != 0))
                        Fail("a font header of an unknown format");
                    break;
                }
                ++headerAt_;
                // The end segment must be the very last thing, even when a further ReadFontHeader
                // follows.
                if (headerEnded_) {
                    Fail("font header data after its end");
                } else if (segmentLeft_) {
                    --segmentLeft_;
                    if (inGlyphs_) GlyphsByte(b);
                    // The comma expression stores the byte and then asks whether the head is full,
                    // so the test runs once for a segment. With two ranges the segment must be 6 +
                    // 12 = 18 bytes long.
                    if (inGalley_ && galleyAt_ < sizeof galley_ &&
                        (galley_[galleyAt_++] = b, galleyAt_ == sizeof galley_)) {
                        // Format 0, the default character, the number of ranges of three words each.
                        const uint32_t ranges = (galley_[4] << 8) | galley_[5];
                        if (galley_[0] || galley_[1] || galleyLength_ != 6 + 6ull * ranges)
                            Fail("a galley segment of a wrong form");
                    }
                } else {
                    // A segment's head is two identifying bytes and a big-endian length of four
                    // bytes. Reaching this branch means the previous segment's data is used up.
                    segment_[segmentAt_++] = b;
                    if (segmentAt_ == 6) {
                        segmentAt_ = 0;
                        segmentLeft_ = (static_cast<uint32_t>(segment_[2]) << 24) | (segment_[3] << 16) |
                                       (segment_[4] << 8) | segment_[5];
                        if (segment_[0] == 0xFF && segment_[1] == 0xFF) {
                            if (segmentLeft_) Fail("a font header's end segment with data");
                            headerEnded_ = true;
                        }
                        const bool bitmap = descriptor_[4] == 254;
                        inGlyphs_ = false;
                        // The segments the driver writes: glyphs (GT, or BR for a bitmap font), the galley (GC) and the
                        // end.
                        const bool galley = !bitmap && segment_[0] == 'G' && segment_[1] == 'C';
                        const bool glyphs = segment_[0] == (bitmap ? 'B' : 'G') && segment_[1] == (bitmap ? 'R' : 'T');
                        if (!galley && !glyphs && !headerEnded_) Fail("a font header segment of an unknown kind");
                        if (bitmap && glyphs && segmentLeft_ != 4) Fail("a resolution segment of a wrong size");
                        inGalley_ = galley;
                        galleyAt_ = 0;
                        galleyLength_ = static_cast<uint32_t>(segmentLeft_);
                        // A shorter segment would end before its head is full, and the test of its
                        // form would never run.
                        if (galley && segmentLeft_ < 6) Fail("a galley segment of a wrong form");
                        if (segment_[0] == (bitmap ? 'B' : 'G') && segment_[1] == (bitmap ? 'R' : 'T')) {
                            if (sawGlyphs_) Fail("a font header with two glyph segments");
                            sawGlyphs_ = true;
                            inGlyphs_ = !bitmap;
                            glyphsAt_ = 0;
                            glyphsLength_ = static_cast<uint32_t>(segmentLeft_);
                            // A bitmap font has no TrueType tables, so there is nothing further to
                            // wait for; a TrueType one must pass GlyphsByte first.
                            tablesChecked_ = bitmap;
                        }
                    }
                }
                break;
            case kCharData:
                // decoded_ serves here as the count of bytes seen, and the comparison is made just
                // once, when the head is complete.
                if (decoded_ < sizeof charHead_) charHead_[decoded_] = b;
                if (++decoded_ == sizeof charHead_) {
                    // A bitmap character: format 0, class 0, its cell and its rows; a TrueType one: format 1, its
                    // size after the first two bytes.
                    const uint32_t rest = (charHead_[2] << 8) | charHead_[3];
                    const uint32_t w = (charHead_[6] << 8) | charHead_[7], h = (charHead_[8] << 8) | charHead_[9];
                    const bool ok =
                        openBitmap_
                            ? charHead_[0] == 0 && charHead_[1] == 0 && 10ull + (w + 7) / 8 * h == dataLength_
                            : charHead_[0] == 1 && (charHead_[1] == 1 || charHead_[1] == 2) && rest + 2 == dataLength_;
                    if (!ok) Fail("a character whose head does not fit its font or its size");
                }
                break;
            case kPackBits: {
                // A run or literal never reaches past the row it starts in, nor past the block.
                if (literal_) {
                    // A literal is counted as its bytes arrive, a run at once when its control
                    // byte is read, since a single byte stands for all its copies.
                    --literal_;
                    ++decoded_;
                    break;
                }
                if (runByte_) {
                    runByte_ = false;
                    break;
                }
                uint32_t count;
                if (b < 128) {
                    count = b + 1u;
                    literal_ = count;
                } else if (b > 128) {
                    // Control byte 0xFD is 253 and means 257 - 253 = 4 copies of the next byte;
                    // control byte 3 means that 4 literal bytes follow.
                    count = 257u - b;
                    runByte_ = true;
                    decoded_ += count;
                } else {
                    break;  // no operation
                }
                // A run has already been added to decoded_, so its count is taken off again to
                // find where it began; a literal has not been added yet. With rows of 16 bytes, 4
                // bytes starting at 14 would reach 18 and are refused.
                const uint64_t rowStart = decoded_ - (literal_ ? 0 : count);
                if ((rowStart % paddedRow_) + count > paddedRow_ || rowStart + count > expected_)
                    Fail("run-length data past its row or its block");
                break;
            }
            case kDeltaRow:
                // Each row: a 16-bit byte count, then commands (count and offset, replacement bytes) within the row.
                switch (deltaStage_) {
                    case 0:
                        rowLeft_ = b;
                        deltaStage_ = 1;
                        break;
                    case 1:
                        rowLeft_ |= static_cast<uint32_t>(b) << 8;
                        rowAt_ = 0;
                        if (decoded_ >= expected_) Fail("delta-row data for more rows than the block holds");
                        decoded_ += rowBytes_;
                        // A count of 0 is a row without commands, and the next byte starts another
                        // row. It still counts as one row of output.
                        deltaStage_ = rowLeft_ ? 2 : 0;
                        break;
                    case 2:  // a command byte
                        --rowLeft_;
                        // The top three bits hold the number of replaced bytes less one, the lower
                        // five the distance to skip. Command 0x43 skips 3 bytes and replaces 3.
                        replace_ = (b >> 5) + 1u;
                        offset_ = b & 31u;
                        deltaStage_ = offset_ == 31 ? 3 : 4;
                        if (deltaStage_ == 4) {
                            rowAt_ += offset_;
                            // Two limits apply: the replaced bytes must lie within the output row,
                            // and as many must remain in the row's own data. The second keeps
                            // stage 4 from running rowLeft_ below 0.
                            if (rowAt_ + replace_ > rowBytes_ || replace_ > rowLeft_)
                                Fail("delta-row data past its row");
                        } else if (!rowLeft_) {
                            Fail("delta-row data past its row");
                        }
                        break;
                    case 3:  // offset bytes after 31
                        --rowLeft_;
                        // An offset of 31 goes on in further bytes, and each 255 means that one
                        // more follows: 31 then 10 skips 41, 31 then 255 then 4 skips 290.
                        offset_ += b;
                        if (b != 255) {
                            rowAt_ += offset_;
                            deltaStage_ = 4;
                            if (rowAt_ + replace_ > rowBytes_ || replace_ > rowLeft_)
                                Fail("delta-row data past its row");
                        } else if (!rowLeft_ || offset_ > rowBytes_) {
                            Fail("delta-row data past its row");
                        }
                        break;
                    case 4:  // replacement bytes
                        --rowLeft_;
                        ++rowAt_;
                        if (!--replace_) deltaStage_ = rowLeft_ ? 2 : 0;
                        break;
                }
                break;
        }
    }
}

// Gathers the table directory at the front of a TrueType font, 12 bytes and then 16 for each
// table, and checks it once it is complete. Later bytes of the segment are passed over.
void FormBodyCheck::GlyphsByte(BYTE b) {
    if (tablesChecked_) return;
    tables_[glyphsAt_++] = b;
    if (glyphsAt_ < 12) return;
    const uint32_t n = (tables_[4] << 8) | tables_[5];
    // The limit comes before any record is stored and bounds tables_: 64 tables need 12 + 16 * 64
    // = 1036 bytes.
    if (n == 0 || n > 64) return Fail("a TrueType font of no or too many tables");
    if (glyphsAt_ < 12 + 16 * n) return;
    bool head = false, maxp = false;
    for (uint32_t k = 0; k < n; ++k) {
        const BYTE* r = tables_ + 12 + 16 * k;
        for (int c = 0; c < 4; ++c)
            if (r[c] < 0x20 || r[c] > 0x7E) return Fail("a TrueType table of no name");
        // Offsets count from the start of the glyph segment's data, so offset plus length is
        // compared with that segment's length.
        if (Be32(r + 8) + Be32(r + 12) > glyphsLength_) return Fail("a TrueType table past its font");
        head = head || std::memcmp(r, "head", 4) == 0;
        maxp = maxp || std::memcmp(r, "maxp", 4) == 0;
    }
    if (!head || !maxp) return Fail("a TrueType font without its head or maxp table");
    // The tables the driver writes lie one after another: none overlaps another.
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t j = k + 1; j < n; ++j) {
            const BYTE *a = tables_ + 12 + 16 * k, *c = tables_ + 12 + 16 * j;
            const uint64_t a0 = Be32(a + 8), a1 = a0 + Be32(a + 12), c0 = Be32(c + 8), c1 = c0 + Be32(c + 12);
            // The ranges are half open: 100 to 200 and 200 to 260 only touch, while 100 to 200 and
            // 196 to 260 overlap. Empty tables cover nothing and are left out.
            if (a1 > a0 && c1 > c0 && a0 < c1 && c0 < a1) return Fail("TrueType tables that overlap");
        }
    tablesChecked_ = true;
}

// Called when the announced number of bytes is used up, to catch data that stopped too early. True
// means that Feed may return to reading tags.
bool FormBodyCheck::DataEnd() {
    switch (dataKind_) {
        case kPackBits:
            if (literal_ || runByte_ || decoded_ != expected_) Fail("run-length data shorter than its rows");
            break;
        case kDeltaRow:
            if (deltaStage_ != 0 || decoded_ != expected_) Fail("delta-row data shorter than its rows");
            break;
        case kJpeg:
            if (dataSeen_ < 4 || first_[0] != 0xFF || first_[1] != 0xD8 || last_[0] != 0xFF || last_[1] != 0xD9)
                Fail("JPEG data that is no whole JPEG file");
            break;
        case kFontHeaderData:
            // Segment data may continue in the next ReadFontHeader, but the six bytes of a
            // segment's head may not be split between two.
            if (segmentAt_) Fail("a font header cut inside a segment's head");
            break;
        case kPlain:
        case kCharData: break;
    }
    return !reason_;
}

// To be called once, after the last piece. The tests go from the innermost unfinished thing
// outward, so the message names the closest cause. An empty body breaks none of the earlier rules
// and is refused for having no operator.
bool FormBodyCheck::Finish() {
    if (reason_) return false;
    bool attributesLeft = false;
    for (uint32_t word : present_) attributesLeft = attributesLeft || word;
    if (stage_ != kTag || wantData_)
        Fail("a body that ends inside an operator or its data");
    else if (pending_ || attributesLeft)
        Fail("values or attributes no operator takes");
    else if (context_ != kPage)
        Fail("an image, pattern, font or character that does not end");
    else if (depth_)
        Fail("PushGS without its PopGS");
    else if (!operators_)
        Fail("no operator");
    return !reason_;
}

// Returns TRUE only for a body that was read in full and passed. A missing store or a failed
// allocation gives FALSE without a message; a read error or a broken rule also writes one to the
// debug output.
BOOL Rdr_CheckOverlayBody(RDR_PDEV* pdev, PageStore* store, LONG form) {
    constexpr DWORD kPiece = 65536;
    if (!store) return FALSE;
    std::unique_ptr<BYTE[]> piece(new (std::nothrow) BYTE[kPiece]);
    if (!piece) return FALSE;
    FormBodyCheck check;
    // The device fonts of the record, by their PCL XL names (and the vertical forms of them).
    check.SetResidentFonts(
        [](const void* context, const BYTE* name, uint32_t length) {
            RDR_PDEV* record = const_cast<RDR_PDEV*>(static_cast<const RDR_PDEV*>(context));
            // Without a device record no resident font is known, and the body may use only fonts
            // it downloads itself. The names compared are 16 bytes long, without a terminator.
            if (!record || length != 16) return false;
            for (ULONG i = 0; i < Rdr_DevFontCount(record); ++i) {
                const DevFontEntry* f = Rdr_DevFont(record, i);
                if (!f) continue;
                if (std::memcmp(name, f->szXLFontName, 16) == 0) return true;
                // The vertical form puts '@' in front and so loses the last of the 16 characters,
                // which is why only 15 are compared.
                if (name[0] == '@' && std::memcmp(name + 1, f->szXLFontName, 15) == 0) return true;
            }
            return false;
        },
        pdev);
    bool read = true;
    for (DWORD at = 0; at < store->cbEnd;) {
        const DWORD want = store->cbEnd - at < kPiece ? store->cbEnd - at : kPiece;
        DWORD got = 0;
        // A short read counts as a failure even if the call succeeds, since the check would
        // otherwise judge a body with a gap.
        if (!Rdr_StoreRead(store, at, piece.get(), want, &got) || got != want) {
            read = false;
            break;
        }
        check.Feed(piece.get(), got);
        at += got;
    }
    if (read && check.Finish()) return TRUE;
    // The person printing learns which form kept the job from printing, and why.
    WCHAR path[MAX_PATH] = u"";
    // Without a record the path stays empty and the message says that the file is unknown.
    if (pdev) {
        const DWORD jobId = pdev->dwJobId ? pdev->dwJobId : pdev->dwJobIdSecond;
        Rdr_ReadFormPath(pdev->hPrinter, jobId, pdev->szPrinterName, static_cast<DWORD>(form) + 1, path);
    }
    char text[200];
    if (read)
        std::snprintf(text, sizeof text, " is damaged: %s (byte %llu of its body); the job is stopped\n",
                      check.Reason(), static_cast<unsigned long long>(check.Offset()));
    else
        std::snprintf(text, sizeof text, " cannot be read; the job is stopped\n");
    std::u16string message = u"ZELTOR_X: the overlay form ";
    message += path[0] ? path : u"(unknown file)";
    // The text is widened character by character; going through unsigned char keeps a value above
    // 127 from being sign-extended.
    for (const char* c = text; *c; ++c) message += static_cast<char16_t>(static_cast<unsigned char>(*c));
    OutputDebugStringW(message.c_str());
    return FALSE;
}

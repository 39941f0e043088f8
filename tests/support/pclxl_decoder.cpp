// Decoder of PCL XL streams, written from the public format for tests.
#include "pclxl_decoder.h"

#include <cstring>
#include <map>

namespace zt {
namespace {

// A little-endian cursor over bytes it only refers to, so the vector must outlive it. Le does not
// check the range itself: Need has to succeed first for the same number of bytes.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    bool Need(size_t n) const { return pos + n <= b.size(); }
    uint64_t Le(size_t n) {
        uint64_t v = 0;
        // The first byte is the lowest: 34 12 gives 0x1234.
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(b[pos + i]) << (8 * i);
        pos += n;
        return v;
    }
};

// Reads the low `width` bytes as two's complement. For width 2, 0xFFFE has the sign bit 0x8000
// set, so 65534 - 65536 gives -2. One-byte values have no signed form here and pass unchanged.
int64_t Signed(uint64_t v, size_t width) {
    if (width == 1) return v;  // ubyte
    const uint64_t sign = 1ull << (8 * width - 1);
    return (v & sign) ? static_cast<int64_t>(v) - static_cast<int64_t>(sign << 1) : static_cast<int64_t>(v);
}

// Element width and signedness of a base type 0..5 (ubyte, uint16, uint32, sint16, sint32, real32).
bool Element(int base, size_t& width, bool& isSigned, bool& isReal) {
    static const size_t widths[] = {1, 2, 4, 2, 4, 4};
    if (base < 0 || base > 5) return false;
    width = widths[base];
    isSigned = base == 3 || base == 4;
    isReal = base == 5;
    return true;
}

bool ReadElements(Reader& r, XlValue& v, int base, size_t count) {
    size_t width;
    bool isSigned, isReal;
    // The whole run is checked before the first element is read, so a truncated value adds nothing
    // to v.
    if (!Element(base, width, isSigned, isReal) || !r.Need(width * count)) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t raw = r.Le(width);
        if (isReal) {
            // The bits are copied rather than converted, and kept beside the float, so that values
            // which compare equal, such as 0.0 and -0.0, can still be told apart.
            const uint32_t bits = static_cast<uint32_t>(raw);
            float f;
            std::memcpy(&f, &bits, 4);
            v.reals.push_back(f);
            v.realBits.push_back(bits);
        } else {
            v.ints.push_back(isSigned ? Signed(raw, width) : static_cast<int64_t>(raw));
        }
    }
    return true;
}

// Reads the value of a data-type tag already consumed.
bool ReadValue(Reader& r, uint8_t tag, XlValue& v, std::string& error) {
    v.tag = tag;
    // The low three bits of a scalar, pair or box tag are its base type: 0xD3 gives 3, a pair of
    // sint16. The high bits settle how many elements follow.
    const int base = tag & 0x07;
    // The comma expression sets the error text and still yields false when the read fails.
    if (tag >= 0xC0 && tag <= 0xC5) return ReadElements(r, v, base, 1) || (error = "truncated scalar", false);
    if (tag >= 0xD0 && tag <= 0xD5) return ReadElements(r, v, base, 2) || (error = "truncated pair", false);
    if (tag >= 0xE0 && tag <= 0xE4) return ReadElements(r, v, base, 4) || (error = "truncated box", false);
    if (tag >= 0xC8 && tag <= 0xCC) {
        if (!r.Need(1)) return error = "truncated array", false;
        // An array's length is itself a tagged unsigned scalar. C8 C0 03 61 62 63 is a ubyte array
        // of three elements, "abc".
        const uint8_t lengthTag = r.b[r.pos++];
        size_t count;
        if (lengthTag == 0xC0 && r.Need(1))
            count = r.Le(1);
        else if (lengthTag == 0xC1 && r.Need(2))
            count = r.Le(2);
        else if (lengthTag == 0xC2 && r.Need(4))
            count = r.Le(4);
        else
            return error = "bad array length", false;
        const int elem = tag - 0xC8;
        if (!ReadElements(r, v, elem, count)) return error = "truncated array data", false;
        // Only ubyte arrays get a text form; their elements stay in ints as well.
        if (elem == 0)
            for (int64_t c : v.ints) v.bytes += static_cast<char>(c);
        return true;
    }
    error = "unknown data type";
    return false;
}

// Built on the first call and shared afterwards. Codes that are not listed still decode, and
// XlOperatorName gives them a hexadecimal name.
const std::map<uint8_t, const char*>& Names() {
    static const std::map<uint8_t, const char*> names = {
        {0x41, "BeginSession"},
        {0x42, "EndSession"},
        {0x43, "BeginPage"},
        {0x44, "EndPage"},
        {0x46, "VendorUnique"},
        {0x47, "Comment"},
        {0x48, "OpenDataSource"},
        {0x49, "CloseDataSource"},
        {0x4F, "BeginFontHeader"},
        {0x50, "ReadFontHeader"},
        {0x51, "EndFontHeader"},
        {0x52, "BeginChar"},
        {0x53, "ReadChar"},
        {0x54, "EndChar"},
        {0x55, "RemoveFont"},
        {0x5B, "BeginStream"},
        {0x5C, "ReadStream"},
        {0x5D, "EndStream"},
        {0x5E, "ExecStream"},
        {0x5F, "RemoveStream"},
        {0x60, "PopGS"},
        {0x61, "PushGS"},
        {0x62, "SetClipReplace"},
        {0x63, "SetBrushSource"},
        {0x64, "SetCharAngle"},
        {0x65, "SetCharScale"},
        {0x66, "SetCharShear"},
        {0x67, "SetClipIntersect"},
        {0x68, "SetClipRectangle"},
        {0x69, "SetClipToPage"},
        {0x6A, "SetColorSpace"},
        {0x6B, "SetCursor"},
        {0x6C, "SetCursorRel"},
        {0x6D, "SetHalftoneMethod"},
        {0x6E, "SetFillMode"},
        {0x6F, "SetFont"},
        {0x70, "SetLineDash"},
        {0x71, "SetLineCap"},
        {0x72, "SetLineJoin"},
        {0x73, "SetMiterLimit"},
        {0x74, "SetPageDefaultCTM"},
        {0x75, "SetPageOrigin"},
        {0x76, "SetPageRotation"},
        {0x77, "SetPageScale"},
        {0x78, "SetPaintTxMode"},
        {0x79, "SetPenSource"},
        {0x7A, "SetPenWidth"},
        {0x7B, "SetROP"},
        {0x7C, "SetSourceTxMode"},
        {0x7D, "SetCharBoldValue"},
        {0x7F, "SetClipMode"},
        {0x80, "SetPathToClip"},
        {0x81, "SetCharSubMode"},
        {0x84, "CloseSubPath"},
        {0x85, "NewPath"},
        {0x86, "PaintPath"},
        {0x91, "ArcPath"},
        {0x93, "BezierPath"},
        {0x95, "BezierRelPath"},
        {0x96, "Chord"},
        {0x97, "ChordPath"},
        {0x98, "Ellipse"},
        {0x99, "EllipsePath"},
        {0x9B, "LinePath"},
        {0x9D, "LineRelPath"},
        {0x9E, "Pie"},
        {0x9F, "PiePath"},
        {0xA0, "Rectangle"},
        {0xA1, "RectanglePath"},
        {0xA2, "RoundRectangle"},
        {0xA3, "RoundRectanglePath"},
        {0xA8, "Text"},
        {0xA9, "TextPath"},
        {0xB0, "BeginImage"},
        {0xB1, "ReadImage"},
        {0xB2, "EndImage"},
        {0xB3, "BeginRastPattern"},
        {0xB4, "ReadRastPattern"},
        {0xB5, "EndRastPattern"},
        {0xB6, "BeginScan"},
        {0xB8, "EndScan"},
        {0xB9, "ScanLineRel"},
    };
    return names;
}

}  // namespace

std::string XlOperatorName(uint8_t code) {
    auto it = Names().find(code);
    if (it != Names().end()) return it->second;
    char hex[8];
    // An unlisted 0x45 becomes "op45".
    std::snprintf(hex, sizeof hex, "op%02X", code);
    return hex;
}

// The first attribute wins when an id is repeated. The pointer leads into attrs and is valid only
// while that vector stays unchanged.
const XlAttr* XlOperator::Find(uint8_t id) const {
    for (const XlAttr& a : attrs)
        if (a.id == id) return &a;
    return nullptr;
}

int64_t XlOperator::Int(uint8_t id, size_t index) const {
    const XlAttr* a = Find(id);
    // The same marker answers a missing attribute, an index past the end and a value made of
    // reals, whose ints are empty.
    return a && index < a->value.ints.size() ? a->value.ints[index] : -999999;
}

std::string XlOperator::Text(uint8_t id) const {
    const XlAttr* a = Find(id);
    return a ? a->value.bytes : std::string();
}

std::string XlOperator::Name() const { return XlOperatorName(code); }

std::vector<std::string> XlStream::Names() const {
    std::vector<std::string> out;
    for (const XlOperator& op : ops) out.push_back(op.Name());
    return out;
}

// The result points into ops, so the stream must outlive it; calling this on a temporary DecodeXl
// result leaves a dangling pointer.
const XlOperator* XlStream::First(uint8_t code) const {
    for (const XlOperator& op : ops)
        if (op.code == code) return &op;
    return nullptr;
}

size_t XlStream::Count(uint8_t code) const {
    size_t n = 0;
    for (const XlOperator& op : ops) n += op.code == code;
    return n;
}

// The stream is postfix: values come first, then the id that names them, then the operator that
// closes the list, then any embedded data. C0 02 F8 25 6A puts 2 into pending, moves it to
// attribute 0x25 and ends as one SetColorSpace. On an error the operators finished so far are
// returned along with the error text.
XlStream DecodeXl(const std::vector<uint8_t>& bytes) {
    XlStream s;
    Reader r{bytes};
    if (!bytes.empty() && bytes[0] == ')') {
        while (r.pos < bytes.size() && bytes[r.pos] != '\n') ++r.pos;
        // Steps over the line feed. If there is none, the position passes the end and the loop
        // below does not run.
        ++r.pos;
    }
    XlOperator current;
    std::vector<XlValue> pending;
    while (r.pos < bytes.size()) {
        const uint8_t b = bytes[r.pos++];
        if ((b >= 0xC0 && b <= 0xC5) || (b >= 0xC8 && b <= 0xCC) || (b >= 0xD0 && b <= 0xD5) ||
            (b >= 0xE0 && b <= 0xE4)) {
            XlValue v;
            if (!ReadValue(r, b, v, s.error)) return s;
            pending.push_back(std::move(v));
        } else if (b == 0xF8 || b == 0xF9) {
            const size_t n = b == 0xF8 ? 1 : 2;
            if (!r.Need(n)) return s.error = "truncated attribute id", s;
            // Ids are held in eight bits, so the two-byte form keeps its low byte.
            const uint8_t id = static_cast<uint8_t>(r.Le(n));
            if (pending.empty()) {
                current.looseAttrIds.push_back(id);
            } else {
                // The id belongs to the value right before it. Older values still waiting had no
                // id of their own and become loose, in stream order.
                current.attrs.push_back({id, pending.back()});
                pending.pop_back();
                for (XlValue& v : pending) current.loose.push_back(v);
                pending.clear();
            }
        } else if (b == 0xFA || b == 0xFB) {
            // Embedded data belongs to the operator already pushed, not to the one being gathered
            // in current.
            if (s.ops.empty()) return s.error = "embedded data without an operator", s;
            const size_t n = b == 0xFA ? 4 : 1;
            if (!r.Need(n)) return s.error = "truncated data length", s;
            const size_t length = r.Le(n);
            // The length comes from the stream, so it is checked before the copy below uses it as
            // a range.
            if (!r.Need(length)) return s.error = "truncated embedded data", s;
            XlOperator& op = s.ops.back();
            op.hasData = true;
            op.longLength = b == 0xFA;
            op.data.assign(bytes.begin() + r.pos, bytes.begin() + r.pos + length);
            r.pos += length;
        } else if (b >= 0x41 && b <= 0xBF) {
            // Values still waiting when the operator arrives have no id to follow, so they are
            // kept as loose.
            for (XlValue& v : pending) current.loose.push_back(v);
            pending.clear();
            current.code = b;
            s.ops.push_back(std::move(current));
            // A moved-from operator has no dependable content; a fresh one keeps attributes from
            // leaking into the next.
            current = XlOperator{};
        } else {
            char hex[64];
            // The position has already moved past the byte, hence the minus one.
            std::snprintf(hex, sizeof hex, "unknown byte 0x%02X at %zu", b, r.pos - 1);
            s.error = hex;
            return s;
        }
    }
    // Values or attributes are left over when the bytes stop before the operator that would own
    // them.
    if (!pending.empty() || !current.attrs.empty()) s.error = "attributes after the last operator";
    return s;
}

// Bytes that no command touches keep the seed's values. Command 0x41 has 2 in its top three bits
// and 1 below: skip one byte, then replace three with the bytes that follow, which leaves the
// position at 4. On failure, row keeps what earlier commands changed.
bool DecodeDeltaRow(const std::vector<uint8_t>& seed, const std::vector<uint8_t>& commands, std::vector<uint8_t>& row) {
    row = seed;
    size_t at = 0, i = 0;
    while (i < commands.size()) {
        const uint8_t cmd = commands[i++];
        const size_t count = (cmd >> 5) + 1;
        size_t offset = cmd & 0x1F;
        // 31 means that the offset goes on in further bytes, until one is below 255: 31, 255, 4
        // makes 290. An offset of exactly 31 therefore needs a following 0.
        if (offset == 31) {
            uint8_t more;
            do {
                if (i >= commands.size()) return false;
                more = commands[i++];
                offset += more;
            } while (more == 255);
        }
        // Offsets count from the end of the previous replacement, not from the start of the row.
        at += offset;
        // Both ranges are tested before any byte of this command is written.
        if (at + count > row.size() || i + count > commands.size()) return false;
        for (size_t k = 0; k < count; ++k) row[at + k] = commands[i + k];
        i += count;
        at += count;
    }
    return true;
}

XlStream DecodeXl(const std::string& bytes) { return DecodeXl(std::vector<uint8_t>(bytes.begin(), bytes.end())); }

}  // namespace zt

// A small decoder of PCL XL streams (binary binding, little-endian) for tests: it turns the bytes back
// into operators with their attributes and embedded data, so that tests check what a writer meant
// rather than raw bytes. Test code only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct XlValue {
    uint8_t tag = 0;                 // data-type tag (0xC0 ubyte ... 0xD5 real32_xy)
    std::vector<int64_t> ints;       // integer elements (scalars, pairs, boxes, arrays)
    std::vector<float> reals;        // real32 elements
    std::vector<uint32_t> realBits;  // their bit patterns
    std::string bytes;               // a ubyte array as text
    bool IsArray() const { return tag >= 0xC8 && tag <= 0xCC; }
};

struct XlAttr {
    uint8_t id = 0;
    XlValue value;
};

struct XlOperator {
    uint8_t code = 0;
    std::vector<XlAttr> attrs;          // in stream order
    std::vector<XlValue> loose;         // values not followed by an attribute id (VendorUnique)
    std::vector<uint8_t> looseAttrIds;  // attribute ids without a value (VendorUnique)
    bool hasData = false;
    bool longLength = false;  // 0xFA form
    std::vector<uint8_t> data;

    const XlAttr* Find(uint8_t id) const;
    bool Has(uint8_t id) const { return Find(id) != nullptr; }
    int64_t Int(uint8_t id, size_t index = 0) const;  // -999999 when absent
    std::string Text(uint8_t id) const;               // a ubyte array attribute
    std::string Name() const;
};

struct XlStream {
    std::vector<XlOperator> ops;
    std::string error;  // empty when the stream decoded to its end
    bool ok() const { return error.empty(); }
    std::vector<std::string> Names() const;  // operator names in order
    // The first operator with that code, or null.
    const XlOperator* First(uint8_t code) const;
    size_t Count(uint8_t code) const;
};

// Decodes a whole stream; a leading binding line ") HP-PCL XL;...\n" is skipped.
XlStream DecodeXl(const std::vector<uint8_t>& bytes);
XlStream DecodeXl(const std::string& bytes);
std::string XlOperatorName(uint8_t code);

// Delta-row compression (CompressMode 3) of one row: applies the command bytes to a copy of the seed
// row. Fails (false) on commands that run past the row or the bytes.
bool DecodeDeltaRow(const std::vector<uint8_t>& seed, const std::vector<uint8_t>& commands, std::vector<uint8_t>& row);

}  // namespace zt

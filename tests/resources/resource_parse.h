// Test-side readers of the standard resource layouts (dialog templates, version information), written
// from the formats themselves so that they check the compiler rather than repeat it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// Little-endian reader that fails instead of reading past the end.
struct Reader {
    // The reader doesn't own these bytes: p must outlive it, and n and at are both offsets counted
    // from p.
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    // Once false it stays false, so a caller can read several fields in a row and test it once at
    // the end.
    bool ok = true;
    uint32_t Get(size_t bytes) {
        // A read that doesn't fit returns 0 and leaves the position where it was.
        if (at + bytes > n) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        // Byte k lands at bit 8 * k, so the bytes 34 12 read as 0x1234; bytes may be at most 4.
        for (size_t k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(p[at + k]) << (8 * k);
        at += bytes;
        return v;
    }
    uint16_t U16() { return static_cast<uint16_t>(Get(2)); }
    uint32_t U32() { return Get(4); }
    std::u16string Str() {
        std::u16string s;
        // The terminating zero is consumed but not stored. A failed read also yields 0, so
        // unterminated text ends the loop with ok false.
        for (uint16_t c; ok && (c = U16()) != 0;) s.push_back(static_cast<char16_t>(c));
        return s;
    }
    // A text-or-ordinal field: ordinal >= 0, or -1 and the text.
    int SzOrOrd(std::u16string& text) {
        // The word 0xFFFF announces an ordinal in the next word, and text is then left as it was.
        // A lone zero word takes the other path: -1 with empty text.
        if (at + 2 <= n && p[at] == 0xFF && p[at + 1] == 0xFF) {
            at += 2;
            return U16();
        }
        text = Str();
        return -1;
    }
    // Rounds the offset, not the address: 5 becomes 8, 8 stays. The result may lie past n, in
    // which case the next Get fails.
    void Align4() { at = (at + 3) & ~size_t{3}; }
};

struct Item {
    uint32_t helpId, exStyle, style;
    int16_t x, y, cx, cy;
    uint32_t id;
    int clsOrd;
    std::u16string cls;
    int titleOrd;
    std::u16string title;
    std::vector<uint8_t> extra;
};

struct Template {
    uint32_t helpId = 0, exStyle = 0, style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int menuOrd = 0, clsOrd = 0;
    std::u16string menu, cls, title, face;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 0;
    std::vector<Item> items;
};

// Reads an extended dialog template (dlgVer 1, signature 0xFFFF) as a dialog manager would.
inline bool ParseTemplate(const uint8_t* data, size_t size, Template& t) {
    Reader r{data, size};
    // The || fixes the order of the two reads; a buffer too short for them yields 0 and is
    // rejected here too.
    if (r.U16() != 1 || r.U16() != 0xFFFF) return false;
    t.helpId = r.U32();
    t.exStyle = r.U32();
    t.style = r.U32();
    uint16_t count = r.U16();
    t.x = static_cast<int16_t>(r.U16());
    t.y = static_cast<int16_t>(r.U16());
    t.cx = static_cast<int16_t>(r.U16());
    t.cy = static_cast<int16_t>(r.U16());
    t.menuOrd = r.SzOrOrd(t.menu);
    t.clsOrd = r.SzOrOrd(t.cls);
    t.title = r.Str();
    // DS_SETFONT: without this bit the font fields are absent from the data, and reading them
    // would shift every item.
    if (t.style & 0x40) {
        t.pointSize = r.U16();
        t.weight = r.U16();
        t.italic = static_cast<uint8_t>(r.Get(1));
        t.charset = static_cast<uint8_t>(r.Get(1));
        t.face = r.Str();
    }
    // Testing r.ok stops a truncated template from running through up to 65535 items.
    for (uint16_t k = 0; k < count && r.ok; ++k) {
        r.Align4();
        Item it;
        it.helpId = r.U32();
        it.exStyle = r.U32();
        it.style = r.U32();
        it.x = static_cast<int16_t>(r.U16());
        it.y = static_cast<int16_t>(r.U16());
        it.cx = static_cast<int16_t>(r.U16());
        it.cy = static_cast<int16_t>(r.U16());
        it.id = r.U32();
        it.clsOrd = r.SzOrOrd(it.cls);
        it.titleOrd = r.SzOrOrd(it.title);
        uint16_t extra = r.U16();
        // The extra bytes are copied straight from data, outside Get's check, so their end is
        // tested here first.
        if (r.at + extra > size) return false;
        it.extra.assign(data + r.at, data + r.at + extra);
        r.at += extra;
        t.items.push_back(std::move(it));
    }
    // Leftover bytes count as an error just as missing ones do, so size must be the exact length
    // of the template.
    return r.ok && r.at == size;
}

// One node of a version resource, with its children.
struct VersionNode {
    uint16_t valueLength = 0, type = 0;
    std::u16string key;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

// Offsets are counted from the start of d at every depth, so alignment is the same for a child as
// for the root.
inline bool ParseVersion(const std::vector<uint8_t>& d, size_t at, size_t end, VersionNode& n) {
    Reader r{d.data(), end, at};
    uint16_t length = r.U16();
    // 6 is the size of the three header words, the least a node can have; it also keeps the child
    // loop moving forward.
    if (!r.ok || length < 6 || at + length > end) return false;
    size_t nodeEnd = at + length;
    // Narrows the reader to this node, so that an unterminated key can't run on into a sibling.
    r.n = nodeEnd;
    n.valueLength = r.U16();
    n.type = r.U16();
    n.key = r.Str();
    r.Align4();
    // Text values are counted in 16-bit characters, others in bytes: length 5 means 10 bytes for
    // type 1, otherwise 5.
    size_t valueBytes = n.type == 1 ? n.valueLength * 2u : n.valueLength;
    if (!r.ok || r.at + valueBytes > nodeEnd) return false;
    n.value.assign(d.begin() + static_cast<long>(r.at), d.begin() + static_cast<long>(r.at + valueBytes));
    r.at += valueBytes;
    for (;;) {
        r.Align4();
        if (r.at >= nodeEnd) break;
        VersionNode child;
        if (!ParseVersion(d, r.at, nodeEnd, child)) return false;
        // The recursive call returns only success, so the child's length is read again from its
        // first word; the call has already checked it against nodeEnd.
        uint16_t childLength = static_cast<uint16_t>(d[r.at] | (d[r.at + 1] << 8));
        r.at += childLength;
        n.children.push_back(std::move(child));
    }
    return true;
}

}  // namespace rt

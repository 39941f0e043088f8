// Feeds arbitrary bytes to the check of an overlay form's body, whole and cut into pieces (of a size the
// input's length chooses): the check must read every input to its end without reading past it, give the
// same verdict however the body arrives (it is read from its file in pieces), and pass no body that
// leaves its grammar: walked here on its own, a passed body is operators of the check's table, each
// with the attributes its rule requires and takes, of the types the rule allows, embedded data only
// after the operators that read it, and images, patterns, font headers and characters begun, read and
// ended in that order.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "form_body_check.h"

namespace {

bool ReadsData(uint8_t op) {
    switch (op) {
        case 0x50:
        case 0x53:
        case 0x93:
        case 0x95:
        case 0x9B:
        case 0x9D:
        case 0xB1:
        case 0xB4: return true;
        default: return false;
    }
}

// The Begin, Read and End operators of the four nested kinds: 0 for any other operator.
int Nest(uint8_t op, int& part) {
    static const uint8_t kOps[4][3] = {{0xB0, 0xB1, 0xB2}, {0xB3, 0xB4, 0xB5}, {0x4F, 0x50, 0x51}, {0x52, 0x53, 0x54}};
    for (int k = 0; k < 4; ++k)
        for (int p = 0; p < 3; ++p)
            if (kOps[k][p] == op) {
                part = p;
                return k + 1;
            }
    return 0;
}

uint64_t Le(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

bool InGrammar(const uint8_t* p, size_t n) {
    static const uint8_t kSize[6] = {1, 2, 4, 2, 4, 4};
    uint8_t attrTag[256] = {};
    bool given[256] = {};
    bool pendingValue = false, dataMayFollow = false;
    uint8_t valueTag = 0;
    int nest = 0;  // the kind open, 0 for none
    size_t operators = 0;
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i++];
        if (const WORD type = Rdr_FormValueType(b)) {
            if (pendingValue) return false;
            uint64_t count;
            if (type & (kFvUByteArray | kFvUInt16Array | kFvSInt16Array)) {
                if (i >= n || (p[i] != 0xC0 && p[i] != 0xC1)) return false;
                const size_t len = p[i] == 0xC0 ? 1 : 2;
                if (i + 1 + len > n) return false;
                count = Le(p + i + 1, len);
                i += 1 + len;
            } else {
                count = (b & 0xF8) == 0xC0 ? 1 : (b & 0xF8) == 0xD0 ? 2 : 4;
            }
            const uint64_t bytes = count * kSize[b & 7];
            if (bytes > n - i) return false;
            i += bytes;
            pendingValue = true;
            valueTag = b;
            dataMayFollow = false;
        } else if (b == 0xF8) {
            if (!pendingValue || i >= n || given[p[i]]) return false;
            given[p[i]] = true;
            attrTag[p[i++]] = valueTag;
            pendingValue = false;
        } else if (b == 0xFA || b == 0xFB) {
            const size_t len = b == 0xFA ? 4 : 1;
            if (!dataMayFollow || i + len > n) return false;
            const uint64_t bytes = Le(p + i, len);
            if (bytes > n - i - len) return false;
            i += len + bytes;
            dataMayFollow = false;
        } else if (const FormOperatorRule* rule = Rdr_FormOperatorRule(b)) {
            if (pendingValue) return false;
            int part = 0;
            const int kind = Nest(b, part);
            if (kind ? (part == 0 ? nest != 0 : nest != kind) : nest != 0) return false;
            if (kind) nest = part == 2 ? 0 : kind;
            int inGroup[256] = {};
            for (int a = 0; a < rule->nAttrs; ++a) {
                const FormAttrRule& r = rule->attrs[a];
                if (!given[r.id]) {
                    if (r.group == 0) return false;
                    continue;
                }
                if (!(Rdr_FormValueType(attrTag[r.id]) & r.types)) return false;
                given[r.id] = false;
                ++inGroup[r.group];
            }
            for (int a = 0; a < rule->nAttrs; ++a) {
                const BYTE g = rule->attrs[a].group;
                if (g != 0 && g != 255 && inGroup[g] > 1) return false;
            }
            for (bool left : given)
                if (left) return false;  // an attribute the rule does not take
            dataMayFollow = ReadsData(b);
            ++operators;
        } else {
            return false;
        }
    }
    return !pendingValue && nest == 0 && operators > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t step = size % 7 + 1;
    FormBodyCheck whole;
    whole.Feed(data, size);
    FormBodyCheck pieces;
    for (size_t at = 0; at < size; at += step) pieces.Feed(data + at, size - at < step ? size - at : step);
    const bool passed = whole.Finish();
    if (passed != pieces.Finish()) abort();
    if (passed && !InGrammar(data, size)) abort();
    return 0;
}

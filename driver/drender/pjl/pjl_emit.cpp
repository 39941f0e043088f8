#include "pjl_emit.h"

#include <cstring>
#include <memory>
#include <new>

#include "pjl_encryption.h"
#include "pjl_model.h"
#include "pjl_placeholders.h"
#include "rdr_output.h"
#include "rdr_pdev.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;  // any other character supplies 0 for its half
}

// Decodes up to room bytes; *end is set to the byte that ends the body in the text (its closing
// quote, or the NUL), found also when the output filled up before it.
DWORD DecodeBody(LPCSTR text, BYTE* output, DWORD room, LPCSTR* end) {
    DWORD written = 0;
    const char* s = text;
    if (*s == '"') ++s;
    for (;;) {
        char c = *s;
        if (c == 0 || c == '"') break;
        BYTE byte;
        if (c == '\\') {
            char e = s[1];
            if (e == 0) break;  // an escape cut off by the end of the text ends the body
            if (e == 'x') {
                if (s[2] == 0 || s[3] == 0) break;
                byte = static_cast<BYTE>(HexValue(s[2]) << 4 | HexValue(s[3]));
                s += 4;
            } else {
                byte = e == 'n' ? 0x0A : e == 'r' ? 0x0D : static_cast<BYTE>(e);
                s += 2;
            }
        } else {
            byte = static_cast<BYTE>(c);
            ++s;
        }
        if (written < room) output[written++] = byte;
    }
    if (end) *end = s;
    return written;
}

struct Buffers {
    std::unique_ptr<BYTE[]> decoded, value, output;
    bool Allocate() {
        // One byte more than the decoded room, so that the body is always terminated for the scans.
        decoded.reset(new (std::nothrow) BYTE[PJL_TEXT_ROOM + 1]());
        value.reset(new (std::nothrow) BYTE[PJL_VALUE_ROOM]());
        output.reset(new (std::nothrow) BYTE[PJL_OUTPUT_ROOM]());
        return decoded && value && output;
    }
    ~Buffers() {
        // Values may be decoded secrets.
        if (value) std::memset(value.get(), 0, PJL_VALUE_ROOM);
        if (output) std::memset(output.get(), 0, PJL_OUTPUT_ROOM);
    }
};

// Appends to the output, keeping one byte for the terminating zero; false when it does not fit.
bool Append(BYTE* output, DWORD& used, const BYTE* bytes, DWORD length) {
    if (length > PJL_OUTPUT_ROOM - 1 - used) return false;
    std::memcpy(output + used, bytes, length);
    used += length;
    return true;
}

bool NameEquals(const CHAR (&field)[32], LPCSTR name) {
    CHAR stored[33] = {};
    std::memcpy(stored, field, 32);
    return std::strcmp(stored, name) == 0;
}

}  // namespace

DWORD Pjl_DecodeQuotedText(LPCSTR text, BYTE* output, DWORD room) {
    if (output == nullptr || room == 0) return 0;
    std::memset(output, 0, room);
    if (text == nullptr) return 0;
    return DecodeBody(text, output, room, nullptr);
}

BOOL Pjl_EmitCommand(RDR_PDEV* pdev, LPCSTR text) {
    if (text == nullptr) return FALSE;
    if (text[0] == 0) return TRUE;
    Buffers b;
    if (!b.Allocate()) return FALSE;
    BYTE* decoded = b.decoded.get();
    LPCSTR bodyEnd = text;
    DecodeBody(text, decoded, PJL_TEXT_ROOM, &bodyEnd);
    const char* body = reinterpret_cast<const char*>(decoded);

    bool omit = false;
    if (*bodyEnd == '"') {
        const char* slash = std::strchr(bodyEnd + 1, '/');
        omit = slash != nullptr && std::strncmp(slash, "/OMIT", 5) == 0;
    }

    BYTE* output = b.output.get();
    DWORD used = 0;
    bool rawCipher = false;  // a raw DES value may hold zero bytes: the command is then written by length
    const char* literal = body;
    const char* p = std::strchr(body, '%');
    while (p != nullptr && std::strncmp(p, "%s{", 3) == 0) {
        if (!Append(output, used, reinterpret_cast<const BYTE*>(literal), static_cast<DWORD>(p - literal)))
            return FALSE;
        std::memset(b.value.get(), 0, PJL_VALUE_ROOM);
        DWORD valueLength = 0;
        int cipher = PJL_CIPHER_NONE;
        if (!Pjl_ExpandPlaceholder(pdev, p, b.value.get(), PJL_VALUE_ROOM, &valueLength, &cipher)) return FALSE;
        if (omit && b.value[0] == 0) return TRUE;
        if (valueLength > PJL_VALUE_ROOM || !Append(output, used, b.value.get(), valueLength)) return FALSE;
        if (cipher != PJL_CIPHER_NONE && Pjl_ModelPjlMethod() == PJL_METHOD_DES) rawCipher = true;
        const char* close = std::strchr(p, '}');
        if (close == nullptr) return FALSE;
        literal = close + 1;
        p = std::strchr(literal, '%');
    }
    DWORD rest = static_cast<DWORD>(std::strlen(literal));
    if (!Append(output, used, reinterpret_cast<const BYTE*>(literal), rest)) return FALSE;
    output[used] = 0;

    DWORD length = rawCipher ? used : static_cast<DWORD>(std::strlen(reinterpret_cast<const char*>(output)));
    if (length == 0) return TRUE;
    return Rdr_WriteBytes(pdev, output, length) ? TRUE : FALSE;
}

DWORD Pjl_FindEntry(const PjlCommandEntry* entries, LPCSTR name) {
    if (entries == nullptr || name == nullptr) return 0;
    DWORD i = 0;
    for (; entries[i].szName[0] != 0; ++i)
        if (NameEquals(entries[i].szName, name)) return i;
    return i;
}

DWORD Pjl_FindColorSettingRow(const PjlColorSettingRow* rows, LPCSTR name) {
    if (rows == nullptr || name == nullptr) return 0;
    DWORD i = 0;
    for (; rows[i].szGroup[0] != 0; ++i)
        if (NameEquals(rows[i].szGroup, name)) return i;
    return i;
}

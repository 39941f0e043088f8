// The key transfers of the section serializers.
#include "serializer_support.h"

#include <cstdio>
#include <cstring>

#include "ini_document.h"
#include "win/kernel.h"

// Moves one key between the document and a field of a given kind at any address. TransferKey
// copies texts through a stack buffer, widens numbers with WidenedValue on writing and narrows
// them with StoreLowBits on reading; NoteIfCut then reads the field back to see whether the number
// survived. Failures do not stop the caller: Check notes the thread's last error, so it must run
// right after the call it judges, and Result sets that error again at the end. NoteCutValues
// concerns the calling thread alone.
void SerializerFailures::Check(BOOL ok) {
    if (ok) return;
    failed = true;
    error = GetLastError();
}

BOOL SerializerFailures::Result() const {
    if (!failed) return TRUE;
    SetLastError(error);
    return FALSE;
}

namespace {

// Byte 0xFF widens to 255 as FIELD_U8 and to -1 as FIELD_I8. memcpy is used because the field may
// be unaligned.
LONG WidenedValue(const void* field, BYTE kind) {
    switch (kind) {
        case FIELD_U8: {
            BYTE v;
            std::memcpy(&v, field, 1);
            return v;
        }
        case FIELD_I8: {
            signed char v;
            std::memcpy(&v, field, 1);
            return v;
        }
        case FIELD_U16: {
            WORD v;
            std::memcpy(&v, field, 2);
            return v;
        }
        case FIELD_I16: {
            SHORT v;
            std::memcpy(&v, field, 2);
            return v;
        }
        default: {
            LONG v;
            std::memcpy(&v, field, 4);
            return v;
        }
    }
}

// Only the field's low bits are kept, whatever its signedness.
void StoreLowBits(void* field, BYTE kind, LONG value) {
    // A 300 stored in a byte field becomes 300 - 256 = 44.
    const DWORD bits = static_cast<DWORD>(value);
    if (kind == FIELD_U8 || kind == FIELD_I8) {
        const BYTE b = static_cast<BYTE>(bits);
        std::memcpy(field, &b, 1);
    } else if (kind == FIELD_U16 || kind == FIELD_I16) {
        const WORD w = static_cast<WORD>(bits);
        std::memcpy(field, &w, 2);
    } else {
        std::memcpy(field, &bits, 4);
    }
}

constexpr DWORD kMaxTextUnits = 1024;

// Borrowed, not owned: the caller has to pass null to NoteCutValues before its list goes away.
thread_local CutValueList* t_cuts = nullptr;

void CopyName(WCHAR* out, DWORD cch, const WCHAR* text) {
    DWORD i = 0;
    for (; text && text[i] && i + 1 < cch; ++i) out[i] = text[i];
    out[i] = 0;
}

// The value as the field holds it, widened by the field's own signedness.
void NoteIfCut(const WCHAR* section, const WCHAR* key, const void* field, BYTE kind, LONG given) {
    if (!t_cuts) return;
    const LONG stored = WidenedValue(field, kind);
    // 65535 read into a FIELD_I16 comes back as -1 and is noted; in a FIELD_U16 it comes back
    // unchanged.
    if (stored == given) return;
    if (t_cuts->count == kCutValuesMax) {
        ++t_cuts->dropped;
        return;
    }
    CutValue& c = t_cuts->values[t_cuts->count++];
    CopyName(c.section, 64, section);
    CopyName(c.key, 160, key);
    c.given = given;
    c.stored = stored;
}

}  // namespace

void NoteCutValues(CutValueList* list) { t_cuts = list; }

void TransferKey(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const WCHAR* key,
                 void* field, BYTE kind, DWORD capacity) {
    if (kind == FIELD_WTEXT || kind == FIELD_ATEXT) {
        // Checked before the copies below, whose buffers hold kMaxTextUnits characters.
        if (!capacity || capacity > kMaxTextUnits) {
            f.Check(FALSE);
            return;
        }
    }
    if (direction) {
        if (kind == FIELD_WTEXT) {
            WCHAR text[kMaxTextUnits];
            std::memcpy(text, field, 2u * capacity);
            text[capacity - 1] = 0;  // every text field ends within its capacity
            f.Check(SetIniString(doc, section, key, text));
        } else if (kind == FIELD_ATEXT) {
            CHAR text[kMaxTextUnits];
            std::memcpy(text, field, capacity);
            text[capacity - 1] = 0;
            f.Check(SetIniStringA(doc, section, key, text));
        } else {
            f.Check(SetIniInt(doc, section, key, WidenedValue(field, kind)));
        }
        return;
    }
    // A key that is absent or has an empty value is no failure; the field keeps its contents.
    if (!IniKeyExists(doc, section, key)) return;
    if (kind == FIELD_WTEXT) {
        WCHAR text[kMaxTextUnits];
        // The buffer starts as a copy of the field, so what the read does not overwrite goes back
        // as it was, and a failed read leaves the field alone.
        std::memcpy(text, field, 2u * capacity);
        const BOOL ok = GetIniString(doc, section, key, text, capacity);
        if (ok) std::memcpy(field, text, 2u * capacity);
        f.Check(ok);
    } else if (kind == FIELD_ATEXT) {
        CHAR text[kMaxTextUnits];
        std::memcpy(text, field, capacity);
        const BOOL ok = GetIniStringA(doc, section, key, text, capacity);
        if (ok) std::memcpy(field, text, capacity);
        f.Check(ok);
    } else {
        LONG v = 0;
        const BOOL ok = GetIniInt(doc, section, key, &v);
        if (ok) {
            StoreLowBits(field, kind, v);
            NoteIfCut(section, key, field, kind, v);
        }
        f.Check(ok);
    }
}

void TransferLong(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const WCHAR* key,
                  LONG* value) {
    TransferKey(f, direction, doc, section, key, value, FIELD_I32);
}

void NumberedKey(WCHAR* out, DWORD cch, const char* prefix, DWORD n, const char* suffix) {
    char narrow[160];
    // "Form", 3 and ".szPath" give "Form3.szPath"; a text too long for out is cut.
    std::snprintf(narrow, sizeof narrow, "%s%u%s", prefix, static_cast<unsigned>(n), suffix);
    DWORD i = 0;
    for (; narrow[i] && i + 1 < cch; ++i) out[i] = static_cast<WCHAR>(narrow[i]);
    out[i] = 0;
}

// The "QZCI" record of the middle-server control information. Every text of it but the setting name
// is stored encoded, each in its own field: a text is cut to what its field can hold encoded and
// encoded in a copy of the field's size, so that nothing spills into the next field and no text is
// ever left in the clear (a text that cannot be encoded is stored empty).
#include "device/control_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "device/user_store.h"
#include "password_codec.h"
#include "win/codepage.h"
#include "win/registry.h"
#include "win/user.h"

namespace {

// Converts the login form description between the device's byte layout and a fixed-size registry
// record, and writes dialog items into memory. Saving fills a zeroed record and stores it in one
// call; loading checks size, mark and version before the mirrored decoders run. Codec handles the
// single texts in both directions, so each encoding function and its decoding partner must agree
// on every offset. The two flags are four-byte values under the same registry key, and loading a
// record of another version deletes the renewal flag. The dialog writers are independent of this:
// each takes a write position and returns the next.
constexpr size_t kHeaderFields = 56;
constexpr size_t kStampAt = 54696, kStampLengthAt = 54746;
// The record has room for ten fields, 56 + 10 * 5464 = 54696, while the device setting has room
// for a hundred, 36 + 100 * 9028 = 902836. A changed size that would move a stamp stops the build
// here.
static_assert(kHeaderFields + CONTROL_INFO_FIELDS * CONTROL_INFO_FIELD_SIZE == kStampAt);
static_assert(MS_SETTING_FIELDS_AT + 100 * MS_SETTING_FIELD_SIZE == MS_SETTING_STAMP_AT);

// Keeps the low 16 bits of v, so 70000 would be stored as 4464. The bytes are copied because the
// position may be odd, as the length at offset 49 of a kind 7 name is.
void Put16(BYTE* at, LONG v) {
    const SHORT s = static_cast<SHORT>(v);
    std::memcpy(at, &s, 2);
}
SHORT Get16(const BYTE* at) {
    SHORT s;
    std::memcpy(&s, at, 2);
    return s;
}
LONG Get32(const BYTE* at) {
    LONG v;
    std::memcpy(&v, at, 4);
    return v;
}

// Offsets count from the pointer handed in, which may be a whole record, one field or a scratch
// buffer. The work buffers hold 512 bytes, so a field size must stay within that; the largest in
// use is 401.
class Codec {
public:
    explicit Codec(HANDLE printer) : printer_(printer) {}

    // Encodes at most `chars` characters of the device text (a field of `sourceSize` bytes) into the
    // record's field of `size` bytes, its 16-bit length at lengthAt.
    void Encode(BYTE* record, size_t at, size_t size, size_t lengthAt, const BYTE* source, size_t sourceSize,
                size_t chars) const {
        // A device text that fills its field has no closing zero, so the search must stop at
        // sourceSize. With a 32-byte source and chars 48, the 32 is the real limit.
        size_t n = strnlen(reinterpret_cast<const CHAR*>(source), sourceSize);
        EncodeText(record, at, size, lengthAt, reinterpret_cast<const CHAR*>(source), n < chars ? n : chars);
    }
    // Numbers are stored as encoded decimal text. A failed format gives a negative n and is stored
    // empty, which DecodeNumber reads back as 0.
    void EncodeNumber(BYTE* record, size_t at, size_t size, size_t lengthAt, const char* format, long value) const {
        CHAR text[24];
        const int n = std::snprintf(text, sizeof text, format, value);
        EncodeText(record, at, size, lengthAt, text, n > 0 ? static_cast<size_t>(n) : 0);
    }
    // Decodes the record's field into the device field (cut to chars characters); false when empty.
    bool Decode(const BYTE* record, size_t at, size_t size, size_t lengthAt, BYTE* target, size_t chars) const {
        CHAR text[512] = {};
        const size_t n = DecodeText(record, at, size, lengthAt, text);
        const size_t keep = n < chars ? n : chars;
        std::memcpy(target, text, keep);
        // The zero goes behind the kept characters, so target needs chars + 1 bytes: callers pass
        // 31 for a 32-byte field.
        target[keep] = 0;
        std::memset(text, 0, sizeof text);
        return n > 0;
    }
    long DecodeNumber(const BYTE* record, size_t at, size_t size, size_t lengthAt) const {
        CHAR text[512] = {};
        DecodeText(record, at, size, lengthAt, text);
        // An empty field leaves the text zeroed and gives 0, so a missing number and a stored 0
        // look the same to the caller.
        return std::atol(text);
    }

private:
    void EncodeText(BYTE* record, size_t at, size_t size, size_t lengthAt, const CHAR* text, size_t n) const {
        BYTE field[512] = {};
        // The encoded form pads to whole 16-byte blocks: keep what fits the field.
        const size_t fits = size >= 16 ? (size / 16) * 16 - 1 : 0;
        if (n > fits) n = fits;
        std::memcpy(field, text, n);
        // The length n is not passed on, so the zeros behind the text in the cleared buffer have
        // to mark its end.
        DWORD length = n ? EncryptWithAES(printer_, field, static_cast<DWORD>(size)) : 0;
        // After a failure the buffer may still hold the plain text. Clearing it before the copy
        // keeps that text out of the record, and length 0 makes DecodeText report an empty field.
        if (length == 0 || length > size) {
            std::memset(field, 0, sizeof field);
            length = 0;
        }
        std::memcpy(record + at, field, size);
        Put16(record + lengthAt, static_cast<LONG>(length));
        std::memset(field, 0, sizeof field);
    }
    size_t DecodeText(const BYTE* record, size_t at, size_t size, size_t lengthAt, CHAR (&out)[512]) const {
        const SHORT length = Get16(record + lengthAt);
        // Length 0 marks an empty field, and a length that cannot belong to the field is treated
        // alike. out is not written in this case, so callers pass it zeroed.
        if (length <= 0 || static_cast<size_t>(length) > size) return 0;
        BYTE field[512] = {};
        std::memcpy(field, record + at, size);
        const DWORD n = DecryptWithAES(printer_, field, static_cast<DWORD>(length), static_cast<DWORD>(size));
        const size_t keep = n < size ? n : size - 1;
        std::memcpy(out, field, keep);
        out[keep] = 0;
        std::memset(field, 0, sizeof field);
        return n ? keep : 0;
    }
    HANDLE printer_;
};

// A choice list: the device's (3,361 bytes: count, 20 entries of 168) into the record's (4,002 bytes:
// count, 20 entries of 200 from 2) and back.
void EncodeChoices(const Codec& c, BYTE* record, size_t at, const BYTE* device) {
    // Only the loop is held to 20; the record gets the raw count. A count of 25 is stored as 25
    // with 20 entries, and DecodeChoices limits its loop again.
    const BYTE count = device[0] > 20 ? 20 : device[0];
    record[at] = device[0];
    for (size_t i = 0; i < count; ++i) {
        // An entry carries two texts, of 32 and 128 bytes; the last 8 of its 168 bytes are not
        // stored.
        const BYTE* e = device + 1 + i * 168;
        const size_t r = at + 2 + i * 200;
        c.Encode(record, r, 49, r + 50, e, 32, 48);
        c.Encode(record, r + 52, 145, r + 198, e + 32, 128, 144);
    }
}
// Entries beyond the count are not touched, so the device buffer has to be cleared beforehand, as
// LoadControlInfo does.
void DecodeChoices(const Codec& c, const BYTE* record, size_t at, BYTE* device) {
    device[0] = record[at];
    const BYTE count = record[at] > 20 ? 20 : record[at];
    for (size_t i = 0; i < count; ++i) {
        BYTE* e = device + 1 + i * 168;
        const size_t r = at + 2 + i * 200;
        c.Decode(record, r, 49, r + 50, e, 31);
        c.Decode(record, r + 52, 145, r + 198, e + 32, 127);
    }
}

// The composite part: the device's 308 bytes into the record's kind data and back.
void EncodeComposite(const Codec& c, BYTE* r, size_t at, const BYTE* p) {
    // The device's 256 + 1 + 32 + 16 + 3 = 308 bytes take 497 in the record, since each text gets
    // room for its padding and a length.
    c.Encode(r, at, 401, at + 402, p, 256, 400);
    r[at + 404] = p[256];
    c.Encode(r, at + 406, 49, at + 456, p + 257, 32, 48);
    c.Encode(r, at + 458, 33, at + 492, p + 289, 16, 32);
    std::memcpy(r + at + 494, p + 305, 3);
}
void DecodeComposite(const Codec& c, const BYTE* r, size_t at, BYTE* p) {
    c.Decode(r, at, 401, at + 402, p, 255);
    p[256] = r[at + 404];
    c.Decode(r, at + 406, 49, at + 456, p + 257, 31);
    c.Decode(r, at + 458, 33, at + 492, p + 289, 15);
    std::memcpy(p + 305, r + at + 494, 3);
}

// The first 436 bytes of a record field are common to all kinds; the rest depends on the kind byte
// f[363]. The device keeps the kinds' data side by side from 364, while in the record they share
// the space from 436, so only the active kind's data is stored. The largest, kind 7, ends at 436 +
// 1024 + 4002 = 5462 of 5464 bytes.
void EncodeField(const Codec& c, BYTE* r, const BYTE* f) {
    r[0] = f[0];
    c.Encode(r, 1, 81, 82, f + 1, 64, 80);
    c.Encode(r, 84, 273, 358, f + 65, 256, 272);
    c.Encode(r, 360, 49, 410, f + 321, 32, 48);
    r[412] = f[353];
    c.Encode(r, 414, 17, 432, f + 355, 8, 16);
    r[434] = f[354];
    r[435] = f[363];
    const size_t k = 436;
    switch (f[363]) {
        case 1:
            c.Encode(r, k, 401, k + 402, f + 364, 256, 400);
            std::memcpy(r + k + 404, f + 620, 4);
            break;
        case 2:
            c.EncodeNumber(r, k, 33, k + 34, "%ld", Get32(f + 624));
            std::memcpy(r + k + 36, f + 628, 2);
            std::memcpy(r + k + 40, f + 632, 8);
            break;
        case 3:
            c.EncodeNumber(r, k, 17, k + 18, "%d", f[640]);
            c.Encode(r, k + 20, 49, k + 70, f + 641, 32, 48);
            c.Encode(r, k + 72, 49, k + 122, f + 673, 32, 48);
            break;
        case 4:
            c.EncodeNumber(r, k, 17, k + 18, "%d", Get16(f + 706));
            // Each text takes 20 bytes: 17 encoded, a gap byte, and the length at 18. The sixth
            // ends just before k + 140, where the two single bytes follow.
            for (size_t i = 0; i < 6; ++i) c.Encode(r, k + 20 + 20 * i, 17, k + 38 + 20 * i, f + 708 + 8 * i, 8, 16);
            r[k + 140] = f[756];
            r[k + 141] = f[757];
            break;
        case 5: c.Encode(r, k, 401, k + 402, f + 758, 256, 400); break;
        case 6:
            c.Encode(r, k, 49, k + 50, f + 1014, 32, 48);
            r[k + 52] = f[1046];
            EncodeChoices(c, r, k + 54, f + 1047);
            break;
        case 7:
            r[k] = f[4408];
            for (size_t i = 0; i < 20; ++i) {
                // The names one after the other, their lengths in a table of their own.
                BYTE name[51] = {};
                // Encode puts text and length into one buffer, so a scratch buffer takes both
                // before they are split. Twenty names of 49 bytes from k + 1 end before k + 981,
                // and the lengths start at k + 982.
                c.Encode(name, 0, 49, 49, f + 4409 + 32 * i, 32, 48);
                std::memcpy(r + k + 1 + 49 * i, name, 49);
                std::memcpy(r + k + 982 + 2 * i, name + 49, 2);
            }
            r[k + 1022] = f[5049];
            EncodeChoices(c, r, k + 1024, f + 5050);
            break;
        case 9: EncodeComposite(c, r, k, f + 8411); break;
        case 10: EncodeComposite(c, r, k, f + 8719); break;
        // Any other kind keeps the common part alone; its kind byte was stored above and survives
        // the round trip.
        default: break;
    }
}

// Mirrors EncodeField, so a layout change belongs in both, with a new CONTROL_INFO_VERSION so that
// records already stored are refused. The closing zero costs a full text its last character: 64
// characters come back as 63.
void DecodeField(const Codec& c, const BYTE* r, BYTE* f) {
    f[0] = r[0];
    c.Decode(r, 1, 81, 82, f + 1, 63);
    c.Decode(r, 84, 273, 358, f + 65, 255);
    c.Decode(r, 360, 49, 410, f + 321, 31);
    f[353] = r[412];
    c.Decode(r, 414, 17, 432, f + 355, 7);
    f[354] = r[434];
    f[363] = r[435];
    const size_t k = 436;
    switch (r[435]) {
        case 1:
            c.Decode(r, k, 401, k + 402, f + 364, 255);
            std::memcpy(f + 620, r + k + 404, 4);
            break;
        case 2: {
            const LONG v = static_cast<LONG>(c.DecodeNumber(r, k, 33, k + 34));
            std::memcpy(f + 624, &v, 4);
            std::memcpy(f + 628, r + k + 36, 2);
            std::memcpy(f + 632, r + k + 40, 8);
            break;
        }
        case 3:
            // Any number but 0 comes back as 1, so this byte is restored as a yes or no and not as
            // its exact value.
            f[640] = c.DecodeNumber(r, k, 17, k + 18) != 0 ? 1 : 0;
            c.Decode(r, k + 20, 49, k + 70, f + 641, 31);
            c.Decode(r, k + 72, 49, k + 122, f + 673, 31);
            break;
        case 4:
            Put16(f + 706, c.DecodeNumber(r, k, 17, k + 18));
            for (size_t i = 0; i < 6; ++i) c.Decode(r, k + 20 + 20 * i, 17, k + 38 + 20 * i, f + 708 + 8 * i, 7);
            f[756] = r[k + 140];
            f[757] = r[k + 141];
            break;
        case 5: c.Decode(r, k, 401, k + 402, f + 758, 255); break;
        case 6:
            c.Decode(r, k, 49, k + 50, f + 1014, 31);
            f[1046] = r[k + 52];
            DecodeChoices(c, r, k + 54, f + 1047);
            break;
        case 7:
            f[4408] = r[k];
            for (size_t i = 0; i < 20; ++i) {
                BYTE name[51] = {};
                // Joins the name and its length from their two tables, because Decode expects both
                // in one buffer.
                std::memcpy(name, r + k + 1 + 49 * i, 49);
                std::memcpy(name + 49, r + k + 982 + 2 * i, 2);
                c.Decode(name, 0, 49, 49, f + 4409 + 32 * i, 31);
            }
            f[5049] = r[k + 1022];
            DecodeChoices(c, r, k + 1024, f + 5050);
            break;
        case 9: DecodeComposite(c, r, k, f + 8411); break;
        case 10: DecodeComposite(c, r, k, f + 8719); break;
        default: break;
    }
}

}  // namespace

// Returns FALSE for a null setting, when memory or the key cannot be had, or when the write fails.
// The number goes to offset 16, which LoadControlInfo does not read back.
BOOL SaveControlInfo(HANDLE printer, LONG number, const BYTE* setting) {
    if (!setting) return FALSE;
    // Zeroed, so that gaps and unused fields are stored as zeros, and a length of 0 there reads as
    // empty.
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[CONTROL_INFO_SIZE]());
    if (!record) return FALSE;
    HKEY key = OpenMiddleServerKey(printer);
    if (!key) return FALSE;
    BYTE* r = record.get();
    std::memcpy(r, "QZCI", 4);
    const double version = CONTROL_INFO_VERSION;
    std::memcpy(r + 8, &version, 8);
    std::memcpy(r + 16, &number, 4);
    // Copies 31 bytes of the name, the one text kept unencoded; byte 51 of the record stays zero
    // and ends it.
    std::memcpy(r + 20, setting, 31);
    const SHORT count = Get16(setting + 32);
    Put16(r + 52, count);
    const Codec c(printer);
    // The count is stored as it came, but with a count of 12 only the first ten fields are
    // written. A negative count writes none.
    const LONG fields = count < 0 ? 0 : count > CONTROL_INFO_FIELDS ? CONTROL_INFO_FIELDS : count;
    for (LONG i = 0; i < fields; ++i)
        EncodeField(c, r + kHeaderFields + static_cast<size_t>(i) * CONTROL_INFO_FIELD_SIZE,
                    setting + MS_SETTING_FIELDS_AT + static_cast<size_t>(i) * MS_SETTING_FIELD_SIZE);
    c.Encode(r, kStampAt, 49, kStampLengthAt, setting + MS_SETTING_STAMP_AT, 48, 48);
    const LONG rc = RegSetValueExW(key, u"ControlInfo", 0, REG_BINARY, r, CONTROL_INFO_SIZE);
    RegCloseKey(key);
    std::memset(r, 0, CONTROL_INFO_SIZE);
    return rc == ERROR_SUCCESS;
}

BOOL LoadControlInfo(HANDLE printer, BYTE* setting) {
    HKEY key = OpenMiddleServerKey(printer);
    if (!key) return FALSE;
    // The spare byte reveals a value that is too long: either the query fails or got differs from
    // CONTROL_INFO_SIZE, and both are refused.
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[CONTROL_INFO_SIZE + 1]());
    DWORD type = 0, got = CONTROL_INFO_SIZE + 1;
    const bool read = record &&
                      RegQueryValueExW(key, u"ControlInfo", nullptr, &type, record.get(), &got) == ERROR_SUCCESS &&
                      got == CONTROL_INFO_SIZE;
    if (!read) {
        RegCloseKey(key);
        return FALSE;
    }
    const BYTE* r = record.get();
    double version = 0;
    std::memcpy(&version, r + 8, 8);
    // The version can be compared exactly because SaveControlInfo stores the bytes of the same
    // constant. A mismatch also removes RenewalFlag, so that ReadRenewalFlag then fails; a missing
    // or wrongly sized record returns earlier and leaves the flag alone.
    if (std::memcmp(r, "QZCI", 4) != 0 || version != CONTROL_INFO_VERSION) {
        RegDeleteValueW(key, u"RenewalFlag");
        RegCloseKey(key);
        return FALSE;
    }
    RegCloseKey(key);
    // Without a setting the call only tells whether a valid record exists. With one, fields that
    // are not decoded read as zeros, while bytes behind the stamp, from 902884 on, keep what the
    // caller had there.
    if (setting) {
        std::memset(setting, 0, 32);
        std::memset(setting + 32, 0, MS_SETTING_STAMP_AT - 32 + 48);  // up to and with the stamp
        std::memcpy(setting, r + 20, 31);
        const SHORT count = Get16(r + 52);
        Put16(setting + 32, count);
        const Codec c(printer);
        const LONG fields = count < 0 ? 0 : count > CONTROL_INFO_FIELDS ? CONTROL_INFO_FIELDS : count;
        for (LONG i = 0; i < fields; ++i)
            DecodeField(c, r + kHeaderFields + static_cast<size_t>(i) * CONTROL_INFO_FIELD_SIZE,
                        setting + MS_SETTING_FIELDS_AT + static_cast<size_t>(i) * MS_SETTING_FIELD_SIZE);
        c.Decode(r, kStampAt, 49, kStampLengthAt, setting + MS_SETTING_STAMP_AT, 31);
    }
    std::memset(record.get(), 0, CONTROL_INFO_SIZE);
    return TRUE;
}

namespace {

// The 8-byte buffer lets a slightly longer value be read and then refused by its size. The type is
// not compared, so REG_DWORD and REG_BINARY values both pass; on failure *value is unchanged.
BOOL ReadFourBytes(HANDLE printer, LPCWSTR name, DWORD* value) {
    if (!value) return FALSE;
    HKEY key = OpenMiddleServerKey(printer);
    if (!key) return FALSE;
    BYTE buffer[8] = {};
    DWORD type = 0, got = sizeof buffer;
    const bool read = RegQueryValueExW(key, name, nullptr, &type, buffer, &got) == ERROR_SUCCESS && got == 4;
    RegCloseKey(key);
    if (read) std::memcpy(value, buffer, 4);
    return read;
}

// Deletes the value before setting it, so if the second step fails no value remains. Callers get
// no result.
void RewriteFourBytes(HANDLE printer, LPCWSTR name, DWORD type, DWORD value) {
    HKEY key = OpenMiddleServerKey(printer);
    if (!key) return;
    RegDeleteValueW(key, name);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

// Adds up to three zero bytes until the distance from base is a multiple of 4.
BYTE* Align4(BYTE* at, const BYTE* base) {
    while ((at - base) % 4) *at++ = 0;
    return at;
}

// An ordinal (below 0x10000) or a zero-terminated UTF-16 text.
BYTE* PutNameOrOrdinal(BYTE* at, const void* value) {
    const ULONG_PTR ordinal = reinterpret_cast<ULONG_PTR>(value);
    // Windows maps no valid pointer below 0x10000, so a smaller value is an ordinal: 0x82 is
    // written as the words 0xFFFF, 0x0082.
    if (ordinal < 0x10000) {
        const WORD words[2] = {0xFFFF, static_cast<WORD>(ordinal)};
        std::memcpy(at, words, 4);
        return at + 4;
    }
    const WCHAR* text = static_cast<const WCHAR*>(value);
    size_t n = 0;
    while (text[n]) ++n;
    std::memcpy(at, text, (n + 1) * sizeof(WCHAR));
    return at + (n + 1) * sizeof(WCHAR);
}

BYTE* WriteAnsi(BYTE* at, const CHAR* title, WORD id, DWORD style, SHORT x, SHORT y) {
    // The last unit is outside the limit given to the conversion and stays zero, so the text ends
    // in any case. A null title gives an empty one.
    WCHAR wide[260] = {};
    if (title) MultiByteToWideChar(CP_ACP, 0, title, -1, wide, 259);
    return WriteDialogItem(at, wide, id, reinterpret_cast<const void*>(0x82), style, x, y, 5, 10);
}

}  // namespace

void WriteResetFlag(HANDLE printer, DWORD value) { RewriteFourBytes(printer, u"ResetFlag", REG_DWORD, value); }
BOOL ReadResetFlag(HANDLE printer, DWORD* value) { return ReadFourBytes(printer, u"ResetFlag", value); }
void WriteRenewalFlag(HANDLE printer, DWORD value) { RewriteFourBytes(printer, u"RenewalFlag", REG_BINARY, value); }
BOOL ReadRenewalFlag(HANDLE printer, DWORD* value) { return ReadFourBytes(printer, u"RenewalFlag", value); }

// Writes the 18-byte fixed part, then class, title and an empty creation-data count. An item with
// a class ordinal and an empty title takes 18 + 4 + 2 + 2 = 26 bytes, padded to 28. A null
// position is passed through, so a chain of calls then writes nothing. No size is passed: the
// caller must provide the room.
BYTE* WriteDialogItem(BYTE* at, const void* title, WORD id, const void* className, DWORD style, SHORT x, SHORT y,
                      SHORT cx, SHORT cy) {
    if (!at) return nullptr;
    BYTE* const start = at;
    const DWORD styles[2] = {static_cast<DWORD>(style | WS_CHILD), 0};
    std::memcpy(at, styles, 8);
    const SHORT box[4] = {x, y, cx, cy};
    std::memcpy(at + 8, box, 8);
    std::memcpy(at + 16, &id, 2);
    at = PutNameOrOrdinal(at + 18, className);
    // A null title must become an empty text here, or PutNameOrOrdinal would write it as ordinal
    // 0.
    at = PutNameOrOrdinal(at, title ? title : u"");
    const WORD extra = 0;
    std::memcpy(at, &extra, 2);
    at += 2;
    // Items begin on 4-byte boundaries of the template, which starts aligned.
    return Align4(at, start - (reinterpret_cast<ULONG_PTR>(start) % 4));
}

// Class ordinal 0x81 is the edit control; the height is fixed at 10 dialog units.
BYTE* WriteEditItem(BYTE* at, WORD id, SHORT x, SHORT y, SHORT cx) {
    return WriteDialogItem(at, u"", id, reinterpret_cast<const void*>(0x81), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, x,
                           y, cx, 10);
}

// Class ordinal 0x82 is the static control. The caller's style is used as given, with WS_CHILD
// added by WriteDialogItem.
BYTE* WriteStaticItem(BYTE* at, const WCHAR* title, WORD id, SHORT x, SHORT y, SHORT cx, DWORD style) {
    return WriteDialogItem(at, title ? title : u"", id, reinterpret_cast<const void*>(0x82), style, x, y, cx, 8);
}

BYTE* WriteAnsiLabelItem(BYTE* at, const CHAR* title, WORD id, SHORT y) {
    return WriteAnsi(at, title, id, SS_CENTERIMAGE, 27, y);
}

BYTE* WriteAnsiStaticItem(BYTE* at, const CHAR* title, WORD id, SHORT x, SHORT y) {
    return WriteAnsi(at, title, id, SS_CENTERIMAGE | SS_CENTER, x, y);
}

// The middle-server login's parameter list: the stored input's values decoded, turned into the texts
// the device wants by field kind, each in its own allocation; every text is wiped when the list goes.
#include "device/login_params.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "device/device_auth.h"
#include "device/user_store.h"
#include "password_codec.h"

namespace {

// Builds a newly allocated QrvxLoginParamList from a stored input. BuildLoginParamList works on a
// copy: for each field DecodeField decodes the values in place, FieldValue writes the text for the
// field's kind into a stack buffer, and CopyText gives that text its own allocation. Decoding must
// come first, since FieldValue and FormatMiddleServerDate read plain text from the slots. The
// caller owns the list and gives it back through FreeLoginParamList, which also cleans up when
// memory runs out halfway.
constexpr size_t kFields = 40, kFieldSize = 440, kStamp = 4440, kStampSize = 32, kKeySize = 32;

// Where an encoded text of a field entry sits and how many bytes it may take.
struct Slot {
    size_t at, capacity, length;
};
constexpr Slot kTextSlot = {36, 401, 438}, kShortSlot = {36, 17, 54}, kListSlot = {36, 33, 70};
// Year, month, day, hour, minute, zone hours, zone minutes. The first text starts at 37 because
// byte 36 holds the date kind; each length sits at the next even offset, as 56 + 17 = 73 gives 74.
constexpr Slot kDateSlots[7] = {{37, 17, 54},   {56, 17, 74},   {76, 17, 94},  {96, 17, 114},
                                {116, 17, 134}, {136, 17, 154}, {156, 17, 174}};

void Decode(HANDLE printer, BYTE* field, const Slot& s) {
    WORD length = 0;
    std::memcpy(&length, field + s.length, sizeof length);
    BYTE* text = field + s.at;
    // A stored length of 0 means an empty value. A failed decode is treated alike, so encoded
    // bytes are never taken for text.
    if (length == 0 || DecryptWithAES(printer, text, length, static_cast<DWORD>(s.capacity)) == 0)
        std::memset(text, 0, s.capacity);
    text[s.capacity - 1] = 0;
}

void DecodeField(HANDLE printer, BYTE* field) {
    // The kind byte follows the 32-byte key and is stored plain. A kind with no case here also
    // gets no value from FieldValue.
    switch (field[32]) {
        case 1:
        case 5:
        case 9:
        case 10: Decode(printer, field, kTextSlot); break;
        case 2:
        case 3: Decode(printer, field, kShortSlot); break;
        case 6: Decode(printer, field, kListSlot); break;
        case 4:
            for (const Slot& s : kDateSlots) Decode(printer, field, s);
            break;
        default: break;
    }
}

// A zero-filled copy of the text with two spare bytes; null when memory runs out.
char* CopyText(const char* text, size_t most) {
    // The search is bounded because a key or stamp may fill its 32 bytes without a terminator;
    // calloc's spare bytes then end the copy.
    const size_t n = strnlen(text, most);
    auto* copy = static_cast<char*>(std::calloc(n + 2, 1));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void WipeFree(char* text) {
    if (!text) return;
    // Volatile keeps the compiler from dropping writes to memory that is about to be freed.
    // Stopping at the first NUL is enough, as CopyText copies nothing beyond it.
    volatile char* p = text;
    while (*p) *p++ = 0;
    std::free(text);
}

const char* PartText(const BYTE* field, int part) { return reinterpret_cast<const char*>(field + kDateSlots[part].at); }

// One slot: the number zero-padded to `digits`, nothing for an empty text.
void PutNumber(char* out, size_t size, const char* text, int digits) {
    const bool empty = text[0] == 0;
    // Text 7 with 2 digits gives 07, and 0 gives 00. For an empty text, a precision of 0 makes
    // printf write the value 0 as no characters at all.
    std::snprintf(out, size, "%*.*d", empty ? 0 : digits, empty ? 0 : digits, empty ? 0 : std::atoi(text));
}

// The time-zone slots: a zone west of Greenwich keeps its sign on both parts, -00:30 as 00,-30.
void PutZone(char* hours, char* minutes, size_t size, const char* hourText, const char* minuteText) {
    const int h = std::atoi(hourText), m = std::atoi(minuteText);
    if (hourText[0] && h < 0) {
        // Hours -5 with minutes 30 become -05 and -30; with minutes 0 they become -05 and 00.
        std::snprintf(hours, size, "-%02d", -h);
        if (m != 0)
            std::snprintf(minutes, size, "-%02d", std::abs(m));
        else
            PutNumber(minutes, size, minuteText, 2);
    } else if (hourText[0] && h == 0 && hourText[0] == '-' && m != 0) {
        // The number 0 has lost its sign, so the minus is looked for in the text: -0 with 30 gives
        // 00 and -30.
        std::snprintf(hours, size, "00");
        std::snprintf(minutes, size, "-%02d", std::abs(m));
    } else {
        PutNumber(hours, size, hourText, 2);
        PutNumber(minutes, size, minuteText, 2);
    }
}

// The value a field sends, or false for a kind that sends none.
bool FieldValue(const BYTE* field, char* out, size_t size) {
    const char* text = reinterpret_cast<const char*>(field + 36);
    switch (field[32]) {
        case 1:
        case 5:
        case 6:
        case 9:
        case 10: std::snprintf(out, size, "%s", text); return true;
        // Passing through a number normalises the text: 007 is sent as 7 and an empty text as 0.
        case 2: std::snprintf(out, size, "%ld", std::strtol(text, nullptr, 10)); return true;
        case 3: std::snprintf(out, size, "%s", std::strtol(text, nullptr, 10) != 0 ? "true" : "false"); return true;
        // This call is not told the size, so out must hold at least MS_DATE_TEXT_SIZE bytes.
        case 4: FormatMiddleServerDate(field, out); return true;
        default: return false;
    }
}

}  // namespace

void FormatMiddleServerDate(const BYTE* field, CHAR out[MS_DATE_TEXT_SIZE]) {
    out[0] = 0;
    if (!field) return;
    char slot[7][24] = {};
    for (int i = 0; i < 5; ++i) PutNumber(slot[i], sizeof slot[i], PartText(field, i), i == 0 ? 4 : 2);
    const char* format = nullptr;
    switch (field[36]) {
        case 1: format = "%s,%s,%s,%s,%s,,"; break;
        case 2: format = "%s,%s,%s,,,,"; break;
        case 3: std::snprintf(out, MS_DATE_TEXT_SIZE, ",,,%s,%s,,", slot[3], slot[4]); return;
        case 4:
            PutZone(slot[5], slot[6], sizeof slot[5], PartText(field, 5), PartText(field, 6));
            format = "%s,%s,%s,%s,%s,%s,%s";
            break;
        default: return;
    }
    // Formats with fewer places ignore the surplus arguments but still write six commas: kind 2
    // with 2024, 5 and 7 gives 2024,05,07,,,,.
    std::snprintf(out, MS_DATE_TEXT_SIZE, format, slot[0], slot[1], slot[2], slot[3], slot[4], slot[5], slot[6]);
}

void* BuildLoginParamList(HANDLE printer, const BYTE* input) {
    if (!input) return nullptr;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]);
    // Zeroed memory matters: FreeLoginParamList walks every entry and value pointer, and those not
    // yet filled must be null.
    auto* list = static_cast<QrvxLoginParamList*>(std::calloc(1, sizeof(QrvxLoginParamList)));
    if (!copy || !list) {
        std::free(list);
        return nullptr;
    }
    // Decoding overwrites the slots, so it is done on this copy and the caller's input stays
    // encoded.
    std::memcpy(copy.get(), input, MIDDLE_SERVER_INPUT_SIZE);
    SHORT count = 0;
    std::memcpy(&count, copy.get() + 36, sizeof count);
    if (count < 0) count = 0;
    if (count > LOGIN_PARAM_ENTRIES) count = LOGIN_PARAM_ENTRIES;
    bool ok = (list->pszStamp = CopyText(reinterpret_cast<const char*>(copy.get() + kStamp), kStampSize)) != nullptr;
    char value[512];
    for (SHORT i = 0; ok && i < count; ++i) {
        BYTE* field = copy.get() + kFields + kFieldSize * static_cast<size_t>(i);
        DecodeField(printer, field);
        QrvxLoginParam& entry = list->Entries[i];
        list->nCount = static_cast<SHORT>(i + 1);
        ok = (entry.pszKey = CopyText(reinterpret_cast<const char*>(field), kKeySize)) != nullptr;
        if (ok && FieldValue(field, value, sizeof value)) {
            ok = (entry.apszValue[0] = CopyText(value, sizeof value)) != nullptr;
            entry.nValues = ok ? 1 : 0;
        }
    }
    // Both the decoded copy and the value buffer are cleared before ok is looked at, so this
    // happens on success and on failure.
    volatile BYTE* wipe = copy.get();
    for (size_t i = 0; i < MIDDLE_SERVER_INPUT_SIZE; ++i) wipe[i] = 0;
    volatile char* v = value;
    for (size_t i = 0; i < sizeof value; ++i) v[i] = 0;
    if (!ok) {
        FreeLoginParamList(list);
        return nullptr;
    }
    return list;
}

void FreeLoginParamList(void* p) {
    auto* list = static_cast<QrvxLoginParamList*>(p);
    if (!list) return;
    WipeFree(list->pszStamp);
    for (QrvxLoginParam& entry : list->Entries) {
        WipeFree(entry.pszKey);
        for (char*& value : entry.apszValue) WipeFree(value);
    }
    std::free(list);
}

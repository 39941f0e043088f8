// The login form's starting values for a setting the device has just sent: each field's default as
// the form would store it, written as both the confirmed and the working input of the user.
#include "device/middle_server_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "device/control_info.h"
#include "device/device_auth.h"
#include "device/user_store.h"
#include "base/text_compare.h"
#include "password_codec.h"

namespace {

// Builds the stored form of a login input from the device's setting record. SaveMiddleServerInput
// allocates the record, has BuildDefaultMiddleServerInput fill it and writes it to both stores.
// FieldEntry picks the default by the field's kind, with DateEntry and ListEntry handling the
// compound ones, and the values end in Put, which encodes them and stores the encoded length. The
// entry offsets used here must agree with those the login parameter list decodes from.
constexpr size_t kEntries = 40, kEntrySize = 440, kStamp = 4440, kMaxFields = 10;

// Field record of the device's setting.
constexpr size_t kKey = 321, kKind = 363, kText1 = 364, kNumber = 624, kYesNo = 640, kYear = 706, kDateTexts = 708,
                 kDateFormat = 756, kZoneMode = 757, kFixed = 758, kListDefault = 1014, kListItems = 1047,
                 kComposite9 = 8411, kComposite10 = 8719;
constexpr size_t kListItemSize = 168, kListItemsMax = 20;

// One value of an entry: the text encoded in its room, the encoded length beside it.
void Put(HANDLE printer, BYTE* entry, size_t at, size_t capacity, size_t lengthAt, const char* text) {
    // The text is cut to capacity - 1 bytes and encoded in place. An empty text is not encoded and
    // keeps length 0, which the decoding side reads as empty.
    BYTE* room = entry + at;
    std::memset(room, 0, capacity);
    std::memcpy(room, text, strnlen(text, capacity - 1));
    WORD length = 0;
    if (room[0]) {
        length = static_cast<WORD>(EncryptWithAES(printer, room, static_cast<DWORD>(capacity)));
        // If encoding fails, the room is cleared, so the plain text is not stored and the value
        // counts as empty.
        if (length == 0) std::memset(room, 0, capacity);
    }
    std::memcpy(entry + lengthAt, &length, sizeof length);
}

// A zero-terminated text of at most `size` bytes of the setting.
void TextOf(const BYTE* at, size_t size, char* out) {
    std::memcpy(out, at, size);
    // The source may fill all its bytes without a terminator, so out needs size + 1 bytes.
    out[size] = 0;
}

long Clamp(long v, long low, long high) { return v < low ? low : v > high ? high : v; }

// A date part's default: empty stays empty, a number is held to its range.
void DatePart(const BYTE* at, long low, long high, char out[16]) {
    char text[9];
    TextOf(at, 8, text);
    // Without this test an empty part would parse as 0 and be raised to the lower limit, making an
    // empty month 1. A month of 31 is lowered to 12.
    if (!text[0]) {
        out[0] = 0;
        return;
    }
    std::snprintf(out, 16, "%ld", Clamp(std::strtol(text, nullptr, 10), low, high));
}

void DateEntry(HANDLE printer, const BYTE* field, BYTE* entry) {
    entry[36] = field[kDateFormat];
    // In this mode all seven parts stay empty, yet they still go through Put, which stores a
    // length of 0 for each.
    const bool startEmpty = field[kZoneMode] == 1;
    char parts[7][16] = {};
    if (!startEmpty) {
        SHORT year = 0;
        std::memcpy(&year, field + kYear, sizeof year);
        std::snprintf(parts[0], sizeof parts[0], "%ld", Clamp(year, 0, 9999));
        // Limits for month, day, hour and minute in the order of their 8-byte texts. The day is
        // held to 31 whatever the month.
        const long low[4] = {1, 1, 0, 0}, high[4] = {12, 31, 23, 59};
        for (int i = 0; i < 4; ++i)
            DatePart(field + kDateTexts + 8 * static_cast<size_t>(i), low[i], high[i], parts[1 + i]);
        char hours[9], minutes[9];
        TextOf(field + kDateTexts + 32, 8, hours);
        TextOf(field + kDateTexts + 40, 8, minutes);
        // Without zone hours both zone parts stay empty, even if minutes were sent.
        if (hours[0]) {
            const long h = Clamp(std::strtol(hours, nullptr, 10), -12, 13);
            const long m = std::labs(std::strtol(minutes, nullptr, 10));
            // Minutes become 0 or 30 only: 16 to 45 give 30, anything else gives 0, and the hours
            // are not changed by it.
            const bool half = m >= 16 && m <= 45;
            const bool west = minutes[0] == '-' || hours[0] == '-';
            // Printing 0 would lose the minus sign, so half an hour west is stored as -0 and 30.
            // The login list turns that pair into 00 and -30.
            if (h == 0 && half && west)
                std::snprintf(parts[5], sizeof parts[5], "-0");
            else
                std::snprintf(parts[5], sizeof parts[5], "%ld", h);
            std::snprintf(parts[6], sizeof parts[6], "%d", half ? 30 : 0);
        }
    }
    const size_t at[7] = {37, 56, 76, 96, 116, 136, 156}, lengthAt[7] = {54, 74, 94, 114, 134, 154, 174};
    for (int i = 0; i < 7; ++i) Put(printer, entry, at[i], 17, lengthAt[i], parts[i]);
}

void ListEntry(HANDLE printer, const BYTE* field, BYTE* entry) {
    char wanted[33], key[33];
    TextOf(field + kListDefault, 32, wanted);
    // The first byte is the item count, held to 20 so that the loop stays within the item array;
    // the items start right after it.
    const size_t count = field[kListItems] < kListItemsMax ? field[kListItems] : kListItemsMax;
    LONG found = 0;
    for (size_t i = 0; i < count && !found; ++i) {
        TextOf(field + kListItems + 1 + kListItemSize * i, 32, key);
        // An empty default matches nothing. The loop stops at the first match, so key still holds
        // that item's own spelling, which is what gets stored.
        found = wanted[0] && SameTextNoCase(key, wanted) ? 1 : 0;
    }
    Put(printer, entry, 36, 33, 70, found ? key : "");
    // The flag tells whether the default was found among the items; it lies just past the two
    // length bytes at 70.
    std::memcpy(entry + 72, &found, sizeof found);
}

void FieldEntry(HANDLE printer, const BYTE* field, BYTE* entry) {
    std::memcpy(entry, field + kKey, 32);
    entry[32] = field[kKind];
    char text[257];
    switch (field[kKind]) {
        case 1:
        case 5:
        case 9:
        case 10: {
            const size_t at = field[kKind] == 1   ? kText1
                              : field[kKind] == 5 ? kFixed
                              : field[kKind] == 9 ? kComposite9
                                                  : kComposite10;
            // At most 256 characters are taken, which fits the 401-byte room without being cut.
            TextOf(field + at, 256, text);
            Put(printer, entry, 36, 401, 438, text);
            break;
        }
        case 2: {
            LONG value = 0;
            std::memcpy(&value, field + kNumber, sizeof value);
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
            Put(printer, entry, 36, 17, 54, text);
            break;
        }
        case 3:
            std::snprintf(text, sizeof text, "%d", field[kYesNo]);
            Put(printer, entry, 36, 17, 54, text);
            break;
        case 4: DateEntry(printer, field, entry); break;
        case 6: ListEntry(printer, field, entry); break;
        // Other kinds keep only their key and kind; the value area stays zero from the memset in
        // BuildDefaultMiddleServerInput.
        default: break;
    }
    volatile char* wipe = text;
    for (size_t i = 0; i < sizeof text; ++i) wipe[i] = 0;
}

}  // namespace

void BuildDefaultMiddleServerInput(HANDLE printer, const BYTE* setting, BYTE* input) {
    // Everything not written below must read as zero: the renewal flag when it cannot be read, the
    // unused entries, and byte 35, which ends the 31-byte text copied to offset 4.
    std::memset(input, 0, MIDDLE_SERVER_INPUT_SIZE);
    DWORD renewal = 0;
    if (ReadRenewalFlag(printer, &renewal)) std::memcpy(input, &renewal, sizeof renewal);
    std::memcpy(input + 4, setting, 31);
    SHORT count = 0;
    std::memcpy(&count, setting + 32, sizeof count);
    // A negative count becomes 0 and anything above 10 becomes 10. This held value, not the sent
    // one, is what the input stores.
    const SHORT fields = count < 0 ? 0 : count > SHORT(kMaxFields) ? SHORT(kMaxFields) : count;
    for (SHORT i = 0; i < fields; ++i)
        FieldEntry(printer, setting + MS_SETTING_FIELDS_AT + MS_SETTING_FIELD_SIZE * static_cast<size_t>(i),
                   input + kEntries + kEntrySize * static_cast<size_t>(i));
    std::memcpy(input + 36, &fields, sizeof fields);
    std::memcpy(input + kStamp, setting + MS_SETTING_STAMP_AT, 32);
}

BOOL SaveMiddleServerInput(HANDLE printer, const BYTE* setting) {
    if (!setting) return FALSE;
    std::unique_ptr<BYTE[]> input(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]);
    if (!input) return FALSE;
    BuildDefaultMiddleServerInput(printer, setting, input.get());
    // The second store is written only after the first succeeded. If the second fails, the answer
    // is FALSE although the first already holds the new input.
    const bool written = WriteInterimUI(printer, input.get()) == ERROR_SUCCESS &&
                         WriteInterimUITmp(printer, input.get()) == ERROR_SUCCESS;
    std::memset(input.get(), 0, MIDDLE_SERVER_INPUT_SIZE);
    return written ? TRUE : FALSE;
}

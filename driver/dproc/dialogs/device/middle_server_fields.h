// The middle-server login form's shared pieces: the device's field record, the input record and the
// control ids of a field, for the files that build, lay out and check the form.
#pragma once
#include <cstring>

#include "dialogs/device/middle_server_dialog.h"
#include "win/types.h"

namespace middle_server {

// The device's field record.
constexpr size_t kName = 1, kNameSize = 64, kKey = 321, kDisplay = 353, kInput = 354, kKind = 363;
constexpr size_t kParams1 = 364, kParams2 = 624, kParams3 = 640, kParams4 = 706, kParams5 = 758, kParams6 = 1014,
                 kParams9 = 8411, kParams10 = 8719;
constexpr size_t kMaxFields = 10, kListItemsMax = 20, kListItemSize = 168;
// The input record.
constexpr size_t kEntries = 40, kEntrySize = 440, kStampAt = 4440;

constexpr int kPublicUser = 999, kFrame = 2172, kVerify = 2177, kSeparator = 1069;
constexpr int kTextChars = 64, kNumberChars = 11;
constexpr int kTop = 57, kRowWidth = 480, kColumnLimit = 600;

struct Slot {
    size_t at, capacity, length;
};
constexpr Slot kTextSlot = {36, 401, 438}, kShortSlot = {36, 17, 54}, kListSlot = {36, 33, 70};
constexpr Slot kDateSlots[7] = {{37, 17, 54},   {56, 17, 74},   {76, 17, 94},  {96, 17, 114},
                                {116, 17, 134}, {136, 17, 154}, {156, 17, 174}};

// Length in characters and range of a number and of the date parts (year, month, day, hour, minute).
struct PartRule {
    int most;
    long low, high;
};
constexpr PartRule kNumberRule = {11, -2147483647L - 1, 2147483647L};
constexpr PartRule kDateRules[5] = {{4, 0, 9999}, {2, 1, 12}, {2, 1, 31}, {2, 0, 23}, {2, 0, 59}};

struct TimeZone {
    char key[24];
    LONG value;  // hours in the upper, minutes in the lower 16 bits, both signed
    WCHAR text[8];
};
extern TimeZone g_zones[52];

template <class T>
T Read(const BYTE* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void BuildTimeZones();
void Wipe(void* p, size_t n);
MiddleServerDlgParam* ParamOf(HWND dlg);
BYTE DisplayAttr(const MiddleServerFieldNode* n);
BYTE InputAttr(const MiddleServerFieldNode* n);
bool Hidden(const MiddleServerFieldNode* n);
bool Required(const MiddleServerFieldNode* n);
bool Skipped(const MiddleServerFieldNode* n);
bool TextKind(LONG kind);
BYTE DisplayMode(const MiddleServerFieldNode* n);
bool HasEdit(const MiddleServerFieldNode* n);
bool Masked(const MiddleServerFieldNode* n);
BYTE CharClass(const MiddleServerFieldNode* n);
BYTE MinLength(const MiddleServerFieldNode* n);
BYTE DateFormat(const MiddleServerFieldNode* n);
BYTE ZoneMode(const MiddleServerFieldNode* n);
bool HasPart(BYTE format, int part);
size_t ListCount(const MiddleServerFieldNode* n);
const BYTE* ListItem(const MiddleServerFieldNode* n, size_t i);
void Utf8Text(const BYTE* at, size_t size, WCHAR* out, int capacity);
void LabelOf(const MiddleServerFieldNode* n, WCHAR (&label)[80]);
SHORT EntryCount(const BYTE* input);
const BYTE* StoredEntry(const BYTE* input, const MiddleServerFieldNode* n);
void Decode(HANDLE printer, const BYTE* entry, const Slot& s, char (&out)[402]);
void Put(HANDLE printer, BYTE* entry, const Slot& s, const char* text);
void SetUtf8(HWND dlg, int id, const char* utf8);
void GetUtf8(HWND dlg, int id, char* out, int capacity);
int DateLabel(const MiddleServerFieldNode* n, int part);
int DateEdit(const MiddleServerFieldNode* n, int part);
int DateSeparator(const MiddleServerFieldNode* n, int which);

// The layout of the form (middle_server_layout.cpp).
void EnableFields(HWND dlg, const MiddleServerDlgParam* p);
void UpdateButtons(HWND dlg, const MiddleServerDlgParam* p);
INT_PTR Init(HWND dlg, LPARAM lp);

// Its buttons (middle_server_commands.cpp).
INT_PTR Command(HWND dlg, WPARAM wp);

}  // namespace middle_server

// The preset store: in-memory preset records and the per-sheet list of them, the shared store in
// printer data and the private store under the user's per-printer key (both as 16,384-byte chunks),
// the order list, and the selection clamps that applying a preset needs.
#pragma once
#include "settings/text/settings_text.h"
#include "oemdev.h"
#include "win/types.h"

struct IniDocument;

#define PRESET_CHUNK_BYTES 16384
// Most chunks a store may announce: far above 50 presets of any real size; a larger count is refused.
#define PRESET_MAX_CHUNKS 1024
#define PRESET_ORDER_ENTRIES 50
#define PRESET_MAX_SHARED 30
#define PRESET_MAX_PRIVATE 20

// Kinds of OEMDEV::byPresetKind.
enum PresetKind { PRESET_KIND_DEFAULT = 0, PRESET_KIND_SHARED = 1, PRESET_KIND_PRIVATE = 2, PRESET_KIND_NONE = 3 };

// One allocation: the record, then its header and the UTF-16 text right behind the header (so that
// &header is also what BuildSettingsFromPreset reads).
struct PresetRecord {
    DWORD dwDefaultEntry;  // 1 only for the "Default" entry
    DWORD dwPrivate;       // 0 shared (printer data), 1 private (per user)
    PresetRecord* pPrev;
    PresetRecord* pNext;
    WCHAR* pText;  // always the text behind the header
    SettingsFileHeader header;
};

struct PresetTipNode {
    LONG nItem;
    const WCHAR* pText;
    PresetTipNode* pNext;
    WCHAR szText[257];
};

struct PresetTipList {
    PresetTipNode* pHead;
    HWND hCombo;
    HWND hTimerOwner;
    UINT_PTR uTimer;
    HWND hTip;
    LONG nLastItem;  // -1 when none
};

struct PresetList {
    PresetRecord* pHead;
    PresetRecord* pTail;
    PresetRecord* pCurrent;  // null when the settings differ from every preset
    PresetTipList tips;
};

#pragma pack(push, 1)
struct PresetOrderEntry {
    WCHAR szName[32];
    DWORD dwPrivate;
};
struct PresetOrderTable {
    DWORD dwCount;
    PresetOrderEntry Entries[PRESET_ORDER_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(PresetOrderEntry) == 68 && sizeof(PresetOrderTable) == 4 + 50 * 68);

// Where a store lives: printer data through a handle, or values of an open registry key.
struct PresetValueStore {
    HANDLE hPrinter;  // printer data when set
    HKEY hKey;        // else this key
};

PresetList* CreatePresetList();
// A zero-filled record with room for cbText bytes of text behind the header; null on failure.
PresetRecord* AllocPresetRecord(const SettingsFileHeader* header, const WCHAR* text, DWORD cbText);
void FreePresetRecord(PresetRecord* record);
// Appends the record; refuses (0, record not taken) one without the magic or of another version.
BOOL AddPresetToList(PresetList* list, PresetRecord* record, DWORD isPrivate);
// Takes the record out of the list (not freed).
void UnlinkPreset(PresetList* list, PresetRecord* record);
void FreePresetList(PresetList* list);  // frees the records; the list itself stays
void DestroyPresetList(PresetList* list);
PresetRecord* FindPreset(PresetList* list, const WCHAR* name, DWORD isPrivate);

// The stores. Reading appends what it reads (private flag by store); a record that is cut off by the
// end of the bytes read, oversized or refused ends the reading. Writing writes the records of the kind
// (shared without the default mark, or private) and returns 1 on success.
// The records of a stream of concatenated chunks (header, then its text), appended in order.
DWORD ParsePresetStream(PresetList* list, const BYTE* bytes, size_t size, DWORD isPrivate);
DWORD LoadPresetStore(PresetList* list, const PresetValueStore& store, DWORD isPrivate);
BOOL WritePresetStore(const PresetList* list, const PresetValueStore& store, DWORD isPrivate);
DWORD LoadSharedPresets(PresetList* list, HANDLE hPrinter);
BOOL SaveSharedPresets(const PresetList* list, HANDLE hPrinter);
BOOL SaveSharedPresetsByName(const PresetList* list, LPCWSTR printerName);
// The user's per-printer key ("Software\vendor\driver\printer"); null on failure.
HKEY OpenUserPresetKey(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);
DWORD LoadUserPresets(PresetList* list, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);
BOOL SerializeUserPresets(const PresetList* list, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);

// The order list.
void BuildPresetOrder(const PresetList* list, PresetOrderTable* table);
BOOL WritePresetOrder(HKEY key, const PresetOrderTable* table);
BOOL LoadPresetOrder(HKEY key, PresetOrderTable* table);
BOOL SavePresetOrder(const PresetList* list, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);
void ApplyPresetOrder(PresetList* list, const PresetOrderTable* table);

// Building and reading records.
BOOL ReadPresetFileHeader(LPCWSTR path, SettingsFileHeader* header);
// The document's header is rewritten from *header (group flags, fixed and icon fields as given) and
// the document becomes the record's text.
PresetRecord* ClonePresetRecord(IniDocument* doc, const SettingsFileHeader* header);
PresetRecord* LoadPresetFile(LPCWSTR path, const WCHAR* name, const WCHAR* comment);
// A header with the fields this driver writes; name and comment cut to their fields.
void FillPresetHeader(SettingsFileHeader* header, const WCHAR* name, const WCHAR* comment, const WCHAR* driverName,
                      const BYTE* groupFlags, WORD fixed, WORD iconShown, WORD icon);
// Writes the header sections and [OEMDEV] of the settings record; null on failure.
PresetRecord* BuildOemDevPreset(const SettingsFileHeader* header, const OEMDEV* settings);

// Reads the preset's [OEMDEV] keys into the settings record under the preset's group flags.
BOOL ReadPresetOEMDev(const PresetRecord* record, OEMDEV* settings, const FixSettingList* fixed);
// Reads the preset into the settings record and links the record to it (kind and name).
BOOL ApplyPresetToSettings(HANDLE hPrinter, const PresetRecord* record, OEMDEV* settings);

// 1 when the watermark position was reset.
BOOL ClampPresetSelection(DWORD forms, DWORD sharedWatermarks, DWORD privateWatermarks, OEMDEV* settings);

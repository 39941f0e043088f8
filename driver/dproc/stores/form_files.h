// Overlay form files (".ZFO": a header, then the captured PCL XL body) and the per-user lists of
// them: the registered forms with the shared folder's forms at their head, or, for models that keep
// overlays on the device only, the list of device overlays.
#pragma once
#include <cstddef>

#include "devoption.h"
#include "form_store.h"
#include "oemdev.h"
#include "win/registry.h"
#include "win/types.h"

#pragma pack(push, 1)
struct FormFileHeader {
    CHAR magic[4];     // "ZFO1"
    WORD wVersion;     // 1 or 2
    WORD wHeaderSize;  // 96 or 224
    BYTE byReserved[8];
    CHAR szName[64];  // ANSI; empty when the name does not convert without loss
    LONG nWidth;      // 0.1 mm
    LONG nLength;
    WORD wColor;        // 1 grayscale, 2 colour
    WORD wOrientation;  // 1 portrait, 2 landscape
    WORD wResolution;   // dpi
    WORD wReserved;
    WCHAR szWideName[64];  // version 2 only
};
#pragma pack(pop)
static_assert(sizeof(FormFileHeader) == 224 && offsetof(FormFileHeader, szName) == 16 &&
              offsetof(FormFileHeader, nWidth) == 80 && offsetof(FormFileHeader, wColor) == 88 &&
              offsetof(FormFileHeader, wResolution) == 92 && offsetof(FormFileHeader, szWideName) == 96);
constexpr WORD kFormHeaderV1 = 96, kFormHeaderV2 = 224;

struct FormListEntry {
    WCHAR* pszPath;  // the text at the end of this allocation
    FormFileHeader header;
    FormListEntry* pPrev;
    FormListEntry* pNext;
    DWORD bShared;
};

// The INI flag, key, INI path and section come first (FormStore), then the two chains.
struct FormList : FormStore {
    FormListEntry* pFirst;
    FormListEntry* pLast;
    FormListEntry* pSharedFirst;
    FormListEntry* pSharedLast;
};

// An entry of the device overlay list (the name DevOverlayEntry is the device overlay table's).
struct DevOverlayListEntry {
    CHAR szFname[41];
    CHAR szFormName[64];
    DWORD bOnDevice;
    DWORD bInDriverList;
    DevOverlayListEntry* pPrev;
    DevOverlayListEntry* pNext;
    LONG dwSrcType;
    DWORD dwReserved;
};

struct DevOverlayList {
    HKEY hKey;
    DevOverlayListEntry* pFirst;
    DevOverlayListEntry* pLast;
};

// TRUE when the file is a form file; the caller's 224-byte header is filled (a version 1 file's wide
// name zero).
BOOL ReadFormFileHeader(LPCWSTR path, FormFileHeader* header);
// The header bytes as read from a file: the same checks on a buffer (what the file reader applies).
BOOL ParseFormFileHeader(const BYTE* data, DWORD size, FormFileHeader* header);
// The name a form shows: the ANSI name when there is one, else the wide name.
void FormDisplayName(const FormFileHeader& header, WCHAR (&name)[65]);

FormList* OpenFormList(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);
BOOL SaveFormList(FormList* list);
void CloseFormList(FormList* list);
FormListEntry* AddFormListEntry(FormList* list, LPCWSTR path);
BOOL RemoveFormListEntry(FormList* list, FormListEntry* entry);
DWORD ScanSharedFormFolder(FormList* list, LPCWSTR folder);

DevOverlayList* OpenDevOverlayList(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);
BOOL SaveDevOverlayList(DevOverlayList* list);
void CloseDevOverlayList(DevOverlayList* list);
DevOverlayListEntry* AddDevOverlayEntry(DevOverlayList* list, LPCSTR name, LONG number);
DevOverlayListEntry* FindDevOverlayEntry(DevOverlayList* list, LPCSTR name, LONG number);
BOOL RemoveDevOverlayEntry(DevOverlayList* list, DevOverlayListEntry* entry);
// One stored value "name,form name,location" split as the list reads it; `number` carries the last
// entry's number in and the parsed one out (a third part that starts with a letter keeps it).
void SplitDevOverlayValue(const WCHAR* value, WCHAR (&name)[260], WCHAR (&form)[260], LONG* number);

DRVEXPORT LONG WINAPI CheckFormFile(HANDLE printer, OEMDEV* oemDev, DEVOPTION* devOption);

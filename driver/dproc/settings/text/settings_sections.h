// The sections of the settings text beyond the header and [OEMDEV], the record a text is read into and
// written from (SettingsWork), and the two compositions: the preset text and the full settings file.
#pragma once
#include "win/types.h"
#include "devoption.h"
#include "oemdev.h"
#include "settings_text.h"

struct IniDocument;
struct PerPageList;
struct WatermarkRecord;
struct WatermarkOrderEntry;

#define SETTINGS_PER_PAGE_LISTS 10
#define SETTINGS_CUSTOM_PAPER_BYTES 2904
#define SETTINGS_CUSTOM_PAPER_ENTRIES 29
#define SETTINGS_DEVICE_OPTIONS 64
#define USER_PASS_BLOCK_BYTES 76
#define USER_PASS_MAX_CIPHER 73
#define COMMUNITY_MAX_BYTES 82
// Most items a list section of a text may announce (per-page entries, forms, watermarks, order).
#define SETTINGS_MAX_PER_PAGE_ITEMS 256
#define SETTINGS_MAX_LIST_ITEMS 1000

// One overlay form: a form file path (overlay modes 1 and 2) or a device overlay entry.
struct OverlayFormItem {
    WCHAR szPath[520];
    CHAR szFname[41];
    CHAR szFormName[64];
    DWORD dwSrcType;
};

// A printer-resident profile name list (carried by no section; freed with the rest).
struct ProfileNameList {
    WCHAR (*pNames)[64];
    DWORD nCount;
};

// The in-memory record of a settings text (zero-filled when made). It owns everything but pOemDev.
struct SettingsWork {
    SettingsFileHeader header;
    OEMDEV* pOemDev;
    PerPageList* pLists[SETTINGS_PER_PAGE_LISTS];
    OverlayFormItem* pForms;
    DWORD nForms;
    WatermarkRecord* pShared;
    DWORD nShared;
    WatermarkRecord* pPrivate;
    DWORD nPrivate;
    WatermarkOrderEntry* pOrder;
    DWORD nOrder;
    ProfileNameList profiles[3];  // RGB source, simulation, destination
    DEVOPTION devOption;
    BYTE customPapers[SETTINGS_CUSTOM_PAPER_BYTES];
    DWORD excelJobCtrl;
    // The two printer-data values of [AcquistionSetting] as last read from a text, so that a caller
    // that reads without a printer handle can store them once the text is accepted.
    BOOL hasUserPass;
    BYTE userPass[USER_PASS_BLOCK_BYTES];
    BOOL hasCommunity;
    BYTE community[COMMUNITY_MAX_BYTES];
    DWORD cbCommunity;
};

BOOL HexEncodeBytes(const BYTE* bytes, DWORD length, WCHAR* text, DWORD cch);
DWORD HexDecodeBytes(const WCHAR* text, BYTE* bytes, DWORD capacity);

// overlayMode: the model's overlay mode (1 and 2: form files on the computer).
BOOL SerializeInterSheetSection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags);
BOOL SerializeOverlaySection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags,
                             LONG overlayMode);
BOOL SerializeWatermarkSection(DWORD selector, DWORD direction, IniDocument* doc, SettingsWork* work,
                               const BYTE* groupFlags);
BOOL SerializeWatermarkOrderSection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags);
BOOL SerializeDeviceOptionSection(DWORD direction, IniDocument* doc, SettingsWork* work);
BOOL SerializeSourceTraySection(DWORD direction, IniDocument* doc, SettingsWork* work);
BOOL SerializeAcquisitionSection(DWORD direction, IniDocument* doc, HANDLE hPrinter, SettingsWork* work);
BOOL SerializeInitialSettingSection(DWORD direction, IniDocument* doc, SettingsWork* work);
BOOL SerializeCustomPaperSection(DWORD direction, IniDocument* doc, SettingsWork* work);

// The compositions; the OEMDEV model and the overlay mode come from the library's model data.
BOOL SerializePresetText(DWORD direction, IniDocument* doc, HANDLE hPrinter, SettingsWork* work);
BOOL SerializeSettingsFile(DWORD direction, IniDocument* doc, HANDLE hPrinter, SettingsWork* work);
// The same with the model values given.
BOOL SerializeSettingsFileFor(const OemDevTextModel& model, LONG overlayMode, DWORD direction, IniDocument* doc,
                              HANDLE hPrinter, SettingsWork* work);

// A preset's header followed by its UTF-16 text of header->cbText bytes, read into a new record
// over the caller's OEMDEV; null on failure. Free it with FreeSettingsWork and HeapFree.
SettingsWork* BuildSettingsFromPreset(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings);
SettingsWork* BuildSettingsFromPresetAll(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings);
SettingsWork* AllocSettingsWork();
// Frees what the record owns (the record itself stays).
void FreeSettingsWork(SettingsWork* work);

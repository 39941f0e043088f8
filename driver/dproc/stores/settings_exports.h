// The settings import and export that outside tools call: a printer's settings to a settings file and
// back, a settings file as the printer's defaults, features fixed for all users, and the message of a
// result code. Printer names and paths are ANSI texts of at most 259 characters.
#pragma once
#include "win/types.h"

struct DEVOPTION;
struct OEMDEV;
struct SettingsFileHeader;

// Result codes.
enum SettingsResult : LONG {
    SETTINGS_OK = 0,
    SETTINGS_NO_PRINTER = 1,     // the printer cannot be opened with the access asked for
    SETTINGS_NO_DEVMODE = 2,     // no current DEVMODE, or one without private settings
    SETTINGS_STORE_DEVMODE = 3,  // storing the DEVMODE failed
    SETTINGS_READ_BLOCK = 4,     // the printer-wide settings block cannot be read
    SETTINGS_IMPORT_BLOCK = 5,   // the printer-wide settings block cannot be read back or written
    SETTINGS_NO_MEMORY = 6,
    SETTINGS_BAD_FILE = 7,       // the settings file cannot be read, parsed or applied
    SETTINGS_WRITE_FILE = 8,     // the settings file cannot be built or written
    SETTINGS_STORE_DEFAULT = 9,  // the default printer data cannot be stored
    SETTINGS_OTHER_DRIVER = 10,
    SETTINGS_OTHER_LANGUAGE = 11,
    SETTINGS_OTHER_VERSION = 13,
    SETTINGS_STORE_FIX = 15,  // "DD-FixSetting" cannot be stored
};

extern "C" {
DRVEXPORT LONG WINAPI DUVUROZ_SettingExport(LPCSTR printerName, LPCSTR path);
DRVEXPORT LONG WINAPI DUVUROZ_SettingImport(LPCSTR printerName, LPCSTR path);
DRVEXPORT LONG WINAPI DUVUROZ_DefaultSetting(LPCSTR printerName, LPCSTR path);
DRVEXPORT LONG WINAPI DUVUROZ_FixSetting(LPCSTR printerName, LPCSTR path);
DRVEXPORT LONG WINAPI DUVUROZ_PersonalInfoImport(LPCSTR printerName, LPCSTR path);
DRVEXPORT LPCSTR WINAPI DUVUROZ_GetErrorMsg(LONG code);
// The values the latest import (or default) of the calling thread read from its file and had to cut to
// their fields' bits, one line each ("[OEMDEV] nOrientation=300 was stored as 44"); empty when none.
// The text belongs to the library.
DRVEXPORT LPCSTR WINAPI GetSettingsImportCuts(void);
}
typedef LPCSTR(WINAPI* PFN_GetSettingsImportCuts)(void);
typedef LONG(WINAPI* PFN_DUVUROZ_Settings)(LPCSTR printerName, LPCSTR path);
typedef LPCSTR(WINAPI* PFN_DUVUROZ_GetErrorMsg)(LONG code);

// The device options of the printer-wide settings block (read by the common reader): 0 or 4; a
// printer without the block gives the built-in device options.
LONG ReadDeviceOptions(HANDLE hPrinter, DEVOPTION* devOption);
// 0, 10, 11 or 13.
LONG CheckSettingsFileHeader(HANDLE hPrinter, const SettingsFileHeader* header);

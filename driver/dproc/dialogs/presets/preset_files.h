// Preset files: the open and save file dialog of the Edit Easy Set popup's Import and Export, with
// the name and comment below the standard controls, and the checks that keep a file of another
// driver, a cut or an oversized file out of the preset list.
#pragma once
#include "settings/text/settings_text.h"
#include "win/types.h"
#include "win/user.h"

struct PresetRecord;

// Largest preset file taken: a preset's text is a few ten kilobytes.
#define PRESET_FILE_MAX_BYTES (1024u * 1024u)

struct EasySetFileRequest {
    DWORD dwMode;  // 1 import, 0 export
    LPCWSTR pVendor;
    LPCWSTR pPrinterName;
    HWND hwndOwner;
    WCHAR szPath[MAX_PATH];
    WCHAR szName[32];
    WCHAR szComment[256];
    HANDLE hPrinter;
    HWND hwndEditEasySet;
};

// Runs the file dialog; non-zero when the person confirmed a file (its path in szPath, and for an
// import the name and comment typed).
BOOL ImportExportEasySet(EasySetFileRequest* request);
UINT_PTR CALLBACK EasySetFileDlgHook(HWND hook, UINT message, WPARAM wp, LPARAM lp);

// The header of a whole preset file: one of at most PRESET_FILE_MAX_BYTES whose header reads and
// whose [OEMDEV] section holds every key a preset is written with. 0 otherwise.
BOOL ReadWholePresetFileHeader(LPCWSTR path, SettingsFileHeader* header);
// A whole preset file as a record with the name and comment given (null: the file's own); null when
// the file is not whole.
PresetRecord* LoadWholePresetFile(LPCWSTR path, const WCHAR* name, const WCHAR* comment);
// The record's text written as a settings file; 0 when it cannot be parsed or written.
BOOL WritePresetFile(const PresetRecord* record, LPCWSTR path);

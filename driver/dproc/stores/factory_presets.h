// Factory presets: the preset files that the model data's "EasySet" list names, installed once per
// printer as its shared presets; one of them may also become the printer's first default settings.
#pragma once
#include "stores/preset_store.h"
#include "win/types.h"

struct ZpdFile;

#pragma pack(push, 1)
struct FactoryPresetName {
    CHAR szKey[260];
    WCHAR szName[32];
    WCHAR szComment[256];
};
#pragma pack(pop)
static_assert(sizeof(FactoryPresetName) == 260 + 64 + 512);

extern "C" {
DRVEXPORT BOOL WINAPI SetEasySetPreset(LPCWSTR printerName);
DRVEXPORT BOOL WINAPI SetEasySetPresetByHandle(HANDLE hPrinter);
}

FactoryPresetName* LoadFactoryPresetNames(ZpdFile* file, DWORD* pCount);
BOOL LoadFactoryPresetName(ZpdFile* file, FactoryPresetName* entry);
void FreeFactoryPresetNames(FactoryPresetName* table);
// The comment text of the data file with its escapes: "\n" a line break, "\\" a backslash.
void UnescapePresetComment(const WCHAR* text, WCHAR (&out)[256]);
PresetRecord* LoadFactoryPresetFile(LPCWSTR path, const FactoryPresetName* table, DWORD count, LPCSTR key,
                                    LPCWSTR language);
BOOL InstallFactoryPreset(HANDLE hPrinter, const PresetRecord* record);
void LocalizeFactoryWatermark(OEMDEV* settings);
void LocalizeFactoryFonts(OEMDEV* settings, const OEMDEV* model);
// Whether a preset file made for `model` suits the printer's driver.
BOOL FactoryPresetModelMatches(const WCHAR* model, const WCHAR* driverName);

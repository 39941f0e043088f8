// The library's built-in text tables and lists, filled once from the model-data file when the process
// attaches the library: the display-text tables of the pages and dialogs, the built-in option lists,
// the message pools (at their first read, texts/deferred_texts.h), the limits of numeric settings and
// the single texts. All of it is read-only between the start-up and the shut-down.
#pragma once
#include "win/types.h"

struct ZpdFile;
struct DispStringEntry;
struct ModelData;

// ---- display-text tables ----
// Builds every table from its compiled description, texts empty (the start-up, and tests).
BOOL ResetDispTables();
void FreeDispTables();
// The table filled from name (its occurrence when one key fills several tables, from 1); null
// when there is none or the tables are not built.
DispStringEntry* FindDispTable(LPCSTR name, DWORD occurrence = 1);
DWORD DispTableCount();
// The i-th table with its name and occurrence; null past the end.
DispStringEntry* DispTableAt(DWORD i, LPCSTR* pName, DWORD* pOccurrence);
// The text of the table's first entry with that key (case-sensitive); null when none or empty.
const WCHAR* DispTableText(const DispStringEntry* table, LPCSTR key);
// The texts of a key's items into the entries of the same key (ignoring case). 0 when the key is absent.
BOOL LoadDispStringTable(ZpdFile* file, LPCSTR key, DispStringEntry* table);

// ---- built-in option lists ----
BOOL ResetBuiltInOptionLists();
void FreeBuiltInOptionLists();
// The list of that name and occurrence with its entry size and capacity (entries before the end
// entry); null when none.
BYTE* FindBuiltInList(LPCSTR name, DWORD occurrence = 1, DWORD* pEntrySize = nullptr, DWORD* pCapacity = nullptr);
DWORD BuiltInListCount();
BYTE* BuiltInListAt(DWORD i, LPCSTR* pName, DWORD* pOccurrence, DWORD* pEntrySize);
// The compiled contents of a list (name, value, text) for copying over another list.
BOOL CopyCompiledList(LPCSTR fromName, BYTE* to, DWORD toEntrySize, DWORD toCapacity);
// The value of the compiled option of that name (ignoring case; over the first compareChars
// characters when not 0); 0 when the list has none.
BOOL CompiledOptionValue(LPCSTR list, DWORD occurrence, const CHAR* name, DWORD compareChars, LONG* pValue);
// Keeps only the options that the key names, in its order (see the loader's rules).
BOOL LoadOptionListFromData(ZpdFile* file, LPCSTR key, void* list, DWORD entrySize, BOOL onlyWhenFlagged);
// The number of entries before the end entry (empty name).
DWORD CountListEntries(const BYTE* list, DWORD entrySize);

// ---- message pools ----
#define LONG_TEXT_BYTES 1000
#define LONG_TEXT_CHARS 450
BOOL AllocMessagePools();
void FreeMessagePools();
BOOL LoadMessagePool(ZpdFile* file, LPCSTR key, int kind);
// The six pools of the file under their keys (a pool not allocated is left out).
void LoadMessagePools(ZpdFile* file);
// Entry n of a pool (the long text of "HintStr" 307 and "ToolChipStr" 340 from their blocks), with
// each backslash and "n" turned into a space and a line feed; the buffer is cleared first. The
// number of characters copied; 0 for an empty or absent entry.
DWORD GetPoolText(int kind, DWORD number, WCHAR* buffer, DWORD chars);
// The Yes/No question of a change that would undo another setting: caption ChgMessageStr 0, the
// text entry 1 followed by the entry; IDYES or IDNO.
int ChangeQuestionBox(HWND owner, DWORD entry);
HGLOBAL PoolHandle(int kind);
HGLOBAL LongTextHandle(int kind);

// ---- the loader ----
void LoadModelDataFile(HINSTANCE module);
// The same from a given file (module: whose resources the defaults read).
void LoadModelDataFromPath(LPCWSTR path, HINSTANCE module);
void UnloadModelDataFile();
// The loader's work on an open file (tests give their own file and model data).
void LoadTextsFromModelFile(ZpdFile* file, const ModelData* model);
// The limits of a numeric setting from its range key, scaled; 0 when the key was not loaded.
BOOL GetSettingRange(LPCSTR key, LONG* pMinimum, LONG* pMaximum);

// Single texts of the loader, by name ("EasySetDefaults", "OverlayNone", ...); null when unknown.
const WCHAR* LoaderText(LPCSTR name);
void SetLoaderText(LPCSTR name, const WCHAR* text);     // an empty text changes nothing
const CHAR* LoaderAnsiText(LPCSTR name);                // "ConsumURL", "DLFileName"
BOOL SetLoaderAnsiText(LPCSTR name, const CHAR* text);  // for tests; 0 for another name
BYTE LoaderMarvuFlag();
// The model's on-line order flag ("OnlineOrder" of "ConsumSetting": "Enable" sets it).
BYTE LoaderOnlineOrderFlag();
void SetLoaderOnlineOrderFlag(BYTE on);  // for tests

// The tables of the loader, fresh (texts empty, lists as compiled, single texts built in), and their
// release. deferDisplayTables: the display-text tables are built at their first read
// (texts/deferred_texts.h).
void ResetLoaderTables(BOOL deferDisplayTables = FALSE);
void FreeLoaderTables();

// The watermark data that the loader fills: the built-in list, the template of a new watermark and
// the font names of the watermark dialog.
#define BUILTIN_WATERMARKS 20
#define WATERMARK_FONTS 32
struct WatermarkRecord;
const WatermarkRecord* BuiltInWatermarkList();
const WatermarkRecord* NewWatermarkTemplate();
const WCHAR (*WatermarkFontList())[32];
// The copies of the copy-protect (0) and copy-security (1) string lists: COPY_PROTECT_STRING_SLOTS
// entries of 146 bytes (CopyProtectItem).
#define COPY_PROTECT_STRING_SLOTS 17
const BYTE* CopyProtectStringCopy(BOOL security);

// Rows "ERMSG_00" to "ERMSG_15" and "ERMSG_XX" of the settings import and export: their 8-bit texts
// from "DDFUM_ErrMsg"; 0 when the row has none (buffer untouched).
void LoadImportExportErrorTexts(ZpdFile* file);
void FreeImportExportErrorTexts();
BOOL ImportExportErrorText(LPCSTR row, CHAR* buffer, DWORD size);

// The version texts that the Version page shows (32 characters each): "Basic", "UISetup",
// "Localize" (the model-data file), "Driver" (ZELTOR__.ZPD), "Command" (ZELTOR_M.ZPD), "Constraint"
// (ZELTOR_C.ZPD); null for another name.
const WCHAR* DataVersionText(LPCSTR which);
void LoadDataFileVersions(ZpdFile* file);
void ReadDriverDataVersion(HMODULE module);
void ReadCommandDataVersion(HMODULE module);
// At the attach, in place of the two reads above: they are made for module by the first reader of
// DataVersionText. At the detach: what is pending is never read.
void DeferDataFileVersions(HMODULE module);
void ForgetDeferredDataFileVersions();
void SetConstraintDataVersion(const CHAR* ansiText);
void ClearDataVersions();

// The display text of the item of a built-in list (by its key name); empty when none.
void BuiltInItemText(LPCSTR list, LPCSTR item, WCHAR* buffer, DWORD chars);

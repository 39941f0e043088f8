// The installed-options side of the built-in defaults: the default DEVOPTION, the device-option
// table of the model (every installed option with its values), the locale's measurement test and
// the administrator's fixed features ("DD-FixSetting").
#pragma once
#include "win/types.h"
#include "devoption.h"

struct ZpdFile;
struct ModelData;
struct OptionItem;

// One installed option of the model (key "DeviceOption"); a table of them ends with a row whose
// name is empty.
struct DeviceOptionRow {
    DWORD dwSize;     // sizeof(DeviceOptionRow)
    CHAR szName[32];  // the key of the data file that lists the option's values
    LONG nNumber;     // the option's position in "DeviceOption"
    BYTE reserved[8];
    WCHAR szText[48];     // display text
    OptionItem* pValues;  // the values, ended by a row with an empty name
};
static_assert(offsetof(DeviceOptionRow, nNumber) == 36 && offsetof(DeviceOptionRow, szText) == 48 &&
              offsetof(DeviceOptionRow, pValues) == 144);
static_assert(sizeof(DeviceOptionRow) == (sizeof(void*) == 8 ? 152 : 148));

// 1 when the user's locale measures in U.S. units, else 0 (also when the locale cannot be read).
BOOL IsUSMeasureLocale();

// Completes *pDevOption, which starts from the compiled image, from the model-data file and the
// model data: the paper and media of every paper-source row and the device settings the file and
// the model decide. pszLocalePaper: the paper name of the user's locale, null for the file's
// default paper. Without a file or model the compiled image stands.
void BuildDefaultDevOption(DEVOPTION* pDevOption, ZpdFile* file, const ModelData* model, LPCSTR pszLocalePaper);

// The device-option table of key "DeviceOption", or null when the key is absent, a value list
// cannot be built or memory runs out. Into *pDevOption (when given): nOptionCount (at most 64) and
// the index of each of the first 64 options' default value; both stay 0 when no table is built.
DeviceOptionRow* BuildDeviceOptionTable(ZpdFile* file, const ModelData* model, DEVOPTION* pDevOption);
void FreeDeviceOptionTable(DeviceOptionRow* pTable);
// The value list of one option (its own key), without the values the model does not offer, and the
// index of its default value; null when the key is absent or memory runs out.
OptionItem* ReadDeviceOptionValues(ZpdFile* file, const ModelData* model, LPCSTR pszOption, LONG* pDefaultIndex);

// The printer data "DD-FixSetting": a count and up to seven names of fixed features.
#define FIX_SETTING_SIZE 452
#define FIX_SETTING_MAX 7
#define FIX_SETTING_NAME 64
struct FixSetting {
    DWORD dwCount;
    CHAR szFeature[FIX_SETTING_MAX][FIX_SETTING_NAME];
};
static_assert(sizeof(FixSetting) == FIX_SETTING_SIZE);

// Reads the printer's "DD-FixSetting" into *pFix; 1 only for a value of exactly 452 bytes, else the
// block is cleared (no feature fixed) and 0 returned.
BOOL ReadFixSetting(HANDLE hPrinter, FixSetting* pFix);
// 1 when one of the first dwCount names (at most seven) is pszFeature, compared without case.
BOOL IsFixedFeature(const FixSetting* pFix, LPCSTR pszFeature);

// The selected value of a device option of the table (names compared with case): the entry of the
// option's value list at the DEVOPTION's index; null when the table has no such option among its
// first 64, the option has no values or the index has no entry.
const OptionItem* SelectedDeviceOption(const DeviceOptionRow* table, const DEVOPTION* pDevOption, LPCSTR pszOption);
// The index of the value named pszValue (compared without case) in the option row's value list; -1
// when the row has no such value.
LONG DeviceOptionValueIndex(const DeviceOptionRow* row, LPCSTR pszValue);
// Selects the value named pszValue of the option pszOption (names of options compared with case,
// among the table's first 64) in *pDevOption; FALSE, changing nothing, when there is no such option
// or value.
BOOL SelectDeviceOptionValue(const DeviceOptionRow* table, DEVOPTION* pDevOption, LPCSTR pszOption, LPCSTR pszValue);
// The value of an installed option stored for the printer as the printer sheet's OK stores it: into
// the DEVOPTION of the printer-wide block, every other setting kept. The table is built from the
// model-data file at dataFile. FALSE, storing nothing, when the printer has no readable block yet,
// the file or the model cannot be read, the option or value is not the model's, or a write fails.
BOOL StorePrinterDeviceOption(HANDLE hPrinter, LPCWSTR dataFile, LPCSTR pszOption, LPCSTR pszValue);
// Whether secure print is fixed on the printer: the model fixes it (FixSecurePrint 1 or 2) and the
// device option "OpFixSecurePrint" is "EnaOpFixSecurePrint" or the DEVOPTION's own flag is set,
// unless the printer's "DD-FixSetting" (pFix; null when none was read) fixes the output method itself.
BOOL IsSecurePrintFixed(const ModelData* model, const DEVOPTION* pDevOption, const DeviceOptionRow* table,
                        const FixSetting* pFix);
// The same with the printer's "DD-FixSetting" read first (a missing or malformed value fixes nothing).
BOOL IsSecurePrintFixedOnPrinter(HANDLE hPrinter, const ModelData* model, const DEVOPTION* pDevOption,
                                 const DeviceOptionRow* table);

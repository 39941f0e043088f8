// The job's working settings at enable: the printer's stored DEVMODE and its "Private DevMode" chunks,
// the application's DEVMODE over them, the secure-print rule and a fresh checksum.
#pragma once
#include "win/types.h"
#include "settings_records.h"

#define RDR_MERGE_APPLY_APP 0x2000
#define RDR_MERGE_APPLY_APP2 0x0008
#define RDR_MERGE_WRITE_BACK 0x0001
#define RDR_MERGE_COPY_DEVMODE 0x0002
#define RDR_MERGE_COPY_WORK 0x1000

#define RDR_PRIVATE_CHUNKS 8
#define RDR_PRIVATE_CHUNK 1024

// Builds the work record and copies into out (a DevModeWork with 0x1000, a DriverDevMode with 0x0002);
// out may be null. FALSE without memory.
BOOL Rdr_MergeDevMode(DevModeWork* out, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName, DWORD flags);
// The stored settings of the printer, or fresh defaults; FALSE only without a record.
BOOL Rdr_ReadPrivateDevMode(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);
// Stores the eight chunks; FALSE at the first that the spooler refuses.
BOOL Rdr_WritePrivateDevMode(const DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);
DWORD Rdr_DevModeSum(const OEMDEV* settings);

// Standard fields of the application's DEVMODE onto the work record, then the standard fields back
// from the private settings. work is the DriverDevMode at the head of a DevModeWork.
BOOL Rdr_NormalizeDevMode(DriverDevMode* work, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName);
BOOL Rdr_UpdatePublicFields(DriverDevMode* work, HANDLE hPrinter, LPCWSTR printerName);

// The private settings brought into what the model offers: an item the model does not offer takes
// the default's, a number outside its range is clamped, a paper's size follows its code. Returns the
// fields changed; without defaults nothing changes and the fields out of the model are counted.
int Rdr_BringSettingsIntoModel(OEMDEV* settings, const OEMDEV* defaults);
int Rdr_SettingsOutsideModel(const OEMDEV* settings, const OEMDEV* defaults);
// The same with the printer's fresh defaults, made only when a field is out of the model.
void Rdr_KeepSettingsInModel(OEMDEV* settings, HANDLE hPrinter, LPCWSTR printerName);

// The dialog framework of the user-interface procedure library: numbers and units, page ranges, the
// edit-box input rules, the dialog launcher and message boxes, page helpers, the hint panel, stop
// icons and tool tips, combo behaviour, the small services and the full-bleed postcard check.
// Everything runs on the UI thread of the dialog that calls it.
#pragma once
#include "win/types.h"

struct ZpdFile;
struct ModelData;
struct OEMDEV;
struct WatermarkRecord;
struct WatermarkOrderEntry;

// ---- numbers, units and text ----
// Scaled integers as decimal texts: at most `capacity` characters with the terminator; the result is
// the length written.
int FormatFixed1(LONG value, WCHAR* buffer, int capacity);
int FormatFixed2(LONG value, WCHAR* buffer, int capacity);
int FormatFixed3(LONG value, WCHAR* buffer, int capacity);
int FormatFixed4(LONG value, WCHAR* buffer, int capacity);
// Two (four) implied decimals shown with one (three): the last decimal is dropped, not rounded.
int FormatHundredthsAsFixed1(LONG value, WCHAR* buffer, int capacity);
int FormatTenThousandthsAsFixed3(LONG value, WCHAR* buffer, int capacity);
// Decimal texts to scaled integers with 2, 3 or 4 implied decimals; never fail (see units.cpp).
LONG ParseHundredths(const WCHAR* text);
LONG ParseThousandths(const WCHAR* text);
LONG ParseTenThousandths(const WCHAR* text);
// 0.001 inch to 0.1 mm, rounded half away from zero; 1.
BOOL InchMilToTenthMm(LONG value, LONG* pOut);
// The length of the longer "%ld" text of the two.
LONG GetMaxDigitCountL(LONG a, LONG b);
// Cuts the text at its first character that is not a digit (nor '-' / '.' when allowed), sets it as
// the control's text and puts the caret at its end.
void TrimNumericEditText(HWND hDlg, int id, WCHAR* text, BOOL signAllowed, BOOL pointAllowed);
// Whether the name is a short (8.3) file name in the ANSI code page.
BOOL IsDosFileName(const WCHAR* name);
// New local allocations (LocalFree): a copy; the two texts joined (the first is always freed).
WCHAR* DupString(const WCHAR* text);
WCHAR* ConcatString(WCHAR* first, const WCHAR* second);
// Text before the first comma into first (260), after it into second (96).
void SplitAtComma(const WCHAR* text, WCHAR* first, WCHAR* second);
void MakeWatermarkOrderEntry(WatermarkOrderEntry* pEntry, const WatermarkRecord* pRecord, LONG shared);
// The model's language tag ("EN-US"; "%04X" for an unknown id); a process-wide buffer.
const WCHAR* GetLanguageTag();
// The printer's driver name; a process-wide buffer, empty when it cannot be had.
const WCHAR* GetPrinterDriverName(HANDLE hPrinter);
BOOL IsPrinterAdmin(LPCWSTR printerName);

// Exports bound by name by the other libraries.
DRVEXPORT void WINAPI GetCompanyName(WCHAR* buffer, DWORD capacity);
DRVEXPORT DWORD WINAPI Prc_GetDefaultInPaperKey(CHAR* buffer, DWORD capacity, ZpdFile* file);

// The Stamp/Composition page's services that its neighbours call.
#pragma once
#include <string>
#include <vector>

#include "win/types.h"

struct SheetPage;

// The page's state refresher: enables and disables the controls from the settings.
void UpdateOverlayControls(HWND page, SheetPage* param);
// Creating on the shared folder falls back to creating for the user when the folder cannot be used.
void CheckSharedOverlayCreateMode(SheetPage* param);
// What the page records for the Watermark Setting popup at its initialisation.
struct WatermarkPopupValues {
    BOOL bPrinterAdmin;       // the user administers the printer
    LONG nBuiltInWatermarks;  // entries of the built-in table before the first without a name
    BOOL bDefaultsEditable;
    BOOL bPrinterConnection;
};
const WatermarkPopupValues& StampPopupValues();
// The watermark sample block (300 bytes: the sample paper, then the text font), shared by every
// instance of the page; null while none exists.
BYTE* WatermarkSampleBlock();
// The sixteen custom colours the popup's colour chooser offers.
COLORREF* WatermarkCustomColours();
// The screen's TrueType faces (names not starting with "@", "&" or "$"), listed once per sheet.
const std::vector<std::u16string>* SheetTrueTypeFonts();

// The page kind's tool-tip window.
HWND StampToolTip();
DRVEXPORT INT_PTR WINAPI Prc_DocWOProc(HWND page, UINT message, WPARAM wp, LPARAM lp);

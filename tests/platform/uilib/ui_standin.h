// What the stand-in configuration library saw of the print system's calls, for the routing tests.
#pragma once
#include "win/devmode.h"
#include "win/types.h"

struct StandinRecord {
    int sheetCalls = 0;   // DrvDocumentPropertySheets without a sheet
    int reasons[8] = {};  // document sheet callbacks by reason
    int deviceReasons[8] = {};
    DWORD fMode = 0;
    DWORD cbOut = 0;
    WORD deviceFlags = 0;
    bool sawInput = false;  // the input DEVMODE's orientation reached the library
    char16_t printerName[64] = {};
    WORD capability = 0;
};

typedef StandinRecord*(WINAPI* StandinRecordProc)();

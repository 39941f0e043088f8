// The sheet session's records as a page or popup reaches them from its page parameter.
// Defined in settings/session_access.cpp.
#pragma once
#include "win/types.h"

// Declares the functions that take a page parameter and give back the session, its settings and
// option records, its printer or its flags. The record types are only forward-declared, so code
// that reads their fields needs their definitions as well.
struct DEVOPTION;
struct DriverDevMode;
struct ModelData;
struct OEMDEV;
struct SheetPage;
struct SheetSession;

// The two overloads carry constness through: a const page parameter gives a read-only session.
const SheetSession* SessionOf(const SheetPage* pageParam);
SheetSession* SessionOf(SheetPage* pageParam);
OEMDEV* GetDocSettings(SheetPage* pageParam);
HANDLE GetSessionPrinter(const SheetPage* pageParam);
DWORD GetSessionFlags(const SheetPage* pageParam);
LONG HasChangePermission(const SheetPage* pageParam);
LONG IsSessionFlag1Clear(const SheetPage* pageParam);
DriverDevMode* GetSessionPageData(SheetPage* pageParam);
DWORD IsSessionTracking(const SheetPage* pageParam);
BYTE* GetSessionWorkArea(SheetPage* pageParam);
OEMDEV* GetSavedDocSettings(SheetPage* pageParam);
DEVOPTION* GetDevOption(SheetPage* pageParam);
BOOL IsDocumentSheet(const SheetPage* pageParam);
OEMDEV* GetDefaultSettings(const ModelData* model, SheetPage* pageParam);
DEVOPTION* ReadDefaultDevOption(SheetPage* pageParam);

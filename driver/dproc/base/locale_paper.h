// The locale's default paper and the tab-paper default of the settings.
// Defined in settings/session_access.cpp.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;
struct ZpdFile;

// Locale paper: they work on the record given (the shared built-in defaults are never changed).
LONG GetUserCountryCode();
LONG GetDataFileDefaultPaperCode(ZpdFile* file);
BOOL GetLocaleDefaultPaperName(const ModelData* model, ZpdFile* file, CHAR (&name)[32]);
// A tab-paper set: the sheet (0.1 mm) with its tab strip, the number of tabs and the spaces (mm).
struct TabPaper {
    LONG nPaperSize;
    SIZE sizPaper;
    LONG ofsHorzTab;  // the sheet's width without the tab strip
    LONG nNumberOfTab;
    LONG nSpaceAbove;
    LONG nSpaceBelow;
    LONG nGap;
    LONG nTextPosition;
};
static_assert(sizeof(TabPaper) == 36);
// The compiled start of the built-in tab-paper default: A4 tab stock.
extern const TabPaper kBuiltInTabPaper;
// Also gives the tab-paper default pTabDefault (when given) the resulting paper code.
LONG SetLocaleDefaultPaper(const ModelData* model, OEMDEV* pOemDev, ZpdFile* file, TabPaper* pTabDefault = nullptr);
// Opens the model-data file of the library's folder and applies SetLocaleDefaultPaper to the record.
void ApplyLocaleDefaultPaper(const ModelData* model, OEMDEV* pOemDev);
// The tab-paper default from the model's tab-paper size list: the entry of the default's paper code
// gives its sheet and tab offset, with 5 tabs and the spaces of Letter (code 1) or of other papers.
// Without such an entry the default is the compiled one.
void SetTabPaperDefault(const ModelData* model, TabPaper* pTab);
// The built-in tab-paper default of a process: the compiled default with the locale paper of the
// built-in settings, completed from the model's list.
TabPaper BuildTabPaperDefault(const ModelData* model, const OEMDEV* pBuiltIn, ZpdFile* file);

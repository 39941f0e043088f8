// A per-page list and its entries as they are stored in the registry, in settings files and in the
// job's per-page block: the user-interface libraries write them and the rendering core reads them,
// so the layout is declared once here and fixed byte for byte (the entries packed, the list's head
// with the process's pointer).
#pragma once
#include <cstddef>

#include "oemdev.h"
#include "win/types.h"

#define PER_PAGE_ENTRY_SIZE 1236
#define PER_PAGE_TAB_PAPER_OFFSET 90
#define TAB_PAPER_SET_SIZE 36
#define INTER_SHEET_NAME_CHARS 17

#pragma pack(push, 1)
struct PerPageTabText {
    WCHAR szText[301];
    LONG nTabPos;  // 0 continues after the previous tab entry, n is tab n of the set
    LONG nOrient;
    LONG nPositionV;
    LONG nPositionH;
    WCHAR szFontName[32];
    LONG nStyle;
    LONG dwSize;
    LONG nRealTabPos;
    LONG TextColor;
};

struct ISPerPage {
    WCHAR szPageNumber[33];
    LONG nPrintType;
    LONG nPaperSource;  // 32767: the document's paper source
    LONG nFeedDirection;
    SHORT nStaple;
    LONG nStapleWidth;
    SHORT nHolePunch;
    LONG fgStapleEnd;
    LONG fgUseTabPaper;  // 0 none, n: tab set n
    PerPageTabText TabText;
    LONG nIndex;  // place in the list, from 1
    SHORT nPPSInsertPageNum;
    SHORT nPPSEntryNameIndex;
    WCHAR szPPSEntryName[128];
    SHORT nOutPaperSize;           // 256: the user-defined size
    BYTE byPPS_UserPaperUnit;      // 0 mm, 2 inch (any non-zero reads as inch)
    OemSize32 sizPPS_UserPaperMM;  // 0.1 mm
    OemSize32 sizPPS_UserPaperIN;  // inch units of the model's size figures
    SHORT nPaperProFileInfoIndex;
    OemPaperProfile nPPSPPFValue;
    LONG nPPSGlossyMode;
    SHORT fgConflict;
    SHORT fgConflictDeclined;
};

struct PerPageList {
    WCHAR szName[INTER_SHEET_NAME_CHARS];
    DWORD dwCount;
    BYTE* pEntries;  // dwCount records of PER_PAGE_ENTRY_SIZE bytes
    BYTE TabPaper1[TAB_PAPER_SET_SIZE];
    BYTE TabPaper2[TAB_PAPER_SET_SIZE];
};
#pragma pack(pop)

// An entry's paper profile is the one the settings record keeps for trays and covers.
using PaperProfileRef = OemPaperProfile;
static_assert(sizeof(PerPageTabText) == 698 && sizeof(OemPaperProfile) == 151);
static_assert(sizeof(ISPerPage) == PER_PAGE_ENTRY_SIZE);
static_assert(offsetof(ISPerPage, nPrintType) == 66 && offsetof(ISPerPage, nStaple) == 78 &&
              offsetof(ISPerPage, nStapleWidth) == 80 && offsetof(ISPerPage, nHolePunch) == 84 &&
              offsetof(ISPerPage, fgUseTabPaper) == PER_PAGE_TAB_PAPER_OFFSET && offsetof(ISPerPage, TabText) == 94 &&
              offsetof(ISPerPage, nIndex) == 792 && offsetof(ISPerPage, szPPSEntryName) == 800 &&
              offsetof(ISPerPage, nOutPaperSize) == 1056 && offsetof(ISPerPage, sizPPS_UserPaperMM) == 1059 &&
              offsetof(ISPerPage, sizPPS_UserPaperIN) == 1067 && offsetof(ISPerPage, nPPSPPFValue) == 1077 &&
              offsetof(ISPerPage, nPPSGlossyMode) == 1228 && offsetof(ISPerPage, fgConflictDeclined) == 1234);
static_assert(sizeof(PerPageList) == (sizeof(void*) == 8 ? 118 : 114) && offsetof(PerPageList, dwCount) == 34 &&
              offsetof(PerPageList, pEntries) == 38);
static_assert(offsetof(PerPageList, TabPaper1) == (sizeof(void*) == 8 ? 46 : 42) &&
              offsetof(PerPageList, TabPaper2) == (sizeof(void*) == 8 ? 82 : 78));

// One entry of a per-page list as it is stored in the registry, in settings files and in the job's
// per-page block: the layout is exchanged with the other libraries and fixed byte for byte.
#pragma once
#include "win/types.h"
#include "dproc_internal.h"
#include "oemdev.h"

#pragma pack(push, 1)
struct PerPageTabText {
    WCHAR szText[301];
    LONG nTabPos;        // 0 continues after the previous tab entry, n is tab n of the set
    LONG nOrient;
    LONG nPositionV;
    LONG nPositionH;
    WCHAR szFontName[32];
    LONG nStyle;
    LONG dwSize;
    LONG nRealTabPos;
    LONG TextColor;
};
static_assert(sizeof(PerPageTabText) == 698);

struct PaperProfileRef {
    WCHAR szPPFName[64];
    SHORT nPPFIndex;
    SHORT nPPFPaper;
    LONG szPPFPaperSizeCx;
    LONG szPPFPaperSizeCy;
    SHORT nPPFFeedDirection;
    SHORT nPPFType;
    SHORT nPPFWeightUnit;
    SHORT nPPFWeight;
    SHORT nPPFColor;
    BYTE nPPFHole;
};
static_assert(sizeof(PaperProfileRef) == 151);

struct ISPerPage {
    WCHAR szPageNumber[33];
    LONG nPrintType;
    LONG nPaperSource;          // 32767: the document's paper source
    LONG nFeedDirection;
    SHORT nStaple;
    LONG nStapleWidth;
    SHORT nHolePunch;
    LONG fgStapleEnd;
    LONG fgUseTabPaper;         // 0 none, n: tab set n
    PerPageTabText TabText;
    LONG nIndex;                // place in the list, from 1
    SHORT nPPSInsertPageNum;
    SHORT nPPSEntryNameIndex;
    WCHAR szPPSEntryName[128];
    SHORT nOutPaperSize;        // 256: the user-defined size
    BYTE byPPS_UserPaperUnit;   // 0 mm, 2 inch (any non-zero reads as inch)
    OemSize32 sizPPS_UserPaperMM;  // 0.1 mm
    OemSize32 sizPPS_UserPaperIN;  // inch units of the model's size figures
    SHORT nPaperProFileInfoIndex;
    PaperProfileRef nPPSPPFValue;
    LONG nPPSGlossyMode;
    SHORT fgConflict;
    SHORT fgConflictDeclined;
};
#pragma pack(pop)
static_assert(sizeof(ISPerPage) == PER_PAGE_ENTRY_SIZE);
static_assert(offsetof(ISPerPage, nPrintType) == 66 && offsetof(ISPerPage, nStaple) == 78 &&
              offsetof(ISPerPage, nStapleWidth) == 80 && offsetof(ISPerPage, nHolePunch) == 84 &&
              offsetof(ISPerPage, fgUseTabPaper) == PER_PAGE_TAB_PAPER_OFFSET && offsetof(ISPerPage, TabText) == 94 &&
              offsetof(ISPerPage, nIndex) == 792 && offsetof(ISPerPage, szPPSEntryName) == 800 &&
              offsetof(ISPerPage, nOutPaperSize) == 1056 && offsetof(ISPerPage, sizPPS_UserPaperMM) == 1059 &&
              offsetof(ISPerPage, sizPPS_UserPaperIN) == 1067 && offsetof(ISPerPage, nPPSPPFValue) == 1077 &&
              offsetof(ISPerPage, nPPSGlossyMode) == 1228 && offsetof(ISPerPage, fgConflictDeclined) == 1234);
static_assert(offsetof(PerPageList, TabPaper1) == (sizeof(void*) == 8 ? 46 : 42) &&
              offsetof(PerPageList, TabPaper2) == (sizeof(void*) == 8 ? 82 : 78));

#define PER_PAGE_LIST_COUNT 10
#define PER_PAGE_SOURCE_DOCUMENT 32767
#define PER_PAGE_OUT_USER_SIZE 256

// The built-in entry that a fresh or reset entry copies; its caption font follows the country of
// the loaded model data.
const ISPerPage& PerPageEntryTemplate();
// A copy of the template with the model's "none" texts for the entry paper name and paper profile.
void MakeFreshPerPageEntry(ISPerPage* entry);
// A list read or created without a name gets its default name and the default tab sets (1); a list
// that has a name is left as it is (0).
int InitPerPageList(PerPageList* list, LONG number);
// The entries of a list as records (null without entries).
inline ISPerPage* PerPageEntries(PerPageList* list) {
    return list && list->dwCount && list->pEntries ? reinterpret_cast<ISPerPage*>(list->pEntries) : nullptr;
}

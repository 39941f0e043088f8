// Paper codes and the sizes and areas of the model's papers.
// Defined in settings/paper_codes.cpp.
#pragma once
#include "win/types.h"

struct DEVMODEW;
struct ModelData;
struct OEMDEV;
struct PaperSizeRecord;

#define PAPER_CODE_USER 256
#define PAPER_CODE_CUSTOM_FIRST 512
#define PAPER_CODE_CUSTOM_LAST 541
#define PAPER_CODE_DEVICE_FIRST 521
#define PAPER_CODE_FORM_BIT 0x1000
#define PAPER_CODE_OUT_SAME 356
#define PAPER_CODE_OUT_SAME_NOZOOM 357
#define PAPER_CODE_OUT_LINKED 358
#define PAPER_CODE_OUT_PROFILE 359

inline bool IsCustomOrFormCode(LONG code) {
    return (code & PAPER_CODE_FORM_BIT) != 0 || (code >= PAPER_CODE_CUSTOM_FIRST && code <= PAPER_CODE_CUSTOM_LAST);
}

#pragma pack(push, 1)
// What GetPaperEntrySize gives for an imposed page: 172 bytes.
struct ImposedPageInfo {
    LONG nWidth;
    LONG nLength;
    LONG Margins[4];  // left, top, right, bottom
    BYTE Block[120];  // the paper row's block, passed on unread
    LONG Words[7];    // the paper row's seven words, passed on unread
};
#pragma pack(pop)
static_assert(sizeof(ImposedPageInfo) == 172);

const PaperSizeRecord* FindPaperEntry(const ModelData* model, LONG code);
LONG FindLinkedPaperCode(const ModelData* model, LONG code);
LONG ResolveOutputPaperCode(const ModelData* model, LONG docCode, LONG outCode, LONG profileIndex, LONG profilePaper);
BOOL GetOutputPaperSize(const ModelData* model, const OEMDEV* pOemDev, LONG* pWidth, LONG* pLength);
BOOL GetPaperEntrySize(const ModelData* model, LONG code, BOOL outputSide, const OEMDEV* pOemDev,
                       ImposedPageInfo* pInfo);
// Whether the settings impose pages on a larger sheet.
BOOL ImposesPages(const ModelData* model, const OEMDEV* pOemDev);
BOOL GetBookletPaperSize(const ModelData* model, const OEMDEV* pOemDev, ImposedPageInfo* pInfo);
BOOL GetPaperSizeAndArea(const ModelData* model, const DEVMODEW* pDevMode, const OEMDEV* pOemDev, LONG code,
                         BOOL outputSide, LONG* pWidth, LONG* pLength, LONG margins[4]);
// The custom papers of one side of a sheet's work area: entries of 164 bytes.
#define SESSION_CUSTOM_PAPER_SIZE 164
struct SessionCustomPapers {
    const BYTE* pEntries;
    DWORD nCount;
};
BOOL GetSessionPaperArea(const ModelData* model, const SessionCustomPapers sides[2], const OEMDEV* pOemDev, LONG code,
                         BOOL outputSide, LONG* pWidthUm, LONG* pLengthUm);
LONG GetPrintableArea(const ModelData* model, const DEVMODEW* pDevMode, const OEMDEV* pOemDev, BOOL flag);
// Rows of the model's paper table before its end row.
LONG PaperTableRowCount(const ModelData* model);

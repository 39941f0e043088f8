// The settings' watermark: the user's order list, its font and the registered watermark chosen.
// Defined in settings/watermark_rules.cpp.
#pragma once
#include "win/types.h"

struct LOGFONTW;
struct OEMDEV;
struct WatermarkRecord;

// A watermark's place in the user's order list: its key, whether it is in the shared list (1) or the
// private one (0), and its display name.
#pragma pack(push, 1)
struct WatermarkOrderEntry {
    CHAR szKey[32];
    LONG bPublic;
    WCHAR szName[32];
};
#pragma pack(pop)
static_assert(sizeof(WatermarkOrderEntry) == 100 && offsetof(WatermarkOrderEntry, szName) == 36);
// A sheet's watermark lists: the order list and the shared and private watermarks. The pages own them;
// a list that is missing has a null pointer.
struct WatermarkLists {
    const WatermarkOrderEntry* pOrder;
    DWORD nOrder;
    const WatermarkRecord* pShared;
    DWORD nShared;
    const WatermarkRecord* pPrivate;
    DWORD nPrivate;
};
// The logical font of the face (up to 32 characters) on the device context: TrueType faces of the
// asked slant first, then TrueType faces of any slant, then any face; the result carries width 0,
// weight 0 and the asked italic byte. 0, the record unchanged, when no family has that name.
BOOL FindFontByFaceName(HDC hdc, const WCHAR* faceName, BYTE italic, LOGFONTW* pFont);
BOOL IsSameWatermarkName(const WatermarkOrderEntry* pEntry, const WatermarkRecord* pRecord);
// A face the display does not have becomes "Arial".
void ValidateWatermarkFont(WatermarkRecord* pRecord);
// Points wWmkListPos at the order entry of the settings' watermark, or takes the registered watermark
// at that position (or the first) into the settings.
void SelectCurrentWatermark(const WatermarkLists* pLists, OEMDEV* pOemDev);

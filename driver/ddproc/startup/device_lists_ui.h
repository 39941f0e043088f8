// What the library's dialogs show, loaded at attach: the colour-setting option lists with their name
// maps, the media type list's column headings, the three display-text tables, the unknown paper
// profile and unset entry paper name items, and the weight-unit texts.
#pragma once
#include "model_data.h"
#include "win/types.h"

struct ZpdFile;

#define DD_DISP_IDS 15
#define DD_DISP_CHARS 64
struct DdDispEntry {
    LONG nIds[DD_DISP_IDS];
    WCHAR szText[DD_DISP_CHARS];
    CHAR szKey[32];
};
static_assert(sizeof(DdDispEntry) == 220);

struct MediaTypeListColumn {
    WCHAR szText[48];
    CHAR szKey[32];
};
static_assert(sizeof(MediaTypeListColumn) == 128);

enum DdColorList {
    kRgbProf,
    kTextRgbShort,
    kTextRgbFull,
    kImgRgbShort,
    kImgRgbFull,
    kGraphRgbShort,
    kGraphRgbFull,
    kTextMatch,
    kImgMatch,
    kGraphMatch,
    kTextGray,
    kImgGray,
    kGraphGray,
    kTextHalftone,
    kImgHalftone,
    kGraphHalftone,
    kSimulation,
    kDestination,
    kSimuCmykGray,
    kTextDestination,
    kImgDestination,
    kGraphDestination,
    kColorListCount
};
enum DdDispTable { kProperty0, kDlgColorSetting, kDlgPaperSourceTray, kDispTableCount };

// The lists as loaded (the built-in entries where the file lacks a key); each ends at an empty name.
const OptionItem* DdColorListItems(int list);
const DdDispEntry* DdDispTable(int table);
const MediaTypeListColumn* DdMediaColumns();
const OptionItem* DdUnknownPaperProfile();
const OptionItem* DdUnsetEntryPaperName();

// The loading steps of attach (on the open model-data file), and the reset to the built-in entries.
void LoadDeviceLists(ZpdFile* file, const ModelData* model);
void ResetDeviceLists();
BOOL LoadDestinationList(ZpdFile* file, int object);

// The meaning text of weight unit 0 to 10 (empty for others).
LPCWSTR DdWeightUnitText(int unit);

// The display text of a media-weight item in a weight unit (0 to 10).
LPCWSTR GetWeightItemText(const OptionItem* item, int unit);

// The lists the media dialogs show: the media-type lists by size, orientation, type, weight,
// colour and punching, the table of the eleven paper-weight units with their texts, and the texts of
// the model's paper weights per unit.
#pragma once
#include "win/types.h"

struct ZpdFile;
struct ModelData;
struct OptionItem;
struct MediaWeightRecord;

// Six lists of 144-byte option rows, each ended by a row whose size word is 0. Every list but the
// orientations ends with its catch-all row ("MediaTypeList_Size_Unknown" and so on, value -1, 255
// for punching) when the data file gives that row's text.
struct MediaTypeLists {
    OptionItem* pSizes;
    OptionItem* pOrientations;
    OptionItem* pTypes;
    OptionItem* pWeights;
    OptionItem* pColors;
    OptionItem* pHoles;
};

#define WEIGHT_UNIT_COUNT 11

// A paper-weight unit: its key ("WeightUnit_g_m2" ...), its text key ("WeightUnitTxt_g_m2" ...) and
// its display text.
struct WeightUnitEntry {
    CHAR szUnitKey[32];
    CHAR szTextKey[32];
    WCHAR szText[48];
};
static_assert(sizeof(WeightUnitEntry) == 160);

// The number (0 to 10) of the unit whose key is name exactly, else -1.
int WeightUnitNumber(LPCSTR pszName);
// The compiled table: the eleven units in their fixed order, without display texts.
void FillCompiledWeightUnitTable(WeightUnitEntry* pTable);
// The display texts of key (the data file's "MediaType_WeightUnit") for the entries whose text key
// an item names exactly. 0 when the key is absent, else 1.
BOOL LoadWeightUnitTexts(ZpdFile* file, LPCSTR key, WeightUnitEntry* pTable);
// The per-unit texts of key (the data file's "MediaWeight_by_Unit") into the weight rows whose unit
// slot an item names exactly; afterwards every slot still without text takes the row's common text
// (also without the key). 0 when the key is absent, else 1.
BOOL LoadWeightTextsByUnit(ZpdFile* file, LPCSTR key, MediaWeightRecord* pRows);
// Shows the display text of weight unit unit of table (the library's weight units) in control 3254
// of the dialog, on models that show weight units: the unit is that of the row of pRows (a list of
// weight units, ended by an empty name) whose value is unit. lUnused is not read.
#define IDC_WEIGHT_UNIT_TEXT 3254
void SetWeightUnitText(HWND hDlg, BYTE unit, LPARAM lUnused, const OptionItem* pRows, const ModelData* model,
                       const WeightUnitEntry* pTable);
// The text of a weight row for a unit: the unit's slot text on models that show weight units and
// for units 0 to 10, else the row's common text.
LPCWSTR GetIndexedTextEntry(const ModelData* model, const MediaWeightRecord* pRow, BYTE unit);

// The media-type lists of the model; null when memory runs out (nothing is left allocated).
MediaTypeLists* BuildMediaTypeLists(ZpdFile* file, const ModelData* model);
void FreeMediaTypeLists(MediaTypeLists* pLists);
// The text of the item named pszItem of key into pszText (cleared first; at most 47 characters);
// 1 when that text is not empty.
BOOL ReadNamedListText(ZpdFile* file, LPCSTR key, LPCSTR pszItem, WCHAR (&pszText)[48]);
// An option row from a source row that begins with the option head: 144, its name (at most 31
// characters), its value, 0, the marker and pszText (at most 47 characters).
void MakeMediaListRow(OptionItem* pRow, const void* pSource, LPCWSTR pszText);
// The orientation rows of key "MediaTypeList_Orient" (portrait 1, landscape 2, unknown -1), each
// only when the file gives its text, into pRows (room for three); the number of rows written.
DWORD AddOrientationRows(ZpdFile* file, OptionItem* pRows);

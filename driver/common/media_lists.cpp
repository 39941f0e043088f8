// The media-type lists, the paper-weight units and the per-unit texts of the paper weights.
#include "media_lists.h"

#include <initializer_list>

#include "defaults_internal.h"
#include "model_data.h"
#include "win/memory.h"
#include "win/user.h"

using namespace defaults_detail;

namespace {

// A key's position is its unit number, and it also selects the slot in a weight row. Reordering
// the keys changes what WeightUnitNumber and GetIndexedTextEntry answer.
const char* const kWeightUnitKeys[WEIGHT_UNIT_COUNT] = {
    "WeightUnit_g_m2",         "WeightUnit_kg_46x1000",   "WeightUnit_kg_Ax1000",   "WeightUnit_kg_Bx1000",
    "WeightUnit_kg_kikux1000", "WeightUnit_Lb_Bondx500",  "WeightUnit_Lb_Bookx500", "WeightUnit_Lb_Brstlx500",
    "WeightUnit_Lb_Cvrxl500",  "WeightUnit_Lb_Indexx500", "WeightUnit_Lb_Tagx500"};

// This offset is also applied to the model's records, so their text must stand where OptionItem
// has its own.
constexpr DWORD kRowText = offsetof(OptionItem, szText);
// A weight row holds one slot per unit, with a 32-byte name before the text. Slot 2 starts at 112
// + 2 * 128 = 368 and its text at 400.
constexpr DWORD kWeightSlot = 112, kWeightSlotSize = 128, kWeightSlotText = 32;

// The rows of a model list up to its end row.
template <class Row>
DWORD CountRows(const Row* rows) {
    // An empty name marks the end row, and a null list counts as 0 rows.
    DWORD n = 0;
    while (rows != nullptr && rows[n].szName[0] != 0) ++n;
    return n;
}

// A UTF-16 text of a packed record, at most maxChars characters, into text (maxChars + 1).
void CopyRecordText(const void* record, DWORD offset, DWORD maxChars, WCHAR* text) {
    // Copied as bytes because a packed record's text may not be aligned for WCHAR access.
    std::memcpy(text, static_cast<const BYTE*>(record) + offset, maxChars * sizeof(WCHAR));
    text[maxChars] = 0;
}

void FillRow(OptionItem* row, const char* name, LONG value, const WCHAR* text) {
    // Clearing the whole row first leaves zero in the fields not set below.
    std::memset(row, 0, sizeof(*row));
    row->dwSize = sizeof(OptionItem);
    PutNarrow(reinterpret_cast<BYTE*>(row) + offsetof(OptionItem, szName), sizeof(row->szName), name);
    row->nValue = value;
    row->wMarker = OPTION_ITEM_MARKER;
    PutWide(reinterpret_cast<BYTE*>(row) + kRowText, 48, text);
}

// The catch-all row of a list, when the file gives its text: its name is also the item's name.
bool AddCatchAll(ZpdFile* file, const char* key, const char* name, LONG value, OptionItem* row) {
    WCHAR text[48];
    // On false the row is not touched, so a zeroed row stays usable as the end of the list.
    if (!ReadNamedListText(file, key, name, text)) return false;
    FillRow(row, name, value, text);
    return true;
}

// A copy of a model list as option rows with its catch-all row; false when memory runs out.
template <class Row>
bool CopyList(ZpdFile* file, const Row* rows, DWORD textChars, const char* key, const char* catchAll, LONG catchValue,
              OptionItem** out) {
    const DWORD n = CountRows(rows);
    // The two extra rows are the catch-all and the end row, and GPTR zeroes them all. With n = 5,
    // row 5 is the catch-all and row 6 the end; without a catch-all text, row 5 is the end.
    auto* list = static_cast<OptionItem*>(GlobalAlloc(GPTR, (n + 2) * sizeof(OptionItem)));
    if (list == nullptr) return false;
    for (DWORD i = 0; i < n; ++i) {
        WCHAR text[49];
        // At most 47 characters are taken, which with the zero fill the 48 of a row's text.
        CopyRecordText(&rows[i], kRowText, textChars < 47 ? textChars : 47, text);
        MakeMediaListRow(&list[i], &rows[i], text);
    }
    AddCatchAll(file, key, catchAll, catchValue, &list[n]);
    *out = list;
    return true;
}

}  // namespace

// The comparison is exact, including case. A null or unknown name gives -1.
int WeightUnitNumber(LPCSTR pszName) {
    if (pszName == nullptr) return -1;
    for (int i = 0; i < WEIGHT_UNIT_COUNT; ++i)
        if (std::strcmp(pszName, kWeightUnitKeys[i]) == 0) return i;
    return -1;
}

// Needs room for WEIGHT_UNIT_COUNT entries. It clears the texts and sets the keys
// LoadWeightUnitTexts matches on, so it has to run before that function.
void FillCompiledWeightUnitTable(WeightUnitEntry* pTable) {
    if (pTable == nullptr) return;
    for (int i = 0; i < WEIGHT_UNIT_COUNT; ++i) {
        std::memset(&pTable[i], 0, sizeof(pTable[i]));
        PutNarrow(reinterpret_cast<BYTE*>(pTable[i].szUnitKey), 32, kWeightUnitKeys[i]);
        // "WeightUnit_x" has the text key "WeightUnitTxt_x".
        char textKey[40] = "WeightUnitTxt_";
        // "WeightUnit_g_m2" becomes "WeightUnitTxt_g_m2". The prefix takes 14 of the 40 bytes, so
        // up to 25 characters can be appended before the zero.
        std::strncat(textKey, kWeightUnitKeys[i] + std::strlen("WeightUnit_"),
                     sizeof(textKey) - std::strlen(textKey) - 1);
        PutNarrow(reinterpret_cast<BYTE*>(pTable[i].szTextKey), 32, textKey);
    }
}

// TRUE says that the key was found, not that texts were filled in. Units without a readable item
// keep the text they had.
BOOL LoadWeightUnitTexts(ZpdFile* file, LPCSTR key, WeightUnitEntry* pTable) {
    KeyItems items;
    if (pTable == nullptr || !FindKeyItems(file, key, &items)) return FALSE;
    for (DWORD i = 0; i < items.header.count; ++i) {
        ItemHead head;
        char name[32];
        WCHAR text[48];
        if (!ReadItemHead(file, ItemOffset(file, items, i), &head) || !ReadName(file, head.name, name, sizeof(name)))
            continue;
        for (int u = 0; u < WEIGHT_UNIT_COUNT; ++u) {
            if (std::strcmp(name, pTable[u].szTextKey) != 0) continue;
            if (ReadText(file, head.text, text, 47)) PutWide(reinterpret_cast<BYTE*>(pTable[u].szText), 48, text);
            break;
        }
    }
    return TRUE;
}

// Works in two passes: the file's texts go into the slots with the same name in each row, then
// empty slots get the row's common text. The second pass also runs when the key is missing; the
// result only reports whether it was present.
BOOL LoadWeightTextsByUnit(ZpdFile* file, LPCSTR key, MediaWeightRecord* pRows) {
    KeyItems items;
    const BOOL present = FindKeyItems(file, key, &items);
    const DWORD rows = CountRows(pRows);
    for (DWORD i = 0; present && i < items.header.count; ++i) {
        ItemHead head;
        char name[32];
        WCHAR text[48];
        if (!ReadItemHead(file, ItemOffset(file, items, i), &head) || !ReadName(file, head.name, name, sizeof(name)) ||
            !ReadText(file, head.text, text, 47))
            continue;
        for (DWORD r = 0; r < rows; ++r) {
            BYTE* row = reinterpret_cast<BYTE*>(&pRows[r]);
            for (DWORD k = 0; k < WEIGHT_UNIT_COUNT; ++k) {
                BYTE* slot = row + kWeightSlot + k * kWeightSlotSize;
                char slotName[33];
                // The slot's name may fill all 32 bytes, so it is compared through a copy with a
                // zero added.
                std::memcpy(slotName, slot, 32);
                slotName[32] = 0;
                if (std::strcmp(slotName, name) != 0) continue;
                PutWide(slot + kWeightSlotText, 48, text);
                break;
            }
        }
    }
    // A unit without a text of its own shows the weight's common text.
    for (DWORD r = 0; r < rows; ++r) {
        BYTE* row = reinterpret_cast<BYTE*>(&pRows[r]);
        WCHAR common[33];
        CopyRecordText(row, kRowText, 32, common);
        for (DWORD k = 0; k < WEIGHT_UNIT_COUNT; ++k) {
            BYTE* text = row + kWeightSlot + k * kWeightSlotSize + kWeightSlotText;
            // Both bytes must be zero for an empty text, since a character such as U+0100 has one
            // zero byte of its own.
            if (text[0] == 0 && text[1] == 0) PutWide(text, 48, common);
        }
    }
    return present;
}

// Goes from number to text in two steps: the row whose nValue equals unit gives a unit name, and
// the table entry with that key gives the text. Here unit is a row value, not an index into
// pTable. A model with MediaType_WeightUnit 0 leaves the dialog as it is.
void SetWeightUnitText(HWND hDlg, BYTE unit, LPARAM, const OptionItem* pRows, const ModelData* model,
                       const WeightUnitEntry* pTable) {
    if (model == nullptr || model->MediaType_WeightUnit == 0 || pRows == nullptr || pTable == nullptr) return;
    for (const OptionItem* row = pRows; row->szName[0] != 0; ++row) {
        if (row->nValue != unit) continue;
        char name[33];
        // Copied with an added zero, so a name that fills its 32 bytes can be compared.
        std::memcpy(name, row->szName, 32);
        name[32] = 0;
        for (int u = 0; u < WEIGHT_UNIT_COUNT; ++u) {
            if (std::strcmp(name, pTable[u].szUnitKey) != 0) continue;
            SetDlgItemTextW(hDlg, IDC_WEIGHT_UNIT_TEXT, pTable[u].szText);
            break;
        }
    }
}

// The answer points into the row itself, so it must not be freed or used after the row is gone.
// Without unit support, or with a unit out of range, it is the row's common text; otherwise unit 2
// gives offset 400.
LPCWSTR GetIndexedTextEntry(const ModelData* model, const MediaWeightRecord* pRow, BYTE unit) {
    if (pRow == nullptr) return nullptr;
    const BYTE* row = reinterpret_cast<const BYTE*>(pRow);
    // Weight rows are allocated whole and every text stands at an even offset in them.
    if (model != nullptr && model->MediaType_WeightUnit != 0 && unit < WEIGHT_UNIT_COUNT)
        return reinterpret_cast<LPCWSTR>(row + kWeightSlot + unit * kWeightSlotSize + kWeightSlotText);
    return reinterpret_cast<LPCWSTR>(row + kRowText);
}

BOOL ReadNamedListText(ZpdFile* file, LPCSTR key, LPCSTR pszItem, WCHAR (&pszText)[48]) {
    // Cleared first, so a missing key or item leaves an empty text.
    std::memset(pszText, 0, sizeof(pszText));
    KeyItems items;
    if (pszItem == nullptr || !FindKeyItems(file, key, &items)) return FALSE;
    for (DWORD i = 0; i < items.header.count; ++i) {
        ItemHead head;
        char name[32];
        if (!ReadItemHead(file, ItemOffset(file, items, i), &head) || !ReadName(file, head.name, name, sizeof(name)) ||
            !SameName(name, pszItem))
            continue;
        // The first item with the name decides, even when its text cannot be read.
        return ReadText(file, head.text, pszText, 47) ? TRUE : FALSE;
    }
    return FALSE;
}

// The source may be any record that has its name and value at OptionItem's offsets. At most 31
// characters of the name are kept.
void MakeMediaListRow(OptionItem* pRow, const void* pSource, LPCWSTR pszText) {
    if (pRow == nullptr || pSource == nullptr) return;
    const BYTE* source = static_cast<const BYTE*>(pSource);
    char name[32];
    std::memcpy(name, source + offsetof(OptionItem, szName), 31);
    name[31] = 0;
    LONG value;
    std::memcpy(&value, source + offsetof(OptionItem, nValue), sizeof(value));
    FillRow(pRow, name, value, pszText);
}

// Writes up to three rows and no end row, so pRows needs four zeroed rows.
DWORD AddOrientationRows(ZpdFile* file, OptionItem* pRows) {
    if (pRows == nullptr) return 0;
    struct Orientation {
        const char* name;
        LONG value;
    };
    const Orientation rows[] = {
        {"MediaTypeList_Portrait", 1}, {"MediaTypeList_Landscape", 2}, {"MediaTypeList_Orient_Unknown", -1}};
    DWORD n = 0;
    for (const Orientation& o : rows)
        if (AddCatchAll(file, "MediaTypeList_Orient", o.name, o.value, &pRows[n])) ++n;
    return n;
}

// The caller owns the result and gives it back through FreeMediaTypeLists. A null answer means no
// model or not enough memory; missing catch-all texts are no failure.
MediaTypeLists* BuildMediaTypeLists(ZpdFile* file, const ModelData* model) {
    if (model == nullptr) return nullptr;
    // Zeroed memory matters here, because freeing a half-built set relies on unbuilt lists being
    // null.
    auto* lists = static_cast<MediaTypeLists*>(GlobalAlloc(GPTR, sizeof(MediaTypeLists)));
    if (lists == nullptr) return nullptr;

    // Paper sizes, without the entries that stand for another paper rather than a size.
    const DWORD papers = CountRows(model->pPaperSize);
    // Sized as if no paper were left out; unused rows stay zero and end the list.
    lists->pSizes = static_cast<OptionItem*>(GlobalAlloc(GPTR, (papers + 2) * sizeof(OptionItem)));
    lists->pOrientations = static_cast<OptionItem*>(GlobalAlloc(GPTR, 4 * sizeof(OptionItem)));
    bool ok = lists->pSizes != nullptr && lists->pOrientations != nullptr;
    if (ok) {
        // n counts the rows kept and i the papers read, so a skipped paper leaves no empty row
        // that would end the list early.
        DWORD n = 0;
        for (DWORD i = 0; i < papers; ++i) {
            const PaperSizeRecord& paper = model->pPaperSize[i];
            char name[33];
            std::memcpy(name, paper.szName, 32);
            name[32] = 0;
            if (SameName(name, "UsePaperSize") || SameName(name, "PaperSizeTwice") ||
                SameName(name, "UsePaperProfile") || SameName(name, "OutPaperAuto"))
                continue;
            WCHAR text[48];
            CopyRecordText(&paper, kRowText, 47, text);
            MakeMediaListRow(&lists->pSizes[n++], &paper, text);
        }
        AddCatchAll(file, "MediaTypeList_Size", "MediaTypeList_Size_Unknown", -1, &lists->pSizes[n]);
        AddOrientationRows(file, lists->pOrientations);
    }
    // Each step runs only while ok holds, so after the first failure the remaining lists stay
    // null.
    ok = ok &&
         CopyList(file, model->pMediaType, 32, "MediaTypeList_Type", "MediaTypeList_Type_Unknown", -1, &lists->pTypes);
    ok = ok && CopyList(file, model->pMediaWeight, 32, "MediaTypeList_Weight", "MediaTypeList_Weight_Unknown", -1,
                        &lists->pWeights);
    ok = ok && CopyList(file, model->pMediaColor, 32, "MediaTypeList_Color", "MediaTypeList_Color_Unknown", -1,
                        &lists->pColors);
    // The catch-all value is 255 in this list, against -1 in the others.
    ok = ok && CopyList(file, model->pMediaPrePunched, 32, "MediaTypeList_Hole", "MediaTypeList_Hole_Unknown", 255,
                        &lists->pHoles);
    if (!ok) {
        FreeMediaTypeLists(lists);
        return nullptr;
    }
    return lists;
}

// Accepts a partly built set, which BuildMediaTypeLists hands over when memory runs out. The lists
// are freed before the structure that holds their pointers.
void FreeMediaTypeLists(MediaTypeLists* pLists) {
    if (pLists == nullptr) return;
    for (OptionItem* list :
         {pLists->pSizes, pLists->pOrientations, pLists->pTypes, pLists->pWeights, pLists->pColors, pLists->pHoles})
        if (list != nullptr) GlobalFree(list);
    GlobalFree(pLists);
}

// The settings viewer of the Edit Easy Set popup. Every tab is a table of row formatters: a label key,
// its indent, an optional check-box field, up to two value cells and the condition that inserts the
// row; the few rows that repeat over a list (fonts, per-page lists, watermarks, forms) are added by
// their tab's filler around the tables.
#include "dialogs/presets/preset_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "settings/text/oemdev_keys.h"
#include "texts/key_items.h"
#include "model_data.h"
#include "settings/papers/papers.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

constexpr DWORD kCell = 260;  // characters of a cell buffer, NUL included

struct LabelEntry {
    CHAR key[260];
    WCHAR text[260];
};
std::vector<LabelEntry>* g_labels = nullptr;

bool SameKeyNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

void CopyCell(WCHAR* out, const WCHAR* text, size_t limit = kCell - 1) {
    size_t n = 0;
    while (text && text[n] && n < limit) ++n;
    if (n) std::memcpy(out, text, n * sizeof(WCHAR));
    out[n] = 0;
}

void AsciiCell(WCHAR* out, const char* text) {
    size_t n = 0;
    while (text[n] && n + 1 < kCell) {
        out[n] = static_cast<WCHAR>(static_cast<unsigned char>(text[n]));
        ++n;
    }
    out[n] = 0;
}

// ---- the settings record by its [OEMDEV] keys ----
const OemDevKey* FindKey(const char* key) {
    DWORD count = 0;
    const OemDevKey* keys = OemDevKeys(&count);
    for (DWORD i = 0; key && i < count; ++i)
        if (std::strcmp(keys[i].key, key) == 0) return &keys[i];
    return nullptr;
}

const BYTE* FieldAt(const OEMDEV* o, const OemDevKey* k, LONG index) {
    if (!o || !k || index < 0 || index >= k->count) return nullptr;
    const size_t at = k->offset + static_cast<size_t>(index) * k->stride;
    if (at + OemDevKeyWidth(*k) > sizeof(OEMDEV)) return nullptr;
    return reinterpret_cast<const BYTE*>(o) + at;
}

// A text field (8-bit ones through the ANSI code page), at most 259 characters; limit cuts further.
void FieldText(const OEMDEV* o, const char* key, WCHAR* out, LONG index = 0, size_t limit = kCell - 1) {
    out[0] = 0;
    const OemDevKey* k = FindKey(key);
    const BYTE* p = FieldAt(o, k, index);
    if (!p) return;
    if (k->type == T_WTEXT) {
        std::vector<WCHAR> text(static_cast<size_t>(k->capacity) + 1, 0);
        std::memcpy(text.data(), p, static_cast<size_t>(k->capacity) * sizeof(WCHAR));
        CopyCell(out, text.data(), limit);
    } else if (k->type == T_ATEXT) {
        std::vector<char> text(static_cast<size_t>(k->capacity) + 1, 0);
        std::memcpy(text.data(), p, k->capacity);
        std::vector<WCHAR> wide(static_cast<size_t>(k->capacity) + 1, 0);
        MultiByteToWideChar(CP_ACP, 0, text.data(), -1, wide.data(), static_cast<int>(wide.size()));
        CopyCell(out, wide.data(), limit);
    }
}

// ---- value texts ----
void Number(WCHAR* out, LONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
    AsciiCell(out, text);
}

// A scaled integer with `decimals` decimals; `cut` finer digits dropped first without rounding.
void Fixed(WCHAR* out, LONG v, int decimals, int cut = 0) {
    long long m = v < 0 ? -static_cast<long long>(v) : v;
    for (int i = 0; i < cut; ++i) m /= 10;
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", v < 0 ? "-" : "", m / scale, decimals, m % scale);
    AsciiCell(out, text);
}

// The text of the first row whose value equals v of a list of rows (name at 4, value at 36, text at
// 48) that ends at an empty name or a zero size word.
void RowText(const BYTE* rows, size_t size, size_t textChars, size_t capacity, LONG v, WCHAR* out) {
    out[0] = 0;
    for (size_t i = 0; rows && i < capacity; ++i) {
        const BYTE* r = rows + i * size;
        DWORD dwSize;
        std::memcpy(&dwSize, r, 4);
        if (!dwSize || !r[4]) return;
        LONG value;
        std::memcpy(&value, r + 36, 4);
        if (value != v) continue;
        WCHAR text[80] = {};
        std::memcpy(text, r + 48, (textChars < 79 ? textChars : 79) * sizeof(WCHAR));
        CopyCell(out, text);
        return;
    }
}

template <class T>
void ModelText(WCHAR* out, const T* rows, LONG v) {
    RowText(reinterpret_cast<const BYTE*>(rows), sizeof(T), sizeof(T::szText) / sizeof(WCHAR), 4096, v, out);
}

void TableText(WCHAR* out, const char* table, LONG v) {
    DWORD size = 0, capacity = 0;
    const BYTE* rows = FindBuiltInList(table, 1, &size, &capacity);
    RowText(rows, size, 48, capacity, v, out);
    if (size == 146) out[47] = 0;
}

void LabelText(WCHAR* out, const char* key) { GetShowSettingLabel(key, out); }

// ---- the row tables ----
struct ViewCtx {
    const void* param;
    const SettingsWork* w;
    const OEMDEV* o;
    const ModelData* m;
};

LONG F(const ViewCtx& c, const char* key, LONG index = 0) { return PresetViewField(c.o, key, index); }
void T(const ViewCtx& c, const char* key, WCHAR* out) { FieldText(c.o, key, out); }

using Cond = bool (*)(const ViewCtx&);
using Check = int (*)(const ViewCtx&);
using Cell = void (*)(const ViewCtx&, WCHAR*);
using Pick = const char* (*)(const ViewCtx&);

struct ViewRow {
    const char* key;
    BYTE indent;
    Check check;  // null: no picture
    Cell v1;
    Cell v2;
    Cond shown;   // null: always
    Pick pick;    // the label key chosen by the settings, in place of key
};

#define CTX [[maybe_unused]] const ViewCtx& c
#define WHEN(e) [](CTX) -> bool { return (e); }
#define CHECK(k) [](CTX) -> int { return F(c, k) != 0; }
#define CHECKIF(e) [](CTX) -> int { return (e) ? 1 : 0; }
#define CELL(e) [](CTX, [[maybe_unused]] WCHAR* out) { e; }
#define LIST(p, k) CELL(if (c.m) ModelText(out, c.m->p, F(c, k)))
#define TABLE(t, k) CELL(TableText(out, t, F(c, k)))
#define NUM(k) CELL(Number(out, F(c, k)))
#define TENTHS(k) CELL(Fixed(out, F(c, k), 1))
#define TEXT(k) CELL(T(c, k, out))
#define LABEL(e, a, b) CELL(LabelText(out, (e) ? a : b))
#define PICK(e) [](CTX) -> const char* { return (e); }

LONG Run(HWND list, const ViewCtx& c, const ViewRow* rows, size_t n, LONG index);
template <size_t N>
LONG Run(HWND list, const ViewCtx& c, const ViewRow (&rows)[N], LONG index) { return Run(list, c, rows, N, index); }

void SetCell(HWND list, LONG row, int column, const WCHAR* text) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<WCHAR*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

LONG InsertItem(HWND list, const WCHAR* label, int image, LPARAM param, int indent, LONG index) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT;
    item.iItem = index;
    item.pszText = const_cast<WCHAR*>(label);
    item.iImage = image;
    item.lParam = param;
    item.iIndent = indent;
    return static_cast<LONG>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// A row with a label text of its own (the list rows) and its two values; the next index.
LONG TextRow(HWND list, const WCHAR* label, int indent, const WCHAR* v1, const WCHAR* v2, LONG index) {
    const LONG at = InsertItem(list, label, 0, 0, indent, index);
    if (at < 0) return index;
    if (v1 && v1[0]) SetCell(list, at, 1, v1);
    if (v2 && v2[0]) SetCell(list, at, 2, v2);
    return index + 1;
}

LONG Run(HWND list, const ViewCtx& c, const ViewRow* rows, size_t n, LONG index) {
    for (size_t i = 0; i < n; ++i) {
        const ViewRow& r = rows[i];
        if (r.shown && !r.shown(c)) continue;
        const int check = r.check ? r.check(c) : -1;
        InsertPresetViewRow(list, r.pick ? r.pick(c) : r.key, r.indent, check >= 0, check > 0, index);
        for (int col = 1; col <= 2; ++col) {
            const Cell cell = col == 1 ? r.v1 : r.v2;
            if (!cell) continue;
            WCHAR text[kCell] = {};
            cell(c, text);
            if (text[0]) SetCell(list, index, col, text);
        }
        ++index;
    }
    return index;
}

// ---- Basic tab ----
struct MediaRecord {
    bool copied;
    LONG type, weight, unit, color, punched;
};

MediaRecord Media(const ViewCtx& c) {
    MediaRecord r = {false, F(c, "nMediaType"), 0, 0, 0, 0};
    const LONG source = F(c, "nDefaultSource");
    auto take = [&](const char* type, const char* weight, const char* unit, const char* color, const char* punched,
                    LONG i) {
        r = {true, F(c, type, i), F(c, weight, i), F(c, unit, i), F(c, color, i), F(c, punched, i)};
    };
    if (source == 7) {
        if (c.m && c.m->MediaTypeDetail)
            take("PTInfoAuto.nPaperType2", "PTInfoAuto.nPaperWeight", "PTInfoAuto.nPaperWeightUnit",
                 "PTInfoAuto.nPaperColor", "PTInfoAuto.nPaperPrePunched", 0);
    } else if (c.m && c.m->PaperSourceTraySetting) {
        for (LONG i = 0; i < 11; ++i)
            if (F(c, "PTInfoEach[%d].nValue", i) == source) {
                take("PTInfoEach[%d].nPaperType2", "PTInfoEach[%d].nPaperWeight", "PTInfoEach[%d].nPaperWeightUnit",
                     "PTInfoEach[%d].nPaperColor", "PTInfoEach[%d].nPaperPrePunched", i);
                break;
            }
    }
    return r;
}

void WeightText(const ViewCtx& c, WCHAR* out) {
    const MediaRecord r = Media(c);
    if (!c.m) return;
    if (!c.m->MediaType_WeightUnit) {
        ModelText(out, c.m->pMediaWeight, r.weight);
        return;
    }
    const LONG unit = c.m->Dlg_DefaultMediaType == 1 ? reinterpret_cast<const BYTE*>(c.o)[134] : r.unit;
    WeightTextByValue(c.m, r.weight, unit, out, kCell);
}

void EntryName(const ViewCtx& c, const char* tray, WCHAR* out) {
    char index[128], name[128];
    std::snprintf(index, sizeof index, "TrayEntryNameSetInfo.%s[nIndex].nEntryNameIndex", tray);
    std::snprintf(name, sizeof name, "TrayEntryNameSetInfo.%s[nIndex].szValueEntryName", tray);
    if (F(c, index)) T(c, name, out);
    else BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", out, kCell);
}

void ProfileName(const ViewCtx& c, const char* prefix, const char* noneList, const char* none, WCHAR* out) {
    char index[96], name[96];
    std::snprintf(index, sizeof index, "%s.nPPFIndex", prefix);
    std::snprintf(name, sizeof name, "%s.szPPFName", prefix);
    if (F(c, index)) T(c, name, out);
    else BuiltInItemText(noneList, none, out, kCell);
}

bool Offsets(const ViewCtx& c) { return c.m && c.m->OffsetSetting; }

const ViewRow kBasicHead[] = {
    {"ES_Orientation", 0, nullptr, LABEL(F(c, "nOrientation") == 1, "ES_Portrait", "ES_Landscape"), nullptr, nullptr, nullptr},
};
const ViewRow kBasicMiddle[] = {
    {"ES_PaperProfile", 1, nullptr, CELL(ProfileName(c, "InTrayPPFValue", "PaperProFileNoSet", "PaperProfileNoSet", out)), nullptr,
     WHEN(c.m && c.m->EntryPaperName && c.m->EntryPaperType == 2), nullptr},
    {"ES_FeedDirection", 0, nullptr, LIST(pFeedDirection, "nFeedDirection"), nullptr, WHEN(c.m && c.m->FeedDirection), nullptr},
    {"ES_FullBleed", 0, CHECK("nFullBleed"), nullptr, nullptr, WHEN(c.m && c.m->FullBleed), nullptr},
    {"ES_FullBleed_PostCard", 0, CHECK("bFullBleed_PostCard"), nullptr, nullptr, WHEN(c.m && c.m->FullBleed_PostCard), nullptr},
};
const ViewRow kBasicTail[] = {
    {"ES_InTray", 0, nullptr, LIST(pInTray, "nDefaultSource"), nullptr, nullptr, nullptr},
    {"ES_MediaType", 0, nullptr, CELL(if (c.m) ModelText(out, c.m->pMediaType, Media(c).type)), nullptr, nullptr, nullptr},
    {"ES_MediaWeight", 0, nullptr, CELL(WeightText(c, out)), nullptr, WHEN(Media(c).copied && c.m && c.m->MediaWeight), nullptr},
    {"ES_MediaColor", 0, nullptr, CELL(if (c.m) ModelText(out, c.m->pMediaColor, Media(c).color)), nullptr,
     WHEN(Media(c).copied && c.m && c.m->MediaColor), nullptr},
    {"ES_MediaPrePunched", 0, nullptr, CELL(if (c.m) ModelText(out, c.m->pMediaPrePunched, Media(c).punched)), nullptr,
     WHEN(Media(c).copied && c.m && c.m->MediaPrePunched), nullptr},
    {"ES_EntryNameSetting_InTray", 0, nullptr, CELL(EntryName(c, "InTaryEntryName", out)), nullptr,
     WHEN(c.m && c.m->EntryPaperName && c.m->EntryPaperType == 1), nullptr},
    {"ES_HDDSave", 0, nullptr, LABEL(F(c, "bHDDSave"), "ES_HDDController", "ES_HDDEngine"), nullptr, WHEN(c.m && c.m->HDDSave), nullptr},
    {"ES_PopupDocNameDlg", 0, CHECK("bPopupDocNameDlg"), nullptr, nullptr, WHEN(c.m && c.m->PopupDocNameDlg), nullptr},
    {"ES_Copies", 0, nullptr, NUM("nCopies"), nullptr, nullptr, nullptr},
    {"ES_Collate", 0, CHECK("bCollate"), nullptr, nullptr, WHEN(c.m && c.m->Collate), nullptr},
    {"ES_JobOffset", 0, CHECK("bJobOffset"), nullptr, nullptr, WHEN(c.m && c.m->JobOffset), nullptr},
    {"ES_Offset_SortOn", 1, nullptr, nullptr, nullptr, WHEN(Offsets(c) && F(c, "bCollate")), nullptr},
    {"ES_Offset_SortOnCopies", 3, nullptr, NUM("Offset_SortOnCopies"), nullptr,
     WHEN(Offsets(c) && F(c, "bCollate") && F(c, "bOffset_SortOn") == 1), nullptr},
    {"ES_Offset_SortOnSheets", 3, nullptr, NUM("Offset_SortOnSheets"), nullptr,
     WHEN(Offsets(c) && F(c, "bCollate") && F(c, "bOffset_SortOn") != 1), nullptr},
    {"ES_Offset_SortOnSheetsCopies", 3, CHECK("bOffset_SortOnSheetsCopies"), nullptr, nullptr,
     WHEN(Offsets(c) && F(c, "bCollate") && F(c, "bOffset_SortOn") != 1), nullptr},
    {"ES_Offset_SortOff", 1, nullptr, nullptr, nullptr, WHEN(Offsets(c) && !F(c, "bCollate")), nullptr},
    {"ES_Offset_SortOffSheets", 3, nullptr,
     CELL(Number(out, F(c, "bOffset_SortOffCopiesRelay") ? F(c, "nCopies") : F(c, "Offset_SortOffSheets"))), nullptr,
     WHEN(Offsets(c) && !F(c, "bCollate")), nullptr},
    {"ES_Offset_SortOffCopiesRelay", 3, CHECK("bOffset_SortOffCopiesRelay"), nullptr, nullptr,
     WHEN(Offsets(c) && !F(c, "bCollate")), nullptr},
    {"ES_PaperOption1", 0, CHECK("bPaperOption1"), nullptr, nullptr, WHEN(c.m && c.m->PaperOption1), nullptr},
    {"ES_PaperOption2", 0, CHECK("bPaperOption2"), nullptr, nullptr, WHEN(c.m && c.m->PaperOption2), nullptr},
};

// ---- Layout tab ----
bool Poster(const ViewCtx& c) { return F(c, "nNup") >= 7 && F(c, "nNup") <= 9; }

void NupText(const ViewCtx& c, WCHAR* out) {
    const LONG v = F(c, "nNup");
    if (v >= 7 && v <= 9 && !(c.m && c.m->Poster)) return;
    const NupOptionItem* rows = SelectTextTable(c.param);
    if (!rows) rows = ProcNupList();
    RowText(reinterpret_cast<const BYTE*>(rows), sizeof(NupOptionItem), 48, NUP_LIST_ENTRIES + 1, v, out);
}

// 1 across, 0 along the paper's long side, -1 for no binding edge at all.
LONG LayoutDirection(const ViewCtx& c) {
    LONG nup = F(c, "bNup") ? F(c, "nNup") : 0;
    if (nup >= 7 && nup <= 9) nup = 0;
    const bool portrait = F(c, "nOrientation") == 1;
    if (nup >= 6) return -1;
    if (nup == 1 || nup == 3) return portrait ? 1 : 0;
    return portrait ? 0 : 1;
}

bool FourEdges(const ViewCtx& c) { return c.m && c.m->BindingEdge == 1; }

void BindingEdgeText(const ViewCtx& c, WCHAR* out) {
    const LONG v = F(c, "nBinding");
    if (!FourEdges(c)) {
        if (c.m) ModelText(out, c.m->pBindingEdge_MFP, v);
        return;
    }
    static const char* const kAlong[] = {"LongEdgeLeft", "LongEdgeRight", nullptr, nullptr, nullptr, nullptr, "ShortEdgeTop", "ShortEdgeBottom"};
    static const char* const kAcross[] = {nullptr, nullptr, "LongEdgeTop", "LongEdgeBottom", "ShortEdgeLeft", "ShortEdgeRight", nullptr, nullptr};
    const char* const* names = LayoutDirection(c) == 1 ? kAcross : kAlong;
    if (v < 0 || v > 7 || !names[v]) return;
    DWORD size = 0, capacity = 0;
    const BYTE* rows = FindBuiltInList(F(c, "nOrientation") == 1 ? "BindingEdge_PRN_Portrait" : "BindingEdge_PRN_Landscape", 1, &size, &capacity);
    for (DWORD i = 0; rows && i < capacity; ++i) {
        const BYTE* r = rows + static_cast<size_t>(i) * size;
        if (!r[4]) break;
        char name[33] = {};
        std::memcpy(name, r + 4, 32);
        if (std::strcmp(name, names[v]) != 0) continue;
        RowText(r, size, 48, 1, v, out);
        if (!out[0]) {
            WCHAR text[49] = {};
            std::memcpy(text, r + 48, 48 * sizeof(WCHAR));
            CopyCell(out, text);
        }
        return;
    }
}

bool Inch(const ViewCtx& c) { return F(c, "byImageShiftUnit") != 0; }
// An image-shift value: thousandths of an inch or tenths of a millimetre.
void Shift(const ViewCtx& c, const char* mm, const char* inch, WCHAR* out) {
    if (Inch(c)) Fixed(out, F(c, inch), 3);
    else Fixed(out, F(c, mm), 1);
}
// The second interval: hundredths of a millimetre or ten-thousandths of an inch, cut by the precision.
void Interval2(const ViewCtx& c, const char* mm, const char* inch, WCHAR* out) {
    const bool precise = F(c, "ImgShiftFronSide.bImgShiftPOD_Precision") != 0;
    if (Inch(c)) Fixed(out, F(c, inch), precise ? 4 : 3, precise ? 0 : 1);
    else Fixed(out, F(c, mm), precise ? 2 : 1, precise ? 0 : 1);
}
#define SHIFT(side, f) CELL(Shift(c, "ImgShift" side "Side." f, "ImgShift" side "Side." f "_Inch", out))
#define FRONT "Fron"
#define BACK "Back"

bool BookletRows(const ViewCtx& c) {
    const LONG d = F(c, "nDuplex");
    return c.m && c.m->BookletPrint == 1 && (d == 3 || d == 4);
}

void BindingShift(const ViewCtx& c, const char* mm, const char* inch, WCHAR* out) {
    if (F(c, "byBindingUnit")) Fixed(out, F(c, inch), 2);
    else Number(out, F(c, mm));
}


const ViewRow kLayoutHead[] = {
    {"ES_Nup", 0, CHECK("bNup"), CELL(NupText(c, out)), nullptr, nullptr, nullptr},
    {"ES_PosterMarginLine", 1, CHECK("nPosterMarginLine"), nullptr, nullptr, WHEN(Poster(c)), nullptr},
    {"ES_NupStyle", 1, nullptr, TABLE("NupStyle", "nPageLayout"), nullptr, WHEN(!Poster(c)), nullptr},
    {"ES_BorderLine", 1, CHECK("bNupBorder_ui"), TABLE("BorderLine", "bPageBorder"), nullptr, WHEN(!Poster(c)), nullptr},
    {"ES_Combination", 0, CHECK("bLayout"), LIST(pCombination, "nLayoutMode"), nullptr, WHEN(c.m && c.m->Engine2in1), nullptr},
    {"ES_Rotate180", 0, CHECK("bRotate180"), nullptr, nullptr, WHEN(c.m && (c.m->Rotate180 == 1 || c.m->Rotate180 == 2)), nullptr},
    {"ES_SaveBlankPaper", 0, CHECK("bStopBlankPaper"), nullptr, nullptr, WHEN(c.m && c.m->SaveBlankPaper), nullptr},
    {"ES_Chapter", 0, CHECK("bChapterMode"), nullptr, nullptr, WHEN(c.m && c.m->Chapter), nullptr},
};
const ViewRow kLayoutMiddle[] = {
    {"ES_DoubleSides", 0, nullptr, LIST(pDoubleSides, "nDuplex"), nullptr, nullptr, nullptr},
    {"ES_AdhesiveBind", 0, CHECK("bMusenToji"), nullptr, nullptr, WHEN(c.m && c.m->AdhesiveBind), nullptr},
    {"ES_BookletBinding", 1, nullptr,
     CELL(TableText(out, F(c, "nOrientation") == 1 ? "BookletBinding_Port" : "BookletBinding_Land", F(c, "nBookletOrder"))),
     nullptr, WHEN(BookletRows(c)), nullptr},
    {"ES_BookletBorder", 1, CHECK("bBookletBorder"), nullptr, nullptr, WHEN(BookletRows(c)), nullptr},
    {"ES_BindingEdge", 0, nullptr, CELL(BindingEdgeText(c, out)), nullptr, WHEN(!FourEdges(c) || LayoutDirection(c) != -1), nullptr},
    {"ES_BindingShift", 0, CHECK("bBinding"), nullptr, nullptr, WHEN(c.m && c.m->BindingShift), nullptr},
    {"ES_BindShift_Mode", 1, nullptr, LABEL(F(c, "nBindingMode"), "ES_BindShift_Auto", "ES_BindShift_Parallel"), nullptr,
     WHEN(c.m && c.m->BindingShift), nullptr},
    {"ES_BindShift_Unit", 1, nullptr, LABEL(F(c, "byBindingUnit"), "ES_BindShift_Inch", "ES_BindShift_MM"), nullptr,
     WHEN(c.m && c.m->BindingShift), nullptr},
    {"ES_BindShift_Front", 1, nullptr, CELL(BindingShift(c, "nBindingUp", "nBindingUp_Inch", out)), nullptr,
     WHEN(c.m && c.m->BindingShift), nullptr},
    {"ES_BindShift_Back", 1, nullptr, CELL(BindingShift(c, "nBindingDown", "nBindingDown_Inch", out)), nullptr,
     WHEN(c.m && c.m->BindingShift), nullptr},
    {"ES_BindShift_Same", 1, CHECK("bBindingSame"), nullptr, nullptr, WHEN(c.m && c.m->BindingShift), nullptr},
    {"ES_ImageShift", 0, CHECK("bImgShift"), nullptr, nullptr, WHEN(c.m && c.m->ImageShift), nullptr},
};
bool BackRows(const ViewCtx& c) { return !F(c, "bImgShiftBackAuto"); }
#define UNIT_CELL LABEL(Inch(c), "ES_ImgShiftMFP_Inch", "ES_ImgShiftMFP_MM")
const ViewRow kShiftPod[] = {
    {"ES_ImgShiftMFP_Unit", 1, nullptr, UNIT_CELL, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Front", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_FrontR", 2, nullptr, SHIFT(FRONT, "nX"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_FrontT", 2, nullptr, SHIFT(FRONT, "nY"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Back", 1, nullptr, nullptr, nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_BackR", 2, nullptr, SHIFT(BACK, "nX"), nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_BackT", 2, nullptr, SHIFT(BACK, "nY"), nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftMFP_Auto", 1, CHECK("bImgShiftBackAuto"), nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_Tab1", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Front", 2, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_FrontI", 3, nullptr, SHIFT(FRONT, "nInterval"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Back", 2, nullptr, nullptr, nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftMFP_BackI", 3, nullptr, SHIFT(BACK, "nInterval"), nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_Tab2", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Front", 2, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_FrontI", 3, nullptr, CELL(Interval2(c, "ImgShiftFronSide.nInterval2", "ImgShiftFronSide.nInterval2_Inch", out)),
     nullptr, nullptr, nullptr},
    {"ES_ImgShiftPOD_Precision", 3, CHECK("ImgShiftFronSide.bImgShiftPOD_Precision"), nullptr, nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_FrontO", 3, nullptr, SHIFT(FRONT, "nOffset"), nullptr, nullptr, nullptr},
    {"ES_ImgShiftMFP_Back", 2, nullptr, nullptr, nullptr, WHEN(BackRows(c)), nullptr},
    {"ES_ImgShiftPOD_BackI", 3, nullptr, CELL(Interval2(c, "ImgShiftBackSide.nInterval2", "ImgShiftBackSide.nInterval2_Inch", out)),
     nullptr, WHEN(BackRows(c)), nullptr},
};
bool DriverShift(const ViewCtx& c) { return !F(c, "nImgShiftSetting"); }
const ViewRow kShiftMfp[] = {
    {"ES_ImgShiftMFP_Setup", 1, nullptr, LABEL(F(c, "nImgShiftSetting"), "ES_ImgShiftMFP_Printer", "ES_ImgShiftMFP_Driver"), nullptr,
     WHEN(c.m && c.m->ImageShift_SwitchSetup), nullptr},
    {"ES_ImgShiftMFP_Unit", 1, nullptr, UNIT_CELL, nullptr, WHEN(DriverShift(c)), nullptr},
    {"ES_ImgShiftMFP_Front", 1, nullptr, nullptr, nullptr, WHEN(DriverShift(c)), nullptr},
    {nullptr, 2, nullptr, SHIFT(FRONT, "nX"), nullptr, WHEN(DriverShift(c)),
     PICK(F(c, "ImgShiftFronSide.byHShift") == 1 ? "ES_ImgShiftMFP_FrontR" : "ES_ImgShiftMFP_FrontL")},
    {nullptr, 2, nullptr, SHIFT(FRONT, "nY"), nullptr, WHEN(DriverShift(c)),
     PICK(F(c, "ImgShiftFronSide.byVShift") == 1 ? "ES_ImgShiftMFP_FrontB" : "ES_ImgShiftMFP_FrontT")},
    {"ES_ImgShiftMFP_FrontI", 2, nullptr, SHIFT(FRONT, "nInterval"), nullptr, WHEN(DriverShift(c)), nullptr},
    {"ES_ImgShiftMFP_FrontO", 2, nullptr, SHIFT(FRONT, "nOffset"), nullptr, WHEN(DriverShift(c) && c.m && c.m->ImgShiftMFP_FrontO), nullptr},
    {"ES_ImgShiftMFP_Back", 1, nullptr, nullptr, nullptr, WHEN(DriverShift(c) && BackRows(c)), nullptr},
    {nullptr, 2, nullptr, SHIFT(BACK, "nX"), nullptr, WHEN(DriverShift(c) && BackRows(c)),
     PICK(F(c, "ImgShiftBackSide.byHShift") == 1 ? "ES_ImgShiftMFP_BackR" : "ES_ImgShiftMFP_BackL")},
    {nullptr, 2, nullptr, SHIFT(BACK, "nY"), nullptr, WHEN(DriverShift(c) && BackRows(c)),
     PICK(F(c, "ImgShiftBackSide.byVShift") == 1 ? "ES_ImgShiftMFP_BackB" : "ES_ImgShiftMFP_BackT")},
    {"ES_ImgShiftMFP_BackI", 2, nullptr, SHIFT(BACK, "nInterval"), nullptr,
     WHEN(DriverShift(c) && BackRows(c) && c.m && c.m->ImgShiftMFP_BackI), nullptr},
    {"ES_ImgShiftMFP_BackO", 2, nullptr, SHIFT(BACK, "nOffset"), nullptr,
     WHEN(DriverShift(c) && BackRows(c) && c.m && c.m->ImgShiftMFP_BackO), nullptr},
    {"ES_ImgShiftMFP_Auto", 1, CHECK("bImgShiftBackAuto"), nullptr, nullptr, WHEN(DriverShift(c)), nullptr},
};
const ViewRow kLayoutTail[] = {
    {"ES_TABImageShift", 0, CHECK("bTABImageShift"), nullptr, nullptr, WHEN(c.m && c.m->TABImageShift), nullptr},
    {"ES_TABImageShiftValue", 1, nullptr, TENTHS("nTABWidth_mm"), nullptr, WHEN(c.m && c.m->TABImageShift), nullptr},
    {"ES_PrintPositionSetting", 0, nullptr,
     CELL(const LONG p = F(c, "nPrintPosition");
          if (p >= 0 && p <= 2) LabelText(out, p == 0 ? "ES_PrnPos_TopEdge" : p == 1 ? "ES_PrnPos_Center" : "ES_PrnPos_BackEdge")),
     nullptr, WHEN(c.m && c.m->PrintPosition), nullptr},
};

// ---- Finisher tab ----
// A length shown with up to `decimals` decimals, trailing zeros (and a bare point) dropped.
void Trimmed(LONG v, LONG divisor, WCHAR* out) {
    WCHAR text[64] = {};
    FormatDecimalFraction(v, divisor, text, 64);
    CopyCell(out, text);
}

void AppendSize(WCHAR* out, const WCHAR* name, const WCHAR* w, const WCHAR* l, bool inch) {
    WCHAR unit[4] = {};
    if (inch) MultiByteToWideChar(CP_ACP, 0, "\"", -1, unit, 4);
    else AsciiCell(unit, "mm");
    std::u16string text = name;
    text += u" (";
    text += w;
    text += u"x";
    text += l;
    text += unit;
    text += u")";
    CopyCell(out, text.c_str());
}

void CoverSizeText(const ViewCtx& c, WCHAR* out) {
    if (!c.m) return;
    const LONG index = F(c, "PBCoverPPFValue.nPPFIndex");
    const CoverSizeRecord* rows = c.m->pPBCoverSize;
    auto rowText = [&](int i, WCHAR* text) {
        text[0] = 0;
        for (int k = 0; rows && k <= i; ++k)
            if (!rows[k].szName[0]) return;
        if (!rows) return;
        WCHAR t[73] = {};
        std::memcpy(t, reinterpret_cast<const BYTE*>(rows + i) + 48, 72 * sizeof(WCHAR));
        CopyCell(text, t);
    };
    if (index == 0) {
        rowText(0, out);
        return;
    }
    if (index != 510) {
        T(c, "PBCoverPPFValue.szPPFName", out);
        return;
    }
    WCHAR name[kCell], w[kCell], l[kCell];
    rowText(1, name);
    const bool inch = F(c, "byPB_UserPaperUnit") != 0;
    if (inch) {
        const LONG d = c.m->FigureType == 1 ? 1000 : 100;
        Trimmed(F(c, "sizPB_UserPaperIN.cx"), d, w);
        Trimmed(F(c, "sizPB_UserPaperIN.cy"), d, l);
    } else {
        Trimmed(F(c, "sizPB_UserPaperMM.cx"), 10, w);
        Trimmed(F(c, "sizPB_UserPaperMM.cy"), 10, l);
    }
    AppendSize(out, name, w, l, inch);
}

bool Perfect(const ViewCtx& c) { return c.m && c.m->PerfectBinding; }

const ViewRow kFinisher[] = {
    {"ES_Staple", 0, CHECK("bStaple"), LIST(pStaple, "nStapleMode"), nullptr, WHEN(c.m && c.m->Staple), nullptr},
    {"ES_StapleWidth", 1, nullptr, LIST(pStapleWidth, "nStapleWidth"), nullptr, WHEN(c.m && c.m->StapleWidth), nullptr},
    {"ES_HolePunch", 0, CHECK("bPunch"), LIST(pHolePunch, "nPunchNum"), nullptr, WHEN(c.m && c.m->HolePunch), nullptr},
    {"ES_Folding", 0, CHECK("bFolding"), LIST(pFolding, "nFoldingMode"), nullptr, WHEN(c.m && c.m->Folding), nullptr},
    {"ES_CenterStaple", 0, CHECK("bCenterStapleFold"), nullptr, nullptr, WHEN(c.m && c.m->CenterStaple), nullptr},
    {"ES_CenterErase", 0, CHECK("bCenterErase"), nullptr, nullptr, WHEN(c.m && c.m->CenterErase), nullptr},
    {"ES_Trim", 0, CHECK("bTrim"), nullptr, nullptr, WHEN(c.m && c.m->Trim), nullptr},
    {"ES_DivideOutput", 0, CHECK("bPageLoop"), nullptr, nullptr, WHEN(c.m && c.m->DivideOutput), nullptr},
    {"ES_DivideFinish", 1, nullptr, NUM("nPageLoopNum"), nullptr, WHEN(c.m && c.m->DivideOutput), nullptr},
    {"ES_OutputTray", 0, nullptr, LIST(pOutputTray, "nOutBin"), nullptr, WHEN(c.m && c.m->OutputTray), nullptr},
    {"ES_OutputOrder", 0, nullptr, LIST(pOutputOrder, "nOutputMode"), nullptr, WHEN(c.m && c.m->OutputOrder), nullptr},
    {"ES_PaperArrangement", 0, nullptr, LIST(pPaperArrangement, "bPaperArrangement"), nullptr, WHEN(c.m && c.m->PaperArrangement), nullptr},
    {"ES_TabPaperEjection", 0, CHECK("nTabPaperEjection"), nullptr, nullptr, WHEN(c.m && c.m->TabPaperEjection), nullptr},
    {"ES_PileMode", 0, CHECK("bPileMode"), nullptr, nullptr, WHEN(c.m && c.m->PileMode), nullptr},
    {"ES_Tandem", 0, CHECK("bTandem"), nullptr, nullptr, WHEN(c.m && c.m->Tandem), nullptr},
    {"ES_RingBinding", 0, CHECK("bRingBinding"), nullptr, nullptr, WHEN(c.m && c.m->RingBinding), nullptr},
    {"ES_RB_FrontFace", 1, nullptr, LABEL(F(c, "bRB_FrontFace"), "ES_RB_FrontFaceIn", "ES_RB_FrontFaceOut"), nullptr,
     WHEN(c.m && c.m->RingBinding), nullptr},
    {"ES_RB_BackFace", 1, nullptr, LABEL(F(c, "bRB_BackFace"), "ES_RB_BackFaceIn", "ES_RB_BackFaceOut"), nullptr,
     WHEN(c.m && c.m->RingBinding), nullptr},
    {"ES_PerfectBinding", 0, CHECK("bPerfectBinding"), nullptr, nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverMode", 1, nullptr, TABLE("PBCoverMode", "nCoverMode"), nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverTray", 1, nullptr, LIST(pPBCoverTray, "nCoverTray"), nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverSize", 1, nullptr, CELL(CoverSizeText(c, out)), nullptr,
     WHEN(Perfect(c) && c.m->PBCoverSize && c.m->EntryPaperType == 2), nullptr},
    {"ES_EntryNameSetting_PBTray", 1, nullptr, CELL(EntryName(c, "PBTaryEntryName", out)), nullptr,
     WHEN(Perfect(c) && c.m->EntryPaperName && c.m->EntryPaperType == 1), nullptr},
    {"ES_PBCoverGlossyMode", 1, CHECK("bCoverGlossyMode"), nullptr, nullptr, WHEN(Perfect(c) && c.m->PBCoverGlossyMode), nullptr},
    {"ES_PBCoverDuplex", 1, CHECK("bCoverDuplex"), nullptr, nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverTriming", 1, CHECK("bCoverTrim"), nullptr, nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBSpinWidth", 1, nullptr, TENTHS("nSpinWidth_mm"), nullptr, WHEN(Perfect(c)), nullptr},
};

// ---- Cover Page tab ----
void CoverMode(const ViewCtx& c, bool front, WCHAR* out) {
    const LONG v = F(c, front ? "nFrontCoverMode" : "nBackCoverMode");
    if (c.m && (front ? c.m->FCoverPrint : c.m->BCoverPrint) == 1) TableText(out, front ? "FrontCover" : "BackCover", v);
    else if (c.m) ModelText(out, front ? c.m->pFCover : c.m->pBCover, v);
}

bool Entries(const ViewCtx& c) { return c.m && c.m->EntryPaperName && c.m->EntryPaperType == 1; }

// The name of per-page list `number` (1 to 10): the list's own, else the table's text.
void PerPageListName(const ViewCtx& c, LONG number, WCHAR* out) {
    out[0] = 0;
    const PerPageList* head = number >= 1 && number <= SETTINGS_PER_PAGE_LISTS ? c.w->pLists[number - 1] : nullptr;
    if (head) {
        WCHAR name[INTER_SHEET_NAME_CHARS + 1] = {};
        std::memcpy(name, head->szName, sizeof head->szName);
        CopyCell(out, name);
    }
    if (!out[0]) TableText(out, "PerPageSetting", number);
}

const ViewRow kCoverHead[] = {
    {"ES_FrontCover", 0, CHECK("bFrontCover"), CELL(CoverMode(c, true, out)), nullptr, nullptr, nullptr},
    {"ES_FCoverTray", 1, nullptr, LIST(pFCoverTray, "nFrontCoverTray"), nullptr, nullptr, nullptr},
    {"ES_EntryNameSetting_FCTray", 1, nullptr, CELL(EntryName(c, "FCTaryEntryName", out)), nullptr, WHEN(Entries(c)), nullptr},
    {"ES_FCover_PaperProfile", 1, nullptr, CELL(ProfileName(c, "FCoverPPFValue", "FCover_PaperProfile", "FCover_PaperProfileNoSet", out)), nullptr,
     WHEN(c.m && c.m->FCover_PaperProfile && c.m->EntryPaperType == 2), nullptr},
    {"ES_BackCover", 0, CHECK("bBackCover"), CELL(CoverMode(c, false, out)), nullptr, nullptr, nullptr},
    {"ES_BCoverTray", 1, nullptr, LIST(pBCoverTray, "nBackCoverTray"), nullptr, nullptr, nullptr},
    {"ES_EntryNameSetting_BCTray", 1, nullptr, CELL(EntryName(c, "BCTaryEntryName", out)), nullptr, WHEN(Entries(c)), nullptr},
    {"ES_BCover_PaperProfile", 1, nullptr, CELL(ProfileName(c, "BCoverPPFValue", "BCover_PaperProfile", "BCover_PaperProfileNoSet", out)), nullptr,
     WHEN(c.m && c.m->BCover_PaperProfile && c.m->EntryPaperType == 2), nullptr},
    {"ES_PIFrontCover", 0, CHECK("CoverMFP.bPIFCover"), LIST(pPIFrontCover, "CoverMFP.nPIFCoverTray"), nullptr,
     WHEN(c.m && c.m->PICover), nullptr},
    {"ES_PIFInsertPage", 1, nullptr, NUM("CoverMFP.nPIFCoverNum"), nullptr, WHEN(c.m && c.m->PICover && c.m->PICover_InsertPage), nullptr},
    {"ES_PIBackCover", 0, CHECK("CoverMFP.bPIBCover"), LIST(pPIBackCover, "CoverMFP.nPIBCoverTray"), nullptr,
     WHEN(c.m && c.m->PICover), nullptr},
    {"ES_PIBInsertPage", 1, nullptr, NUM("CoverMFP.nPIBCoverNum"), nullptr, WHEN(c.m && c.m->PICover && c.m->PICover_InsertPage), nullptr},
    {"ES_PerPageSetting", 0, CHECK("CoverMFP.bUsePerPageSet"), CELL(PerPageListName(c, F(c, "CoverMFP.nPerPageList"), out)),
     nullptr, WHEN(c.m && c.m->PerPageSetting), nullptr},
};
const ViewRow kCoverTail[] = {
    {"ES_OHP_Interleave", 0, CHECK("bOHP"), LIST(pOHP_Interleave, "nOHPMode"), nullptr, WHEN(c.m && c.m->OHP_Interleave), nullptr},
    {"ES_OHPIntTray", 1, nullptr, LIST(pOHPIntTray, "nOHPTray"), nullptr, WHEN(c.m && c.m->OHP_Interleave), nullptr},
};

// ---- Watermarks/Forms tab ----
// Date and time text: the table rows without their first and last character.
void DateTimeText(const ViewCtx& c, const char* prefix, WCHAR* out) {
    char date[96], timeFlag[96], time[96];
    std::snprintf(date, sizeof date, "%s.wDateFormat", prefix);
    std::snprintf(timeFlag, sizeof timeFlag, "%s.bTimeFormat", prefix);
    std::snprintf(time, sizeof time, "%s.wTimeFormat", prefix);
    WCHAR d[kCell] = {}, t[kCell] = {};
    TableText(d, "DateFormat", F(c, date));
    TableText(t, "TimeFormat", F(c, time));
    out[0] = 0;
    auto inner = [](const WCHAR* s) {
        std::u16string text = s;
        return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::u16string();
    };
    if (!d[0] || !t[0]) return;
    std::u16string text = inner(d);
    if (F(c, timeFlag)) text += u" " + inner(t);
    CopyCell(out, text.c_str());
}

// A row of a copy-protect string or pattern table (146 bytes: device flag at 144, in use at 145).
void ProtectText(const char* table, LONG v, int rows, WCHAR* out) {
    out[0] = 0;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(table, 1, &size, &capacity);
    for (DWORD i = 0; list && size >= 146 && i < capacity; ++i) {
        const BYTE* r = list + static_cast<size_t>(i) * size;
        DWORD dwSize;
        std::memcpy(&dwSize, r, 4);
        if (!dwSize || !r[4]) return;
        LONG value;
        std::memcpy(&value, r + 36, 4);
        const bool device = r[144] != 0;
        if (value != v || (rows == 1 && !device) || (rows == 0 && device)) continue;
        WCHAR text[48] = {};
        std::memcpy(text, r + 48, 47 * sizeof(WCHAR));
        // A device string in use that has no text: the search goes on.
        if (device && r[145] && !text[0]) continue;
        if (device && r[145]) {
            std::u16string marked = u"*";
            marked += text;
            CopyCell(out, marked.c_str());
        } else {
            CopyCell(out, text);
        }
        return;
    }
}

// rows: 1 device rows only, 0 the other rows only, 2 all.
void ProtectString(const ViewCtx& c, const char* table, bool security, WCHAR* out) {
    if (security) ProtectText(table, F(c, "nFixedStamp"), 2, out);
    else if (F(c, "nStampType")) ProtectText(table, F(c, "nRecordStamp"), 1, out);
    else ProtectText(table, F(c, "nFixedStamp"), 0, out);
}

void WatermarkTitle(const ViewCtx& c, WCHAR* out) {
    if (F(c, "bWmk")) {
        T(c, "WmkInfo.szWmkTitle", out);
        return;
    }
    const LONG pos = F(c, "wWmkListPos");
    if (pos >= 0 && static_cast<DWORD>(pos) < c.w->nOrder && c.w->pOrder) {
        WCHAR name[33] = {};
        std::memcpy(name, c.w->pOrder[pos].szName, 32 * sizeof(WCHAR));
        CopyCell(out, name);
    }
}

// The file name with its extension of a path.
std::u16string FileName(const WCHAR* path) {
    std::u16string p = path;
    const size_t at = p.find_last_of(u"\\/");
    return at == std::u16string::npos ? p : p.substr(at + 1);
}

// The form name in a form file's header; empty when it cannot be read.
std::u16string FormName(const WCHAR* path) {
    FormFileHeader h;
    std::memset(&h, 0, sizeof h);
    if (!ReadFormFileHeader(path, &h)) return {};
    char name[sizeof h.szName + 1] = {};
    std::memcpy(name, h.szName, sizeof h.szName);
    WCHAR wide[kCell] = {};
    if (name[0]) {
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide, static_cast<int>(kCell));
    } else {
        WCHAR own[65] = {};
        std::memcpy(own, h.szWideName, sizeof h.szWideName);
        CopyCell(wide, own);
    }
    return wide;
}

void FormItemPath(const OverlayFormItem& item, WCHAR (&path)[521]) {
    std::memcpy(path, item.szPath, sizeof item.szPath);
    path[520] = 0;
}

void DeviceFormTexts(const ViewCtx& c, const OverlayFormItem& item, WCHAR* name, WCHAR* form, WCHAR* where) {
    char n[42] = {}, f[65] = {};
    std::memcpy(n, item.szFname, 41);
    std::memcpy(f, item.szFormName, 64);
    MultiByteToWideChar(CP_ACP, 0, n, -1, name, static_cast<int>(kCell));
    MultiByteToWideChar(CP_ACP, 0, f, -1, form, static_cast<int>(kCell));
    where[0] = 0;
    if (c.m) ModelText(where, c.m->pOvlForm_Location, static_cast<LONG>(item.dwSrcType));
}

void ChosenForm(const ViewCtx& c, WCHAR* out) {
    const LONG pos = F(c, "nFormListPos");
    if (!F(c, "bOverlay") || pos < 0 || static_cast<DWORD>(pos) >= c.w->nForms || !c.w->pForms || !c.m) return;
    const OverlayFormItem& item = c.w->pForms[pos];
    std::u16string text;
    if (c.m->Overlay_DlgType == 1) {
        WCHAR path[521];
        FormItemPath(item, path);
        text = FileName(path).substr(0, kCell - 1);
        const std::u16string form = FormName(path);
        if (!form.empty()) text += u" (" + form + u")";
    } else {
        WCHAR name[kCell], form[kCell], where[kCell];
        DeviceFormTexts(c, item, name, form, where);
        text = name;
        if (form[0]) text += std::u16string(u" (") + form + u")";
        text += std::u16string(u" ") + where;
    }
    CopyCell(out, text.c_str());
}

bool Wmk(const ViewCtx& c) { return F(c, "bWmk") != 0; }
bool Mono(const ViewCtx& c) { return c.m && c.m->WatermarkColor == 2; }

const ViewRow kWatermark[] = {
    {"ES_Watermark", 0, CHECK("bWmk"), CELL(WatermarkTitle(c, out)), nullptr, nullptr, nullptr},
    {"ES_WM_String", 1, nullptr, TEXT("WmkInfo.szWmkStr"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Font", 1, nullptr, TEXT("WmkInfo.szFontName"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Style", 1, nullptr, TABLE("WM_Style", "WmkInfo.nStyle"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_TextDensity", 1, nullptr, CELL(Number(out, 255 - (F(c, "WmkInfo.crColor") & 0xFF))), nullptr, WHEN(Wmk(c) && Mono(c)), nullptr},
    {"ES_WM_Color", 1, nullptr, TABLE("WM_Color", "WmkInfo.crColor"), nullptr, WHEN(Wmk(c) && !Mono(c)), nullptr},
    {"ES_WM_Size", 1, nullptr, NUM("WmkInfo.wSize"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Box", 1, nullptr, TABLE("WM_Box", "WmkInfo.wFrame"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Position", 1, nullptr, nullptr, nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Pos_X", 2, nullptr, NUM("WmkInfo.ptWmkPos.x"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Pos_Y", 2, nullptr, NUM("WmkInfo.ptWmkPos.y"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Angle", 1, nullptr, NUM("WmkInfo.nAngle"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Transparent", 1, CHECK("WmkInfo.bBkGrnd"), nullptr, nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_FirstPage", 1, CHECK("WmkInfo.bFstPg"), nullptr, nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Repeat", 1, CHECK("WmkInfo.bMultiStamp"), nullptr, nullptr, WHEN(Wmk(c)), nullptr},
};
bool Cpde(const ViewCtx& c) { return F(c, "bCopyProtect") != 0; }
const ViewRow kProtectDriver[] = {
    {"ES_CopyProtect", 0, CHECK("bCopyProtect"), nullptr, nullptr, nullptr, nullptr},
    {"ES_CPDE_Effect", 1, nullptr, TABLE("CPE_CP_Effect", "nPattern"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Placement", 1, nullptr, TABLE("CPE_CP_Placement", "nCPE_CP_Placement"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Pattern", 1, nullptr, CELL(ProtectText("CPE_CP_Pattern", F(c, "nBackPattern"), 1, out)), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Color", 1, nullptr, TABLE("CPE_CP_Color", "nCPE_CP_Color"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_String", 1, nullptr,
     CELL(if (F(c, "nFixedStamp") == 100) T(c, "szCPText", out); else ProtectString(c, "CPE_String", false, out)), nullptr,
     WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Font", 1, nullptr, TEXT("szCPFontName"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_TextSize", 1, nullptr, TABLE("CPE_TextSize", "nPatternSize"), nullptr, WHEN(Cpde(c)), nullptr},
};
LONG OverlayMode(const ViewCtx& c) { return c.m ? c.m->Overlay_DlgType : -1; }
bool DeviceOverlays(const ViewCtx& c) { return OverlayMode(c) == 2 && F(c, "nOverlay_Switch_op") == 3; }
bool HostOverlays(const ViewCtx& c) { return OverlayMode(c) == 1 || (OverlayMode(c) == 2 && F(c, "nOverlay_Switch_op") != 3); }
const ViewRow kOverlay[] = {
    {"ES_Ovl_Create", 0, CHECK("bCreateForm"), nullptr, nullptr, WHEN(OverlayMode(c) == 1), nullptr},
    {"ES_Overlay", 0, CHECK("bOverlay"), CELL(ChosenForm(c, out)), nullptr, WHEN(OverlayMode(c) == 1 || OverlayMode(c) == 0), nullptr},
    {"ES_Overlay_Switch", 0, nullptr, TABLE("Overlay_Switch", "nOverlay_Switch_op"), nullptr, WHEN(OverlayMode(c) == 2), nullptr},
    {"ES_DevOvlSurfacePrint", 1, CHECK("DevOvlInfo.bDevOvlSurfacePrint"), nullptr, nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlSurfaceSelColor", 2, nullptr, TABLE("DevOvlSurfaceSelColor", "DevOvlInfo.DevOvlSurface.nDevOvlColor"), nullptr,
     WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlSurfaceSelDensity", 2, nullptr, NUM("DevOvlInfo.DevOvlSurface.nDevOvlDensity"), nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlSurfaceSelPlacement", 2, nullptr, TABLE("DevOvlSurfaceSelPlacement", "DevOvlInfo.DevOvlSurface.nDevOvlPlacement"),
     nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackPrint", 1, CHECK("DevOvlInfo.bDevOvlBackPrint"), nullptr, nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackSelColor", 2, nullptr, TABLE("DevOvlBackSelColor", "DevOvlInfo.DevOvlBack.nDevOvlColor"), nullptr,
     WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackSelDensity", 2, nullptr, NUM("DevOvlInfo.DevOvlBack.nDevOvlDensity"), nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackSelPlacement", 2, nullptr, TABLE("DevOvlBackSelPlacement", "DevOvlInfo.DevOvlBack.nDevOvlPlacement"), nullptr,
     WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlPages", 1, nullptr, TABLE("DevOvlPages", "DevOvlInfo.nDevOvlPages"), nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_Ovl_Pages", 1, nullptr,
     CELL(TableText(out, "Ovl_Pages", F(c, "nOverlay") == 3 && c.m->SoftOverlay_DlgType == 2 ? 0 : F(c, "nOverlay"))), nullptr,
     WHEN(HostOverlays(c)), nullptr},
    {"ES_Ovl_Placement", 1, nullptr, TABLE("Ovl_Placement", "nFormLaying"), nullptr, WHEN(HostOverlays(c)), nullptr},
    {"ES_Ovl_OtherPages", 1, CHECK("bEnable2p"), nullptr, nullptr, WHEN(HostOverlays(c) && c.m->SoftOverlay_DlgType == 2), nullptr},
};
bool Numbering(const ViewCtx& c) { return c.m && c.m->HeaderFooterNumber_Number; }
bool ProtectEnable(const ViewCtx& c) { return c.m && c.m->CopyProtect == 1; }
bool Security(const ViewCtx& c) { return c.m && c.m->CopyProtect == 2; }
const ViewRow kNumbering[] = {
    {"ES_Numbering", 0, CHECK("bNumbering"), nullptr, nullptr, WHEN(Numbering(c)), nullptr},
    {"ES_NME_Type", 2, nullptr, TABLE("NME_Type", "nNumberingType"), nullptr, WHEN(Numbering(c) && c.m->NumberDlg_Type), nullptr},
    {"ES_NME_PagetoPrint", 2, nullptr, TABLE("NME_PagetoPrint", "nNumberingMode"), nullptr, WHEN(Numbering(c)), nullptr},
    {"ES_NME_StartNumber", 2, nullptr, NUM("nNumberingStartNum"), nullptr, WHEN(Numbering(c)), nullptr},
    {"ES_NME_Density", 2, nullptr, LIST(pNME_Density, "nNumberingDensity"), nullptr, WHEN(Numbering(c) && c.m->NumberDlg_Color), nullptr},
};
const ViewRow kProtectEnable[] = {
    {"ES_CopyProtect", 0, CHECK("bCopyProtect"), nullptr, nullptr, WHEN(ProtectEnable(c)), nullptr},
    {"ES_CPE_String", 1, nullptr, CELL(ProtectString(c, "CPE_String", false, out)), nullptr, WHEN(ProtectEnable(c)), nullptr},
    {"ES_CPE_CP_Pattern", 1, nullptr, CELL(ProtectText("CPE_CP_Pattern", F(c, "nBackPattern"), 1, out)), nullptr,
     WHEN(ProtectEnable(c) && F(c, "bCompositeMethod")), nullptr},
};
bool SecurityPattern(const ViewCtx& c) { return Security(c) && F(c, "nCSE_CopyProtectOp") != 4; }
const ViewRow kSecurity[] = {
    {"ES_CopySecurity", 0, CHECK("bCopyProtect"), TABLE("CopyProtect_op", "nCSE_CopyProtectOp"), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_Type", 1, nullptr, nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_String", 3, CHECK("bStamp"), CELL(ProtectString(c, "CSE_String", true, out)), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_DateTime", 3, CHECK("bTimeDate"), CELL(DateTimeText(c, "CP_DateTime", out)), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_SerialNumber", 3, CHECK("bSerialNo"), nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_DistributionNumber", 3, CHECK("bDistributionNumber"), LABEL(true, "ES_CSE_StartNumber", nullptr),
     CELL(char t[16]; std::snprintf(t, sizeof t, F(c, "bDigit") ? "%ld" : "%08ld", static_cast<long>(F(c, "dwStartNumber")));
          AsciiCell(out, t)),
     WHEN(Security(c)), nullptr},
    {"ES_CSE_JobNumber", 3, CHECK("bJobNumber"), nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_Detail", 1, nullptr, nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_TextSize", 3, nullptr, TABLE("CSE_TextSize", "nPatternSize"), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_TextAngle", 3, nullptr, TABLE("CSE_TextAngle", "nAngle"), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_CP_Placement", 3, nullptr, TABLE("CSE_CP_Placement", "nCPE_CP_Placement"), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_CP_Pattern", 3, nullptr, CELL(ProtectText("CSE_CP_Pattern", F(c, "nBackPattern"), 1, out)), nullptr,
     WHEN(SecurityPattern(c)), nullptr},
    {"ES_CSE_CP_Effect", 3, nullptr, TABLE("CSE_CP_Effect", "nPattern"), nullptr, WHEN(SecurityPattern(c)), nullptr},
};
LONG DtType(const ViewCtx& c) { return c.m ? c.m->DateTimePage_DlgType : 0; }
bool Dt13(const ViewCtx& c) { return DtType(c) == 1 || DtType(c) == 3; }
bool DtColor(const ViewCtx& c) { return c.m && c.m->DateTimePageColor == 1; }
bool Dpe(const ViewCtx& c) { return c.m && c.m->DateTimePage; }
bool PageType(const ViewCtx& c, LONG t) { return c.m && c.m->PageNumberType == t; }

void NumberingStart(const ViewCtx& c, WCHAR* out) { FormatNumberingText(c.o, out); }
void PageNumberStart(const ViewCtx& c, WCHAR* out) { FormatPageNumberText(c.o, out); }

const ViewRow kDatePages[] = {
    {"ES_DPE_Numbering", 0, CHECK("DateTimePageNo.bNumbering"), nullptr, nullptr, WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_NumberingStartNum", 1, nullptr, CELL(NumberingStart(c, out)), nullptr, WHEN(DtType(c) == 3), nullptr},
    {"ES_NME2_FontSize", 2, nullptr, TABLE("NME2_FontSize", "DateTimePageNo.nNM_FontSize"), nullptr, WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_Numbering_PagetoPrint", 1, nullptr, TABLE("DPE_Numbering_PagetoPrint", "DateTimePageNo.nNM_PagetoPrint"), nullptr,
     WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_NumberingColor", 1, nullptr, TABLE("DPE_NumberingColor", "DateTimePageNo.nNM_Color"), nullptr,
     WHEN(DtType(c) == 3 && DtColor(c)), nullptr},
    {"ES_DPE_NumberingPosition", 1, nullptr, TABLE("DPE_NumberingPosition", "DateTimePageNo.nNM_Position"), nullptr,
     WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_DateTime", 0, CHECK("DateTimePageNo.bDateTime"), nullptr, nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_DateTimeFormat", 1, nullptr, CELL(DateTimeText(c, "DPE_DateTime", out)), nullptr, WHEN(Dpe(c) && Dt13(c)), nullptr},
    {"ES_DateTimeFont", 2, nullptr, TABLE("DateTimeFont", "DateTimePageNo.nDT_Font"), nullptr, WHEN(Dpe(c) && c.m->DateTimeFont), nullptr},
    {"ES_DateTimeFontSize", 2, nullptr, TABLE("DateTimeFontSize", "DateTimePageNo.nDT_FontSize"), nullptr,
     WHEN(Dpe(c) && c.m->DateTimeFontSize), nullptr},
    {"ES_DPE_DateTimePagetoPrint", 1, nullptr, TABLE("DPE_DateTimePagetoPrint", "DateTimePageNo.nDT_PagetoPrint"), nullptr,
     WHEN(Dpe(c)), nullptr},
    {"ES_DPE_DateTimeColor", 1, nullptr, TABLE("DPE_DateTimeColor", "DateTimePageNo.nDT_Color"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && DtColor(c)), nullptr},
    {"ES_DPE_DateTimePosition", 1, nullptr, TABLE("DPE_DateTimePosition", "DateTimePageNo.nDT_Position"), nullptr,
     WHEN(Dpe(c) && Dt13(c)), nullptr},
    {"ES_DPE_PageNumber", 0, CHECK("DateTimePageNo.bPageNo"), nullptr, nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_PageNumSkipPages", 1, nullptr, TABLE("DPE_PageNumSkipPages", "DateTimePageNo.nPN_PrintCover"), nullptr,
     WHEN(Dpe(c) && DtType(c) == 2), nullptr},
    {"ES_DPE_PageNumStartPage", 1, nullptr, NUM("DateTimePageNo.nPN_StartPage"), nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_PageNumStartNum", 1, nullptr, NUM("DateTimePageNo.nPN_StartNum"), nullptr, WHEN(Dpe(c) && (!Dt13(c) || PageType(c, 1))), nullptr},
    {"ES_DPE_PageNumStartNum", 1, nullptr, CELL(PageNumberStart(c, out)), nullptr, WHEN(Dpe(c) && Dt13(c) && PageType(c, 2)), nullptr},
    {"ES_DPE_PN_Font", 2, nullptr, TABLE("DPE_PN_Font", "DateTimePageNo.nPN_Font"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && PageType(c, 2) && c.m->DPE_PN_Font), nullptr},
    {"ES_DPE_PN_FontSize", 2, nullptr, TABLE("DPE_PN_FontSize", "DateTimePageNo.nPN_FontSize"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && PageType(c, 2) && c.m->DPE_PN_FontSize), nullptr},
    {"ES_DPE_PageNumSkipPages", 1, nullptr, TABLE("DPE_PageNumSkipPages", "DateTimePageNo.nPN_PrintCover"), nullptr,
     WHEN(Dpe(c) && DtType(c) == 3), nullptr},
    {"ES_DPE_PageNumPrintCover", 1, CHECK("DateTimePageNo.bPN_PrintCoverCK"),
     TABLE("DPE_PageNumPrintCover", "DateTimePageNo.nPN_PrintCover"), nullptr, WHEN(Dpe(c) && DtType(c) == 1), nullptr},
    {"ES_DPE_PageNumColor", 1, nullptr, TABLE("DPE_PageNumColor", "DateTimePageNo.nPN_PrintNumColor"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && DtColor(c)), nullptr},
    {"ES_DPE_PageNumPosition", 1, nullptr, TABLE("DPE_PageNumPosition", "DateTimePageNo.nPN_PrintNumPos"), nullptr,
     WHEN(Dpe(c) && Dt13(c)), nullptr},
};
bool Crop(const ViewCtx& c) { return c.m && c.m->CropMark; }
const ViewRow kCropMarks[] = {
    {"ES_CropMark", 0, CHECK("bCropMark"), nullptr, nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_Position", 1, nullptr, TABLE("CM_Position", "nCM_Position"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_CornerType", 1, nullptr, TABLE("CM_CornerType", "nCM_CornerType"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_CornerLength", 1, nullptr, TENTHS("nCM_CornerLength"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_OffsetX", 1, nullptr, TENTHS("nCM_OffsetX"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_OffsetY", 1, nullptr, TENTHS("nCM_OffsetY"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_WithImposition", 1, nullptr, TABLE("CM_WithImposition", "nCM_WithImposition"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_WithDuplex", 1, CHECK("bCM_WithDuplex"), nullptr, nullptr, WHEN(Crop(c)), nullptr},
};

// ---- Quality tab ----
// A profile record's name below index 101, else the text of the table (or model list) row.
void ProfileValue(const ViewCtx& c, const char* record, const char* table, const OptionItem* list, WCHAR* out) {
    char index[96], name[96];
    std::snprintf(index, sizeof index, "%s.nIndex", record);
    std::snprintf(name, sizeof name, "%s.szName", record);
    const LONG v = F(c, index);
    if (v < 101) T(c, name, out);
    else if (list) ModelText(out, list, v);
    else TableText(out, table, v);
}
#define PROFILE(rec, table) CELL(ProfileValue(c, rec, table, nullptr, out))

LONG AdjustType(const ViewCtx& c) { return c.m && c.m->Dlg_ColorAdjust ? c.m->Dlg_ColorAdjustType : 0; }
bool Adjust(const ViewCtx& c) { return c.m && c.m->Dlg_ColorAdjust; }
bool Adjust3(const ViewCtx& c) { return Adjust(c) && AdjustType(c) == 3; }
bool Setting7(const ViewCtx& c) { return c.m && c.m->Dlg_ColorSetting == 7; }
bool Rgb3(const ViewCtx& c) { return F(c, "nCCD_RGBConv") == 3; }

const ViewRow kQualityColor[] = {
    {"ES_SelectColor", 0, nullptr, LIST(pSelectColor, "nColorMode"), nullptr, WHEN(c.m && c.m->SelectColorUI != 0), nullptr},
    {"ES_PrintWithBlack", 0, CHECK("bPrintBlack"), TABLE("PrintWithBlack_op", "nPrintBlack"), nullptr,
     WHEN(Adjust(c) && c.m->PrintWithBlack == 1), nullptr},
    {"ES_ColorAdjustment", 0, nullptr, nullptr, nullptr, WHEN(Adjust(c)), nullptr},
    {"ES_Dnst_Density", 1, nullptr, NUM("nMonoDensity"), nullptr, WHEN(Adjust(c) && AdjustType(c) != 1 && AdjustType(c) != 3), nullptr},
    {"ES_ColAdj_Brightness", 1, nullptr, NUM("nMonoBrightness"), nullptr, WHEN(Adjust(c) && AdjustType(c) != 2 && AdjustType(c) != 3), nullptr},
    {"ES_ColAdj_Contrast", 1, nullptr, NUM("nMonoContrast"), nullptr, WHEN(Adjust(c) && AdjustType(c) != 2 && AdjustType(c) != 3), nullptr},
    {"ES_ColAdj_ScrImage", 1, nullptr, LIST(pColAdj_ScrImage, "nColAdj_ScrImage"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ScrTextGraph", 1, nullptr, LIST(pColAdj_ScrTextGraph, "nColAdj_ScrTextGraph"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ColSettingTab1", 1, nullptr, nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ColConf", 2, nullptr, CELL(ProfileValue(c, "ColAdj_ColConfInfo", nullptr, c.m->pColAdj_ColConf, out)), nullptr,
     WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBConv", 2, nullptr, LIST(pRGBConversion, "nCCD_RGBConv"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBSrcProf", 3, CHECKIF(Rgb3(c)), PROFILE("CCD_RGBSrcProfInfo", "CCD_RGBSrcProf"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBRender", 3, CHECKIF(Rgb3(c)), nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBRender_Img", 4, nullptr, LIST(pRGBRender_Image, "nCCD_RGBRender_Img"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBRender_Graph", 4, nullptr, LIST(pRGBRender_Graph, "nCCD_RGBRender_Graph"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBRender_Text", 4, nullptr, LIST(pRGBRender_Text, "nCCD_RGBRender_Text"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_DestProfMethod", 3, CHECKIF(Rgb3(c)), TABLE("CCD_DestProfMethod", "nCCD_DestProfMethod"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_SelectDestProf", 4, CHECKIF(Rgb3(c) && F(c, "nCCD_DestProfMethod") == 1),
     PROFILE("CCD_SelectDestProfInfo", "CCD_SelectDestProf"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_RGBDevLink", 3, CHECKIF(F(c, "nCCD_RGBConv") == 2), nullptr, nullptr, WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_RGBDevLink_Img", 4, nullptr, PROFILE("CCD_RGBDevLink_Img", "CCD_RGBDevLink_Img"), nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_RGBDevLink_Graph", 4, nullptr, PROFILE("CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Graph"), nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_RGBDevLink_Text", 4, nullptr, PROFILE("CCD_RGBDevLink_Text", "CCD_RGBDevLink_Text"), nullptr,
     WHEN(Adjust3(c) && c.m->CCD_RGBDevLink), nullptr},
    {"ES_CCD_ToneCrv", 2, nullptr, PROFILE("CCD_ToneCrvInfo", "CCD_ToneCrv"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_CCD_AltCol", 2, CHECK("bCCD_AltCol"), nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ColSettingTab2", 1, nullptr, nullptr, nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_ColAdj_ToneCrv", 2, nullptr, PROFILE("ColAdj_ToneCrvInfo", "ColAdj_ToneCrv"), nullptr, WHEN(Adjust3(c)), nullptr},
    {"ES_RGBProf", 1, nullptr, TABLE("RGBProf", "nCommonRGBColor"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Image", 1, nullptr, nullptr, nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Img_RGBColorMatch", 2, nullptr, TABLE("Img_RGBColorMatch", "ColorImage.nColorChg"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Img_RGBGray", 2, nullptr, TABLE("Img_RGBGray", "ColorImage.nMkBlack"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Img_Halftone", 2, nullptr, TABLE("Img_Halftone", "ColorImage.nScreen"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Text", 1, nullptr, nullptr, nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Text_RGBColorMatch", 2, nullptr, TABLE("Text_RGBColorMatch", "ColorChar.nColorChg"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Text_RGBGray", 2, nullptr, TABLE("Text_RGBGray", "ColorChar.nMkBlack"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Text_Halftone", 2, nullptr, TABLE("Text_Halftone", "ColorChar.nScreen"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Graphics", 1, nullptr, nullptr, nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Graph_RGBColorMatch", 2, nullptr, TABLE("Graph_RGBColorMatch", "ColorGraphics.nColorChg"), nullptr,
     WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Graph_RGBGray", 2, nullptr, TABLE("Graph_RGBGray", "ColorGraphics.nMkBlack"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
    {"ES_Graph_Halftone", 2, nullptr, TABLE("Graph_Halftone", "ColorGraphics.nScreen"), nullptr, WHEN(Adjust(c) && Setting7(c)), nullptr},
};
const ViewRow kOutline[] = {
    {"ES_Smoothing", 0, CHECK("bSmoothing"), nullptr, nullptr, WHEN(c.m->Smoothing), nullptr},
    {"ES_Thinning", 0, CHECK("bThinning"), nullptr, nullptr, WHEN(c.m->Thinning), nullptr},
    {"ES_EdgeType", 0, CHECK("bEdgeType"), nullptr, nullptr, WHEN(c.m->EdgeType), nullptr},
    {"ES_AutoTrapping", 0, CHECK("bAutoTrapping"), nullptr, nullptr, WHEN(c.m->AutoTrapping), nullptr},
    {"ES_OutlineArea", 0, nullptr, LIST(pOutlineArea, "nOutlineArea"), nullptr, nullptr, nullptr},
};
const ViewRow kNoOutline[] = {
    {"ES_Smoothing", 0, CHECK("bSmoothing"), CELL(if (c.m->Smoothing_op) ModelText(out, c.m->pSmoothing_op, F(c, "nSmoothing"))),
     nullptr, WHEN(c.m->Smoothing), nullptr},
    {"ES_Thinning", 0, CHECK("bThinning"), CELL(if (c.m->Thinning_op) ModelText(out, c.m->pThinning_op, F(c, "nThinning"))),
     nullptr, WHEN(c.m->Thinning), nullptr},
    {"ES_ThinningArea", 1, nullptr, LIST(pThinningArea, "nThinningArea"), nullptr, WHEN(c.m->Thinning && c.m->ThinningArea), nullptr},
};
bool ManyResolutions(const ViewCtx& c) {
    return c.m->pResolution && c.m->pResolution[0].szName[0] && c.m->pResolution[1].szName[0];
}
const ViewRow kQualityTail[] = {
    {"ES_Resolution", 0, nullptr, LIST(pResolution, "byResolution"), nullptr, WHEN(ManyResolutions(c)), nullptr},
    {"ES_Pattern", 0, nullptr, TABLE("Pattern", "nColorPattern"), nullptr, WHEN(c.m->Pattern), nullptr},
    {"ES_ImageCompression", 0, nullptr, TABLE("ImageCompression", "nCompressMode"), nullptr, WHEN(c.m->ImageCompression), nullptr},
    {"ES_Dnst_TonerSave", 0, CHECK("bTonerSave"), nullptr, nullptr, WHEN(c.m->Dnst_TonerSave), nullptr},
    {"ES_Dnst_DraftPrint", 0, CHECK("bDraftPrint"), nullptr, nullptr, WHEN(c.m->Dnst_DraftPrint), nullptr},
    {"ES_ColorSeparation", 0, CHECK("bColorSeparation"), nullptr, nullptr, WHEN(c.m->ColorSeparation), nullptr},
    {"ES_GlossyMode", 0, CHECK("bGlossyMode"), nullptr, nullptr, WHEN(c.m->GlossyMode), nullptr},
    {"ES_FontSetting", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ES_FontDownload", 1, nullptr, TABLE("FontDownload", "nFontDownLoad"), nullptr, nullptr, nullptr},
    {"ES_FontSubstitute", 1, CHECKIF(F(c, "nTTFont") == 0), nullptr, nullptr, nullptr, nullptr},
    {"ES_FontSubTable", 1, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Other tab ----
const ViewRow kOther[] = {
    {"ES_OverlayForPPT", 0, CHECK("bPPTRmvWhiteBkg"), nullptr, nullptr, nullptr, nullptr},
    {"ES_RectOutMode", 0, CHECK("bRectOutMode"), nullptr, nullptr, WHEN(c.m && c.m->RectOutMode), nullptr},
    {"ES_ChkBlankRatio", 0, CHECK("bChkBlankRatio"), TABLE("ChkBlankRatio_op", "nChkBlankRatio"), nullptr,
     WHEN(c.m && c.m->ChkBlankRatio), nullptr},
};

// One tab's fill: the list emptied with redrawing off, the rows, the column sizing and, on the list
// tabs, the separators.
template <class Rows>
void Fill(const void* param, HWND list, const SettingsWork* work, bool separators, Rows rows);

struct Redraw {
    HWND list;
    explicit Redraw(HWND l) : list(l) {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    }
    ~Redraw() { SendMessageW(list, WM_SETREDRAW, TRUE, 0); }
};

bool Ready(HWND list, const SettingsWork* work) { return list && work && work->pOemDev; }
ViewCtx Ctx(const void* param, const SettingsWork* work) { return {param, work, work->pOemDev, ProcModel()}; }

template <class Rows>
void Fill(const void* param, HWND list, const SettingsWork* work, bool separators, Rows rows) {
    if (!Ready(list, work)) return;
    const ViewCtx c = Ctx(param, work);
    Redraw redraw(list);
    rows(c);
    AutoSizePresetViewColumns(list);
    if (separators) FillPresetViewSeparators(list);
}

}  // namespace

// ---- the label table ----
void LoadShowSettingLabels() {
    FreeShowSettingLabels();
    WCHAR path[MAX_PATH + 16] = {};
    WCHAR folder[MAX_PATH] = {};
    if (!ProcModuleFolder(folder)) return;
    lstrcpynW(path, folder, MAX_PATH);
    const WCHAR name[] = u"ZELTOR_D.ZPD";
    const size_t used = static_cast<size_t>(lstrlenW(path));
    if (used + sizeof name / sizeof(WCHAR) > MAX_PATH) return;
    std::memcpy(path + used, name, sizeof name);
    ZpdFile* file = ZpdOpen(path);
    if (!file) return;
    auto* labels = new std::vector<LabelEntry>();
    DWORD count = 0;
    ForEachKeyItem(
        file, "Easy_ShowSetting",
        [&](DWORD item, const CHAR* key, DWORD) {
            LabelEntry e;
            std::memset(&e, 0, sizeof e);
            lstrcpynA(e.key, key, sizeof e.key);
            WCHAR text[ZPD_STRING_BUFFER] = {};
            if (ReadItemText(file, item, text)) CopyCell(e.text, text);
            labels->push_back(e);
            return true;
        },
        &count);
    ZpdClose(file);
    g_labels = labels;
}

void FreeShowSettingLabels() {
    delete g_labels;
    g_labels = nullptr;
}

void GetShowSettingLabel(LPCSTR key, WCHAR* buffer) {
    if (!buffer) return;
    std::memset(buffer, 0, kCell * sizeof(WCHAR));
    if (!key || !g_labels) return;
    for (const LabelEntry& e : *g_labels)
        if (SameKeyNoCase(e.key, key)) {
            CopyCell(buffer, e.text);
            return;
        }
}

// ---- frame ----
void InitPresetViewTabs(HWND tab) {
    static const struct {
        const char* table;
        const char* key;
    } kTabs[] = {{"Property_1", "Prop_Basic"},    {"Property_2", "Prop_Layout"},
                 {"Property_12", "Prop_Finisher"}, {"Property_3", "Prop_CoverPage"},
                 {"Property_4", "Prop_WatermarksForms"}, {"Property_6", "Prop_Quality"},
                 {"Property_Other", "Prop_Other"}};
    for (int i = 0; i < 7; ++i) {
        WCHAR text[DISP_STRING_CHARS + 1] = {}, title[DISP_STRING_CHARS + 1] = {};
        FindDispStringByKey(FindDispTable(kTabs[i].table), kTabs[i].key, text, DISP_STRING_CHARS + 1);
        // "&" markers go; a doubled one shows one, a last one stays.
        int n = 0;
        for (int k = 0; text[k]; ++k) {
            if (text[k] == u'&' && text[k + 1]) ++k;
            title[n++] = text[k];
        }
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        item.lParam = i + 1;
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

void InitPresetViewColumns(HWND list) {
    static const char* const kKeys[] = {"EditEasy_Control", "EditEasy_Value1", "EditEasy_Value2"};
    const DispStringEntry* table = FindDispTable("Dlg_EditEasySet");
    RECT client = {};
    GetClientRect(list, &client);
    const LONG widths[] = {150, 100, client.right - client.left - 250 > 0 ? client.right - client.left - 250 : 0};
    for (int i = 0; i < 3; ++i) {
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        // The last entry of the key wins.
        for (const DispStringEntry* e = table; e && e->nIds[0]; ++e)
            if (std::strncmp(e->szKey, kKeys[i], sizeof e->szKey) == 0) CopyCell(title, e->szText, DISP_STRING_CHARS);
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        col.fmt = LVCFMT_LEFT;
        col.cx = widths[i];
        col.pszText = title;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    if (HIMAGELIST__* images = LoadStopIconImageList())
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(-1), LVS_EX_FULLROWSELECT);
}

void InsertPresetViewRow(HWND list, LPCSTR key, LONG indent, BOOL check, LONG value, LONG index) {
    WCHAR label[kCell] = {};
    if (key && key[0]) GetShowSettingLabel(key, label);
    InsertItem(list, label, check ? (value ? 2 : 1) : 0, 0, static_cast<int>(indent), index);
}

void InsertPresetViewSeparator(HWND list, LONG index) { InsertItem(list, u"", 0, 1, 0, index); }

void AutoSizePresetViewColumns(HWND list) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const LONG columns = header ? static_cast<LONG>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (LONG i = 0; i < columns; ++i)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), static_cast<LPARAM>(LVSCW_AUTOSIZE_USEHEADER));
}

void FillPresetViewSeparators(HWND list) {
    const LONG rows = static_cast<LONG>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    WCHAR dashes[61];
    for (int i = 0; i < 60; ++i) dashes[i] = u'-';
    dashes[60] = 0;
    for (int col = 0; col < 3; ++col) {
        bool separator = false, text = false;
        for (LONG r = 0; r < rows && !(separator && text); ++r) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = r;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (item.lParam == 1) separator = true;
            WCHAR cell[kCell] = {};
            LVITEMW get = {};
            get.iSubItem = col;
            get.pszText = cell;
            get.cchTextMax = static_cast<int>(kCell);
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&get));
            if (cell[0]) text = true;
        }
        if (!separator || !text) continue;
        for (LONG r = 0; r < rows; ++r) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = r;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (item.lParam == 1) SetCell(list, r, col, dashes);
        }
    }
}

LONG PresetViewField(const OEMDEV* settings, LPCSTR key, LONG index) {
    const OemDevKey* k = FindKey(key);
    const BYTE* p = FieldAt(settings, k, index);
    if (!p) return 0;
    switch (k->type) {
        case T_U8: return *p;
        case T_I8: return static_cast<signed char>(*p);
        case T_U16: {
            WORD v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case T_I16: {
            SHORT v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case T_I32: {
            LONG v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default: return 0;
    }
}

BOOL PresetViewKeyKnown(LPCSTR key) { return FindKey(key) ? TRUE : FALSE; }

void FormatPresetPaperTexts(const void* param, const OEMDEV* o, WCHAR* paper, WCHAR* output) {
    (void)param;
    paper[0] = output[0] = 0;
    const ModelData* m = ProcModel();
    if (!m || !o) return;
    const bool mfp = m->FigureType == 1;
    auto sized = [](LONG code) { return code == 256 || (code & 0x1000) || (code >= 512 && code <= 541); };
    auto text = [&](bool outputSide, LONG code, WCHAR* out) {
        WCHAR name[kCell] = {};
        BYTE unit = 0;
        GetPaperDisplayName(m, o, nullptr, code, name, static_cast<int>(kCell), outputSide ? 2 : 1, &unit);
        if (!sized(code)) {
            CopyCell(out, name);
            return;
        }
        LONG size[2] = {}, image[4] = {}, second[2] = {};
        GetPaperSizeByCode(m, o, nullptr, code, outputSide, size, image, second);
        WCHAR w[kCell], l[kCell];
        if (code == 256) unit = outputSide ? o->byUnitOutUserDefPaper : o->byUnitInUserDefPaper;
        if (unit && code == 256) {
            const OemSize32 in = outputSide ? o->sizOutUserDefPaperIN : o->sizInUserDefPaperIN;
            Trimmed(in.cx, mfp ? 1000 : 100, w);
            Trimmed(in.cy, mfp ? 1000 : 100, l);
        } else if (unit) {
            // 0.1 mm to thousandths or hundredths of an inch.
            const LONG scale = mfp ? 1000 : 100;
            Trimmed(static_cast<LONG>((static_cast<long long>(size[0]) * scale + 127) / 254), scale, w);
            Trimmed(static_cast<LONG>((static_cast<long long>(size[1]) * scale + 127) / 254), scale, l);
        } else {
            Trimmed(size[0], 10, w);
            Trimmed(size[1], 10, l);
        }
        AppendSize(out, name, w, l, unit != 0);
    };
    text(false, o->nPaperSize, paper);
    const LONG out = o->nOutPaperSize;
    if (out == 356 || out == 357) {
        ModelText(output, m->pOutPaperSize, out);
        if (!output[0]) CopyCell(output, paper);
        return;
    }
    text(true, out, output);
}

// ---- the tabs ----
void FillPresetViewBasic(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        WCHAR paper[kCell] = {}, output[kCell] = {};
        FormatPresetPaperTexts(param, c.o, paper, output);
        LONG i = Run(list, c, kBasicHead, 0);
        InsertPresetViewRow(list, "ES_PaperSize", 0, FALSE, 0, i);
        SetCell(list, i++, 1, paper);
        InsertPresetViewRow(list, "ES_OutPaperSize", 0, FALSE, 0, i);
        SetCell(list, i++, 1, output);
        i = Run(list, c, kBasicMiddle, i);
        // The zoom label is a format of the model's zoom limits.
        WCHAR format[kCell] = {}, label[kCell] = {}, value[kCell] = {}, scale[kCell] = {};
        GetShowSettingLabel("ES_Zoom", format);
        const FormatArg args[] = {{false, c.m ? c.m->Zoom_Min : 25, nullptr}, {false, c.m ? c.m->Zoom_Max : 400, nullptr}};
        FormatChecked(label, kCell, format, args, 2);
        GetShowSettingLabel(F(c, "bScaleAuto") ? "ES_ZoomAuto" : "ES_ZoomManual", value);
        char percent[16];
        std::snprintf(percent, sizeof percent, "%ld%%", static_cast<long>(F(c, "nScale")));
        AsciiCell(scale, percent);
        i = TextRow(list, label, 0, value, scale, i);
        Run(list, c, kBasicTail, i);
    });
}

void FillPresetViewLayout(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        LONG i = Run(list, c, kLayoutHead, 0);
        if (c.m && c.m->Chapter) {
            WCHAR first[kCell] = {};
            FieldText(c.o, "szChapterPage", first, 0, 259);
            InsertPresetViewRow(list, "ES_ChapterText", 1, FALSE, 0, i);
            if (first[0]) SetCell(list, i, 1, first);
            ++i;
            // The rest of a longer text in a row of its own.
            WCHAR all[513] = {};
            const OemDevKey* k = FindKey("szChapterPage");
            if (const BYTE* p = FieldAt(c.o, k, 0); p && k->type == T_WTEXT) {
                std::memcpy(all, p, (k->capacity < 512 ? k->capacity : 512) * sizeof(WCHAR));
                all[512] = 0;
                if (lstrlenW(all) > 259) i = TextRow(list, u"", 1, all + 259, nullptr, i);
            }
        }
        i = Run(list, c, kLayoutMiddle, i);
        if (c.m && c.m->ImageShift) i = c.m->ImageShiftType == 2 ? Run(list, c, kShiftPod, i) : Run(list, c, kShiftMfp, i);
        Run(list, c, kLayoutTail, i);
    });
}

void FillPresetViewFinisher(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        Run(list, c, kFinisher, 0);
    });
}

void FillPresetViewCoverPage(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        LONG i = Run(list, c, kCoverHead, 0);
        if (c.m && c.m->PerPageSetting) {
            DWORD size = 0, capacity = 0;
            const BYTE* rows = FindBuiltInList("PerPageSetting", 1, &size, &capacity);
            for (DWORD r = 0; rows && r < capacity && r < SETTINGS_PER_PAGE_LISTS; ++r) {
                const BYTE* row = rows + static_cast<size_t>(r) * size;
                if (!row[4]) break;
                WCHAR name[kCell] = {}, value[kCell] = {};
                PerPageListName(c, static_cast<LONG>(r + 1), name);
                if (const PerPageList* head = work->pLists[r])
                    LabelText(value, head->dwCount ? "ES_PerPage_WidthData" : "ES_PerPage_NoData");
                i = TextRow(list, name, 1, value, nullptr, i);
            }
        }
        Run(list, c, kCoverTail, i);
    });
}

void FillPresetViewWatermarks(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, true, [&](const ViewCtx& c) {
        LONG i = Run(list, c, kWatermark, 0);
        const bool driverProtect = c.m && c.m->CopyProtect == 256;
        if (driverProtect) i = Run(list, c, kProtectDriver, i);
        if (c.m && c.m->Overlay) i = Run(list, c, kOverlay, i);
        i = Run(list, c, kNumbering, i);
        if (!driverProtect) i = Run(list, c, kProtectEnable, i);
        i = Run(list, c, kSecurity, i);
        i = Run(list, c, kDatePages, i);
        i = Run(list, c, kCropMarks, i);

        InsertPresetViewSeparator(list, i++);
        InsertPresetViewRow(list, "ES_WMList", 0, FALSE, 0, i++);
        for (DWORD n = 0; work->pOrder && n < work->nOrder; ++n) {
            const WatermarkOrderEntry e = work->pOrder[n];
            WCHAR name[33] = {}, string[kCell] = {}, shared[kCell] = {};
            std::memcpy(name, e.szName, 32 * sizeof(WCHAR));
            const WatermarkRecord* list2 = e.bPublic ? work->pShared : work->pPrivate;
            const DWORD count = e.bPublic ? work->nShared : work->nPrivate;
            for (DWORD k = 0; list2 && k < count; ++k)
                if (std::strncmp(list2[k].szKey, e.szKey, sizeof e.szKey) == 0) {
                    WCHAR text[130] = {};
                    std::memcpy(text, list2[k].szWmkStr, 129 * sizeof(WCHAR));
                    CopyCell(string, text);
                    break;
                }
            if (e.bPublic) LabelText(shared, "ES_WM_Sharing");
            i = TextRow(list, name, 1, string, shared, i);
        }
        InsertPresetViewSeparator(list, i++);
        InsertPresetViewRow(list, "ES_OvlList", 0, FALSE, 0, i++);
        for (DWORD n = 0; work->pForms && n < work->nForms; ++n) {
            const OverlayFormItem& item = work->pForms[n];
            if (c.m && c.m->Overlay_DlgType == 0) {
                WCHAR name[kCell], form[kCell], where[kCell];
                DeviceFormTexts(c, item, name, form, where);
                i = TextRow(list, name, 1, form, where, i);
            } else {
                WCHAR path[521];
                FormItemPath(item, path);
                const std::u16string file = FileName(path).substr(0, kCell - 1), form = FormName(path);
                i = TextRow(list, file.c_str(), 1, form.c_str(), nullptr, i);
            }
        }
    });
}

void FillPresetViewQuality(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, true, [&](const ViewCtx& c) {
        if (!c.m) return;
        LONG i = Run(list, c, kQualityColor, 0);
        i = c.m->Outline ? Run(list, c, kOutline, i) : Run(list, c, kNoOutline, i);
        i = Run(list, c, kQualityTail, i);
        const LONG fonts = F(c, "SubFontEntryNum") < 27 ? F(c, "SubFontEntryNum") : 27;
        for (LONG n = 0; n < fonts; ++n) {
            WCHAR tt[kCell] = {}, device[kCell] = {};
            FieldText(c.o, "SubTTFontName[%d]", tt, n);
            FieldText(c.o, "SubPrnFontName[%d]", device, n);
            i = TextRow(list, tt, 2, device, nullptr, i);
        }
    });
}

void FillPresetViewOther(const void* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        Run(list, c, kOther, 0);
    });
}

void FillPresetView(const void* param, HWND list, const SettingsWork* work, LONG tab) {
    using Filler = void (*)(const void*, HWND, const SettingsWork*);
    static const Filler kFillers[] = {FillPresetViewBasic,      FillPresetViewLayout,    FillPresetViewFinisher,
                                      FillPresetViewCoverPage,  FillPresetViewWatermarks, FillPresetViewQuality,
                                      FillPresetViewOther};
    if (tab >= 1 && tab <= 7) kFillers[tab - 1](param, list, work);
}

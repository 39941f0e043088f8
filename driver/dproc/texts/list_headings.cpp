// The lists' headings and the per-page tables, and the two loader steps that fill them: the text-only
// entries of a display-text table handed on by key, and the model's option lists of the per-page
// settings.
#include "texts/list_headings.h"

#include <cstring>

#include "base/disp_strings.h"
#include "model_data.h"
#include "startup/standins.h"
#include "texts/deferred_texts.h"
#include "texts/ui_texts.h"

namespace {

struct ColumnSeed {
    const char* key;
    LONG kind;
    const char16_t* title;
};
constexpr ColumnSeed kColumns[PER_PAGE_COLUMNS] = {
    {"PerPageListNum", -1, u"PageNumber"},
    {"PerPageListPrintType", 1, u"PrintType"},
    {"PerPageListTabPaper", 6, u"TabPaper"},
    {"PerPageListPaperSrc", 2, u"MediaSource"},
    {"PPSListEntryPaperName", 10, u"EntryPaperName"},
    {"PerPageListOutPaperSize", 11, u"OutPaperSize"},
    {"PerPageListPaperProfile", 12, u"PaperProFile"},
    {"PerPageListFeedDirection", 14, u"FeedDirection"},
    {"PerPageListStaple", 3, u"Staple"},
    {"PerPageListStapleWidth", 15, u"StapleWidth"},
    {"PerPageListStapleEnd", 4, u"FinishingStaple"},
    {"PerPageListHolePunch", 5, u"HolePunch"},
    {"PerPageListGlossyMode", 13, u"GlossyMode"},
    {"PerPageListCaption", 7, u"Caption"},
    {"PerPageListCapPos", 8, u"CaptionPosition"},
    {"PPSListInsertPage", 9, u"InsertPage"},
};

struct SettingSeed {
    const char* key;
    LONG kind;
};
constexpr SettingSeed kSettings[PER_PAGE_SETTINGS] = {
    {"PerPageListPrintType", 1},      {"PerPageListTabPaper", 6},      {"PerPageListPaperSrc", 2},
    {"PPSListEntryPaperName", 10},    {"PerPageListOutPaperSize", 11}, {"PerPageListPaperProfile", 12},
    {"PerPageListFeedDirection", 14}, {"PerPageListStaple", 3},        {"PerPageListStapleWidth", 15},
    {"PerPageListStapleEnd", 4},      {"PerPageListHolePunch", 5},     {"PerPageListGlossyMode", 13},
    {"PerPageListCaption", 8},        {"PPSListInsertPage", 9},
};

// The headings the other lists take from their tables' text-only entries.
struct Heading {
    const char* table;
    const char* key;
    WCHAR text[DISP_STRING_CHARS];
};
Heading g_headings[] = {
    {"Dlg_TabPaperSettings", "TabPaperViewTopSpace", {}},
    {"Dlg_TabPaperSettings", "TabPaperViewBtmSpace", {}},
    {"Dlg_TabPaperSettings", "TabPaperViewGap", {}},
    {"Dlg_TabPaperSettings", "TabPaperViewTextPos", {}},
    {"Dlg_ManageOvlForm", "OvlForm_FileNameList", {}},
    {"Dlg_ManageOvlForm", "OvlForm_FormNameList", {}},
    {"Dlg_ManageOvlForm", "OvlForm_LocationList", {}},
    {"Dlg_ManageProfile", "Prof_RGBColor", {}},
    {"Dlg_ManageProfile", "Prof_Simulation", {}},
    {"Dlg_ManageProfile", "Prof_Destination", {}},
    {"Dlg_ManageProfile", "Prof_FileNameList", {}},
    {"Dlg_ManageProfile", "Prof_ProfNameList", {}},
    {"Dlg_ManageProfile", "Prof_LocationList", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Tray", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_PaperPrf", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Size", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Orient", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_EPN", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Type", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Weight", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Color", {}},
    {"Dlg_PaperSourceTraySetting", "MediaTypeList_Hole", {}},
};

// Copies a text into a field of n characters, cut so that no surrogate pair is split.
void CopyText(WCHAR* to, DWORD n, const WCHAR* from) {
    DWORD i = 0;
    for (; i + 1 < n && from[i]; ++i) to[i] = from[i];
    if (i > 0 && from[i] && to[i - 1] >= 0xD800 && to[i - 1] <= 0xDBFF) --i;
    to[i] = 0;
}

void CopySeed(WCHAR* to, DWORD n, const char16_t* from) {
    DWORD i = 0;
    for (; from && i + 1 < n && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}

bool SameKey(const CHAR* a, const char* b) { return std::strncmp(a, b, 32) == 0; }

const BYTE* ModelList(const ModelData* m, LONG kind) {
    if (!m) return nullptr;
    switch (kind) {
        case 1: return reinterpret_cast<const BYTE*>(m->pPerPageListPrintType);
        case 2: return reinterpret_cast<const BYTE*>(m->pPerPageListPaperSrc);
        case 3: return reinterpret_cast<const BYTE*>(m->pPerPageListStaple);
        case 11: return reinterpret_cast<const BYTE*>(m->pPerPageListOutPaperSize);
        case 13: return reinterpret_cast<const BYTE*>(m->pPerPageListGlossyMode);
        case 14: return reinterpret_cast<const BYTE*>(m->pPerPageListFeedDirection);
        case 15: return reinterpret_cast<const BYTE*>(m->pPerPageListStapleWidth);
        default: return nullptr;
    }
}

bool TakesModelList(LONG kind) {
    return kind == 1 || kind == 2 || kind == 3 || kind == 11 || kind == 13 || kind == 14 || kind == 15;
}

PerPageColumnRow PerPageColumnTable[PER_PAGE_COLUMNS];
PerPageSettingRow PerPageSettingTable[PER_PAGE_SETTINGS];

}  // namespace

PerPageColumnRow (&PerPageColumns())[PER_PAGE_COLUMNS] {
    LoadDeferredDisplayTexts();
    return PerPageColumnTable;
}

PerPageSettingRow (&PerPageSettings())[PER_PAGE_SETTINGS] {
    LoadDeferredDisplayTexts();
    return PerPageSettingTable;
}

void ResetListHeadings() {
    for (int i = 0; i < PER_PAGE_COLUMNS; ++i) {
        PerPageColumnRow& r = PerPageColumnTable[i];
        std::memset(&r, 0, sizeof r);
        CopySeed(r.szTitle, 48, kColumns[i].title);
        std::strncpy(r.szKey, kColumns[i].key, sizeof r.szKey - 1);
        r.nKind = kColumns[i].kind;
    }
    for (int i = 0; i < PER_PAGE_SETTINGS; ++i) {
        PerPageSettingRow& r = PerPageSettingTable[i];
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.szKey, kSettings[i].key, sizeof r.szKey - 1);
        r.nKind = kSettings[i].kind;
        // Until the model data is loaded a setting has its built-in list, when the library has one.
        r.pList = FindBuiltInList(r.szKey);
    }
    for (Heading& h : g_headings) h.text[0] = 0;
}

const PerPageColumnRow* FindPerPageColumn(LONG kind) {
    LoadDeferredDisplayTexts();
    for (const PerPageColumnRow& r : PerPageColumnTable)
        if (r.szKey[0] && r.nKind == kind) return &r;
    return nullptr;
}

const PerPageSettingRow* FindPerPageSetting(LONG kind) {
    LoadDeferredDisplayTexts();
    for (const PerPageSettingRow& r : PerPageSettingTable)
        if (r.szKey[0] && r.nKind == kind) return &r;
    return nullptr;
}

const WCHAR* ListHeading(LPCSTR table, LPCSTR key) {
    static const WCHAR kEmpty[1] = {0};
    if (!table || !key) return kEmpty;
    LoadDeferredDisplayTexts();
    for (const Heading& h : g_headings)
        if (std::strcmp(h.table, table) == 0 && std::strcmp(h.key, key) == 0) return h.text;
    return kEmpty;
}

void HandOnTextOnlyEntries(LPCSTR table, const DispStringEntry* entries) {
    if (!table || !entries) return;
    const bool perPage = std::strcmp(table, "Dlg_PerPageSetting") == 0;
    for (const DispStringEntry* e = entries; e->nIds[0] != 0; ++e) {
        if (e->nIds[0] != -1 || !e->szText[0]) continue;
        if (perPage) {
            for (PerPageColumnRow& r : PerPageColumnTable)
                if (SameKey(r.szKey, e->szKey)) CopyText(r.szTitle, 48, e->szText);
            for (PerPageSettingRow& r : PerPageSettingTable)
                if (SameKey(r.szKey, e->szKey)) CopyText(r.szName, 48, e->szText);
            continue;
        }
        for (Heading& h : g_headings)
            if (std::strcmp(h.table, table) == 0 && SameKey(e->szKey, h.key))
                CopyText(h.text, DISP_STRING_CHARS, e->szText);
    }
}

void AssignPerPageColumnLists(const ModelData* model) {
    if (!model) return;
    for (PerPageSettingRow& r : PerPageSettingTable)
        if (TakesModelList(r.nKind)) r.pList = ModelList(model, r.nKind);
}

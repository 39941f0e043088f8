// The display-text tables, built at start-up from their compiled description (disp_tables.def) and
// filled from the model-data file by key.
#include <cstring>
#include <new>

#include "base/disp_strings.h"
#include "key_items.h"
#include "texts/deferred_texts.h"
#include "ui_texts.h"

namespace {

struct Seed {
    const char* table;  // set on the row that opens a table
    DWORD occurrence;
    const char* key;  // set on an entry row
    LONG ids[DISP_STRING_IDS];
};

#define TABLE(name, occurrence) {#name, occurrence, nullptr, {}},
#define E(key, ...) {nullptr, 0, key, {__VA_ARGS__}},
#define TABLE_END()
constexpr Seed kSeeds[] = {
#include "disp_tables.def"
};
#undef TABLE
#undef E
#undef TABLE_END

struct TableIndex {
    const char* name;
    DWORD occurrence;
    DispStringEntry* first;
};

DispStringEntry* g_entries = nullptr;
TableIndex* g_tables = nullptr;
DWORD g_tableCount = 0;

}  // namespace

BOOL ResetDispTables() {
    FreeDispTables();
    DWORD tables = 0;
    for (const Seed& s : kSeeds) tables += s.table ? 1 : 0;
    const DWORD slots = static_cast<DWORD>(sizeof kSeeds / sizeof kSeeds[0]);  // one terminator per table row
    g_entries = new (std::nothrow) DispStringEntry[slots]();
    g_tables = new (std::nothrow) TableIndex[tables]();
    if (!g_entries || !g_tables) {
        FreeDispTables();
        return FALSE;
    }
    DispStringEntry* at = g_entries;
    for (const Seed& s : kSeeds) {
        if (s.table) {
            // The previous table's terminator is the zeroed slot this row takes.
            if (g_tableCount) ++at;
            g_tables[g_tableCount++] = {s.table, s.occurrence, at};
            continue;
        }
        std::memcpy(at->nIds, s.ids, sizeof at->nIds);
        CopyNameToField(at->szKey, sizeof at->szKey, s.key);
        ++at;
    }
    return TRUE;
}

void FreeDispTables() {
    delete[] g_entries;
    delete[] g_tables;
    g_entries = nullptr;
    g_tables = nullptr;
    g_tableCount = 0;
}

DispStringEntry* FindDispTable(LPCSTR name, DWORD occurrence) {
    if (!name) return nullptr;
    LoadDeferredDisplayTexts();
    for (DWORD i = 0; i < g_tableCount; ++i)
        if (g_tables[i].occurrence == occurrence && std::strcmp(g_tables[i].name, name) == 0) return g_tables[i].first;
    return nullptr;
}

DWORD DispTableCount() {
    LoadDeferredDisplayTexts();
    return g_tableCount;
}

DispStringEntry* DispTableAt(DWORD i, LPCSTR* pName, DWORD* pOccurrence) {
    LoadDeferredDisplayTexts();
    if (i >= g_tableCount) return nullptr;
    if (pName) *pName = g_tables[i].name;
    if (pOccurrence) *pOccurrence = g_tables[i].occurrence;
    return g_tables[i].first;
}

const WCHAR* DispTableText(const DispStringEntry* table, LPCSTR key) {
    if (!table || !key) return nullptr;
    for (const DispStringEntry* e = table; e->nIds[0]; ++e)
        if (std::strncmp(e->szKey, key, sizeof e->szKey) == 0) return e->szText[0] ? e->szText : nullptr;
    return nullptr;
}

BOOL LoadDispStringTable(ZpdFile* file, LPCSTR key, DispStringEntry* table) {
    if (!table) return FALSE;
    return ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD) {
        for (DispStringEntry* e = table; e->nIds[0]; ++e) {
            CHAR own[33] = {};
            std::memcpy(own, e->szKey, 32);
            if (!SameName(own, name)) continue;
            WCHAR text[ZPD_STRING_BUFFER];
            // An empty text leaves what the entry had; only the first entry of that key is filled.
            if (ReadItemText(file, item, text)) CopyTextToField(e->szText, DISP_STRING_CHARS, text);
            break;
        }
        return true;
    });
}

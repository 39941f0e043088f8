// The built-in option lists, built at start-up from their compiled description (builtin_lists.def):
// option names, values and the few English texts the program carries. The model-data file gives the
// texts and, for some lists, the set and order of the options.
#include <cstring>
#include <new>
#include <string>

#include "key_items.h"
#include "model_data.h"
#include "ui_texts.h"

namespace {

constexpr WORD kItemMarker = OPTION_ITEM_MARKER;
// Lists differ in entry size, so entries are handled as raw bytes with a run-time stride. These
// offsets hold for each list because its entries begin with the OptionItem layout.
constexpr DWORD kNameAt = offsetof(OptionItem, szName), kValueAt = offsetof(OptionItem, nValue),
                kMarkerAt = offsetof(OptionItem, wMarker), kTextAt = offsetof(OptionItem, szText),
                kTextChars = sizeof(OptionItem::szText) / sizeof(WCHAR);
constexpr DWORD kHeadSize = sizeof(OptionItem);

// The table is flat: a row with list set opens a list, and the option rows after it belong to that
// list until the next such row or the end of the table.
struct Seed {
    const char* list;  // set on the row that opens a list
    DWORD occurrence;
    DWORD entrySize;
    DWORD capacity;    // 0: the number of its options
    const char* name;  // set on an option row
    LONG value;
    const char16_t* text;
    bool machine;  // a string or pattern kept in the device
};

#define LIST(name, occurrence, size, fromData) {#name, occurrence, size, 0, nullptr, 0, nullptr, false},
#define FIXED(name, occurrence, capacity) {#name, occurrence, kHeadSize, capacity, nullptr, 0, nullptr, false},
#define O(name, value) {nullptr, 0, 0, 0, name, static_cast<LONG>(value), nullptr, false},
#define OM(name, value) {nullptr, 0, 0, 0, name, static_cast<LONG>(value), nullptr, true},
#define OT(name, value, text) {nullptr, 0, 0, 0, name, static_cast<LONG>(value), text, false},
// Expands to nothing, since the next opening row or the table's end closes a list.
#define LIST_END()
constexpr Seed kSeeds[] = {
#include "builtin_lists.def"
};
#undef LIST
#undef FIXED
#undef O
#undef OM
#undef OT
#undef LIST_END
constexpr DWORD kSeedCount = static_cast<DWORD>(sizeof kSeeds / sizeof kSeeds[0]);

struct ListIndex {
    const char* name;
    DWORD occurrence;
    DWORD entrySize;
    DWORD capacity;
    DWORD seed;     // index of its opening row
    BYTE* entries;  // capacity + 1 entries
};

ListIndex* g_lists = nullptr;
DWORD g_listCount = 0;

// With an opening row at 4 and the next one at 8, rows 5 to 7 are counted and the result is 3.
DWORD OptionsOf(DWORD seed) {
    DWORD n = 0;
    for (DWORD i = seed + 1; i < kSeedCount && !kSeeds[i].list; ++i) ++n;
    return n;
}

constexpr DWORD kMachineAt = offsetof(CopyProtectItem, bMachine);

// Needs entrySize to be at least kHeadSize, because the head fields are written without a check.
// The entry's first four bytes receive its own size.
void WriteEntry(BYTE* e, DWORD entrySize, const Seed& seed) {
    const CHAR* name = seed.name;
    const LONG value = seed.value;
    const WCHAR* text = seed.text;
    std::memset(e, 0, entrySize);
    std::memcpy(e, &entrySize, 4);
    CopyNameToField(reinterpret_cast<CHAR*>(e + kNameAt), 32, name);
    std::memcpy(e + kValueAt, &value, 4);
    std::memcpy(e + kMarkerAt, &kItemMarker, 2);
    if (text) {
        WCHAR field[kTextChars];
        CopyTextToField(field, kTextChars, text);
        std::memcpy(e + kTextAt, field, sizeof field);
    }
    // The flag lies beyond the common head, so in a list of shorter entries this write would land
    // in the following entry.
    if (seed.machine && entrySize > kMachineAt) e[kMachineAt] = 1;
}

void FillFromSeeds(const ListIndex& l) {
    // Clearing one entry more than the capacity leaves an empty name after the last option, which
    // is where CountListEntries stops.
    std::memset(l.entries, 0, static_cast<size_t>(l.entrySize) * (l.capacity + 1));
    DWORD n = 0;
    for (DWORD i = l.seed + 1; i < kSeedCount && !kSeeds[i].list && n < l.capacity; ++i, ++n)
        WriteEntry(l.entries + static_cast<size_t>(n) * l.entrySize, l.entrySize, kSeeds[i]);
}

const ListIndex* FindIndex(LPCSTR name, DWORD occurrence) {
    for (DWORD i = 0; i < g_listCount; ++i)
        if (g_lists[i].occurrence == occurrence && std::strcmp(g_lists[i].name, name) == 0) return &g_lists[i];
    return nullptr;
}

}  // namespace

BOOL ResetBuiltInOptionLists() {
    // Releasing first allows repeated calls and sets g_listCount back to 0, from which the loop
    // below numbers the records.
    FreeBuiltInOptionLists();
    DWORD lists = 0;
    for (const Seed& s : kSeeds) lists += s.list ? 1 : 0;
    g_lists = new (std::nothrow) ListIndex[lists]();
    if (!g_lists) return FALSE;
    for (DWORD i = 0; i < kSeedCount; ++i) {
        if (!kSeeds[i].list) continue;
        // The record is counted before its entries are allocated, so a failure below releases it
        // along with the earlier ones; its null pointer is harmless to delete[].
        ListIndex& l = g_lists[g_listCount++];
        l = {kSeeds[i].list, kSeeds[i].occurrence, kSeeds[i].entrySize, kSeeds[i].capacity, i, nullptr};
        if (!l.capacity) l.capacity = OptionsOf(i);
        l.entries = new (std::nothrow) BYTE[static_cast<size_t>(l.entrySize) * (l.capacity + 1)];
        if (!l.entries) {
            FreeBuiltInOptionLists();
            return FALSE;
        }
        FillFromSeeds(l);
    }
    return TRUE;
}

// Pointers handed out by FindBuiltInList and BuiltInListAt are invalid after this. A second call
// does nothing, as the pointer and count are reset.
void FreeBuiltInOptionLists() {
    for (DWORD i = 0; i < g_listCount; ++i) delete[] g_lists[i].entries;
    delete[] g_lists;
    g_lists = nullptr;
    g_listCount = 0;
}

BYTE* FindBuiltInList(LPCSTR name, DWORD occurrence, DWORD* pEntrySize, DWORD* pCapacity) {
    const ListIndex* l = name ? FindIndex(name, occurrence) : nullptr;
    if (!l) return nullptr;
    if (pEntrySize) *pEntrySize = l->entrySize;
    // This is the built capacity, which stays the same when LoadOptionListFromData shortens the
    // list; CountListEntries gives the current length.
    if (pCapacity) *pCapacity = l->capacity;
    return l->entries;
}

DWORD BuiltInListCount() { return g_listCount; }

BYTE* BuiltInListAt(DWORD i, LPCSTR* pName, DWORD* pOccurrence, DWORD* pEntrySize) {
    if (i >= g_listCount) return nullptr;
    if (pName) *pName = g_lists[i].name;
    if (pOccurrence) *pOccurrence = g_lists[i].occurrence;
    if (pEntrySize) *pEntrySize = g_lists[i].entrySize;
    return g_lists[i].entries;
}

// Copies from the compiled rows, not the live entries, so whatever the model data changed in the
// source list is not carried over. The target must have room for toCapacity + 1 entries; options
// beyond toCapacity are dropped.
BOOL CopyCompiledList(LPCSTR fromName, BYTE* to, DWORD toEntrySize, DWORD toCapacity) {
    const ListIndex* from = fromName ? FindIndex(fromName, 1) : nullptr;
    if (!from || !to || toEntrySize < kHeadSize) return FALSE;
    std::memset(to, 0, static_cast<size_t>(toEntrySize) * (toCapacity + 1));
    DWORD n = 0;
    for (DWORD i = from->seed + 1; i < kSeedCount && !kSeeds[i].list && n < toCapacity; ++i, ++n)
        WriteEntry(to + static_cast<size_t>(n) * toEntrySize, toEntrySize, kSeeds[i]);
    return TRUE;
}

// Searches the compiled rows, so an option that the model data removed from the live list is still
// found. The lists must have been built, because the lookup goes through g_lists.
BOOL CompiledOptionValue(LPCSTR list, DWORD occurrence, const CHAR* name, DWORD compareChars, LONG* pValue) {
    const ListIndex* l = list && name ? FindIndex(list, occurrence) : nullptr;
    if (!l) return FALSE;
    for (DWORD i = l->seed + 1; i < kSeedCount && !kSeeds[i].list; ++i) {
        CHAR a[ZPD_STRING_BUFFER] = {}, b[ZPD_STRING_BUFFER] = {};
        CopyNameToField(a, sizeof a, kSeeds[i].name);
        CopyNameToField(b, sizeof b, name);
        // With compareChars 4, "ABCD1" and "ABCDX" are both cut to "ABCD" and match, while "ABC"
        // still differs. The first matching row wins.
        if (compareChars && compareChars < sizeof a) a[compareChars] = b[compareChars] = 0;
        if (!SameName(a, b)) continue;
        if (pValue) *pValue = kSeeds[i].value;
        return TRUE;
    }
    return FALSE;
}

DWORD CountListEntries(const BYTE* list, DWORD entrySize) {
    DWORD n = 0;
    // A size below the head, zero included, would misplace the name reads. There is no upper bound
    // on the loop, so the list must have its empty end entry.
    if (!list || entrySize < kHeadSize) return 0;
    while (list[static_cast<size_t>(n) * entrySize + kNameAt]) ++n;
    return n;
}

// TRUE means that the key was found and passed the flag test, not that the list changed.
BOOL LoadOptionListFromData(ZpdFile* file, LPCSTR key, void* list, DWORD entrySize, BOOL onlyWhenFlagged) {
    if (!file || !key || !list || entrySize < kHeadSize) return FALSE;
    const DWORD entry = ZpdFindRecord(file, key);
    if (!entry) return FALSE;
    if (onlyWhenFlagged) {
        ZpdKeyEntry k;
        if (!ZpdReadKeyEntry(file, entry, &k) || !(k.flags & ZPD_KEY_FLAG_DISPLAY_LIST)) return FALSE;
    }
    BYTE* entries = static_cast<BYTE*>(list);
    const DWORD n = CountListEntries(entries, entrySize);
    // The callback stops at the first item, as this pass is only for the item count.
    DWORD itemCount = 0;
    ForEachKeyItem(
        file, key, [](DWORD, const CHAR*, DWORD) { return false; }, &itemCount);
    // The result never outgrows the current list: 5 options and 8 items give 5, and items from
    // index 5 on are ignored even if earlier ones matched nothing.
    const DWORD c = n < itemCount ? n : itemCount;
    if (c == 0) return TRUE;
    BYTE* work = new (std::nothrow) BYTE[static_cast<size_t>(entrySize) * (c + 1)];
    if (!work) return TRUE;  // the list stays as built in
    std::memset(work, 0, static_cast<size_t>(entrySize) * (c + 1));
    DWORD built = 0;
    ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD i) {
        if (i >= c) return false;
        for (DWORD k = 0; k < n; ++k) {
            BYTE* e = entries + static_cast<size_t>(k) * entrySize;
            CHAR own[33] = {};
            // The 33rd byte keeps a name that fills all 32 bytes terminated.
            std::memcpy(own, e + kNameAt, 32);
            if (!SameName(own, name)) continue;
            WCHAR text[ZPD_STRING_BUFFER];
            // When no text can be read, the entry keeps the one it has.
            if (ReadItemText(file, item, text)) {
                WCHAR field[kTextChars];
                CopyTextToField(field, kTextChars, text);
                std::memcpy(e + kTextAt, field, sizeof field);
            }
            // The whole entry is copied, so its value and any fields beyond the head move with it.
            // Each item adds at most one entry, so built cannot exceed c.
            std::memcpy(work + static_cast<size_t>(built++) * entrySize, e, entrySize);
            break;
        }
        return true;
    });
    // Only now may the list be cleared, since the pass above reads from it. With 5 options and 3
    // items, one of them unknown, c is 3 and built is 2: entries 0 to 3 are cleared, two are
    // copied back, and entry 2 ends the list.
    std::memset(entries, 0, static_cast<size_t>(entrySize) * (c + 1));
    std::memcpy(entries, work, static_cast<size_t>(entrySize) * built);
    delete[] work;
    return TRUE;
}

// The command file "ZELTOR_M.ZPD" beside the rendering core: its sections "BeginPage",
// "PJL_StartCommand" and "PJL_EndCommand" become the three command tables of the device record. The
// file is outside input: every count, length and offset is checked against the file before it is used,
// and a section, group or entry that does not lie inside the file is left out.
#include "command_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "library_lasting.h"
#include "model_lookups.h"
#include "win/strings.h"

namespace {

constexpr DWORD kSectionHeader = 40;
constexpr DWORD kGroupHeader = 40;
constexpr DWORD kEntryHeader = 44;
constexpr DWORD kMaxGroups = 512;

DWORD Dword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Reads exactly count bytes at offset, or fails.
bool ReadExact(ZpdFile* file, DWORD offset, void* dest, DWORD count) {
    if (count == 0) return true;
    return ZpdReadAt(file, dest, count, offset) == count;
}

// A name field of the file, cut to 31 characters (and to the field).
void CopyName(CHAR (&dest)[32], const BYTE* field, DWORD fieldSize) {
    std::memset(dest, 0, sizeof dest);
    for (DWORD i = 0; i < fieldSize && i < 31 && field[i]; ++i) dest[i] = static_cast<CHAR>(field[i]);
}

bool SameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

DWORD FileSize(ZpdFile* file) { return file->imageSize; }

// Reads one section into a table; textRoom is the entry's text field (511 or 1,023 bytes and a zero).
template <class Entry>
PjlCommandGroup* ReadSection(ZpdFile* file, LPCSTR name) {
    const DWORD section = Pjl_FindSection(file, name);
    if (!section) return nullptr;
    BYTE body[8];
    if (!ReadExact(file, section + kSectionHeader, body, sizeof body)) return nullptr;
    const DWORD groups = Dword(body), listAt = Dword(body + 4);
    if (groups > kMaxGroups) return nullptr;
    DWORD offsets[kMaxGroups] = {};
    BYTE list[kMaxGroups * 4];
    if (!ReadExact(file, listAt, list, groups * 4)) return nullptr;
    for (DWORD g = 0; g < groups; ++g) offsets[g] = Dword(list + 4 * g);

    auto* table = static_cast<PjlCommandGroup*>(std::calloc(groups + 1, sizeof(PjlCommandGroup)));
    if (!table) return nullptr;
    const DWORD size = FileSize(file);
    DWORD kept = 0;
    for (DWORD g = 0; g < groups; ++g) {
        BYTE head[kGroupHeader];
        if (!ReadExact(file, offsets[g], head, sizeof head)) continue;  // a group outside the file is left out
        PjlCommandGroup& group = table[kept];
        CopyName(group.szName, head, 32);
        if (!group.szName[0]) continue;
        ++kept;
        DWORD entries = Dword(head + 32);
        DWORD at = Dword(head + 36);
        if (entries > size / kEntryHeader) continue;  // more entries than the file can hold: none
        auto* list = static_cast<Entry*>(std::calloc(entries + 1, sizeof(Entry)));
        if (!list) continue;
        group.pEntries = list;
        DWORD stored = 0;
        for (DWORD e = 0; e < entries; ++e) {
            BYTE eh[kEntryHeader];
            if (!ReadExact(file, at, eh, sizeof eh)) break;
            Entry& entry = list[stored];
            CopyName(entry.szName, eh, 32);
            const DWORD textLength = Dword(eh + 32), textAt = Dword(eh + 36);
            at = Dword(eh + 40);
            if (!entry.szName[0] || textLength == 0) {
                std::memset(&entry, 0, sizeof entry);
                continue;
            }
            const DWORD take = (textLength < sizeof(entry.szText) ? textLength : sizeof(entry.szText)) - 1;
            if (!ReadExact(file, textAt, entry.szText, take)) {
                std::memset(&entry, 0, sizeof entry);
                continue;
            }
            entry.szText[take] = 0;
            ++stored;
        }
    }
    return table;
}

void FreeTable(PjlCommandGroup*& table) {
    if (!table) return;
    for (PjlCommandGroup* g = table; g->szName[0]; ++g) std::free(g->pEntries);
    std::free(table);
    table = nullptr;
}

// The three tables in the order the record holds them.
constexpr int kTables = 3;
using TableSet = PjlCommandGroup* [kTables];

void ReadTables(ZpdFile* file, TableSet& tables) {
    tables[0] = ReadSection<PjlPageEntry>(file, "BeginPage");
    tables[1] = ReadSection<PjlCommandEntry>(file, "PJL_StartCommand");
    tables[2] = ReadSection<PjlCommandEntry>(file, "PJL_EndCommand");
}

void FreeTables(TableSet& tables) {
    for (PjlCommandGroup*& t : tables) FreeTable(t);
}

// The tables are a function of the file's bytes alone and are only read once built, so the device
// records of a process enabled from the same bytes share one set (some 700 KB of fixed-size records)
// instead of each building its own. A set is found by comparing the whole file, so a changed file
// never gets old tables; it is freed when its last record lets go of it, unless it is the newest set,
// which is kept for the next record until the library is unloaded.
class SharedCommandTables {
public:
    // The tables for the open file: a shared set when its image is held, else the caller's own.
    void Acquire(ZpdFile* file, TableSet& tables) {
        if (file->image == nullptr) return ReadTables(file, tables);
        std::lock_guard<std::mutex> hold(lock_);
        for (Entry* e : entries_)
            if (e->bytes.size() == file->imageSize && std::memcmp(e->bytes.data(), file->image, file->imageSize) == 0) {
                ++e->users;
                std::copy(std::begin(e->tables), std::end(e->tables), tables);
                return;
            }
        ReadTables(file, tables);
        if (closed_ || (!tables[0] && !tables[1] && !tables[2])) return;
        auto* e = new (std::nothrow) Entry{};
        if (e == nullptr) return;
        try {
            e->bytes.assign(reinterpret_cast<const char*>(file->image), file->imageSize);
            entries_.reserve(entries_.size() + 1);
        } catch (const std::bad_alloc&) {
            delete e;
            return;
        }
        // Sets no record uses are older than this one: they go.
        DropUnused();
        std::copy(std::begin(tables), std::end(tables), e->tables);
        e->users = 1;
        entries_.push_back(e);
    }

    // Lets go of a record's tables; false when they are not a shared set (the record's own).
    bool Release(const TableSet& tables) {
        std::lock_guard<std::mutex> hold(lock_);
        for (size_t i = 0; i < entries_.size(); ++i) {
            Entry* e = entries_[i];
            if (!std::equal(std::begin(tables), std::end(tables), e->tables)) continue;
            if (--e->users == 0 && (closed_ || i + 1 != entries_.size())) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                Free(e);
            }
            return true;
        }
        return false;
    }

    // The library is being unloaded: unused sets go now, sets still in use at their last release, and
    // no new set is kept.
    void Close() {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        DropUnused();
    }

private:
    struct Entry {
        std::string bytes;
        TableSet tables;
        long users;
    };
    static void Free(Entry* e) {
        FreeTables(e->tables);
        delete e;
    }
    void DropUnused() {
        auto unused = [](Entry* e) {
            if (e->users > 0) return false;
            Free(e);
            return true;
        };
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), unused), entries_.end());
    }

    std::mutex lock_;
    std::vector<Entry*> entries_;
    bool closed_ = false;
};

// Kept while a record may be disabled as the process exits; let go when the library is unloaded.
SharedCommandTables& SharedTables() { return LibraryLasting<SharedCommandTables>(); }
ClosedAtUnload<SharedCommandTables> g_sharedTablesRelease;

}  // namespace

DWORD Pjl_FindSection(ZpdFile* file, LPCSTR name) {
    if (!file || !name) return 0;
    BYTE header[8];
    if (!ReadExact(file, 0, header, sizeof header)) return 0;
    const DWORD directoryEnd = Dword(header + 4);
    DWORD at = 8;
    // A chain that loops or runs past the file ends the search.
    for (DWORD steps = 0; steps <= FileSize(file) / kSectionHeader; ++steps) {
        BYTE head[kSectionHeader];
        if (!ReadExact(file, at, head, sizeof head)) return 0;
        CHAR found[37] = {};
        std::memcpy(found, head, 36);
        if (SameNoCase(found, name)) return at < directoryEnd ? at : 0;
        const DWORD next = Dword(head + 36);
        if (next >= directoryEnd) return 0;
        at = next;
    }
    return 0;
}

BOOL Pjl_LoadCommandFileFrom(RDR_PDEV* pdev, LPCWSTR path) {
    if (!pdev) return FALSE;
    Pjl_FreeCommandTables(pdev);
    ZpdFile* file = path ? ZpdOpen(path) : nullptr;
    if (!file) return FALSE;
    TableSet tables = {};
    SharedTables().Acquire(file, tables);
    pdev->pBeginPageTable = tables[0];
    pdev->pStartCommandTable = tables[1];
    pdev->pEndCommandTable = tables[2];
    Pjl_LoadEncryptionIds(pdev, file);
    ZpdClose(file);
    return TRUE;
}

void Pjl_LoadCommandFile(RDR_PDEV* pdev) {
    WCHAR folder[MAX_PATH];
    if (!Rdr_ModuleFolder(folder) || lstrlenW(folder) + 12 >= MAX_PATH) return;
    WCHAR path[MAX_PATH + 16];
    lstrcpynW(path, folder, MAX_PATH);
    lstrcatW(path, u"ZELTOR_M.ZPD");
    Pjl_LoadCommandFileFrom(pdev, path);
}

void Pjl_FreeCommandTables(RDR_PDEV* pdev) {
    if (!pdev) return;
    TableSet tables = {pdev->pBeginPageTable, pdev->pStartCommandTable, pdev->pEndCommandTable};
    if (tables[0] || tables[1] || tables[2]) {
        if (!SharedTables().Release(tables)) FreeTables(tables);
    }
    pdev->pBeginPageTable = pdev->pStartCommandTable = pdev->pEndCommandTable = nullptr;
}

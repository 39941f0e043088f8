// The preset store. Stored bytes are outside input: every record is checked against the bytes that
// were actually read before anything is copied out of it.
#include "preset_store.h"
#include "settings/registry_change.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/user_registry_key.h"
#include "framework/framework.h"
#include "settings/text/ini_document.h"
#include "settings/text/settings_sections.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// Written into each header by FillPresetHeader, whose version field holds 16 characters with the
// terminator, so a longer text would be cut.
constexpr WCHAR kDriverVersionText[] = u"1.2.6";

// Blocks come zero-filled from the process heap and go back through Release. Callers lean on the
// zeros for null links, cleared flags and text terminators, so a plain allocation would not do
// here.
void* Zero(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
void Release(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

// Clears the whole field first, then copies at most capacity - 1 characters, so the field stays
// terminated and no old characters remain behind a shorter text. A null text leaves it empty. The
// text must not point into the field itself, because the clearing would wipe it before the copy.
void CopyField(WCHAR* field, size_t capacity, const WCHAR* text) {
    std::memset(field, 0, capacity * sizeof(WCHAR));
    size_t n = 0;
    while (text && text[n] && n + 1 < capacity) ++n;
    if (n) std::memcpy(field, text, n * sizeof(WCHAR));
}

// Exact, case-sensitive comparison of at most max characters; two fields filled to max without a
// terminator still count as equal.
bool SameText(const WCHAR* a, const WCHAR* b, size_t max) {
    for (size_t i = 0; i < max; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

// The version must match exactly, neither older nor newer. AddPresetToList applies this test too,
// so records built in memory have to pass it just like stored ones.
bool HeaderAccepted(const SettingsFileHeader& h) {
    return std::memcmp(h.magic, SETTINGS_MAGIC, 4) == 0 && h.versionnum == SETTINGS_FORMAT_VERSION;
}

// ---- the two kinds of value store ----

LONG ReadValue(const PresetValueStore& s, const WCHAR* name, DWORD* type, BYTE* data, DWORD size, DWORD* needed) {
    // The two interfaces report sizes differently: GetPrinterDataW takes the buffer size and the
    // needed size apart, while RegQueryValueExW uses one variable for both. That is why needed is
    // loaded with the buffer size before the registry call.
    if (s.hPrinter)
        return static_cast<LONG>(GetPrinterDataW(s.hPrinter, const_cast<LPWSTR>(name), type, data, size, needed));
    *needed = size;
    return RegQueryValueExW(s.hKey, name, nullptr, type, data, needed);
}

// The result is the Win32 error code itself, not a BOOL, so callers pass it to SetLastError
// themselves.
LONG WriteValue(const PresetValueStore& s, const WCHAR* name, DWORD type, const BYTE* data, DWORD size) {
    if (s.hPrinter)
        return static_cast<LONG>(
            SetPrinterDataW(s.hPrinter, const_cast<LPWSTR>(name), type, const_cast<LPBYTE>(data), size));
    return RegSetValueExW(s.hKey, name, 0, type, data, size);
}

// An absent value also gives an error code; the loop that removes old chunks uses that as its end.
LONG DeleteValue(const PresetValueStore& s, const WCHAR* name) {
    if (s.hPrinter) return static_cast<LONG>(DeletePrinterDataW(s.hPrinter, const_cast<LPWSTR>(name)));
    return RegDeleteValueW(s.hKey, name);
}

// Stored texts end inside their fields, whatever the store held.
void TerminateTexts(SettingsFileHeader& h) {
    // Each index is the last element of its field, so a full-length text loses its final character
    // at most. The sizes are the ones FillPresetHeader passes to CopyField, and both places must
    // change together.
    h.name[31] = h.comment[255] = h.model[36] = h.version[15] = h.system[31] = h.language[7] = 0;
}

// Chunk numbers start at 1 and are padded to four digits: 1 gives EasySetData0001, 1024 gives
// EasySetData1024. Reader, writer and tail removal share this name.
void ChunkName(DWORD n, WCHAR (&name)[24]) { wnsprintfW(name, 24, u"EasySetData%04u", n); }

// Counts chunks from number 1 up to the first one that is absent or empty; chunks behind such a
// gap are not counted.
DWORD PresentChunks(const PresetValueStore& store) {
    DWORD n = 0;
    for (; n < PRESET_MAX_CHUNKS; ++n) {
        WCHAR name[24];
        ChunkName(n + 1, name);
        DWORD type = 0, needed = 0;
        BYTE probe = 0;
        // A buffer size of 0 asks only for existence and length, so ERROR_MORE_DATA is the normal
        // answer for a chunk that holds data.
        const LONG rc = ReadValue(store, name, &type, &probe, 0, &needed);
        if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || needed == 0) break;
    }
    return n;
}

// The "Default" entry is kept out of the shared store only; the private case looks at dwPrivate
// alone. WritePresetStore uses this test both for sizing and for copying, so the two passes must
// see the same records.
bool Selected(const PresetRecord* r, DWORD isPrivate) {
    return isPrivate ? r->dwPrivate != 0 : (!r->dwPrivate && !r->dwDefaultEntry);
}

}  // namespace

// ---- records and the list ----

PresetList* CreatePresetList() {
    auto* list = static_cast<PresetList*>(Zero(sizeof(PresetList)));
    // Zero would be a valid item index, so "none" has to be set explicitly after the zero-filled
    // allocation.
    if (list) list->tips.nLastItem = -1;
    return list;
}

// Record, header and text share one allocation, so a single release frees them all. A record must
// not be duplicated by copying its bytes, since pText would still point into the old block.
PresetRecord* AllocPresetRecord(const SettingsFileHeader* header, const WCHAR* text, DWORD cbText) {
    // A null text is accepted only with zero bytes. The upper limit of 16384 * 1024 = 16,777,216
    // bytes is the most a store can hold and also keeps the size sum below from overflowing.
    if (!header || (cbText && !text) || cbText > PRESET_CHUNK_BYTES * PRESET_MAX_CHUNKS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The extra character stays zero and terminates the text; it is not counted in cbText.
    auto* r = static_cast<PresetRecord*>(Zero(sizeof(PresetRecord) + cbText + sizeof(WCHAR)));
    if (!r) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(&r->header, header, sizeof *header);
    // The length given by the caller replaces the one in the copied header, which may belong to
    // another text or be zero. The store writer later trusts this field for its copy length.
    r->header.cbText = cbText;
    r->pText = reinterpret_cast<WCHAR*>(r + 1);
    if (cbText) std::memcpy(r->pText, text, cbText);
    return r;
}

// Does not unlink. A record that is still in a list must go through UnlinkPreset first, or its
// neighbours and pCurrent keep pointing at freed memory.
void FreePresetRecord(PresetRecord* record) { Release(record); }

// On success the list owns the record; on FALSE the caller still does and must free it. The links
// are overwritten, so the record must not be in another list at that time.
BOOL AddPresetToList(PresetList* list, PresetRecord* record, DWORD isPrivate) {
    if (!list || !record || !HeaderAccepted(record->header)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    record->dwPrivate = isPrivate ? 1 : 0;
    record->pNext = nullptr;
    record->pPrev = list->pTail;
    if (list->pTail)
        list->pTail->pNext = record;
    else
        list->pHead = record;
    list->pTail = record;
    return TRUE;
}

// The record must belong to this list. A missing neighbour is taken to mean the list's own head or
// tail, so a record from elsewhere would overwrite pHead or pTail.
void UnlinkPreset(PresetList* list, PresetRecord* r) {
    if (!list || !r) return;
    (r->pPrev ? r->pPrev->pNext : list->pHead) = r->pNext;
    (r->pNext ? r->pNext->pPrev : list->pTail) = r->pPrev;
    // Keeps pCurrent from pointing at a record the list no longer holds.
    if (list->pCurrent == r) list->pCurrent = nullptr;
    r->pPrev = r->pNext = nullptr;
}

void FreePresetList(PresetList* list) {
    if (!list) return;
    for (PresetRecord* r = list->pHead; r;) {
        // The link is read before the release, because it lies inside the block being freed.
        PresetRecord* next = r->pNext;
        Release(r);
        r = next;
    }
    list->pHead = list->pTail = list->pCurrent = nullptr;
    for (PresetTipNode* t = list->tips.pHead; t;) {
        PresetTipNode* next = t->pNext;
        Release(t);
        t = next;
    }
    // Only the tip nodes go; the window handles, timer and last item in tips keep their values.
    list->tips.pHead = nullptr;
}

void DestroyPresetList(PresetList* list) {
    FreePresetList(list);
    Release(list);
}

// Name and kind together identify a preset, so a shared and a private one may bear the same name.
// An empty name finds nothing, and among equals the first in list order wins. dwDefaultEntry is
// not looked at, so a "Default" entry with dwPrivate 0 is found as a shared one.
PresetRecord* FindPreset(PresetList* list, const WCHAR* name, DWORD isPrivate) {
    if (!list || !name || !name[0]) return nullptr;
    for (PresetRecord* r = list->pHead; r; r = r->pNext)
        if ((r->dwPrivate != 0) == (isPrivate != 0) && SameText(r->header.name, name, 32)) return r;
    return nullptr;
}

// ---- the stores ----

DWORD ParsePresetStream(PresetList* list, const BYTE* bytes, size_t filled, DWORD isPrivate) {
    if (!list || (!bytes && filled)) return 0;
    DWORD loaded = 0;
    size_t at = 0;
    // The subtraction cannot wrap: at only advances by a header and text already checked to lie
    // within filled. Fewer bytes left than a header simply end the loop.
    while (filled - at >= sizeof(SettingsFileHeader)) {
        SettingsFileHeader header;
        // Copied out rather than read in place, since a record can start at an offset not aligned
        // for the header's fields and the texts still have to be terminated.
        std::memcpy(&header, bytes + at, sizeof header);
        TerminateTexts(header);
        // A record whose text runs past the bytes read is cut: refuse it and what follows.
        if (!HeaderAccepted(header) || header.cbText % sizeof(WCHAR) || header.cbText > filled - at - sizeof header)
            break;
        PresetRecord* r =
            AllocPresetRecord(&header, reinterpret_cast<const WCHAR*>(bytes + at + sizeof header), header.cbText);
        if (!r) break;
        if (!AddPresetToList(list, r, isPrivate)) {
            // A refused record is still ours to free. Records appended before it stay in the list
            // and in the returned number.
            Release(r);
            break;
        }
        ++loaded;
        at += sizeof header + header.cbText;
    }
    return loaded;
}

DWORD LoadPresetStore(PresetList* list, const PresetValueStore& store, DWORD isPrivate) {
    if (!list) return 0;
    // The count and its chunks from one state of the store.
    const RegistryRead whole;
    DWORD count = 0, type = 0, needed = 0;
    // The count must be a REG_DWORD of exactly four bytes; a missing, mistyped or zero count means
    // no presets.
    if (ReadValue(store, u"EasySetDataCnt", &type, reinterpret_cast<BYTE*>(&count), sizeof count, &needed) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || needed != sizeof count || count == 0)
        return 0;
    // A count beyond what the store can hold is damage: the chunks actually there are read instead,
    // and the records they hold whole are kept.
    if (count > PRESET_MAX_CHUNKS) count = PresentChunks(store);
    // The probing above may find no chunk at all, which would otherwise ask for a buffer of zero
    // bytes.
    if (count == 0) return 0;
    const size_t capacity = static_cast<size_t>(count) * PRESET_CHUNK_BYTES;
    auto* bytes = static_cast<BYTE*>(Zero(capacity));
    if (!bytes) return 0;
    size_t filled = 0;
    for (DWORD n = 1; n <= count; ++n) {
        WCHAR name[24];
        ChunkName(n, name);
        // A chunk is never larger than its share: a bigger value does not fit and ends the reading.
        const DWORD room =
            static_cast<DWORD>(capacity - filled < PRESET_CHUNK_BYTES ? capacity - filled : PRESET_CHUNK_BYTES);
        DWORD got = 0;
        // A missing or oversized chunk ends the reading but is no failure: the bytes gathered so
        // far are still parsed, and records complete within them are loaded.
        if (ReadValue(store, name, &type, bytes + filled, room, &got) != ERROR_SUCCESS || got > room) break;
        // Advances by the bytes actually read, so chunks join without gaps and a record may span
        // two of them. Chunks of 16384 and 3616 bytes give a stream of 20000.
        filled += got;
    }
    const DWORD loaded = ParsePresetStream(list, bytes, filled, isPrivate);
    Release(bytes);
    return loaded;
}

BOOL WritePresetStore(const PresetList* list, const PresetValueStore& store, DWORD isPrivate) {
    if (!list) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The first pass sizes the buffer that the second pass fills without further checks, so both
    // must apply the same selection and lengths.
    size_t total = 0;
    for (const PresetRecord* r = list->pHead; r; r = r->pNext)
        if (Selected(r, isPrivate)) total += sizeof(SettingsFileHeader) + r->header.cbText;
    if (total > static_cast<size_t>(PRESET_MAX_CHUNKS) * PRESET_CHUNK_BYTES) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // An empty selection is not an error. One byte is allocated so that the code carries on,
    // writes a count of 0 and removes the old chunks.
    auto* bytes = static_cast<BYTE*>(Zero(total ? total : 1));
    if (!bytes) return FALSE;
    // The chunks, the count and the removal of the old tail are one change: a kill leaves the old
    // list or the new one, never chunks of both under one count.
    RegistryChange change;
    size_t at = 0;
    for (const PresetRecord* r = list->pHead; r; r = r->pNext) {
        if (!Selected(r, isPrivate)) continue;
        std::memcpy(bytes + at, &r->header, sizeof r->header);
        std::memcpy(bytes + at + sizeof r->header, r->pText, r->header.cbText);
        at += sizeof r->header + r->header.cbText;
    }
    DWORD count = 0;
    // Cuts the stream at fixed offsets regardless of record borders. For 40000 bytes it writes
    // chunks of 16384, 16384 and 7232 and leaves count at 3.
    for (size_t off = 0; off < total; off += PRESET_CHUNK_BYTES) {
        WCHAR name[24];
        ChunkName(++count, name);
        const DWORD size = static_cast<DWORD>(total - off < PRESET_CHUNK_BYTES ? total - off : PRESET_CHUNK_BYTES);
        const LONG rc = WriteValue(store, name, REG_BINARY, bytes + off, size);
        if (rc != ERROR_SUCCESS) {
            Release(bytes);
            SetLastError(static_cast<DWORD>(rc));
            return FALSE;
        }
    }
    Release(bytes);
    const LONG rc =
        WriteValue(store, u"EasySetDataCnt", REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return FALSE;
    }
    // Removes chunks left by a longer earlier list, from count + 1 until a deletion fails. A
    // failed deletion is the normal end of the loop and not reported.
    for (DWORD n = count + 1;; ++n) {
        WCHAR name[24];
        ChunkName(n, name);
        if (DeleteValue(store, name) != ERROR_SUCCESS) break;
    }
    if (change.on && !change.Keep()) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    // Clears what the failed deletion may have left as last error.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The null check matters: PresetValueStore treats a null hPrinter as a registry store, and the key
// here is null as well.
DWORD LoadSharedPresets(PresetList* list, HANDLE hPrinter) {
    return hPrinter ? LoadPresetStore(list, PresetValueStore{hPrinter, nullptr}, 0) : 0;
}

BOOL SaveSharedPresets(const PresetList* list, HANDLE hPrinter) {
    return hPrinter && WritePresetStore(list, PresetValueStore{hPrinter, nullptr}, 0);
}

BOOL SaveSharedPresetsByName(const PresetList* list, LPCWSTR printerName) {
    // Changing printer data needs administer access, so a user without it already fails at
    // OpenPrinterW. SaveSharedPresets instead relies on the access its caller opened the handle
    // with.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &h, &defaults) || !h) return FALSE;
    const BOOL ok = SaveSharedPresets(list, h);
    ClosePrinter(h);
    return ok;
}

// The caller owns the returned key and must close it with RegCloseKey.
HKEY OpenUserPresetKey(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    WCHAR printer[MAX_PATH];
    if (!vendor || NormalizePrinterKeyName(printerName, printer) != ERROR_SUCCESS) return nullptr;
    WCHAR path[1024];
    // wnsprintfW returns a negative value when the text does not fit, so an overlong path is
    // refused instead of opening the key of a cut name.
    if (wnsprintfW(path, 1024, u"Software\\%s\\%s\\%s", vendor, driverName ? driverName : u"", printer) <= 0)
        return nullptr;
    HKEY key = nullptr;
    return OpenUserRegistryKey(path, &key) == ERROR_SUCCESS ? key : nullptr;
}

// Returns the number appended; 0 stands both for an empty store and for a key that could not be
// opened.
DWORD LoadUserPresets(PresetList* list, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    HKEY key = OpenUserPresetKey(vendor, printerName, driverName);
    if (!key) return 0;
    const DWORD n = LoadPresetStore(list, PresetValueStore{nullptr, key}, 1);
    RegCloseKey(key);
    return n;
}

BOOL SerializeUserPresets(const PresetList* list, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    HKEY key = OpenUserPresetKey(vendor, printerName, driverName);
    if (!key) return FALSE;
    const BOOL ok = WritePresetStore(list, PresetValueStore{nullptr, key}, 1);
    RegCloseKey(key);
    return ok;
}

// ---- the order list ----

void BuildPresetOrder(const PresetList* list, PresetOrderTable* table) {
    std::memset(table, 0, sizeof *table);
    // Takes the first 50 records in list order, whatever their kind. Later ones go unrecorded, and
    // ApplyPresetOrder puts such records behind the listed ones. A null list gives an empty table.
    for (const PresetRecord* r = list ? list->pHead : nullptr; r && table->dwCount < PRESET_ORDER_ENTRIES;
         r = r->pNext) {
        PresetOrderEntry& e = table->Entries[table->dwCount++];
        CopyField(e.szName, 32, r->header.name);
        e.dwPrivate = r->dwPrivate ? 1 : 0;
    }
}

BOOL WritePresetOrder(HKEY key, const PresetOrderTable* table) {
    const DWORD count = table->dwCount < PRESET_ORDER_ENTRIES ? table->dwCount : PRESET_ORDER_ENTRIES;
    // Entries first, the count last, all in one change.
    RegistryChange change;
    for (DWORD i = 0; i < count; ++i) {
        // Flag, comma, at most 31 characters and the terminator make 34, so 48 is enough for each
        // value.
        WCHAR name[24], value[48];
        wnsprintfW(name, 24, u"EasySetOrder%02u", i + 1);
        WCHAR entry[32];
        CopyField(entry, 32, table->Entries[i].szName);
        // A private preset named Draft is stored as "1,Draft", a shared one as "0,Draft".
        wnsprintfW(value, 48, u"%u,%s", table->Entries[i].dwPrivate ? 1u : 0u, entry);
        const DWORD size = static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(WCHAR));
        if (RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size) != ERROR_SUCCESS)
            return FALSE;
    }
    // Entries of a longer earlier order are removed until the first name that cannot be deleted.
    for (DWORD n = count + 1;; ++n) {
        WCHAR name[24];
        wnsprintfW(name, 24, u"EasySetOrder%02u", n);
        if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
    }
    if (RegSetValueExW(key, u"EasySetOrderCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) !=
        ERROR_SUCCESS)
        return FALSE;
    return !change.on || change.Keep();
}

BOOL LoadPresetOrder(HKEY key, PresetOrderTable* table) {
    // Cleared before anything can fail, so a FALSE return leaves an empty table that
    // ApplyPresetOrder can take.
    std::memset(table, 0, sizeof *table);
    const RegistryRead whole;
    DWORD count = 0, type = 0, size = sizeof count;
    if (RegQueryValueExW(key, u"EasySetOrderCnt", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return FALSE;
    // The table holds the whole capacity of both stores; entries beyond it name nothing loadable.
    if (count > PRESET_ORDER_ENTRIES) count = PRESET_ORDER_ENTRIES;
    for (DWORD i = 1; i <= count; ++i) {
        WCHAR name[24], value[400] = {};
        wnsprintfW(name, 24, u"EasySetOrder%02u", i);
        // Offers the query 798 of the 800 bytes. The last character stays zero, so the text is
        // terminated even when the stored string is not.
        DWORD cb = sizeof value - sizeof(WCHAR);
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &cb) != ERROR_SUCCESS ||
            type != REG_SZ)
            continue;
        // dwCount moves only for entries that were read, so a missing, mistyped or oversized value
        // leaves no hole in the table.
        PresetOrderEntry& e = table->Entries[table->dwCount++];
        // Splits at the first comma only, so a name may contain commas: "1,A,B" gives a private
        // preset named "A,B".
        const WCHAR* comma = value;
        while (*comma && *comma != u',') ++comma;
        LONG flag = 0;
        for (const WCHAR* p = value; p < comma && p - value < 259; ++p) {
            if (*p < u'0' || *p > u'9') break;
            flag = flag * 10 + (*p - u'0');
            // Stops long digit runs before they overflow: from at most 1000000 one more digit
            // reaches no higher than 10000009. Only zero or nonzero matters afterwards.
            if (flag > 1000000) break;
        }
        e.dwPrivate = flag != 0;
        // Without a comma the name stays empty, and ApplyPresetOrder skips the entry.
        if (*comma) CopyField(e.szName, 32, comma + 1);
    }
    return TRUE;
}

// The order is kept under the user's key although it covers shared presets too, so each user has
// an own order of them.
BOOL SavePresetOrder(const PresetList* list, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    HKEY key = OpenUserPresetKey(vendor, printerName, driverName);
    if (!key) return FALSE;
    auto* table = static_cast<PresetOrderTable*>(Zero(sizeof(PresetOrderTable)));
    BOOL ok = FALSE;
    if (table) {
        BuildPresetOrder(list, table);
        ok = WritePresetOrder(key, table);
        Release(table);
    }
    RegCloseKey(key);
    return ok;
}

// Moves the records themselves, without copying or freeing. Listed ones go first in table order
// and the rest follow in their old order: A, B, C with the order C, X, A becomes C, A, B, the
// unknown X being skipped.
void ApplyPresetOrder(PresetList* list, const PresetOrderTable* table) {
    if (!list || !table) return;
    PresetList ordered = {};
    for (DWORD i = 0; i < table->dwCount && i < PRESET_ORDER_ENTRIES; ++i) {
        const PresetOrderEntry& e = table->Entries[i];
        if (!e.szName[0]) continue;
        PresetRecord* found = FindPreset(list, e.szName, e.dwPrivate);
        if (!found) continue;
        // AddPresetToList sets the kind from its argument, so the record's own kind is passed back
        // in to survive the move.
        const DWORD priv = found->dwPrivate;
        UnlinkPreset(list, found);
        AddPresetToList(&ordered, found, priv);
    }
    PresetRecord* current = list->pCurrent;
    // Each pass unlinks the head, so the loop ends when the old list is empty.
    while (PresetRecord* r = list->pHead) {
        const DWORD priv = r->dwPrivate;
        UnlinkPreset(list, r);
        AddPresetToList(&ordered, r, priv);
    }
    list->pHead = ordered.pHead;
    list->pTail = ordered.pTail;
    list->pCurrent = current;
}

// ---- building and reading records ----

void FillPresetHeader(SettingsFileHeader* h, const WCHAR* name, const WCHAR* comment, const WCHAR* driverName,
                      const BYTE* groupFlags, WORD fixed, WORD iconShown, WORD icon) {
    // Clears the header first, so name and comment must not point into it. cbText stays 0 here;
    // AllocPresetRecord sets it once the text exists.
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->magic, SETTINGS_MAGIC, 4);
    h->versionnum = SETTINGS_FORMAT_VERSION;
    CopyField(h->name, 32, name);
    CopyField(h->comment, 256, comment);
    CopyField(h->model, 37, driverName);
    CopyField(h->version, 16, kDriverVersionText);
    // Names the bitness of this build of the driver, taken from its pointer size.
    CopyField(h->system, 32, sizeof(void*) == 8 ? u"Windows NT x64" : u"Windows NT x86");
    CopyField(h->language, 8, GetLanguageTag());
    // Null group flags leave them all zero.
    if (groupFlags) std::memcpy(h->groupFlags, groupFlags, SETTINGS_GROUP_FLAGS);
    h->wDefaultMark = fixed;
    h->wIconShown = iconShown;
    h->wIconNumber = icon;
}

BOOL ReadPresetFileHeader(LPCWSTR path, SettingsFileHeader* header) {
    IniDocument* doc = path ? ReadIniFile(path) : nullptr;
    if (!doc) return FALSE;
    // Read into a local header, so the caller's is written only on success. It may also be null
    // when only the result matters.
    SettingsFileHeader h = {};
    std::memcpy(h.magic, SETTINGS_MAGIC, 4);
    const BOOL ok = ReadWriteEasySetHeader(0, doc, nullptr, &h, nullptr);
    FreeIniDocument(doc);
    if (ok && header) std::memcpy(header, &h, sizeof h);
    return ok;
}

PresetRecord* ClonePresetRecord(IniDocument* doc, const SettingsFileHeader* header) {
    if (!doc || !header) return nullptr;
    SettingsFileHeader h;
    // Works on a copy, so the caller's header stays as it was. The document does change, and it
    // remains the caller's to free.
    std::memcpy(&h, header, sizeof h);
    if (!ReadWriteEasySetHeader(1, doc, nullptr, &h, nullptr)) return nullptr;
    DWORD cb = 0;
    WCHAR* text = IniDocumentToText(doc, &cb);
    if (!text) return nullptr;
    // The record receives its own copy of the text, so the document's text can be freed whether or
    // not the allocation succeeded.
    PresetRecord* r = AllocPresetRecord(&h, text, cb);
    FreeIniText(text);
    return r;
}

PresetRecord* LoadPresetFile(LPCWSTR path, const WCHAR* name, const WCHAR* comment) {
    IniDocument* doc = path ? ReadIniFile(path) : nullptr;
    if (!doc) return nullptr;
    SettingsFileHeader h = {};
    std::memcpy(h.magic, SETTINGS_MAGIC, 4);
    PresetRecord* r = nullptr;
    if (ReadWriteEasySetHeader(0, doc, nullptr, &h, nullptr)) {
        // Group flags, default mark and icon fields from the file are dropped, and
        // ClonePresetRecord writes the cleared values back into the text. Name and comment are
        // kept unless the caller gives others.
        std::memset(h.groupFlags, 0, sizeof h.groupFlags);
        h.wDefaultMark = h.wIconShown = h.wIconNumber = 0;
        if (name) CopyField(h.name, 32, name);
        if (comment) CopyField(h.comment, 256, comment);
        r = ClonePresetRecord(doc, &h);
    }
    FreeIniDocument(doc);
    return r;
}

PresetRecord* BuildOemDevPreset(const SettingsFileHeader* header, const OEMDEV* settings) {
    if (!header || !settings) return nullptr;
    IniDocument* doc = CreateIniDocument();
    if (!doc) return nullptr;
    SettingsFileHeader h;
    std::memcpy(&h, header, sizeof h);
    OEMDEV copy;
    // The section code takes a writable settings pointer for reading and writing alike, so it gets
    // a copy and the const input is left alone.
    std::memcpy(&copy, settings, sizeof copy);
    PresetRecord* r = nullptr;
    if (ReadWriteEasySetHeader(1, doc, nullptr, &h, nullptr) &&
        SerializeOEMDevSection(1, doc, FALSE, &copy, nullptr, nullptr))
        r = ClonePresetRecord(doc, &h);
    FreeIniDocument(doc);
    return r;
}

BOOL ReadPresetOEMDev(const PresetRecord* record, OEMDEV* settings, const FixSettingList* fixed) {
    // An empty text is refused before parsing. cbText counts bytes, while the parser below is
    // given characters.
    if (!record || !settings || record->header.cbText < sizeof(WCHAR)) return FALSE;
    IniDocument* doc = IniDocumentFromText(record->pText, record->header.cbText / sizeof(WCHAR));
    if (!doc) return FALSE;
    const BOOL ok = SerializeOEMDevSection(0, doc, FALSE, settings, record->header.groupFlags, fixed);
    FreeIniDocument(doc);
    return ok;
}

BOOL ApplyPresetToSettings(HANDLE hPrinter, const PresetRecord* record, OEMDEV* settings) {
    if (!record || !settings) return FALSE;
    // Only the header's address is passed; the preset's text is reached because it lies directly
    // behind the header. A bare header without its text must not be given here.
    SettingsWork* work = BuildSettingsFromPreset(hPrinter, &record->header, settings);
    if (!work) return FALSE;
    FreeSettingsWork(work);
    // FreeSettingsWork is followed by the release of the work block itself, so the order of the
    // two calls must stay.
    Release(work);
    // Cleared for both branches: "Default" is linked by kind alone and keeps an empty name. When
    // the build above fails, kind and name are left untouched.
    std::memset(settings->szPresetName, 0, sizeof settings->szPresetName);
    if (record->dwDefaultEntry) {
        settings->byPresetKind = PRESET_KIND_DEFAULT;
    } else {
        settings->byPresetKind = record->dwPrivate ? PRESET_KIND_PRIVATE : PRESET_KIND_SHARED;
        CopyField(settings->szPresetName, 32, record->header.name);
    }
    return TRUE;
}

BOOL ClampPresetSelection(DWORD forms, DWORD sharedWatermarks, DWORD privateWatermarks, OEMDEV* s) {
    if (!s) return FALSE;
    if (forms) {
        // Positions count from 0. A -1 left from a time without forms becomes 0 as soon as there
        // is one.
        if (s->nFormListPos < 0 || static_cast<DWORD>(s->nFormListPos) >= forms) s->nFormListPos = 0;
    } else {
        // Without forms nothing can be selected, so the overlay is switched off as well, and a
        // switch value of 2 falls back to 0 while others stay.
        s->nFormListPos = -1;
        s->bOverlay = 0;
        if (s->nOverlay_Switch_op == 2) s->nOverlay_Switch_op = 0;
    }
    // Shared and private watermarks share one range of positions: with 3 and 2 of them, 0 to 4 are
    // kept and 5 goes back to 0. With none at all the result is TRUE even if the position was
    // already 0. Changes to the form fields do not show in the result.
    if (s->wWmkListPos >= static_cast<DWORD>(sharedWatermarks) + privateWatermarks) {
        s->wWmkListPos = 0;
        return TRUE;
    }
    return FALSE;
}

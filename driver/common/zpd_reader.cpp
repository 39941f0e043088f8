#include "zpd_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "library_lasting.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// ReadFile takes a DWORD count; ask for at most this much at a time.
constexpr DWORD kMaxChunk = 0x40000000u;

// Reads until count bytes came or the file ends; ZPD_READ_FAILED when a read fails.
DWORD ReadFromFile(HANDLE handle, BYTE* dest, DWORD count) {
    DWORD total = 0;
    while (total < count) {
        DWORD want = count - total;
        if (want > kMaxChunk) want = kMaxChunk;
        DWORD got = 0;
        if (!ReadFile(handle, dest + total, want, &got, nullptr)) return ZPD_READ_FAILED;
        if (got == 0) break;
        total += got;
    }
    return total;
}

// A read that copied at least one byte (and did not fail).
bool Copied(DWORD result) { return result != 0 && result != ZPD_READ_FAILED; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal names without regard to (ASCII) case over the longer of the two lengths.
bool SameName(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    if (lengthA != lengthB) return false;
    for (size_t i = 0; i < lengthA; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

// Reads 8-bit characters at offset into staging (cleared, capacity bytes) up to the first NUL.
// Bytes past the end of the file read as NUL. Returns the length, or -1 when a read fails or no
// NUL comes within capacity bytes.
long StageString(ZpdFile* file, DWORD offset, CHAR* staging, DWORD capacity) {
    std::memset(staging, 0, capacity);
    for (DWORD i = 0; i < capacity; ++i) {
        if (offset + static_cast<unsigned long long>(i) > 0xFFFFFFFFull) return -1;
        CHAR c = 0;
        if (ZpdReadAt(file, &c, 1, offset + i) == ZPD_READ_FAILED) return -1;
        if (c == 0) return static_cast<long>(i);
        staging[i] = c;
    }
    return -1;
}

// The UTF-16 readers: at most limit units before the NUL. A text without a NUL within the limit
// is refused, as the 8-bit reader refuses one, so the destination never receives more than
// limit units and a NUL.
BOOL ReadWide(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD destCount, DWORD limit) {
    if (file == nullptr || dest == nullptr) return FALSE;
    WCHAR staging[ZPD_LONG_STRING_BUFFER] = {};
    DWORD length = 0;
    for (;;) {
        if (offset + 2ull * length > 0xFFFFFFFFull) return FALSE;
        BYTE unit[2] = {0, 0};
        if (ZpdReadAt(file, unit, 2, offset + 2 * length) == ZPD_READ_FAILED) return FALSE;
        const WCHAR c = static_cast<WCHAR>(unit[0] | (unit[1] << 8));
        if (c == 0) break;
        if (length == limit) return FALSE;
        staging[length++] = c;
    }
    if (length == 0) return FALSE;
    if (length + 1 > destCount) return FALSE;
    std::memcpy(dest, staging, (length + 1) * sizeof(WCHAR));
    return TRUE;
}

// Walks the key chain from the first entry. visit(offset, entry, name length) returns true to stop
// there; the offset is 0 for an entry that lies past the directory end.
template <typename Visit>
void WalkKeys(ZpdFile* file, Visit visit) {
    ZpdFileHeader header = {};
    ZpdReadAt(file, &header, sizeof(header), 0);
    DWORD offset = ZPD_FIRST_KEY_OFFSET;
    for (;;) {
        ZpdKeyEntry entry = {};
        if (ZpdReadAt(file, &entry, sizeof(entry), offset) != sizeof(entry)) return;
        const size_t length = strnlen(entry.name, sizeof(entry.name));
        if (visit(offset < header.directoryEnd ? offset : 0, entry, length)) return;
        if (entry.next >= header.directoryEnd) return;
        // Entries follow each other: a next offset that does not move forward is a loop.
        if (entry.next <= offset) return;
        offset = entry.next;
    }
}

std::string FoldedName(const char* name, size_t length) {
    std::string folded(name, length);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

}  // namespace

// Every name of the key chain, case folded, to the offset a walk finds first for it.
using ZpdKeyOffsets = std::unordered_map<std::string, DWORD>;
struct ZpdKeyIndex {
    std::mutex lock;
    std::shared_ptr<const ZpdKeyOffsets> offsets;  // null until built, or found built for the same bytes
    DWORD walks = 0;                               // lookups that walked the chain before it was built
};

namespace {

// The bytes a walk of the key chain reads: the header and the entries, which lie below the directory
// end (the first entry is read even past it). The index is a function of these bytes alone.
DWORD KeyChainBytes(const ZpdFile* file) {
    ZpdFileHeader header = {};
    if (file->imageSize >= sizeof header) std::memcpy(&header, file->image, sizeof header);
    const unsigned long long end =
        static_cast<unsigned long long>(std::max<DWORD>(header.directoryEnd, ZPD_FIRST_KEY_OFFSET)) +
        sizeof(ZpdKeyEntry);
    return static_cast<DWORD>(std::min<unsigned long long>(end, file->imageSize));
}

// The indexes of the files this process opened last: the libraries of a print open the same data
// files many times over, so an index is built once and handed to every later open whose key chain
// holds the same bytes (compared whole, so a changed file never gets an old index).
class KeyIndexCache {
public:
    // The index built for the same bytes, or null.
    std::shared_ptr<const ZpdKeyOffsets> Find(const ZpdFile* file) {
        const DWORD length = KeyChainBytes(file);
        std::lock_guard<std::mutex> hold(lock_);
        for (const Entry& e : entries_)
            if (e.chain.size() == length && std::memcmp(e.chain.data(), file->image, length) == 0) return e.offsets;
        return nullptr;
    }
    std::shared_ptr<const ZpdKeyOffsets> Build(ZpdFile* file) {
        const DWORD length = KeyChainBytes(file);
        auto offsets = std::make_shared<ZpdKeyOffsets>();
        WalkKeys(file, [&offsets](DWORD offset, const ZpdKeyEntry& entry, size_t nameLength) {
            offsets->emplace(FoldedName(entry.name, nameLength), offset);
            return false;
        });
        std::lock_guard<std::mutex> hold(lock_);
        if (closed_) return offsets;
        if (entries_.size() >= kKept) entries_.erase(entries_.begin());
        entries_.push_back({std::string(reinterpret_cast<const char*>(file->image), length), offsets});
        return offsets;
    }
    // Lets go of every kept index (the library is being unloaded); later indexes are not kept.
    void Close() {
        std::vector<Entry> gone;
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        gone.swap(entries_);
    }

private:
    static constexpr size_t kKept = 8;
    struct Entry {
        std::string chain;
        std::shared_ptr<const ZpdKeyOffsets> offsets;
    };
    std::mutex lock_;
    std::vector<Entry> entries_;
    bool closed_ = false;
};

// Kept while a library's services may still open files as the process exits; let go when the library
// that holds this reader is unloaded.
KeyIndexCache& KeyIndexes() { return LibraryLasting<KeyIndexCache>(); }
ClosedAtUnload<KeyIndexCache> g_keptIndexesRelease;

}  // namespace

bool ZpdSameText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b)) return false;
        if (*a == 0) return true;
    }
}

ZpdFile* ZpdOpen(LPCWSTR path) {
    if (path == nullptr) return nullptr;
    auto* file = static_cast<ZpdFile*>(GlobalAlloc(GPTR, sizeof(ZpdFile)));
    if (file == nullptr) return nullptr;
    size_t length = 0;
    while (length < MAX_PATH && path[length] != 0) {
        file->path[length] = path[length];
        ++length;
    }
    file->path[length] = 0;

    file->file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->file == INVALID_HANDLE_VALUE || file->file == nullptr) {
        GlobalFree(file);
        return nullptr;
    }

    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD size = GetFileSize(file->file, &high);
    // Offsets are 32-bit: a file of 4 GiB or more is read through the handle.
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return file;

    // A view of the file: the libraries of a print open the same data files many times over, and the
    // views of an unchanged file share one image read once.
    if (HANDLE mapping = size ? CreateFileMappingW(file->file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr) {
        file->image = static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        CloseHandle(mapping);
        file->mapped = file->image != nullptr;
    }
    if (!file->mapped) {
        // A zero-filled image: bytes a short read leaves out stay zero.
        auto* image = static_cast<BYTE*>(GlobalAlloc(GPTR, size == 0 ? 1 : size));
        if (image == nullptr) return file;
        const DWORD got = ReadFromFile(file->file, image, size);
        if (got == ZPD_READ_FAILED) {
            GlobalFree(image);
        } else {
            file->image = image;
        }
    }
    file->imageSize = size;
    SetFilePointer(file->file, 0, nullptr, FILE_BEGIN);
    // Most readers look keys up by name many times over: the chain is indexed at the second lookup of a
    // file (a reader of one key walks it once) unless the same bytes were indexed before.
    if (file->image != nullptr) {
        auto* index = new (std::nothrow) ZpdKeyIndex;
        if (index != nullptr) {
            try {
                index->offsets = KeyIndexes().Find(file);
            } catch (const std::bad_alloc&) {}
            file->keys = index;
        }
    }
    return file;
}

void ZpdClose(ZpdFile* file) {
    if (file == nullptr) return;
    if (file->file != nullptr && file->file != INVALID_HANDLE_VALUE) CloseHandle(file->file);
    if (file->image != nullptr) {
        if (file->mapped)
            UnmapViewOfFile(file->image);
        else
            GlobalFree(const_cast<BYTE*>(file->image));
    }
    delete file->keys;
    GlobalFree(file);
}

DWORD ZpdReadAt(ZpdFile* file, void* dest, DWORD count, DWORD offset) {
    if (file == nullptr || dest == nullptr || count == 0) return 0;
    if (file->image != nullptr) {
        if (offset >= file->imageSize) return 0;
        const DWORD available = file->imageSize - offset;
        const DWORD n = count < available ? count : available;
        std::memcpy(dest, file->image + offset, n);
        return n;
    }
    if (file->file == nullptr || file->file == INVALID_HANDLE_VALUE) return 0;
    // The high word lets offsets of 2 GiB and more seek forward rather than back.
    LONG high = 0;
    SetLastError(NO_ERROR);
    const DWORD moved = SetFilePointer(file->file, static_cast<LONG>(offset), &high, FILE_BEGIN);
    if (moved == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return 0;
    return ReadFromFile(file->file, static_cast<BYTE*>(dest), count);
}

DWORD ZpdFindRecord(ZpdFile* file, LPCSTR name) {
    if (file == nullptr || name == nullptr) return 0;
    const size_t wantedLength = std::strlen(name);
    // The index describes the image; a file read through its handle is walked.
    if (file->keys != nullptr && file->image != nullptr) {
        std::shared_ptr<const ZpdKeyOffsets> offsets;
        {
            std::lock_guard<std::mutex> hold(file->keys->lock);
            if (!file->keys->offsets && file->keys->walks++ > 0) {
                try {
                    file->keys->offsets = KeyIndexes().Build(file);
                } catch (const std::bad_alloc&) {}
            }
            offsets = file->keys->offsets;
        }
        if (offsets) {
            if (wantedLength > sizeof(ZpdKeyEntry::name)) return 0;
            const auto found = offsets->find(FoldedName(name, wantedLength));
            return found == offsets->end() ? 0 : found->second;
        }
    }
    DWORD result = 0;
    WalkKeys(file, [&](DWORD offset, const ZpdKeyEntry& entry, size_t length) {
        if (!SameName(entry.name, length, name, wantedLength)) return false;
        result = offset;
        return true;
    });
    return result;
}

BOOL ZpdReadKeyEntry(ZpdFile* file, DWORD offset, ZpdKeyEntry* dest) {
    if (offset == 0 || dest == nullptr) return FALSE;
    return Copied(ZpdReadAt(file, dest, sizeof(ZpdKeyEntry), offset));
}

BOOL ZpdReadListHeader(ZpdFile* file, DWORD offset, ZpdListHeader* dest) {
    if (dest == nullptr) return FALSE;
    return Copied(ZpdReadAt(file, dest, sizeof(ZpdListHeader), offset));
}

BOOL ZpdRead4(ZpdFile* file, DWORD offset, void* dest4) { return ZpdReadBytes(file, offset, 4, dest4); }

BOOL ZpdReadBytes(ZpdFile* file, DWORD offset, DWORD count, void* dest) {
    if (file == nullptr || dest == nullptr) return FALSE;
    return ZpdReadAt(file, dest, count, offset) != ZPD_READ_FAILED;
}

BOOL ZpdRead16(ZpdFile* file, DWORD offset, void* dest16) {
    return dest16 != nullptr && Copied(ZpdReadAt(file, dest16, 16, offset));
}
BOOL ZpdRead36(ZpdFile* file, DWORD offset, void* dest36) {
    return dest36 != nullptr && Copied(ZpdReadAt(file, dest36, 36, offset));
}
BOOL ZpdRead148(ZpdFile* file, DWORD offset, void* dest148) {
    return dest148 != nullptr && Copied(ZpdReadAt(file, dest148, 148, offset));
}
BOOL ZpdRead156(ZpdFile* file, DWORD offset, void* dest156) {
    return dest156 != nullptr && Copied(ZpdReadAt(file, dest156, 156, offset));
}
BOOL ZpdRead324(ZpdFile* file, DWORD offset, void* dest324) {
    return dest324 != nullptr && Copied(ZpdReadAt(file, dest324, 324, offset));
}

BOOL ZpdReadTriple(ZpdFile* file, DWORD offset, LONG (&result)[3]) {
    if (file == nullptr || offset > 0xFFFFFFFFu - sizeof(ZpdRangeRecord)) return FALSE;
    BYTE block[12];
    for (DWORD part = 0; part < 3; ++part) {
        if (!Copied(ZpdReadAt(file, block, sizeof(block), offset + 12 * part))) return FALSE;
    }
    LONG minimum = 0, maximum = 0, defaultValue = 0;
    if (!Copied(ZpdReadAt(file, &minimum, 4, offset + 36)) || !Copied(ZpdReadAt(file, &maximum, 4, offset + 40)) ||
        !Copied(ZpdReadAt(file, &defaultValue, 4, offset + 44))) {
        return FALSE;
    }
    result[0] = maximum;
    result[1] = minimum;
    result[2] = defaultValue;
    return TRUE;
}

BOOL ZpdReadString(ZpdFile* file, DWORD offset, CHAR* dest, DWORD destSize) {
    if (file == nullptr || dest == nullptr) return FALSE;
    CHAR staging[ZPD_STRING_BUFFER];
    const long length = StageString(file, offset, staging, sizeof(staging));
    if (length < 0 || static_cast<DWORD>(length) + 1 > destSize) return FALSE;
    std::memcpy(dest, staging, static_cast<size_t>(length) + 1);
    return TRUE;
}

BOOL ZpdReadWideString(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD destCount) {
    return ReadWide(file, offset, dest, destCount, ZPD_STRING_MAX);
}

BOOL ZpdReadLongWideString(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD destCount) {
    return ReadWide(file, offset, dest, destCount, ZPD_LONG_STRING_MAX);
}

BOOL ZpdReadDefaultName(ZpdFile* file, LPCSTR key, CHAR* dest, DWORD size) {
    if (dest == nullptr) return FALSE;
    std::memset(dest, 0, size);
    if (size < 2) return FALSE;
    const DWORD entryOffset = ZpdFindRecord(file, key);
    ZpdKeyEntry entry = {};
    if (!ZpdReadKeyEntry(file, entryOffset, &entry)) return FALSE;
    ZpdListHeader header = {};
    if (!ZpdReadListHeader(file, entryOffset + ZPD_LIST_HEADER_DELTA, &header)) return FALSE;
    // Offset 0 means "none": a key without a default item has no default name.
    if (header.defaultItem == 0) return FALSE;
    DWORD item[4] = {};
    if (!ZpdRead16(file, header.defaultItem, item) || item[0] == 0) return FALSE;
    // The name is staged in 128 bytes; a longer name is refused.
    CHAR name[128];
    const long length = StageString(file, item[0], name, sizeof(name));
    if (length < 0 || static_cast<DWORD>(length) >= size - 1) return FALSE;
    std::memcpy(dest, name, static_cast<size_t>(length) + 1);
    return TRUE;
}

LONG ParseDecimal(LPCSTR text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Unsigned arithmetic gives the 32-bit wrap-around without undefined behaviour.
    DWORD value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<DWORD>(*text - '0');
        ++text;
    }
    if (negative) value = 0u - value;
    return static_cast<LONG>(value);
}

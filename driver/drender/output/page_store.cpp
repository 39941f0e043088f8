// The page store of a held job: 64 KB memory chunks or a temporary file, and the segments that name
// pieces of a store. Memory stores never move stored bytes: growing adds chunks and reallocates only
// the table of chunk pointers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "rdr_output.h"
#include "win/files.h"
#include "zeltor_assert.h"

namespace {

// Keeps cbCapacity within a DWORD: 65535 chunks of 64 KB make 0xFFFF0000 bytes, and one more chunk
// would wrap it to 0.
constexpr DWORD kMaxChunks = 0xFFFF;

bool Seek(HANDLE file, DWORD offset) {
    LARGE_INTEGER at;
    // The DWORD is widened to 64 bits, so offsets of 2 GB and more stay positive.
    at.QuadPart = offset;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE;
}

// Once a process and folder, removes the page stores of killed jobs from the temporary folder: every
// "kp*.tmp" there that no live job holds (DeleteFileW refuses those).
void SweepAbandonedStores(const WCHAR* storeName) {
    WCHAR pattern[MAX_PATH + 8] = {};
    DWORD folder = 0;
    // Finds the length of the folder part with its separator: for "C:\Temp\kp00002a.tmp" folder
    // becomes 8.
    for (DWORD i = 0; storeName[i] && i < MAX_PATH; ++i)
        if (storeName[i] == u'\\' || storeName[i] == u'/') folder = i + 1;
    static std::mutex lock;
    static std::set<std::u16string> swept;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The folder is marked before the sweep runs, so another thread or a later store skips it
        // even while the first sweep is still working. The lock covers the set alone, not the slow
        // file calls.
        if (!swept.insert(std::u16string(storeName, folder)).second) return;
    }
    std::memcpy(pattern, storeName, folder * sizeof(WCHAR));
    const char16_t tail[] = u"kp*.tmp";
    // The size of tail includes its NUL, which ends the pattern.
    std::memcpy(pattern + folder, tail, sizeof tail);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        WCHAR path[MAX_PATH * 2] = {};
        std::memcpy(path, pattern, folder * sizeof(WCHAR));
        DWORD n = 0;
        while (found.cFileName[n] && folder + n + 1 < MAX_PATH * 2) {
            path[folder + n] = found.cFileName[n];
            ++n;
        }
        // The result is ignored on purpose: a file that cannot be deleted is still held by a live
        // job and simply stays.
        DeleteFileW(path);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

}  // namespace

// Builds the file name from the temporary folder, which GetTempPathW returns with a closing
// backslash, and the low 24 bits of the job id: id 42 gives "kp00002a.tmp".
BOOL Rdr_StoreTempName(DWORD jobId, WCHAR (&name)[MAX_PATH]) {
    WCHAR folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    // The file name has 12 characters and a NUL, so a folder of up to 246 characters fits
    // MAX_PATH. The test also catches the larger size GetTempPathW returns when its buffer is too
    // short.
    if (n == 0 || n > 246) return FALSE;
    char file[16];
    std::snprintf(file, sizeof file, "kp%06x.tmp", static_cast<unsigned>(jobId & 0xFFFFFF));
    std::memset(name, 0, sizeof name);
    std::memcpy(name, folder, n * sizeof(WCHAR));
    for (DWORD i = 0; file[i]; ++i) name[n + i] = static_cast<WCHAR>(file[i]);
    return TRUE;
}

// Makes an empty store that the caller releases with Rdr_StoreFree. On failure it returns null and
// frees what it had built. Any kind other than RDR_STORE_FILE gives a memory store.
PageStore* Rdr_StoreCreate(DWORD jobId, WORD kind) {
    PageStore* store = new (std::nothrow) PageStore{};
    if (!store) return nullptr;
    if (kind == RDR_STORE_FILE) {
        store->wKind = RDR_STORE_FILE;
        if (!Rdr_StoreTempName(jobId, store->szFileName)) {
            delete store;
            return nullptr;
        }
        // The name is predictable from the job: the file is made anew (never an existing file or a link to
        // one) and only its owner may read it. A file of that name that nobody holds open is what a killed
        // job left: it goes, and the store is made anew; a live job's store refuses to go.
        SweepAbandonedStores(store->szFileName);
        // Sharing allows reading but not deleting, and that is what makes DeleteFileW refuse the
        // file while this job holds it open.
        store->hFile = CreateFileW(store->szFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        // GetLastError must be read right after the failed CreateFileW, before another call can
        // change it. The second try runs only when the old file was really deleted.
        if (store->hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
            DeleteFileW(store->szFileName))
            store->hFile = CreateFileW(store->szFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (store->hFile == INVALID_HANDLE_VALUE) {
            delete store;
            return nullptr;
        }
        return store;
    }
    store->wKind = RDR_STORE_MEMORY;
    // The first chunk is allocated at once, so a lack of memory shows here and not at the first
    // write.
    if (!Rdr_StoreGrow(store, RDR_STORE_CHUNK)) {
        Rdr_StoreClose(store, FALSE);
        delete store;
        return nullptr;
    }
    return store;
}

// With bReset the store is emptied but stays usable; without it the file is closed and deleted, or
// the memory freed. The PageStore object itself remains in both cases and is deleted by
// Rdr_StoreFree.
void Rdr_StoreClose(PageStore* store, BOOL bReset) {
    if (!store) return;
    store->cbEnd = 0;
    if (store->wKind == RDR_STORE_FILE) {
        // Lets a file store be closed twice: after the first close the handle is invalid and
        // nothing more happens.
        if (!store->hFile || store->hFile == INVALID_HANDLE_VALUE) return;
        if (bReset) {
            if (Seek(store->hFile, 0)) SetEndOfFile(store->hFile);
            return;
        }
        // The handle must be closed before the deletion, because its sharing mode would refuse it.
        CloseHandle(store->hFile);
        store->hFile = INVALID_HANDLE_VALUE;
        DeleteFileW(store->szFileName);
        return;
    }
    // A reset keeps the chunks for the next page. Their old bytes stay in memory, but reads stop
    // at cbEnd, which is 0 now.
    if (bReset) return;
    for (DWORD i = 0; i < store->nChunks; ++i) std::free(store->ppChunks[i]);
    std::free(store->ppChunks);
    store->ppChunks = nullptr;
    store->nChunks = 0;
    store->cbCapacity = 0;
}

void Rdr_StoreFree(PageStore* store) {
    if (!store) return;
    Rdr_StoreClose(store, FALSE);
    delete store;
}

// Makes room for size bytes in total, not size bytes more. It rounds up to whole chunks, so 65537
// bytes need two, and it does not shrink a store. cbEnd is left alone.
BOOL Rdr_StoreGrow(PageStore* store, DWORD size) {
    if (!store || store->wKind == RDR_STORE_FILE) return FALSE;
    // The sum is taken in 64 bits, since a size near 4 GB would wrap when rounded up in a DWORD.
    const DWORD want = static_cast<DWORD>((static_cast<uint64_t>(size) + RDR_STORE_CHUNK - 1) / RDR_STORE_CHUNK);
    if (want <= store->nChunks) return TRUE;
    if (want > kMaxChunks) return FALSE;
    BYTE** table = static_cast<BYTE**>(std::calloc(want, sizeof(BYTE*)));
    if (!table) return FALSE;
    if (store->nChunks) std::memcpy(table, store->ppChunks, store->nChunks * sizeof(BYTE*));
    std::free(store->ppChunks);
    store->ppChunks = table;
    while (store->nChunks < want) {
        BYTE* chunk = static_cast<BYTE*>(std::calloc(1, RDR_STORE_CHUNK));
        // A failure here leaves a valid, partly grown store: nChunks counts just the chunks that
        // exist, so closing frees them and a later call can continue.
        if (!chunk) return FALSE;
        table[store->nChunks++] = chunk;
        store->cbCapacity = store->nChunks * RDR_STORE_CHUNK;
    }
    return TRUE;
}

// Writes at any offset, over old bytes or past the end, and grows a memory store as needed.
BOOL Rdr_StoreWrite(PageStore* store, DWORD offset, const void* bytes, DWORD length) {
    ZELTOR_ASSERT(store != nullptr);
    if (!store || !bytes || length == 0) return FALSE;
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    if (end > 0xFFFFFFFFull) return FALSE;
    const BYTE* p = static_cast<const BYTE*>(bytes);
    if (store->wKind == RDR_STORE_FILE) {
        if (!Seek(store->hFile, offset)) return FALSE;
        DWORD done = 0;
        // WriteFile may take fewer bytes than asked, so the rest is sent again; a write of 0 bytes
        // fails instead of looping forever.
        while (done < length) {
            DWORD written = 0;
            if (!WriteFile(store->hFile, p + done, length - done, &written, nullptr) || written == 0) return FALSE;
            done += written;
        }
    } else {
        if (store->cbCapacity < end && !Rdr_StoreGrow(store, static_cast<DWORD>(end))) return FALSE;
        DWORD at = offset, left = length;
        while (left) {
            // A write may cross chunks: 10 bytes at offset 65530 put 6 into chunk 0 and 4 at the
            // start of chunk 1.
            const DWORD in = at % RDR_STORE_CHUNK;
            const DWORD piece = RDR_STORE_CHUNK - in < left ? RDR_STORE_CHUNK - in : left;
            std::memcpy(store->ppChunks[at / RDR_STORE_CHUNK] + in, p, piece);
            p += piece;
            at += piece;
            left -= piece;
        }
    }
    // The end moves only after everything was written, and only forwards, so overwriting earlier
    // bytes does not shorten the store.
    if (end > store->cbEnd) store->cbEnd = static_cast<DWORD>(end);
    return TRUE;
}

// Reads up to count bytes and reports how many came. A short read at the end is a success: with
// 100 bytes stored, 50 asked for at offset 80 give 20 and TRUE. An offset at or past the end gives
// FALSE, so callers must check the count.
BOOL Rdr_StoreRead(PageStore* store, DWORD offset, void* buffer, DWORD count, DWORD* read) {
    if (read) *read = 0;
    if (!store || !buffer || count == 0 || offset >= store->cbEnd) return FALSE;
    BYTE* p = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    if (store->wKind == RDR_STORE_FILE) {
        if (!Seek(store->hFile, offset)) return FALSE;
        while (done < count) {
            DWORD got = 0;
            if (!ReadFile(store->hFile, p + done, count - done, &got, nullptr)) return FALSE;
            if (got == 0) break;
            done += got;
        }
    } else {
        // The limit is cbEnd and not the capacity, since the last chunk usually reaches past the
        // stored data.
        const DWORD want = count < store->cbEnd - offset ? count : store->cbEnd - offset;
        DWORD at = offset;
        while (done < want) {
            const DWORD in = at % RDR_STORE_CHUNK;
            const DWORD piece = RDR_STORE_CHUNK - in < want - done ? RDR_STORE_CHUNK - in : want - done;
            std::memcpy(p + done, store->ppChunks[at / RDR_STORE_CHUNK] + in, piece);
            done += piece;
            at += piece;
        }
    }
    if (read) *read = done;
    return TRUE;
}

// Copies through a heap buffer of one chunk, so 100000 bytes move as 65536 and 34464. It fails
// when the source ends before length bytes. Pieces written before a failure stay in the target.
BOOL Rdr_StoreCopy(PageStore* source, DWORD sourceOffset, PageStore* target, DWORD targetOffset, DWORD length) {
    if (!source || !target || sourceOffset >= source->cbEnd) return FALSE;
    BYTE* buffer = static_cast<BYTE*>(std::malloc(RDR_STORE_CHUNK));
    if (!buffer) return FALSE;
    BOOL ok = TRUE;
    DWORD done = 0;
    while (done < length) {
        const DWORD want = length - done < RDR_STORE_CHUNK ? length - done : RDR_STORE_CHUNK;
        DWORD got = 0;
        if (!Rdr_StoreRead(source, sourceOffset + done, buffer, want, &got) || got == 0 ||
            !Rdr_StoreWrite(target, targetOffset + done, buffer, got)) {
            ok = FALSE;
            break;
        }
        done += got;
    }
    std::free(buffer);
    return ok;
}

// Describes the store's present content, from offset 0 to cbEnd, without copying it. The record is
// therefore good only until the store is reset or closed. nNumber is not set here;
// Rdr_SegmentClone gives it its value.
void Rdr_SegmentInit(PageSegment* segment, DWORD type, PageStore* store, const PageSettings* settings) {
    if (!segment) return;
    segment->dwType = type;
    segment->pStore = store;
    segment->dwOffset = 0;
    segment->dwLength = store ? store->cbEnd : 0;
    if (settings)
        std::memcpy(&segment->Settings, settings, sizeof(PageSettings));
    else
        std::memset(&segment->Settings, 0, sizeof(PageSettings));
}

// Returns a heap copy of the record, to be released with std::free. With a target the bytes are
// copied to its end and the copy points there, so it outlives a reset of the source store; without
// one both records share the same store.
PageSegment* Rdr_SegmentClone(const PageSegment* segment, PageStore* target, LONG number) {
    if (!segment) return nullptr;
    PageSegment* copy = static_cast<PageSegment*>(std::calloc(1, sizeof(PageSegment)));
    if (!copy) return nullptr;
    std::memcpy(copy, segment, sizeof(PageSegment));
    copy->nNumber = number;
    if (target) {
        // The end must be noted before the copy, because writing moves cbEnd.
        const DWORD at = target->cbEnd;
        if (!Rdr_StoreCopy(segment->pStore, segment->dwOffset, target, at, segment->dwLength)) {
            std::free(copy);
            return nullptr;
        }
        copy->pStore = target;
        copy->dwOffset = at;
    }
    return copy;
}

namespace {

// The room an array of `count` segments has: at least 8, then the next power of two. The room is
// known from the count alone, so the array grows by doubling without a field of its own.
size_t SegmentRoom(DWORD count) {
    // Counts 0 to 8 give 8, 9 to 16 give 16, 17 gives 32.
    size_t room = 8;
    while (room < count) room *= 2;
    return room;
}

}  // namespace

// Clones the segment and puts it at index count. The caller must take the returned pointer as its
// array and raise its own count. On null the old array is unchanged and still the caller's.
PageSegment* Rdr_SegmentAppend(PageSegment* segments, DWORD count, const PageSegment* segment, PageStore* target,
                               LONG number) {
    // A null array must go with count 0 and a non-null one with a count above 0; any other pairing
    // is refused.
    if ((!segments && count != 0) || (segments && count == 0) || count >= 0x7FFFFFFF) return nullptr;
    PageSegment* added = Rdr_SegmentClone(segment, target, number);
    if (!added) return nullptr;
    PageSegment* grown = segments;
    const size_t room = SegmentRoom(count + 1);
    // Reallocates only when the room changes: going from 8 records to 9 moves from 8 to 16 slots,
    // and the next seven appends use the spare ones. This relies on count being exactly the number
    // of earlier appends.
    if (count == 0 || room != SegmentRoom(count)) {
        // Growing one record at a time would copy the whole array for every page of a long held job.
        grown = room <= SIZE_MAX / sizeof(PageSegment)
                    ? static_cast<PageSegment*>(std::realloc(segments, room * sizeof(PageSegment)))
                    : nullptr;
        if (!grown) {
            std::free(added);
            return nullptr;
        }
        std::memset(grown + count, 0, (room - count) * sizeof(PageSegment));
    }
    std::memcpy(grown + count, added, sizeof(PageSegment));
    std::free(added);
    return grown;
}

// Frees the array alone; the stores its records point to have to be freed separately.
void Rdr_SegmentFree(PageSegment* segments) { std::free(segments); }

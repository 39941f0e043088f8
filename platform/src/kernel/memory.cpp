// Global/local blocks and private heaps. Every live block and handle is in a table, so a bad handle is
// reported instead of dereferenced.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "win/memory.h"

namespace {

// Requests above this limit are refused before any allocation or size arithmetic. Half of
// PTRDIFF_MAX also stays clear of the point where pointer differences inside a block would
// overflow.
constexpr SIZE_T kMaxBlock = static_cast<SIZE_T>(PTRDIFF_MAX) / 2;

// ---- global and local blocks ----

struct Block {
    void* data = nullptr;  // null for a zero-sized moveable block
    SIZE_T size = 0;
    // Counted for moveable blocks alone. A nonzero count pins the data, because ReAllocBlock then
    // refuses to move it.
    DWORD locks = 0;
    bool moveable = false;
    // The value is computed, not stored: it changes when a fixed block's data moves or when the
    // block turns moveable. Code that causes either change must erase the old ByHandle key and
    // insert the new one.
    HGLOBAL handle() { return moveable ? static_cast<HGLOBAL>(this) : static_cast<HGLOBAL>(data); }
};

// Guards both tables and the fields of every Block in them. ByHandle, ByData and FindBlock take no
// lock themselves, so their callers must already hold it.
std::mutex g_globalLock;
// Handle value -> block. A fixed block's handle is its pointer; a moveable block's handle is the address
// of its bookkeeping record, which no other live allocation can share.
std::unordered_map<uintptr_t, Block*>& ByHandle() {
    // The map is allocated once and not destroyed, so calls made from static destructors at exit
    // still find a working table.
    static auto* map = new std::unordered_map<uintptr_t, Block*>();
    return *map;
}
// Data address -> block, which lets HandleOf go from a locked pointer back to its handle. A
// moveable block without data has no entry here until a reallocation gives it some.
std::unordered_map<uintptr_t, Block*>& ByData() {
    static auto* map = new std::unordered_map<uintptr_t, Block*>();
    return *map;
}

// Looks the value up as a plain number and dereferences nothing, so a stale or made-up handle
// yields null.
Block* FindBlock(HGLOBAL h) {
    auto it = ByHandle().find(reinterpret_cast<uintptr_t>(h));
    return it == ByHandle().end() ? nullptr : it->second;
}

// A zero size becomes one byte, because calloc may return null for zero bytes; a null result here
// therefore means failure alone.
void* ZeroedAlloc(SIZE_T size) { return std::calloc(1, size ? size : 1); }

// Grows or shrinks data to size; growth is zero-filled. inPlace refuses to move the block.
bool Resize(void*& data, SIZE_T oldSize, SIZE_T size, bool inPlace) {
    // A zero-sized moveable block has no data yet. Nobody can hold a pointer to it, so allocating
    // is fine even with inPlace set.
    if (!data) {
        data = ZeroedAlloc(size);
        return data != nullptr;
    }
    // Shrinking leaves the memory where it is, and growth uses any slack the allocator reports. A
    // block of 100 cut to 10 and grown to 50 stays put, and bytes 10 to 49 are cleared because
    // they may hold old contents.
    if (size <= oldSize || size <= malloc_usable_size(data)) {
        if (size > oldSize) std::memset(static_cast<char*>(data) + oldSize, 0, size - oldSize);
        return true;
    }
    if (inPlace) return false;
    // On failure realloc leaves the old memory valid, and data is not changed, so the caller's
    // block survives intact.
    void* grown = std::realloc(data, size);
    if (!grown) return false;
    std::memset(static_cast<char*>(grown) + oldSize, 0, size - oldSize);
    data = grown;
    return true;
}

HGLOBAL AllocBlock(UINT flags, SIZE_T bytes) {
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<Block>();
    block->moveable = (flags & GMEM_MOVEABLE) != 0;
    block->size = bytes;
    // A zero-sized moveable block needs no memory since its record serves as the handle. A
    // zero-sized fixed block still gets some, because its pointer is its handle.
    if (bytes || !block->moveable) {
        block->data = ZeroedAlloc(bytes);  // always zero-filled
        if (!block->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    std::lock_guard<std::mutex> lock(g_globalLock);
    Block* b = block.release();
    ByHandle()[reinterpret_cast<uintptr_t>(b->handle())] = b;
    if (b->data) ByData()[reinterpret_cast<uintptr_t>(b->data)] = b;
    return b->handle();
}

// Returns null on success and the handle itself on failure, so callers test for a non-null result.
// A null handle counts as success.
HGLOBAL FreeBlock(HGLOBAL h) {
    if (!h) return nullptr;
    Block* b;
    {
        std::lock_guard<std::mutex> lock(g_globalLock);
        b = FindBlock(h);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return h;
        }
        // Both entries go before the memory is freed. Otherwise another thread could receive the
        // same address, register it, and lose its new entry to these erases.
        ByHandle().erase(reinterpret_cast<uintptr_t>(h));
        if (b->data) ByData().erase(reinterpret_cast<uintptr_t>(b->data));
    }
    // This runs outside the lock: once out of the tables, the record can no longer be found by
    // another call.
    std::free(b->data);
    delete b;
    return nullptr;
}

LPVOID LockBlock(HGLOBAL h) {
    std::lock_guard<std::mutex> lock(g_globalLock);
    Block* b = FindBlock(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!b->moveable) return b->data;
    if (!b->data) return nullptr;  // a zero-sized block has nothing to lock
    // The count stops at GMEM_LOCKCOUNT instead of running past it; the pointer is returned all
    // the same.
    if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
    return b->data;
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock returns
// TRUE, the second FALSE with ERROR_SUCCESS (now unlocked), and a third FALSE with
// ERROR_NOT_LOCKED.
BOOL UnlockBlock(HGLOBAL h) {
    std::lock_guard<std::mutex> lock(g_globalLock);
    Block* b = FindBlock(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!b->moveable) {
        SetLastError(ERROR_SUCCESS);  // fixed blocks never count locks
        return FALSE;
    }
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

// Gives the size last requested, not the allocator's usable size. Zero is also the answer for a
// valid empty block, and the last error is not cleared in that case.
SIZE_T BlockSize(HGLOBAL h) {
    std::lock_guard<std::mutex> lock(g_globalLock);
    Block* b = FindBlock(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

// The lock is held from the lookup until the tables match again. When realloc releases the old
// address, another thread may be given it, but cannot register it before the old key is gone.
HGLOBAL ReAllocBlock(HGLOBAL h, SIZE_T bytes, UINT flags) {
    std::lock_guard<std::mutex> lock(g_globalLock);
    Block* b = FindBlock(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (flags & GMEM_MODIFY) {
        // Only a fixed block turning moveable changes anything: it gets a handle of its own.
        if (!b->moveable && (flags & GMEM_MOVEABLE)) {
            // The old key is the data pointer and must be erased while it still applies. The data
            // itself does not move, so its ByData entry stays correct.
            ByHandle().erase(reinterpret_cast<uintptr_t>(h));
            b->moveable = true;
            ByHandle()[reinterpret_cast<uintptr_t>(b->handle())] = b;
        }
        return b->handle();
    }
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A fixed block moves only when the caller allows it, a locked moveable block not at all: its pointer
    // is in use.
    bool inPlace = b->moveable ? b->locks > 0 : !(flags & GMEM_MOVEABLE);
    // Resize works on a copy of the pointer, so that the old address is still in b->data when the
    // table keys are replaced.
    void* data = b->data;
    if (!Resize(data, b->size, bytes, inPlace)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (data != b->data) {
        if (b->data) ByData().erase(reinterpret_cast<uintptr_t>(b->data));
        // For a fixed block the data address is also the handle, so both tables need the new key
        // and the caller gets a new handle back. A moveable block keeps its handle.
        if (!b->moveable) ByHandle().erase(reinterpret_cast<uintptr_t>(h));
        b->data = data;
        ByData()[reinterpret_cast<uintptr_t>(data)] = b;
        if (!b->moveable) ByHandle()[reinterpret_cast<uintptr_t>(data)] = b;
    }
    b->size = bytes;
    return b->handle();
}

// Matches just the exact start address of a block's data; a pointer into the middle of a block is
// reported as invalid.
HGLOBAL HandleOf(LPCVOID p) {
    std::lock_guard<std::mutex> lock(g_globalLock);
    auto it = ByData().find(reinterpret_cast<uintptr_t>(p));
    if (it == ByData().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second->handle();
}

// ---- private heaps ----

struct Heap {
    // Guards blocks and total. The other two fields are set before AddHeap publishes the heap and
    // are not changed afterwards.
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> blocks;
    // Sum of the requested sizes in blocks, so it must change together with every insertion,
    // removal or resize.
    SIZE_T total = 0;
    SIZE_T maximum = 0;  // 0: grows freely
    bool process = false;
    ~Heap() {
        for (auto& [p, size] : blocks) std::free(p);
    }
};

// Guards the table of heaps, not their contents; each heap has its own lock for those.
std::mutex g_heapsLock;
std::unordered_map<uintptr_t, std::shared_ptr<Heap>>& Heaps() {
    static auto* heaps = new std::unordered_map<uintptr_t, std::shared_ptr<Heap>>();
    return *heaps;
}

// The returned reference keeps the heap alive for the whole call, even if HeapDestroy removes it
// from the table on another thread meanwhile.
std::shared_ptr<Heap> FindHeap(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_heapsLock);
    auto it = Heaps().find(reinterpret_cast<uintptr_t>(h));
    if (it == Heaps().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

HANDLE AddHeap(std::shared_ptr<Heap> heap) {
    // The handle is the heap's address and has to be read before the move below empties the
    // pointer.
    HANDLE h = heap.get();
    std::lock_guard<std::mutex> lock(g_heapsLock);
    Heaps()[reinterpret_cast<uintptr_t>(h)] = std::move(heap);
    return h;
}

// Subtracts instead of adding, so a huge request cannot wrap around. With a maximum of 100 and a
// total of 90, 10 more fits (90 <= 90) and 11 does not (90 <= 89 fails).
bool FitsMaximum(const Heap& heap, SIZE_T more) {
    return !heap.maximum || (more <= heap.maximum && heap.total <= heap.maximum - more);
}

}  // namespace

// The Global and Local functions share one implementation and one pair of tables, so a handle from
// either family works with the other.
WINPLAT_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return AllocBlock(uFlags, dwBytes); }
WINPLAT_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    return ReAllocBlock(hMem, dwBytes, uFlags);
}
WINPLAT_API LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return LockBlock(hMem); }
WINPLAT_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return UnlockBlock(hMem); }
WINPLAT_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return FreeBlock(hMem); }
WINPLAT_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return BlockSize(hMem); }
WINPLAT_API HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) { return HandleOf(pMem); }

// The LMEM_ flags that matter (MOVEABLE, ZEROINIT, MODIFY) have the GMEM_ values.
WINPLAT_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return AllocBlock(uFlags, uBytes); }
WINPLAT_API HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    return ReAllocBlock(hMem, uBytes, uFlags);
}
WINPLAT_API LPVOID WINAPI LocalLock(HLOCAL hMem) { return LockBlock(hMem); }
WINPLAT_API BOOL WINAPI LocalUnlock(HLOCAL hMem) { return UnlockBlock(hMem); }
WINPLAT_API HLOCAL WINAPI LocalFree(HLOCAL hMem) { return FreeBlock(hMem); }
WINPLAT_API SIZE_T WINAPI LocalSize(HLOCAL hMem) { return BlockSize(hMem); }

WINPLAT_API HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
    auto heap = std::make_shared<Heap>();
    heap->maximum = dwMaximumSize;
    return AddHeap(std::move(heap));
}

WINPLAT_API BOOL WINAPI HeapDestroy(HANDLE hHeap) {
    // Declared outside the inner scope so that, if this is the last reference, the blocks are
    // freed after g_heapsLock has been released.
    std::shared_ptr<Heap> heap;
    {
        std::lock_guard<std::mutex> lock(g_heapsLock);
        auto it = Heaps().find(reinterpret_cast<uintptr_t>(hHeap));
        if (it == Heaps().end() || it->second->process) {
            SetLastError(it == Heaps().end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        heap = std::move(it->second);
        Heaps().erase(it);
    }
    return TRUE;  // the last reference frees every block still in the heap
}

WINPLAT_API LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD, SIZE_T dwBytes) {
    auto heap = FindHeap(hHeap);
    if (!heap) return nullptr;
    // The guard must be declared after heap: locals are destroyed in reverse order, so the mutex
    // is unlocked before the reference that may own it is dropped.
    std::lock_guard<std::mutex> lock(heap->lock);
    if (dwBytes > kMaxBlock || !FitsMaximum(*heap, dwBytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = ZeroedAlloc(dwBytes);  // zero-filled with or without HEAP_ZERO_MEMORY
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->blocks[p] = dwBytes;
    heap->total += dwBytes;
    return p;
}

WINPLAT_API LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
    auto heap = FindHeap(hHeap);
    if (!heap) return nullptr;
    std::lock_guard<std::mutex> lock(heap->lock);
    auto it = heap->blocks.find(lpMem);
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE_T old = it->second;
    // Only the growth is checked against the maximum: going from 40 to 60 bytes needs room for 20
    // more. Shrinking skips that check.
    if (dwBytes > kMaxBlock || (dwBytes > old && !FitsMaximum(*heap, dwBytes - old))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = lpMem;
    if (!Resize(data, old, dwBytes, (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) != 0)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The table is keyed by address, so a moved block needs a new entry; one that stayed just gets
    // its new size.
    if (data != lpMem) {
        heap->blocks.erase(it);
        heap->blocks[data] = dwBytes;
    } else {
        it->second = dwBytes;
    }
    heap->total = heap->total - old + dwBytes;
    return data;
}

WINPLAT_API BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
    auto heap = FindHeap(hHeap);
    if (!heap) return FALSE;
    if (!lpMem) return TRUE;
    std::lock_guard<std::mutex> lock(heap->lock);
    auto it = heap->blocks.find(lpMem);
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    heap->total -= it->second;
    heap->blocks.erase(it);
    std::free(lpMem);
    return TRUE;
}

WINPLAT_API SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
    auto heap = FindHeap(hHeap);
    // The error value is -1 because 0 is a valid size for a block in the heap.
    if (!heap) return static_cast<SIZE_T>(-1);
    std::lock_guard<std::mutex> lock(heap->lock);
    auto it = heap->blocks.find(const_cast<LPVOID>(lpMem));
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return it->second;
}

WINPLAT_API HANDLE WINAPI GetProcessHeap(void) {
    // The static initializer runs once even when several threads arrive together. The process flag
    // is set before AddHeap makes the heap visible, so HeapDestroy refuses it from the start.
    static HANDLE process = [] {
        auto heap = std::make_shared<Heap>();
        heap->process = true;
        return AddHeap(std::move(heap));
    }();
    return process;
}

/*
 * Exercises the platform's Global, Local and Heap allocators and its memory queries through their
 * Windows-style calls. The block tests follow a handle through allocation, locking, resizing and
 * freeing, and check both the contents and the last error at the edges. The heap tests add
 * ownership, a size limit and destruction with blocks still inside. The last test builds a known
 * page layout with mmap and compares VirtualQuery and IsBadReadPtr on it. Last errors are often
 * preset before a call, so that a stale value cannot pass for a fresh one.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "win/kernel.h"

namespace {

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(GlobalMemory, MoveableHandleLocksToADistinctPointer) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    EXPECT_EQ(GlobalLock(h), p);  // locked twice
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalSize(h), 100u);

    // The count goes from 2 to 1, and TRUE means the block is still locked.
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // The unlock that reaches zero also returns FALSE, so only the last error tells it from a
    // failure. The preset value shows that NO_ERROR is really written. One more unlock gives
    // ERROR_NOT_LOCKED.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, EveryBlockIsZeroFilled) {
    struct Case {
        bool local;
        UINT flags;
    };
    // GMEM_FIXED, GMEM_MOVEABLE and their Local twins do not ask for zeroed memory, yet here they
    // must deliver it too. Windows itself promises that only with the zero-init flag.
    const Case cases[] = {{false, GMEM_FIXED}, {false, GMEM_MOVEABLE}, {false, GPTR}, {false, GHND},
                          {true, LMEM_FIXED},  {true, LMEM_MOVEABLE},  {true, LPTR},  {true, LHND}};
    for (const auto& c : cases) {
        for (SIZE_T size : {SIZE_T{1}, SIZE_T{4096}, SIZE_T{579420}}) {
            SCOPED_TRACE(testing::Message() << "local " << c.local << " flags " << c.flags << " size " << size);
            // Dirty the allocator first so that reused memory would show.
            for (int i = 0; i < 3; ++i) {
                HGLOBAL h = c.local ? LocalAlloc(c.flags, size) : GlobalAlloc(c.flags, size);
                ASSERT_NE(h, nullptr);
                void* p = c.local ? LocalLock(h) : GlobalLock(h);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(AllZero(p, size));
                // Leaves a pattern behind, so that the second and third rounds would find it if
                // the allocator handed out the same memory uncleared.
                std::memset(p, 0xAB, size);
                if (c.local) {
                    LocalUnlock(h);
                    EXPECT_EQ(LocalFree(h), nullptr);
                } else {
                    GlobalUnlock(h);
                    EXPECT_EQ(GlobalFree(h), nullptr);
                }
            }
        }
    }
}

TEST(GlobalMemory, ReAllocKeepsContentsAndZeroFillsTheGrowth) {
    // Moveable: same handle, contents kept, the new tail zero.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    std::memset(GlobalLock(h), 0x5A, 64);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
    // This lock is held on purpose through the next steps, because the failing growth below
    // depends on it.
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(GlobalSize(h), SIZE_T{1} << 20);
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(p[63], 0x5A);
    EXPECT_TRUE(AllZero(p + 64, (1 << 20) - 64));
    // Locked: it may not move, so a large growth fails and the block stays as it was.
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 64 << 20, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The same pointer shows the block did not move. This is a second lock, hence the two unlocks
    // below.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalSize(h), SIZE_T{1} << 20);
    GlobalUnlock(h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);

    // Fixed: moves only when allowed; the old pointer is then no handle any more.
    auto* f = static_cast<unsigned char*>(LocalAlloc(LPTR, 16));
    std::memset(f, 0x11, 16);
    SetLastError(0);
    // Without LMEM_MOVEABLE a fixed block must stay where it is, and 16 bytes cannot grow to 64
    // MiB in place. The failure leaves f valid for the next call.
    EXPECT_EQ(LocalReAlloc(f, 64 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    auto* g = static_cast<unsigned char*>(LocalReAlloc(f, 64 << 20, LMEM_MOVEABLE));
    ASSERT_NE(g, nullptr);
    // Byte 15 is the last of the old contents and byte 16 the first of the growth, so the pair
    // checks the exact border.
    EXPECT_EQ(g[15], 0x11);
    EXPECT_EQ(g[16], 0);
    EXPECT_EQ(LocalSize(g), SIZE_T{64} << 20);
    // If the block could grow where it was, g equals f and the old pointer is still the handle.
    if (g != f) {
        EXPECT_EQ(LocalSize(f), 0u);
    }
    EXPECT_EQ(LocalFree(g), nullptr);
}

TEST(GlobalMemory, ModifyTurnsAFixedBlockMoveable) {
    auto* p = static_cast<char*>(GlobalAlloc(GPTR, 8));
    std::strcpy(p, "abc");
    // With GMEM_MODIFY the size is ignored, so the 0 does not shrink the block. The result is a
    // handle that has to be locked to reach the text.
    HGLOBAL h = GlobalReAlloc(p, 0, GMEM_MODIFY | GMEM_MOVEABLE);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, static_cast<void*>(p));
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "abc");
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, BadHandlesFailWithALastError) {
    HGLOBAL freed = GlobalAlloc(GHND, 10);
    GlobalFree(freed);
    HANDLE heap = GetProcessHeap();
    void* heapBlock = HeapAlloc(heap, 0, 10);
    int onStack = 0;
    // A handle already freed, a block of another allocator and an address that was never
    // allocated. They must all be turned down by lookup, with no change to what they point to.
    for (HGLOBAL bad : {freed, static_cast<HGLOBAL>(heapBlock), static_cast<HGLOBAL>(&onStack)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalFree(bad), bad);  // failure returns the handle
        EXPECT_EQ(LocalFree(bad), bad);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalReAlloc(bad, 20, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalHandle(bad), nullptr);
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    // The heap block is still whole after GlobalFree and LocalFree refused it, so its own heap can
    // free it.
    EXPECT_TRUE(HeapFree(heap, 0, heapBlock));
}

TEST(Heaps, AllocReAllocSizeFree) {
    HANDLE heap = HeapCreate(0, 435632, 0);
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 100));
    EXPECT_EQ(HeapSize(heap, 0, p), 100u);
    std::memset(p, 7, 100);
    auto* q = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 10000));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[99], 7);
    // The block grew from 100 to 10000 bytes, so HEAP_ZERO_MEMORY covers the 9900 new ones and
    // leaves the first 100 alone.
    EXPECT_TRUE(AllZero(q + 100, 9900));
    EXPECT_EQ(HeapSize(heap, 0, q), 10000u);
    // In place only: a growth that must move fails and leaves the block alone.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, q, 64 << 20), nullptr);
    EXPECT_EQ(HeapSize(heap, 0, q), 10000u);

    // A block of another heap, or one already freed, is refused.
    void* other = HeapAlloc(GetProcessHeap(), 0, 8);
    SetLastError(0);
    EXPECT_FALSE(HeapFree(heap, 0, other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // HeapSize reports failure as all bits set, since 0 is a possible size of a block.
    EXPECT_EQ(HeapSize(heap, 0, other), static_cast<SIZE_T>(-1));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, other));
    EXPECT_TRUE(HeapFree(heap, 0, q));
    EXPECT_FALSE(HeapFree(heap, 0, q));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_TRUE(HeapDestroy(heap));
}

// Blocks left in a heap are freed with it (the leak checker of the sanitizer build sees it).
TEST(Heaps, DestroyFreesEveryBlockAndTheHandle) {
    HANDLE heap = HeapCreate(0, 0, 0);
    // Sizes 1000 to 1099. The pointers are dropped at once, so HeapDestroy is the only thing that
    // can give the memory back.
    for (int i = 0; i < 100; ++i) ASSERT_NE(HeapAlloc(heap, 0, 1000 + i), nullptr);
    EXPECT_TRUE(HeapDestroy(heap));
    SetLastError(0);
    EXPECT_EQ(HeapAlloc(heap, 0, 10), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(HeapDestroy(heap));
    // The process heap is shared by the whole program and must survive an attempt to destroy it.
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
    EXPECT_EQ(GetProcessHeap(), GetProcessHeap());
}

TEST(Heaps, AMaximumSizeLimitsTheHeap) {
    HANDLE heap = HeapCreate(0, 0, 4096);
    void* a = HeapAlloc(heap, 0, 3000);
    ASSERT_NE(a, nullptr);
    // 3000 and 2000 make 5000, over the limit of 4096. Once the first block is freed the same
    // request fits, so freed bytes have to be taken off the count.
    EXPECT_EQ(HeapAlloc(heap, 0, 2000), nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, a));
    EXPECT_NE(HeapAlloc(heap, 0, 2000), nullptr);
    EXPECT_TRUE(HeapDestroy(heap));
}

// Committed memory can still be unreadable, so the protection must name some form of read access
// and carry neither the guard nor the no-access flag.
bool Readable(const MEMORY_BASIC_INFORMATION& m) {
    return m.State == MEM_COMMIT && !(m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) &&
           (m.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_WRITECOPY |
                         PAGE_EXECUTE_WRITECOPY));
}

const char kConstant[] = "read only";
int Function() { return 1; }

TEST(VirtualQuery, TellsReadableFromInaccessibleMemory) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Three pages without access, the middle one given back: a one-page hole no allocation will take.
    auto* none = static_cast<char*>(mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(static_cast<void*>(none), MAP_FAILED);
    char* gone = none + page;
    // Unmapping the middle page splits the mapping. The first and third pages stay and are
    // unmapped one by one at the end.
    munmap(gone, page);
    int local = 0;
    std::vector<char> heap(100);

    struct Case {
        const char* what;
        const void* address;
        DWORD state;
        DWORD protect;
        bool readable;
    };
    const Case cases[] = {
        {"stack", &local, MEM_COMMIT, PAGE_READWRITE, true},
        {"heap", heap.data() + 50, MEM_COMMIT, PAGE_READWRITE, true},
        {"constant", kConstant, MEM_COMMIT, PAGE_READONLY, true},
        {"code", reinterpret_cast<const void*>(&Function), MEM_COMMIT, PAGE_EXECUTE_READ, true},
        {"no access", none + 5, MEM_RESERVE, 0, false},
        {"unmapped", gone + 10, MEM_FREE, PAGE_NOACCESS, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MEMORY_BASIC_INFORMATION info{};
        ASSERT_EQ(VirtualQuery(c.address, &info, sizeof info), sizeof info);
        EXPECT_EQ(info.State, c.state);
        EXPECT_EQ(info.Protect, c.protect);
        EXPECT_EQ(Readable(info), c.readable);
        // IsBadReadPtr answers the opposite question, so it must be true exactly where the region
        // is not readable.
        EXPECT_EQ(IsBadReadPtr(c.address, 1) != FALSE, !c.readable) << "IsBadReadPtr says the same";
        auto base = reinterpret_cast<uintptr_t>(info.BaseAddress);
        auto at = reinterpret_cast<uintptr_t>(c.address);
        // The region has to start on a page border and contain the address asked about, which need
        // not be its start.
        EXPECT_EQ(base % page, 0u);
        EXPECT_LE(base, at);
        EXPECT_GT(base + info.RegionSize, at);
    }
    // A range is good only when all of it is: the first page made readable, the hole after it not.
    ASSERT_EQ(mprotect(none, page, PROT_READ), 0);
    // From 8 bytes before the page's end, 8 bytes fit and a ninth falls into the hole. A size of 0
    // is good at any of these addresses, even null. The last range has 3 bytes left before the
    // address space ends, so adding 8 wraps round and must count as bad.
    struct Range {
        const void* at;
        UINT_PTR size;
        bool bad;
    } ranges[] = {{none + page - 8, 8, false},
                  {none + page - 8, 9, true},
                  {none, page, false},
                  {heap.data(), 100, false},
                  {nullptr, 1, true},
                  {nullptr, 0, false},
                  {gone, 0, false},
                  {reinterpret_cast<const void*>(~uintptr_t{0} - 2), 8, true}};
    for (const Range& r : ranges) EXPECT_EQ(IsBadReadPtr(r.at, r.size) != FALSE, r.bad) << r.at << " + " << r.size;
    munmap(none, page);
    munmap(gone + page, page);

    MEMORY_BASIC_INFORMATION info{};
    SetLastError(0);
    // A buffer one byte too short for the structure is refused outright and not filled in part.
    EXPECT_EQ(VirtualQuery(&local, &info, sizeof info - 1), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
    // An address near the very top lies beyond what a process can map, and for that VirtualQuery
    // returns 0 and does not report a free region.
    EXPECT_EQ(VirtualQuery(reinterpret_cast<void*>(~uintptr_t{0} - 4096), &info, sizeof info), 0u);
}

}  // namespace

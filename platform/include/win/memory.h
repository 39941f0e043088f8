// Global, local and private heaps, and the address-space query.
#pragma once
#include "win/errors.h"
#include "win/types.h"

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_NOCOMPACT 0x0010u
#define LMEM_NODISCARD 0x0020u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LMEM_DISCARDABLE 0x0F00u
#define LMEM_LOCKCOUNT 0x00FFu
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

// Every block is zero-filled whatever the flags: the driver's code relies on it. Moveable blocks are
// reached through a handle that differs from the pointer GlobalLock returns. Bad handles fail with
// ERROR_INVALID_HANDLE instead of being dereferenced. Global and local blocks are one kind, as on Win32.
WINPLAT_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WINPLAT_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
WINPLAT_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
WINPLAT_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
WINPLAT_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);  // NULL on success, hMem on failure
WINPLAT_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
WINPLAT_API HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);

WINPLAT_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
WINPLAT_API HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
WINPLAT_API LPVOID WINAPI LocalLock(HLOCAL hMem);
WINPLAT_API BOOL WINAPI LocalUnlock(HLOCAL hMem);
WINPLAT_API HLOCAL WINAPI LocalFree(HLOCAL hMem);  // NULL on success, hMem on failure
WINPLAT_API SIZE_T WINAPI LocalSize(HLOCAL hMem);

// Private heaps; HeapDestroy frees every block still in the heap.
WINPLAT_API HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
WINPLAT_API BOOL WINAPI HeapDestroy(HANDLE hHeap);
WINPLAT_API LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
WINPLAT_API LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
WINPLAT_API BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
WINPLAT_API SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);  // (SIZE_T)-1 on failure
WINPLAT_API HANDLE WINAPI GetProcessHeap(void);

#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_EXECUTE_WRITECOPY 0x80u
#define PAGE_GUARD 0x100u
#define PAGE_NOCACHE 0x200u

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_FREE 0x00010000u
#define MEM_PRIVATE 0x00020000u
#define MEM_MAPPED 0x00040000u
#define MEM_IMAGE 0x01000000u

struct MEMORY_BASIC_INFORMATION {
    PVOID BaseAddress;
    PVOID AllocationBase;
    DWORD AllocationProtect;
#if UINTPTR_MAX > 0xFFFFFFFFu
    WORD PartitionId;
#endif
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
};
typedef MEMORY_BASIC_INFORMATION* PMEMORY_BASIC_INFORMATION;
static_assert(sizeof(MEMORY_BASIC_INFORMATION) == (sizeof(void*) == 8 ? 48 : 28));
static_assert(offsetof(MEMORY_BASIC_INFORMATION, RegionSize) == (sizeof(void*) == 8 ? 24 : 12));

// Describes the region holding lpAddress from the process's own mapping table. Returns the bytes
// written (sizeof the record) or 0 on failure.
WINPLAT_API SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);
// TRUE when any byte of the ucb bytes at lp cannot be read by this process (a null lp with ucb > 0
// among them); asks the kernel about the pages themselves, without reading the mapping table.
WINPLAT_API BOOL WINAPI IsBadReadPtr(LPCVOID lp, UINT_PTR ucb);

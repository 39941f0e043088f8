// VirtualQuery over the process's own mapping table (/proc/self/maps), and IsBadReadPtr, which asks
// the kernel to read the bytes instead (a read of this process's own memory through process_vm_readv
// fails with EFAULT, rather than faulting, where a page cannot be read).
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "win/memory.h"

namespace {

struct Mapping {
    uintptr_t start = 0, end = 0;
    bool r = false, w = false, x = false, shared = false, file = false;
};

bool ReadMaps(std::string& out) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[16384];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return !out.empty();
}

// One line: "start-end perms offset dev inode [path]".
bool ParseLine(const char* line, const char* lineEnd, Mapping& m) {
    char* p = nullptr;
    m.start = std::strtoull(line, &p, 16);
    if (p >= lineEnd || *p != '-') return false;
    m.end = std::strtoull(p + 1, &p, 16);
    if (p + 5 > lineEnd || *p != ' ') return false;
    m.r = p[1] == 'r';
    m.w = p[2] == 'w';
    m.x = p[3] == 'x';
    m.shared = p[4] == 's';
    p += 5;
    // Skip offset and device, read the inode: a non-zero inode is a file-backed mapping.
    for (int field = 0; field < 2; ++field) {
        while (p < lineEnd && *p == ' ') ++p;
        while (p < lineEnd && *p != ' ') ++p;
    }
    m.file = std::strtoull(p, nullptr, 10) != 0;
    return m.end > m.start;
}

DWORD ProtectOf(const Mapping& m) {
    if (m.x) return m.w ? PAGE_EXECUTE_READWRITE : m.r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (m.w) return PAGE_READWRITE;
    return m.r ? PAGE_READONLY : PAGE_NOACCESS;
}

}  // namespace

WINPLAT_API SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    std::string maps;
    if (!ReadMaps(maps)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t addr = reinterpret_cast<uintptr_t>(lpAddress);
    const uintptr_t base = addr & ~(page - 1);
    uintptr_t gapStart = 0;  // end of the mapping before addr
    uintptr_t gapEnd = 0;    // start of the mapping after addr (0: none)
    Mapping hit;
    bool found = false;
    for (size_t pos = 0; pos < maps.size();) {
        size_t eol = maps.find('\n', pos);
        if (eol == std::string::npos) eol = maps.size();
        Mapping m;
        if (ParseLine(maps.data() + pos, maps.data() + eol, m)) {
            if (addr >= m.start && addr < m.end) {
                hit = m;
                found = true;
                break;
            }
            if (m.end <= addr) gapStart = m.end;
            if (m.start > addr) {
                gapEnd = m.start;
                break;
            }
        }
        pos = eol + 1;
    }
    if (!found && !gapEnd) {
        // Above the last mapping lies only the kernel's half of the address space.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    MEMORY_BASIC_INFORMATION info{};
    info.BaseAddress = reinterpret_cast<PVOID>(base);
    if (found) {
        info.AllocationBase = reinterpret_cast<PVOID>(hit.start);
        info.RegionSize = hit.end - base;
        if (!hit.r && !hit.w && !hit.x && !hit.file) {
            // An anonymous mapping without access is reserved address space (guard gaps, reservations).
            info.State = MEM_RESERVE;
            info.AllocationProtect = PAGE_NOACCESS;
            info.Protect = 0;
        } else {
            info.State = MEM_COMMIT;
            info.Protect = ProtectOf(hit);
            info.AllocationProtect = info.Protect;
        }
        // Private file mappings are how executables and libraries are loaded.
        info.Type = !hit.file ? MEM_PRIVATE : hit.shared ? MEM_MAPPED : MEM_IMAGE;
    } else {
        info.RegionSize = gapEnd - (base > gapStart ? base : gapStart);
        info.State = MEM_FREE;
        info.Protect = PAGE_NOACCESS;
    }
    *lpBuffer = info;
    return sizeof(MEMORY_BASIC_INFORMATION);
}

namespace {

// Whether the byte at addr can be read: true/false, or -1 where the kernel will not say (the call
// refused in this process), in which case the mapping table decides.
int ByteReadable(uintptr_t addr) {
    char byte;
    iovec local{&byte, 1}, remote{reinterpret_cast<void*>(addr), 1};
    for (;;) {
        const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n == 1) return 1;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EFAULT) return 0;
        return n == 0 ? 0 : -1;
    }
}

bool ByteReadableFromTable(uintptr_t addr) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(addr), &info, sizeof info) == 0 || info.State != MEM_COMMIT)
        return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (info.Protect & readable) && !(info.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

}  // namespace

WINPLAT_API BOOL WINAPI IsBadReadPtr(LPCVOID lp, UINT_PTR ucb) {
    if (ucb == 0) return FALSE;
    const uintptr_t first = reinterpret_cast<uintptr_t>(lp);
    if (!lp || ucb - 1 > UINTPTR_MAX - first) return TRUE;
    const uintptr_t last = first + (ucb - 1);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // One byte of every page the range touches.
    for (uintptr_t at = first;;) {
        const int readable = ByteReadable(at);
        if (readable == 0 || (readable < 0 && !ByteReadableFromTable(at))) return TRUE;
        const uintptr_t next = (at & ~(page - 1)) + page;
        if (next == 0 || next > last) break;
        at = next;
    }
    return FALSE;
}

// VirtualQuery over the process's own mapping table (/proc/self/maps).
#include <fcntl.h>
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
  uintptr_t gapStart = 0;    // end of the mapping before addr
  uintptr_t gapEnd = 0;      // start of the mapping after addr (0: none)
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

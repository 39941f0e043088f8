// Helpers shared by the kernel and module areas of the platform layer.
#pragma once
#include <string>
#include <string_view>

#include "win/types.h"

namespace plat {

// One UTF-16 unit folded to lower case for name comparison (ASCII, Latin-1, Greek, Cyrillic, full width).
char16_t FoldCase(char16_t c);
// HostPath, and a drive letter's folder under the machine root is made on first use: "C:\\" always exists.
std::string MapPath(const WCHAR* winPath);
// Compares two UTF-8 file names the way a case-blind file system does.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
// The path itself when it exists; else, when its folder holds an entry whose name differs from the last
// component only in case, that entry's path; else the path unchanged.
std::string ResolveCase(const std::string& path);
// The folder part of a host path ("." for a bare name).
std::string ParentDir(const std::string& path);
// The Windows error for a failed host call on path (tells a missing file from a missing folder).
DWORD ErrorFromErrno(int err, const std::string& path);

}  // namespace plat

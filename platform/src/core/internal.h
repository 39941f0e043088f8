// Helpers shared by the platform layer's areas. Not part of the Windows surface.
#pragma once
#include <string>
#include <string_view>
#include "win/types.h"

namespace plat {

// UTF-16 <-> UTF-8 for host calls (file names, environment). Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(const WCHAR* text);  // null -> ""
std::u16string FromUtf8(std::string_view text);
size_t WideLength(const WCHAR* text);  // null -> 0

// The folder that holds the machine's state: $ZELTOR_ROOT, else a per-user folder under /tmp.
// Read on every call so tests can switch roots between cases.
std::string MachineRoot();

// Maps a Windows-style path to the host: "\\" becomes "/", "X:\..." lies under <root>/drive_x/,
// an absolute host path stays as it is, a relative one stays relative.
std::string HostPath(std::u16string_view winPath);
std::string HostPath(const WCHAR* winPath);

// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& dir);

// Writes a whole file through a new file in the same folder and a rename, so that a reader
// sees the old or the new content, never a half-written one.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace plat

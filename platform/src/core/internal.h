// Helpers shared by the platform layer's areas. Not part of the Windows surface.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>
#include "win/types.h"

namespace plat {

// UTF-16 <-> UTF-8 for host calls (file names, environment). Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(const WCHAR* text);  // null -> ""
std::u16string FromUtf8(std::string_view text);
size_t WideLength(const WCHAR* text);  // null -> 0

// The folder that holds the machine's state: $ZELTOR_ROOT, else the user's own data folder
// ($XDG_DATA_HOME/zeltor or ~/.local/share/zeltor), made owner-only when missing. Read on every call so
// tests can switch roots between cases. A root (or its registry/ or spool/) that another user owns or
// that group or others can write is refused, said once on stderr: the path returned then lies under
// a file, so nothing there can be read or made, and MachineRootUsable() tells it.
std::string MachineRoot();
bool MachineRootUsable(const std::string& root);

// Why a folder (or a file) may not be trusted with this user's state or code, or "" when it may: it
// must be this user's (or root's, when rootMayOwn) and nobody else may write it. Links are followed.
std::string WhyNotTrusted(const std::string& path, bool folder, bool rootMayOwn);
// Says it on stderr ("zeltor: ..."), once per process.
void TellOnce(const std::string& message);

// True when no process of that number runs any more (the owner of a leftover file is gone).
bool ProcessGone(long pid);

// Maps a Windows-style path to the host: "\\" becomes "/", "X:\..." lies under <root>/drive_x/, a
// network path under <root>/unc/, an absolute host path stays as it is, a relative one stays relative.
std::string HostPath(std::u16string_view winPath);
std::string HostPath(const WCHAR* winPath);

// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& dir);

// Writes a whole file through a new file in the same folder and a rename, so that a reader
// sees the old or the new content, never a half-written one.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
// The first half of it: the content written and flushed to a new file beside path (named in tmp,
// "<path>.new-<pid>-<n>"), which the caller renames or removes.
bool WriteFileBeside(const std::string& path, const void* data, size_t size, std::string& tmp);
bool ReadWholeFile(const std::string& path, std::string& out);

// What tells one version of a file from another: the file itself (device and inode), its size and its
// modification and change times.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec modified{}, changed{};
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};
inline FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

}  // namespace plat

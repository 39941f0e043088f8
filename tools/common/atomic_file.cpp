#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ztool {
namespace {

bool WriteAll(int fd, const char* p, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new file beside `path` that `fill` writes, then a rename over `path`. `fill` gives false with
// errno set, or with *why when the failure is not the file's.
bool WriteThrough(const std::string& path, const std::function<bool(int fd, std::string& why)>& fill,
                  std::string* error) {
    std::string temp = path + ".XXXXXX";
    // mkstemp creates the file exclusively, so an existing file or link is never followed.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    std::string why;
    bool ok = fchmod(fd, 0644) == 0 && fill(fd, why);
    ok = ok && fsync(fd) == 0;
    int saved = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        if (error) *error = !why.empty() ? why : std::strerror(saved ? saved : EIO);
    }
    return ok;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    return WriteThrough(
        path, [&](int fd, std::string&) { return WriteAll(fd, static_cast<const char*>(data), size); }, error);
}

bool WriteFileAtomicFrom(const std::string& path, const ReadSome& read, std::string* error) {
    return WriteThrough(
        path,
        [&](int fd, std::string& why) {
            std::vector<char> buffer(64 * 1024);
            for (;;) {
                const long long n = read(buffer.data(), buffer.size());
                if (n < 0) {
                    why = "cannot read the source";
                    return false;
                }
                if (n == 0) return true;
                if (!WriteAll(fd, buffer.data(), static_cast<size_t>(n))) return false;
            }
        },
        error);
}

}  // namespace ztool

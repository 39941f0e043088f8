#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ztool {

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
  std::string temp = path + ".XXXXXX";
  // mkstemp creates the file exclusively, so an existing file or link is never followed.
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const char* p = static_cast<const char*>(data);
  bool ok = fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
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
    if (error) *error = std::strerror(saved ? saved : EIO);
  }
  return ok;
}

}  // namespace ztool

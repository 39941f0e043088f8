// zpdc -o OUTPUT SOURCE: compiles a data-file source into a *.ZPD file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zpdc.h"

namespace {

// Writes through a new file beside the output and a rename, so the output is either the old
// file or the whole new one.
bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  if (!ok) error = std::strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: zpdc -o OUTPUT.ZPD SOURCE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, source;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && source.empty()) source = arg;
    else return Usage();
  }
  if (output.empty() || source.empty()) return Usage();

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read: %s\n", source.c_str(), std::strerror(errno));
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  std::vector<uint8_t> data;
  std::string error;
  if (!CompileZpd(text.str(), source, data, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!WriteAtomic(output, data, error)) {
    std::fprintf(stderr, "zpdc: cannot write %s: %s\n", output.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

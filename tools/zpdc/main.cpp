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

#include "atomic_file.h"
#include "zpdc.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zpdc -o OUTPUT.ZPD SOURCE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, source;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A -o with nothing after it fails this test and, starting with '-', ends in Usage, as does a
    // second source name. A repeated -o replaces the earlier output.
    if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && source.empty()) source = arg;
    else return Usage();
  }
  if (output.empty() || source.empty()) return Usage();

  // A failed stat is let through on purpose of order: a missing source then fails at the open
  // below, which prints the system's reason.
  struct stat st;
  if (stat(source.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(),
                 S_ISDIR(st.st_mode) ? "is a folder, not a data source" : "is not a regular file");
    return 1;
  }
  // The limit is 4 << 20 = 4194304 bytes, and a file of exactly that size passes.
  if (stat(source.c_str(), &st) == 0 && st.st_size > (4 << 20)) {
    std::fprintf(stderr, "%s: is too large for a data source\n", source.c_str());
    return 1;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read: %s\n", source.c_str(), std::strerror(errno));
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  std::vector<uint8_t> data;
  std::string error;
  // The last argument must be given, since it defaults to true: false makes the compiler treat the
  // source as untrusted.
  if (!CompileZpd(text.str(), source, data, error, false)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The output is touched only after a successful compile, so a source with errors leaves an
  // earlier output file as it was.
  if (!ztool::WriteFileAtomic(output, data.data(), data.size(), &error)) {
    std::fprintf(stderr, "zpdc: cannot write %s: %s\n", output.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

/*
 * Asks the spooler where a job's file lies and reads it whole, answering a failure of either step
 * with an empty string.
 */
#include "spool_files.h"

#include <fstream>
#include <iterator>

#include "win/spooler.h"

namespace zt {

std::string SpoolFilePath(const char16_t* printer, DWORD job) {
    char16_t path[1024] = {};
    if (!PlatGetSpoolFileName(printer, job, path, 1024)) return "";
    // Each UTF-16 unit is narrowed to one byte, which suits ASCII paths.
    return std::string(path, path + std::char_traits<char16_t>::length(path));
}

std::string ReadSpoolFile(const char16_t* printer, DWORD job) {
    const std::string path = SpoolFilePath(printer, job);
    if (path.empty()) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zt

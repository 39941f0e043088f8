// The stand-in of a USB port's component (see CMakeLists.txt).
#include <fstream>
#include <sstream>
#include <string>

#include "win/codepage.h"
#include "win/files.h"
#include "win/types.h"

namespace {

// A length of -1 makes the first call count the closing null too, and the last resize drops it
// again. A null pointer gives an empty string, and so does a failed conversion: the one
// placeholder character is the one that goes.
std::string Utf8(LPCWSTR text) {
    if (!text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::u16string Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::u16string out(n > 0 ? n : 1, u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

// The file named by the job's COMMENT line, when the job is a status request.
bool ReplyFile(const std::string& job, std::string& file) {
    // The prefix counts only at position 0, and the blank between "@PJL" and the line end is part
    // of it.
    const std::string uel = "\x1B%-12345X";
    if (job.rfind(uel + "@PJL \r\n", 0) != 0 || job.find("\r\n@PJL INFO QZOPTSTATUS\r\n") == std::string::npos)
        return false;
    const std::string key = "\r\n@PJL COMMENT = \"";
    const size_t at = job.find(key);
    if (at == std::string::npos) return false;
    const size_t begin = at + key.size();
    // The name ends at the first quote that a line end follows, so a quote inside the name stays
    // part of it.
    const size_t end = job.find("\"\r\n", begin);
    if (end == std::string::npos) return false;
    file = job.substr(begin, end - begin);
    return !file.empty();
}

}  // namespace

// The configuration doubles as the scripted status: its lines become the reply, while "silent"
// reports success without writing a file, like a device that never answers. A job file that can't
// be read gives an empty job, which ReplyFile turns down.
extern "C" __attribute__((visibility("default"))) BOOL PortComponentEndJob(LPCWSTR portName, LPCWSTR jobFile,
                                                                           LPCWSTR configuration) {
    std::ifstream in(Utf8(jobFile), std::ios::binary);
    std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string file;
    if (job.size() > 65536 || !ReplyFile(job, file)) return FALSE;
    const std::string lines = Utf8(configuration);
    if (lines == "silent") return TRUE;
    std::string reply = "[PrinterStatus]\r\n";
    std::istringstream status(lines);
    // Blank lines are dropped, so "A\n\nB" adds "A\r\nB\r\n" below the section header.
    for (std::string line; std::getline(status, line);)
        if (!line.empty()) reply += line + "\r\n";
    const std::u16string path = Wide(file);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == reply.size();
}

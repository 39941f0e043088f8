/*
 * Cuts a job in one forward pass over a shared position: ReadLines takes the header up to the
 * language switch, the body runs to the next exit sequence, and ReadLines resumes there for the
 * trailer.
 */
#include "pjl_lines.h"

namespace zt {
namespace {

const std::string kUel = "\x1B%-12345X";

// Reads PJL lines from pos until the page description starts or the bytes end.
void ReadLines(const std::string& bytes, size_t& pos, std::vector<std::string>& out, bool& enteredLanguage) {
    enteredLanguage = false;
    while (pos < bytes.size()) {
        if (bytes.compare(pos, kUel.size(), kUel) == 0) {
            out.push_back("<UEL>");
            pos += kUel.size();
            continue;
        }
        // Anything that is neither an exit sequence nor PJL ends the reading, with pos left on it.
        if (bytes.compare(pos, 4, "@PJL") != 0) return;
        const size_t end = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        pos = end == std::string::npos ? bytes.size() : end + 1;
        if (line.rfind("@PJL ENTER LANGUAGE", 0) == 0) {
            enteredLanguage = true;
            return;
        }
    }
}

}  // namespace

PjlJob SplitPjl(const std::string& bytes) {
    PjlJob job;
    size_t pos = 0;
    bool entered;
    ReadLines(bytes, pos, job.lines, entered);
    // Without a language switch there is no body, and body and trailer stay empty.
    if (!entered) return job;
    const size_t uel = bytes.find(kUel, pos);
    job.body = bytes.substr(pos, uel == std::string::npos ? std::string::npos : uel - pos);
    if (uel == std::string::npos) return job;
    // The position stays on the exit sequence, so the trailer begins with "<UEL>".
    pos = uel;
    ReadLines(bytes, pos, job.trailer, entered);
    return job;
}

}  // namespace zt

// Splits a job's bytes into PJL command lines (test code): the universal exit sequence is a line of
// its own, lines end at LF (a CR before it is dropped); Rest() is what follows the last PJL line
// (the page description), found at "@PJL ENTER LANGUAGE".
#pragma once
#include <string>
#include <vector>

namespace zt {

struct PjlJob {
    std::vector<std::string> lines;    // PJL lines and "<UEL>" markers, before the page description
    std::string body;                  // the bytes after "@PJL ENTER LANGUAGE=..." up to the next UEL
    std::vector<std::string> trailer;  // PJL lines after the body
};

PjlJob SplitPjl(const std::string& bytes);

}  // namespace zt

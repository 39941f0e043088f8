/*
 * Turns script text into a document of pages, one line at a time. ParseScript handles "name" and
 * "page" itself and hands other words to ParseDrawing, which appends to the last page opened, so a
 * drawing line needs a "page" before it. The built-in demo takes the same path as a user's script.
 */
#include "script.h"

#include <sstream>

namespace zprint {

// Each page shows drawing the driver turns into PCL XL; device pixels of the default model's 1,200-dpi page.
const char kDemoScript[] =
    "name ZELTOR demo\n"
    "page\n"
    "pen 48 #1F3A93\nbrush #D93A2B\nrectangle 1200 1200 4800 3600\n"
    "brush #2E9E4F\nellipse 5600 1200 9000 3600\n"
    "pen 80 #7A1F8C\nline 1200 4800 9000 4800\n"
    "page\n"
    "pen 24 #000000\nhatch 4 #1F3A93\nrectangle 1200 1200 4800 4800\n"
    "hatch 5 #D93A2B\npolygon 5600 4800 7300 1200 9000 4800\n"
    "page\n"
    "pen 60 #2E9E4F\nbrush none\nbezier 1200 6000 3200 1200 7000 10800 9000 6000\n"
    "clip 1200 7200 9000 9600\nbrush #F2C12E\nellipse 2400 6000 7800 10800\nnoclip\n";

// The result of ParseScript is not looked at: a line of kDemoScript that it refuses would leave
// this document empty, so edits there must stay readable.
Document DemoDocument() {
    Document doc;
    std::string error;
    ParseScript(kDemoScript, &doc, &error);
    return doc;
}

bool ParseScript(const std::string& text, Document* doc, std::string* error) {
    // Filled apart and moved to doc at the end, so a refused script leaves the caller's document
    // as it was.
    Document out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // Only a leading # makes a comment; "pen 48 #1F3A93" splits into "pen" and "48 #1F3A93".
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t end = line.find_first_of(" \t", start);
        const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string rest;
        if (end != std::string::npos) {
            const size_t r = line.find_first_not_of(" \t", end);
            if (r != std::string::npos) rest = line.substr(r);
        }
        if (word == "page" && rest.empty()) {
            out.pages.emplace_back();
        } else if (word == "name" && !rest.empty()) {
            out.name = rest;
        } else if (!out.pages.empty() && word != "page" && word != "name") {
            std::string why;
            if (!ParseDrawing(word, rest, out.pages.back().drawing, &why)) {
                *error = "line " + std::to_string(number) + ": " + why;
                return false;
            }
        } else {
            *error = "line " + std::to_string(number) + ": cannot read \"" + line.substr(start) + "\"";
            return false;
        }
    }
    *doc = std::move(out);
    return true;
}

}  // namespace zprint

// The document zprint prints: its name and its pages, from the built-in demo or from a small text
// script ("name <text>", "page", "#" comments, and the drawing lines of page_drawing.h after a "page";
// one command a line).
#pragma once
#include <string>
#include <vector>

#include "page_drawing.h"

namespace zprint {

struct Page {
    std::vector<Drawing> drawing;  // the script's drawing lines
    std::string metafile;          // a metafile drawn over the whole page
    HENHMETAFILE emf = nullptr;    // that metafile as read (by the document's Metafiles)
};

struct Document {
    std::string name;
    std::vector<Page> pages;
};

// Three pages named "ZELTOR demo", each with a drawing of its own.
Document DemoDocument();

// The document of a script; false with a message naming the line for anything it cannot read.
bool ParseScript(const std::string& text, Document* doc, std::string* error);

}  // namespace zprint

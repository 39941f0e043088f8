// The document zprint prints: its name and its pages, from the built-in demo or from a small text
// script ("name <text>", "page", "#" comments; one command a line).
#pragma once
#include <string>
#include <vector>

namespace zprint {

struct Page {};

struct Document {
  std::string name;
  std::vector<Page> pages;
};

// Three pages named "ZELTOR demo".
Document DemoDocument();

// The document of a script; false with a message naming the line for anything it cannot read.
bool ParseScript(const std::string& text, Document* doc, std::string* error);

}  // namespace zprint

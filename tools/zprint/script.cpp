#include "script.h"

#include <sstream>

namespace zprint {

Document DemoDocument() {
  Document doc;
  doc.name = "ZELTOR demo";
  doc.pages.resize(3);
  return doc;
}

bool ParseScript(const std::string& text, Document* doc, std::string* error) {
  Document out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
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

#include <cmath>
#include "page_drawing.h"

#include <cstdlib>
#include <sstream>

#include "utf8_text.h"
#include "win/codepage.h"

namespace zprint {
namespace {

using ztool::Wide;

// The numbers of a line: whole numbers, or colours as RRGGBB after '#'.
bool Numbers(const std::string& rest, std::vector<LONG>& out) {
  std::istringstream in(rest);
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const bool color = token[0] == '#';
    const long v = std::strtol(token.c_str() + (color ? 1 : 0), &end, color ? 16 : 10);
    if (!end || *end || end == token.c_str() + (color ? 1 : 0) || v < -1000000 || v > 0xFFFFFF) return false;
    out.push_back(color ? static_cast<LONG>(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)) : static_cast<LONG>(v));
  }
  return true;
}

struct Shape {
  const char* command;
  size_t minimum, step;  // numbers: at least minimum, then in steps (0: exactly minimum)
};
constexpr Shape kShapes[] = {
    {"pen", 2, 0},      // width colour
    {"brush", 1, 0},    // colour
    {"hatch", 2, 0},    // style colour
    {"line", 4, 0},     // x1 y1 x2 y2
    {"rectangle", 4, 0},
    {"ellipse", 4, 0},
    {"clip", 4, 0},     // intersects the clip with a rectangle
    {"noclip", 0, 0},
    {"polygon", 6, 2},  // x y pairs
    {"bezier", 8, 6},   // start, then control, control, end
};

}  // namespace

bool ParseDrawing(const std::string& word, const std::string& rest, std::vector<Drawing>& out, std::string* error) {
  for (const Shape& s : kShapes) {
    if (word != s.command) continue;
    Drawing d;
    d.command = word;
    if ((word == "brush" || word == "pen") && rest == "none") {
      d.none = true;
      out.push_back(d);
      return true;
    }
    if (!Numbers(rest, d.numbers) || d.numbers.size() < s.minimum ||
        (s.step == 0 ? d.numbers.size() != s.minimum : (d.numbers.size() - s.minimum) % s.step != 0)) {
      *error = "\"" + word + "\" takes " + std::to_string(s.minimum) + (s.step ? " or more" : "") + " numbers";
      return false;
    }
    out.push_back(d);
    return true;
  }
  *error = "unknown command \"" + word + "\"";
  return false;
}

bool DrawLines(HDC dc, const std::vector<Drawing>& lines, std::string* error) {
  std::vector<HGDIOBJ> made;
  bool ok = true;
  for (const Drawing& d : lines) {
    const auto& n = d.numbers;
    bool done = true;
    if (d.command == "pen" || d.command == "brush" || d.command == "hatch") {
      HGDIOBJ h = d.none ? GetStockObject(d.command == "pen" ? NULL_PEN : NULL_BRUSH)
                  : d.command == "pen" ? static_cast<HGDIOBJ>(CreatePen(PS_SOLID, static_cast<int>(n[0]), static_cast<COLORREF>(n[1])))
                  : d.command == "hatch" ? static_cast<HGDIOBJ>(CreateHatchBrush(static_cast<int>(n[0]), static_cast<COLORREF>(n[1])))
                                         : static_cast<HGDIOBJ>(CreateSolidBrush(static_cast<COLORREF>(n[0])));
      done = h && SelectObject(dc, h);
      if (h && !d.none) made.push_back(h);
    } else if (d.command == "line") {
      done = MoveToEx(dc, n[0], n[1], nullptr) && LineTo(dc, n[2], n[3]);
    } else if (d.command == "rectangle") {
      done = Rectangle(dc, n[0], n[1], n[2], n[3]);
    } else if (d.command == "ellipse") {
      done = Ellipse(dc, n[0], n[1], n[2], n[3]);
    } else if (d.command == "clip") {
      done = IntersectClipRect(dc, n[0], n[1], n[2], n[3]) != ERROR;
    } else if (d.command == "noclip") {
      done = SelectClipRgn(dc, nullptr) != ERROR;
    } else {
      std::vector<POINT> pts;
      for (size_t i = 0; i + 1 < n.size(); i += 2) pts.push_back(POINT{n[i], n[i + 1]});
      done = d.command == "polygon" ? Polygon(dc, pts.data(), static_cast<int>(pts.size()))
                                    : PolyBezier(dc, pts.data(), static_cast<DWORD>(pts.size()));
    }
    if (!done) {
      *error = "\"" + d.command + "\" failed (error " + std::to_string(GetLastError()) + ")";
      ok = false;
      break;
    }
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectClipRgn(dc, nullptr);
  for (HGDIOBJ h : made) DeleteObject(h);
  return ok;
}

bool CheckMetafile(const std::string& path, std::string* error) {
  HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
  if (!emf) {
    *error = GetLastError() == ERROR_INVALID_DATA ? "not a metafile, or a damaged one" : "cannot be read";
    return false;
  }
  DeleteEnhMetaFile(emf);
  return true;
}

short MetafilePaper(const std::string& path) {
  HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
  if (!emf) return 0;
  ENHMETAHEADER h{};
  const bool read = GetEnhMetaFileHeader(emf, sizeof h, &h) >= 88;
  DeleteEnhMetaFile(emf);
  if (!read) return 0;
  // The frame in 0.01 mm, inclusive; a page turned on its side is the same paper.
  // The file's edges may lie anywhere in their range: the sizes are taken in doubles.
  const RECTL& f = h.rclFrame;
  double w = (static_cast<double>(f.right) - f.left + 1) / 100.0, t = (static_cast<double>(f.bottom) - f.top + 1) / 100.0;
  if (w > t) std::swap(w, t);
  struct Paper {
    short code;
    double width, height;  // mm
  };
  static const Paper kPapers[] = {{DMPAPER_A4, 210, 297},     {DMPAPER_LETTER, 215.9, 279.4}, {DMPAPER_LEGAL, 215.9, 355.6},
                                  {DMPAPER_A3, 297, 420},     {DMPAPER_A5, 148, 210},         {DMPAPER_B5, 182, 257},
                                  {DMPAPER_EXECUTIVE, 184.15, 266.7}};
  for (const Paper& p : kPapers)
    if (std::fabs(p.width - w) <= 2 && std::fabs(p.height - t) <= 2) return p.code;
  return 0;
}

bool DrawMetafile(HDC dc, const std::string& path, unsigned* skipped, std::string* error) {
  HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
  if (!emf) {
    *error = path + ": " + (GetLastError() == ERROR_INVALID_DATA ? "not a metafile, or a damaged one" : "cannot be read");
    return false;
  }
  // The frame on the whole physical page, as an application places a page: the printable area starts
  // at the physical offsets.
  const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  const RECT page{-offX, -offY, GetDeviceCaps(dc, PHYSICALWIDTH) - offX, GetDeviceCaps(dc, PHYSICALHEIGHT) - offY};
  const bool played = PlayEnhMetaFile(dc, emf, &page);
  UINT done = 0, left = 0;
  PlatEnhMetaFilePlayCounts(emf, &done, &left);
  if (skipped) *skipped = left;
  DeleteEnhMetaFile(emf);
  if (!played) *error = path + ": a record is damaged or could not be drawn (error " + std::to_string(GetLastError()) + ")";
  return played;
}

}  // namespace zprint

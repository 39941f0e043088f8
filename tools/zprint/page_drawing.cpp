/*
 * Turns text drawing commands into checked records and replays them on a GDI device context, and
 * opens enhanced metafiles, measures them and plays them across a printed page. ParseDrawing
 * settles how many numbers a command holds, and DrawLines later indexes those numbers without
 * checking, so records should come from the parser. Metafiles keeps the handles it opens, and the
 * paper, orientation and playing functions borrow such a handle. Functions that can fail return
 * false, null or 0, with messages written through a caller's string.
 */
#include "page_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "utf8_text.h"
#include "win/codepage.h"

namespace zprint {
namespace {

using ztool::Wide;

// The numbers of a line: whole numbers, or colours as RRGGBB after '#'.
bool Numbers(const std::string& rest, std::vector<LONG>& out) {
    // Splitting on white space never yields an empty token, so token[0] below is always there. An
    // empty rest gives no numbers and succeeds, which is what "noclip" needs.
    std::istringstream in(rest);
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        const bool color = token[0] == '#';
        // Parsing starts after the '#', so a lone "#" leaves end at the start and is refused, as
        // is "12x", where end stops at the 'x'. A value too big for long is clamped by strtol to
        // its limits and then fails the range test.
        const long v = std::strtol(token.c_str() + (color ? 1 : 0), &end, color ? 16 : 10);
        if (!end || *end || end == token.c_str() + (color ? 1 : 0) || v < -1000000 || v > 0xFFFFFF) return false;
        // A COLORREF keeps red in the low byte, so the bytes change places: #FF8000 becomes
        // 0x0080FF. Plain numbers are stored as they are.
        out.push_back(color ? static_cast<LONG>(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))
                            : static_cast<LONG>(v));
    }
    return true;
}

struct Shape {
    const char* command;
    // For example {6, 2} takes 6, 8 or 10 numbers but not 7, and {8, 6} takes 8, 14 or 20, since
    // each further curve adds three points.
    size_t minimum, step;  // numbers: at least minimum, then in steps (0: exactly minimum)
};
constexpr Shape kShapes[] = {
    {"pen", 2, 0},                                           // width colour
    {"brush", 1, 0},                                         // colour
    {"hatch", 2, 0},                                         // style colour
    {"line", 4, 0},                                          // x1 y1 x2 y2
    {"rectangle", 4, 0}, {"ellipse", 4, 0}, {"clip", 4, 0},  // intersects the clip with a rectangle
    {"noclip", 0, 0},    {"polygon", 6, 2},                  // x y pairs
    {"bezier", 8, 6},                                        // start, then control, control, end
};

}  // namespace

// Appends to out only on success, so a bad line leaves the records already gathered as they were.
// On failure error is written without a null check.
bool ParseDrawing(const std::string& word, const std::string& rest, std::vector<Drawing>& out, std::string* error) {
    for (const Shape& s : kShapes) {
        if (word != s.command) continue;
        Drawing d;
        d.command = word;
        // Only the exact text "none" counts, and only for these two commands; "hatch none" goes on
        // to Numbers and fails. The record's numbers stay empty, so DrawLines has to look at the
        // none flag before it reads any.
        if ((word == "brush" || word == "pen") && rest == "none") {
            d.none = true;
            out.push_back(d);
            return true;
        }
        // The minimum is tested first because the sizes are unsigned: subtracting from a smaller
        // count would wrap round. The step of 0 is split off so that it never reaches the modulo.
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
    // Pens and brushes created here are owned by this call and kept until the end, because one
    // that is still selected into dc must not be deleted.
    std::vector<HGDIOBJ> made;
    bool ok = true;
    for (const Drawing& d : lines) {
        const auto& n = d.numbers;
        bool done = true;
        if (d.command == "pen" || d.command == "brush" || d.command == "hatch") {
            // The none case comes first since its numbers are empty. A hatch is a brush too, so
            // "brush" and "hatch" replace one another, and the last one given fills the shapes
            // that follow.
            HGDIOBJ h =
                d.none ? GetStockObject(d.command == "pen" ? NULL_PEN : NULL_BRUSH)
                : d.command == "pen"
                    ? static_cast<HGDIOBJ>(CreatePen(PS_SOLID, static_cast<int>(n[0]), static_cast<COLORREF>(n[1])))
                : d.command == "hatch"
                    ? static_cast<HGDIOBJ>(CreateHatchBrush(static_cast<int>(n[0]), static_cast<COLORREF>(n[1])))
                    : static_cast<HGDIOBJ>(CreateSolidBrush(static_cast<COLORREF>(n[0])));
            done = h && SelectObject(dc, h);
            // Recorded even when selecting it failed, so it is still freed. Stock objects were not
            // created here and stay off the list.
            if (h && !d.none) made.push_back(h);
        } else if (d.command == "line") {
            done = MoveToEx(dc, n[0], n[1], nullptr) && LineTo(dc, n[2], n[3]);
        } else if (d.command == "rectangle") {
            done = Rectangle(dc, n[0], n[1], n[2], n[3]);
        } else if (d.command == "ellipse") {
            done = Ellipse(dc, n[0], n[1], n[2], n[3]);
        } else if (d.command == "clip") {
            // The result is a kind of region, not a yes or no: a clip that has become empty is
            // still a success, and only ERROR counts as failure.
            done = IntersectClipRect(dc, n[0], n[1], n[2], n[3]) != ERROR;
        } else if (d.command == "noclip") {
            done = SelectClipRgn(dc, nullptr) != ERROR;
        } else {
            // Polygon and bezier both arrive here with an even count of numbers. A bezier of 14
            // numbers gives 7 points: the start and two curves of three points each.
            std::vector<POINT> pts;
            for (size_t i = 0; i + 1 < n.size(); i += 2) pts.push_back(POINT{n[i], n[i + 1]});
            done = d.command == "polygon" ? Polygon(dc, pts.data(), static_cast<int>(pts.size()))
                                          : PolyBezier(dc, pts.data(), static_cast<DWORD>(pts.size()));
        }
        // Drawing stops at the first failure, and what was drawn before it stays. It leaves by
        // break, not return, so that the clean-up below still runs.
        if (!done) {
            *error = "\"" + d.command + "\" failed (error " + std::to_string(GetLastError()) + ")";
            ok = false;
            break;
        }
    }
    // The stock pen and brush push out the created ones, which must happen before the deletes
    // below. The dc is left with a black pen, a white brush and no clip, not with whatever the
    // caller had selected.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectClipRgn(dc, nullptr);
    for (HGDIOBJ h : made) DeleteObject(h);
    return ok;
}

Metafiles::~Metafiles() {
    // Handles given out by Open end here, so callers must neither delete them nor use them after
    // this object is gone.
    for (const auto& [path, emf] : open_) DeleteEnhMetaFile(emf);
}

HENHMETAFILE Metafiles::Open(const std::string& path, std::string* error) {
    const auto known = open_.find(path);
    // A path opened before gives the same handle without reading the file again. Failures are not
    // stored, so a later call tries the file anew.
    if (known != open_.end()) return known->second;
    HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
    if (!emf) {
        *error = GetLastError() == ERROR_INVALID_DATA ? "not a metafile, or a damaged one" : "cannot be read";
        return nullptr;
    }
    open_.emplace(path, emf);
    return emf;
}

namespace {

// A header of 88 bytes reaches through szlMillimeters, well past the frame that the callers read,
// so one shorter than the full structure is accepted. A null handle gives false.
bool ReadHeader(HENHMETAFILE emf, ENHMETAHEADER& h) { return emf && GetEnhMetaFileHeader(emf, sizeof h, &h) >= 88; }

}  // namespace

short MetafilePaper(HENHMETAFILE emf) {
    ENHMETAHEADER h{};
    if (!ReadHeader(emf, h)) return 0;
    // The frame in 0.01 mm, inclusive; a page turned on its side is the same paper.
    // The file's edges may lie anywhere in their range: the sizes are taken in doubles.
    const RECTL& f = h.rclFrame;
    // The edges are inclusive, hence the 1: a frame from 0 to 20999 is 21000 units, or 210 mm.
    // Converting before subtracting keeps edges far apart from overflowing.
    double w = (static_cast<double>(f.right) - f.left + 1) / 100.0,
           t = (static_cast<double>(f.bottom) - f.top + 1) / 100.0;
    if (w > t) std::swap(w, t);
    struct Paper {
        short code;
        double width, height;  // mm
    };
    static const Paper kPapers[] = {{DMPAPER_A4, 210, 297},
                                    {DMPAPER_LETTER, 215.9, 279.4},
                                    {DMPAPER_LEGAL, 215.9, 355.6},
                                    {DMPAPER_A3, 297, 420},
                                    {DMPAPER_A5, 148, 210},
                                    {DMPAPER_B5, 182, 257},
                                    {DMPAPER_EXECUTIVE, 184.15, 266.7}};
    // Within 2 mm on both sides no two of these papers overlap, so their order does not matter. A
    // frame of 216 by 279 mm is taken as Letter.
    for (const Paper& p : kPapers)
        if (std::fabs(p.width - w) <= 2 && std::fabs(p.height - t) <= 2) return p.code;
    // The same 0 stands for an unlisted size and for an unreadable header.
    return 0;
}

bool MetafileLandscape(HENHMETAFILE emf) {
    ENHMETAHEADER h{};
    // The edges are widened before subtracting, as their distance may not fit in a LONG. A square
    // frame or an unreadable header counts as not landscape.
    return ReadHeader(emf, h) && static_cast<long long>(h.rclFrame.right) - h.rclFrame.left >
                                     static_cast<long long>(h.rclFrame.bottom) - h.rclFrame.top;
}

namespace {

// A metafile record type by its name in the format (EMR_*), or its number.
std::string RecordName(DWORD type) {
    static const struct {
        DWORD type;
        const char* name;
    } kNames[] = {{1, "HEADER"},
                  {2, "POLYBEZIER"},
                  {3, "POLYGON"},
                  {4, "POLYLINE"},
                  {5, "POLYBEZIERTO"},
                  {6, "POLYLINETO"},
                  {7, "POLYPOLYLINE"},
                  {8, "POLYPOLYGON"},
                  {9, "SETWINDOWEXTEX"},
                  {10, "SETWINDOWORGEX"},
                  {11, "SETVIEWPORTEXTEX"},
                  {12, "SETVIEWPORTORGEX"},
                  {13, "SETBRUSHORGEX"},
                  {14, "EOF"},
                  {15, "SETPIXELV"},
                  {16, "SETMAPPERFLAGS"},
                  {17, "SETMAPMODE"},
                  {18, "SETBKMODE"},
                  {19, "SETPOLYFILLMODE"},
                  {20, "SETROP2"},
                  {21, "SETSTRETCHBLTMODE"},
                  {22, "SETTEXTALIGN"},
                  {23, "SETCOLORADJUSTMENT"},
                  {24, "SETTEXTCOLOR"},
                  {25, "SETBKCOLOR"},
                  {26, "OFFSETCLIPRGN"},
                  {27, "MOVETOEX"},
                  {28, "SETMETARGN"},
                  {29, "EXCLUDECLIPRECT"},
                  {30, "INTERSECTCLIPRECT"},
                  {31, "SCALEVIEWPORTEXTEX"},
                  {32, "SCALEWINDOWEXTEX"},
                  {33, "SAVEDC"},
                  {34, "RESTOREDC"},
                  {35, "SETWORLDTRANSFORM"},
                  {36, "MODIFYWORLDTRANSFORM"},
                  {37, "SELECTOBJECT"},
                  {38, "CREATEPEN"},
                  {39, "CREATEBRUSHINDIRECT"},
                  {40, "DELETEOBJECT"},
                  {41, "ANGLEARC"},
                  {42, "ELLIPSE"},
                  {43, "RECTANGLE"},
                  {44, "ROUNDRECT"},
                  {45, "ARC"},
                  {46, "CHORD"},
                  {47, "PIE"},
                  {48, "SELECTPALETTE"},
                  {49, "CREATEPALETTE"},
                  {50, "SETPALETTEENTRIES"},
                  {51, "RESIZEPALETTE"},
                  {52, "REALIZEPALETTE"},
                  {53, "EXTFLOODFILL"},
                  {54, "LINETO"},
                  {55, "ARCTO"},
                  {56, "POLYDRAW"},
                  {57, "SETARCDIRECTION"},
                  {58, "SETMITERLIMIT"},
                  {59, "BEGINPATH"},
                  {60, "ENDPATH"},
                  {61, "CLOSEFIGURE"},
                  {62, "FILLPATH"},
                  {63, "STROKEANDFILLPATH"},
                  {64, "STROKEPATH"},
                  {65, "FLATTENPATH"},
                  {66, "WIDENPATH"},
                  {67, "SELECTCLIPPATH"},
                  {68, "ABORTPATH"},
                  {70, "GDICOMMENT"},
                  {71, "FILLRGN"},
                  {72, "FRAMERGN"},
                  {73, "INVERTRGN"},
                  {74, "PAINTRGN"},
                  {75, "EXTSELECTCLIPRGN"},
                  {76, "BITBLT"},
                  {77, "STRETCHBLT"},
                  {78, "MASKBLT"},
                  {79, "PLGBLT"},
                  {80, "SETDIBITSTODEVICE"},
                  {81, "STRETCHDIBITS"},
                  {82, "EXTCREATEFONTINDIRECTW"},
                  {83, "EXTTEXTOUTA"},
                  {84, "EXTTEXTOUTW"},
                  {85, "POLYBEZIER16"},
                  {86, "POLYGON16"},
                  {87, "POLYLINE16"},
                  {88, "POLYBEZIERTO16"},
                  {89, "POLYLINETO16"},
                  {90, "POLYPOLYLINE16"},
                  {91, "POLYPOLYGON16"},
                  {92, "POLYDRAW16"},
                  {93, "CREATEMONOBRUSH"},
                  {94, "CREATEDIBPATTERNBRUSHPT"},
                  {95, "EXTCREATEPEN"},
                  {96, "POLYTEXTOUTA"},
                  {97, "POLYTEXTOUTW"},
                  {98, "SETICMMODE"},
                  {99, "CREATECOLORSPACE"},
                  {100, "SETCOLORSPACE"},
                  {101, "DELETECOLORSPACE"},
                  {102, "GLSRECORD"},
                  {103, "GLSBOUNDEDRECORD"},
                  {104, "PIXELFORMAT"},
                  {105, "DRAWESCAPE"},
                  {106, "EXTESCAPE"},
                  {108, "SMALLTEXTOUT"},
                  {109, "FORCEUFIMAPPING"},
                  {110, "NAMEDESCAPE"},
                  {111, "COLORCORRECTPALETTE"},
                  {112, "SETICMPROFILEA"},
                  {113, "SETICMPROFILEW"},
                  {114, "ALPHABLEND"},
                  {115, "SETLAYOUT"},
                  {116, "TRANSPARENTBLT"},
                  {118, "GRADIENTFILL"},
                  {119, "SETLINKEDUFIS"},
                  {120, "SETTEXTJUSTIFICATION"},
                  {121, "COLORMATCHTOTARGETW"},
                  {122, "CREATECOLORSPACEW"}};
    for (const auto& n : kNames)
        if (n.type == type) return std::string("EMR_") + n.name;
    // Numbers the table skips, such as 69, 107 and 117, and those above 122 end up here, so 69
    // reads "record type 69".
    return "record type " + std::to_string(type);
}

std::string Cause(DWORD error) {
    switch (error) {
        case ERROR_INVALID_DATA: return "damaged";
        case ERROR_NOT_SUPPORTED: return "not supported";
        case ERROR_INVALID_PARAMETER: return "refused by its drawing call";
        case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
        default: return "error " + std::to_string(error);
    }
}

}  // namespace

bool DrawMetafile(HDC dc, HENHMETAFILE emf, const std::string& path, std::vector<std::string>* leftOut,
                  std::string* error) {
    // The frame on the whole physical page, as an application places a page: the printable area starts
    // at the physical offsets.
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    // With offsets of 100 and a physical page of 5000 by 7000 this is -100, -100, 4900, 6900. The
    // play call takes logical units while these are device pixels, so dc must map one to one with
    // its origin unmoved.
    const RECT page{-offX, -offY, GetDeviceCaps(dc, PHYSICALWIDTH) - offX, GetDeviceCaps(dc, PHYSICALHEIGHT) - offY};
    const bool played = PlayEnhMetaFile(dc, emf, &page);
    // Taken straight after playing, before later calls can overwrite it.
    const DWORD playError = GetLastError();
    // Each kind of record left out, once, with how many and why, in the order first met.
    std::vector<std::pair<std::string, unsigned>> kinds;
    DWORD type = 0, why = 0;
    for (UINT i = 0; PlatEnhMetaFileLeftOut(emf, i, &type, &why); ++i) {
        // The cause is part of the key, so one record type left out for two reasons makes two
        // entries.
        const std::string kind = RecordName(type) + " (" + Cause(why) + ")";
        auto at = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
        if (at == kinds.end())
            kinds.emplace_back(kind, 1);
        else
            ++at->second;
    }
    if (leftOut) {
        leftOut->clear();
        // Three unsupported BITBLT records give "EMR_BITBLT (not supported) x3"; a single one has
        // no count.
        for (const auto& [kind, count] : kinds)
            leftOut->push_back(kind + (count > 1 ? " x" + std::to_string(count) : ""));
    }
    // When playing failed but records were left out, error is not touched: the caller has the
    // return value and the leftOut list to go by.
    if (!played && kinds.empty()) *error = path + ": the metafile could not be played (" + Cause(playError) + ")";
    return played;
}

}  // namespace zprint

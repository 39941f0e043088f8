// bmpgen: draws pictures from a readable description into BMP files (an image and its mask each)
// and writes a resource-script fragment that names them.
//
//   bmpgen -o folder description...
//
// A description holds pictures and templates:
//   define NAME            lines up to "enddefine"; $1..$9 are the arguments of "use"
//   use NAME args...       the template's lines with the arguments put in (also inside a template)
//   picture ID W H [mask M | plain | icon [single] | cursor HX HY | animation MS] [palette | rle]
//                          a picture (its mask is ID + 1 unless given, and a mask given may serve pictures
//                          of one size; a plain one has none and is drawn alone with SRCAND: white where
//                          nothing is drawn; an icon is written as an icon file, transparent where nothing
//                          is drawn, at its size and twice it, or only at its size when single; a cursor
//                          as a cursor file with its hot spot; an animation as an AVI clip of 8-bit frames
//                          shown MS milliseconds each, "newframe" starting each frame from the drawing
//                          before the first "newframe"; palette writes 8 bits a pixel with a colour
//                          table, rle the same run-length encoded); then, up to "end":
//     origin DX DY (later drawing moved by DX, DY)
//     fill C | rect X0 Y0 X1 Y1 C | frame X0 Y0 X1 Y1 C | line X0 Y0 X1 Y1 C | ellipse X0 Y0 X1 Y1 C
//     label X Y "TEXT" C [centre] | hole X Y (a 7 x 7 punched hole) | turn (the whole picture upside down)
//     clip X0 Y0 X1 Y1 | clip off (later drawing stays inside the rectangle)
//     pages X0 Y0 X1 Y1 COUNT colour|mono SCALE (stock document pages) | grid X0 Y0 X1 Y1 COUNT C (their
//     grid's inner lines) | turnrect X0 Y0 X1 Y1 | dash X0 Y0 X1 Y1 C
// Rectangles are right- and bottom-exclusive. Colours are names or #RRGGBB. Every pixel drawn is part
// of the picture: the image keeps its colour (black elsewhere, for SRCINVERT) and the mask is black
// there (white elsewhere, for SRCAND).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    long id = 0, mask = 0;
    bool plain = false, palette = false, icon = false, rle = false;
    bool single = false, cursor = false;  // an icon at its own size only; a cursor (one picture)
    int hotX = 0, hotY = 0;               // a cursor's hot spot
    long frameMs = 0;                     // an animation: its frames' time each, and the frames
    std::vector<std::vector<unsigned>> frames;
    int w = 0, h = 0;
    int ox = 0, oy = 0;  // "origin": added to every later drawing's coordinates
    std::vector<unsigned> rgb;
    std::vector<bool> drawn;
    int clip[4] = {0, 0, 1 << 20, 1 << 20};  // drawing stays inside (right and bottom exclusive)
    void Set(int x, int y, unsigned c) {
        x += ox, y += oy;
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        if (x < clip[0] || y < clip[1] || x >= clip[2] || y >= clip[3]) return;
        rgb[static_cast<size_t>(y * w + x)] = c;
        drawn[static_cast<size_t>(y * w + x)] = true;
    }
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// 5 x 7 glyphs (digits, capitals and a few signs), one row a string, '#' set.
const std::map<char, std::vector<const char*>>& Font() {
    static const std::map<char, std::vector<const char*>> f = {
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
        {':', {".....", "..#..", ".....", ".....", ".....", "..#..", "....."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    };
    return f;
}

unsigned Colour(const std::string& where, const std::string& name) {
    static const std::map<std::string, unsigned> named = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"grey", 0x808080},  {"silver", 0xC0C0C0},
        {"navy", 0x000080},  {"blue", 0x0000FF},  {"red", 0xFF0000},   {"yellow", 0xFFFF00},
        {"green", 0x008000}, {"teal", 0x008080},  {"maroon", 0x800000}};
    if (name.size() == 7 && name[0] == '#') return static_cast<unsigned>(std::strtoul(name.c_str() + 1, nullptr, 16));
    auto it = named.find(name);
    if (it == named.end()) Fail(where, "unknown colour \"" + name + "\"");
    return it->second;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '#' && (i + 1 >= line.size() || line[i + 1] == ' ')) break;  // comment
        if (line[i] == '"') {
            const size_t e = line.find('"', i + 1);
            out.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i + 1));
            i = e == std::string::npos ? line.size() : e + 1;
            continue;
        }
        size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
        out.push_back(line.substr(i, e - i));
        i = e;
    }
    return out;
}

int Number(const std::string& where, const std::string& s) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < -100000 || v > 100000) Fail(where, "not a number: \"" + s + "\"");
    return static_cast<int>(v);
}

// A stock document page in the cell (x0, y0)-(x1, y1): a framed white page with a heading, a picture
// and lines of text, drawn at scale percent of the cell about its centre and clipped to the cell, so
// an enlarged page runs off the cell and a reduced one shows white around it.
void DrawDocument(Picture& p, int x0, int y0, int x1, int y1, bool colour, int scale) {
    if (x1 <= x0 || y1 <= y0) return;
    const int cw = x1 - x0, ch = y1 - y0;
    const int w = std::max(1, cw * scale / 100), h = std::max(1, ch * scale / 100);
    const int px = x0 + (cw - w) / 2, py = y0 + (ch - h) / 2;
    auto set = [&](int x, int y, unsigned c) {
        if (x >= x0 && x < x1 && y >= y0 && y < y1) p.Set(x, y, c);
    };
    auto box = [&](int a, int b, int c, int d, unsigned col) {
        for (int y = b; y < d; ++y)
            for (int x = a; x < c; ++x) set(x, y, col);
    };
    box(x0, y0, x1, y1, 0xFFFFFF);
    const unsigned border = 0xA0A0A0, heading = colour ? 0x1F4E9C : 0x404040, sky = colour ? 0x8EC8F0 : 0xC8C8C8,
                   hill = colour ? 0x3C9A3C : 0x707070, sun = colour ? 0xE8302A : 0x303030, text = 0x909090;
    for (int x = px; x < px + w; ++x) set(x, py, border), set(x, py + h - 1, border);
    for (int y = py; y < py + h; ++y) set(px, y, border), set(px + w - 1, y, border);
    const int m = std::max(1, w / 10);  // margin inside the page
    const int left = px + m, right = px + w - m, top = py + std::max(1, h / 12);
    const int bar = std::max(1, h / 14);
    box(left, top, left + (right - left) * 2 / 3, top + bar, heading);
    // The picture: sky, a hill and a sun, on the left below the heading.
    const int pt = top + bar + std::max(1, h / 16), pb = pt + std::max(2, h * 3 / 10);
    const int pr = left + std::max(2, (right - left) / 2);
    box(left, pt, pr, pb, sky);
    const double hx = (left + pr) / 2.0, hr = (pr - left) * 0.6;
    for (int y = pt; y < pb; ++y)
        for (int x = left; x < pr; ++x) {
            const double dx = (x + 0.5 - hx) / hr, dy = (y + 0.5 - pb) / ((pb - pt) * 0.55);
            if (dx * dx + dy * dy <= 1.0) set(x, y, hill);
        }
    const int sr = std::max(1, (pb - pt) / 5);
    for (int y = pt; y < pb; ++y)
        for (int x = left; x < pr; ++x) {
            const int dx = x - (pr - sr - 1), dy = y - (pt + sr + 1);
            if (dx * dx + dy * dy <= sr * sr) set(x, y, sun);
        }
    // Text: short lines beside the picture, full lines below it, every other pixel row or wider.
    const int step = std::max(2, h / 16);
    for (int y = pt + 1; y < pb; y += step)
        for (int x = pr + std::max(1, m / 2); x < right; ++x) set(x, y, text);
    for (int y = pb + step; y < py + h - m; y += step)
        for (int x = left; x < right; ++x) set(x, y, text);
}

void Draw(Picture& p, const std::string& where, const std::vector<std::string>& t) {
    auto need = [&](size_t n) {
        if (t.size() < n) Fail(where, "\"" + t[0] + "\" needs " + std::to_string(n - 1) + " arguments");
    };
    const std::string& op = t[0];
    if (op == "fill") {
        need(2);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) p.Set(x - p.ox, y - p.oy, Colour(where, t[1]));
    } else if (op == "origin") {
        // Later drawing is moved by (DX, DY): one part's lines serve it at every place it stands.
        need(3);
        p.ox = Number(where, t[1]), p.oy = Number(where, t[2]);
    } else if (op == "rect" || op == "frame" || op == "ellipse" || op == "line") {
        need(6);
        const int x0 = Number(where, t[1]), y0 = Number(where, t[2]), x1 = Number(where, t[3]),
                  y1 = Number(where, t[4]);
        const unsigned c = Colour(where, t[5]);
        if (op == "rect") {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) p.Set(x, y, c);
        } else if (op == "frame") {
            for (int x = x0; x < x1; ++x) p.Set(x, y0, c), p.Set(x, y1 - 1, c);
            for (int y = y0; y < y1; ++y) p.Set(x0, y, c), p.Set(x1 - 1, y, c);
        } else if (op == "ellipse") {
            const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0, rx = (x1 - x0) / 2.0, ry = (y1 - y0) / 2.0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                    if (dx * dx + dy * dy <= 1.0) p.Set(x, y, c);
                }
        } else {
            const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int i = 0; i <= n; ++i) p.Set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
        }
    } else if (op == "label") {
        need(5);
        const std::string& q = t[3];
        if (q.size() < 2 || q.front() != '"' || q.back() != '"') Fail(where, "label text needs quotes");
        const std::string text = q.substr(1, q.size() - 2);
        int x = Number(where, t[1]);
        const int y = Number(where, t[2]);
        const unsigned c = Colour(where, t[4]);
        if (t.size() > 5 && t[5] == "centre") x -= static_cast<int>(text.size()) * 6 / 2 - 1;
        for (char ch : text) {
            auto g = Font().find(ch);
            if (g == Font().end()) Fail(where, std::string("no glyph for '") + ch + "'");
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (g->second[static_cast<size_t>(r)][k] == '#') p.Set(x + k, y + r, c);
            x += 6;
        }
    } else if (op == "hole") {
        // A punched hole: 7 x 7, dark rim, white inside.
        need(3);
        const int x = Number(where, t[1]), y = Number(where, t[2]);
        Draw(p, where,
             {"ellipse", std::to_string(x), std::to_string(y), std::to_string(x + 7), std::to_string(y + 7), "black"});
        Draw(p, where,
             {"ellipse", std::to_string(x + 1), std::to_string(y + 1), std::to_string(x + 6), std::to_string(y + 6),
              "white"});
    } else if (op == "clip") {
        need(2);
        if (t[1] == "off") {
            p.clip[0] = p.clip[1] = 0, p.clip[2] = p.clip[3] = 1 << 20;
        } else {
            need(5);
            for (int k = 0; k < 4; ++k)
                p.clip[k] = Number(where, t[static_cast<size_t>(k) + 1]) + (k % 2 ? p.oy : p.ox);
        }
    } else if (op == "pages" || op == "grid") {
        // pages: COUNT stock document pages in a grid of the rectangle (the grid follows its shape), of
        // the colour or mono set, at SCALE percent of their cells (clipped to them). grid: that grid's
        // inner lines.
        need(op == "pages" ? 8 : 7);
        const int x0 = Number(where, t[1]), y0 = Number(where, t[2]), x1 = Number(where, t[3]),
                  y1 = Number(where, t[4]);
        const int count = Number(where, t[5]);
        int cols = 0, rows = 0;
        const bool wide = x1 - x0 > y1 - y0;
        switch (count) {
            case 1: cols = rows = 1; break;
            case 2: cols = wide ? 2 : 1, rows = wide ? 1 : 2; break;
            case 4: cols = rows = 2; break;
            case 6: cols = wide ? 3 : 2, rows = wide ? 2 : 3; break;
            case 9: cols = rows = 3; break;
            case 16: cols = rows = 4; break;
            default: Fail(where, "pages come in 1, 2, 4, 6, 9 or 16");
        }
        auto edge = [](int a, int b, int i, int n) { return a + (b - a) * i / n; };
        if (op == "grid") {
            const unsigned c = Colour(where, t[6]);
            for (int i = 1; i < cols; ++i)
                for (int y = y0; y < y1; ++y) p.Set(edge(x0, x1, i, cols), y, c);
            for (int i = 1; i < rows; ++i)
                for (int x = x0; x < x1; ++x) p.Set(x, edge(y0, y1, i, rows), c);
        } else {
            if (t[6] != "colour" && t[6] != "mono") Fail(where, "the set is colour or mono");
            const bool colour = t[6] == "colour";
            const int scale = Number(where, t[7]);
            if (scale < 10 || scale > 400) Fail(where, "scale is a percentage from 10 to 400");
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < cols; ++k)
                    DrawDocument(p, edge(x0, x1, k, cols) + 1, edge(y0, y1, r, rows) + 1, edge(x0, x1, k + 1, cols) - 1,
                                 edge(y0, y1, r + 1, rows) - 1, colour, scale);
        }
    } else if (op == "turnrect") {
        // A part of the picture turned upside down.
        need(5);
        const int x0 = std::max(0, Number(where, t[1])), y0 = std::max(0, Number(where, t[2]));
        const int x1 = std::min(p.w, Number(where, t[3])), y1 = std::min(p.h, Number(where, t[4]));
        const Picture before = p;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t from = static_cast<size_t>((y1 - 1 - (y - y0)) * p.w + (x1 - 1 - (x - x0)));
                const size_t to = static_cast<size_t>(y * p.w + x);
                p.rgb[to] = before.rgb[from];
                p.drawn[to] = before.drawn[from];
            }
    } else if (op == "dash") {
        // A dashed line across or down: two pixels on, two off.
        need(6);
        const int x0 = Number(where, t[1]), y0 = Number(where, t[2]), x1 = Number(where, t[3]),
                  y1 = Number(where, t[4]);
        const unsigned c = Colour(where, t[5]);
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i)
            if (i % 4 < 2) p.Set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
    } else if (op == "turn") {
        std::vector<unsigned> rgb(p.rgb.rbegin(), p.rgb.rend());
        std::vector<bool> drawn(p.drawn.rbegin(), p.drawn.rend());
        p.rgb.swap(rgb);
        p.drawn.swap(drawn);
    } else {
        Fail(where, "unknown drawing \"" + op + "\"");
    }
}

// Written beside and renamed, so that a failed build leaves no half file.
void WriteFile(const std::string& path, const std::vector<unsigned char>& b) {
    const std::string tmp = path + ".new";
    std::ofstream f(tmp, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    f.close();
    if (!f || std::rename(tmp.c_str(), path.c_str()) != 0) Fail(path, "cannot write");
}

void Put(std::vector<unsigned char>& b, size_t at, unsigned v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// 24 bits a pixel, or with palette 8 bits and a colour table of the colours used (at most 256).
// Run-length bits (BI_RLE8) of 8-bit rows, bottom row first: runs of one index, each row ended.
std::vector<unsigned char> Rle8(int w, int h, const std::vector<unsigned char>& index) {
    std::vector<unsigned char> out;
    for (int y = h - 1; y >= 0; --y) {
        const unsigned char* row = index.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w;) {
            int n = 1;
            while (x + n < w && n < 255 && row[x + n] == row[x]) ++n;
            out.push_back(static_cast<unsigned char>(n));
            out.push_back(row[x]);
            x += n;
        }
        out.push_back(0), out.push_back(0);  // end of the row
    }
    out.back() = 1;  // end of the bitmap in place of the last row's end
    return out;
}

void WriteBmp(const std::string& path, int w, int h, const std::vector<unsigned>& rgb, bool palette, bool rle) {
    palette = palette || rle;
    std::vector<unsigned> table;
    std::map<unsigned, unsigned> index;
    if (palette)
        for (unsigned c : rgb)
            if (!index.count(c)) {
                if (table.size() == 256) Fail(path, "more than 256 colours in a palette picture");
                index[c] = static_cast<unsigned>(table.size());
                table.push_back(c);
            }
    const int bpp = palette ? 8 : 24;
    const int rowBytes = (w * bpp / 8 + 3) / 4 * 4;
    std::vector<unsigned char> runs;
    if (rle) {
        std::vector<unsigned char> idx(rgb.size());
        for (size_t k = 0; k < rgb.size(); ++k) idx[k] = static_cast<unsigned char>(index[rgb[k]]);
        runs = Rle8(w, h, idx);
    }
    const unsigned dataSize = rle ? static_cast<unsigned>(runs.size()) : static_cast<unsigned>(rowBytes * h);
    const unsigned offset = 54 + static_cast<unsigned>(table.size()) * 4;
    std::vector<unsigned char> b(offset + dataSize, 0);
    auto put = [&](size_t at, unsigned v, int n) {
        for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, offset + dataSize, 4), put(10, offset, 4), put(14, 40, 4), put(18, static_cast<unsigned>(w), 4);
    put(22, static_cast<unsigned>(h), 4), put(26, 1, 2), put(28, static_cast<unsigned>(bpp), 2), put(34, dataSize, 4);
    if (rle) put(30, 1, 4);  // BI_RLE8
    put(38, 2835, 4), put(42, 2835, 4);
    put(46, static_cast<unsigned>(table.size()), 4);
    for (size_t i = 0; i < table.size(); ++i) put(54 + i * 4, table[i], 3);  // blue, green, red, 0
    if (rle) std::copy(runs.begin(), runs.end(), b.begin() + offset);
    for (int y = 0; y < h && !rle; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned c = rgb[static_cast<size_t>((h - 1 - y) * w + x)];
            if (palette) {
                b[offset + static_cast<size_t>(y * rowBytes + x)] = static_cast<unsigned char>(index[c]);
                continue;
            }
            const size_t at = offset + static_cast<size_t>(y * rowBytes + x * 3);
            b[at] = static_cast<unsigned char>(c), b[at + 1] = static_cast<unsigned char>(c >> 8);
            b[at + 2] = static_cast<unsigned char>(c >> 16);
        }
    WriteFile(path, b);
}

// An icon file of 32-bit pictures: the picture at its own size and, unless single, twice that size
// (each pixel doubled), for the small and the large icon; colours with the alpha of what is drawn,
// and the AND masks. A cursor file holds the one picture, its directory entry the hot spot.
void WriteIco(const std::string& path, const Picture& p) {
    if (p.w > 128 || p.h > 128) Fail(path, "an icon is at most 128 x 128");
    const int sizes = p.single || p.cursor ? 1 : 2;
    std::vector<unsigned char> b(6 + 16 * static_cast<size_t>(sizes), 0);
    auto put = [&](size_t at, unsigned v, int n) { Put(b, at, v, n); };
    put(2, p.cursor ? 2 : 1, 2), put(4, static_cast<unsigned>(sizes), 2);
    for (int scale = 1; scale <= sizes; ++scale) {
        const int w = p.w * scale, h = p.h * scale;
        const unsigned maskRow = static_cast<unsigned>((w + 31) / 32 * 4);
        const unsigned image = 40 + static_cast<unsigned>(w * h * 4) + maskRow * static_cast<unsigned>(h);
        const size_t entry = 6 + 16 * static_cast<size_t>(scale - 1), dib = b.size();
        b.resize(dib + image, 0);
        b[entry] = static_cast<unsigned char>(w & 0xFF), b[entry + 1] = static_cast<unsigned char>(h & 0xFF);
        if (p.cursor)
            put(entry + 4, static_cast<unsigned>(p.hotX), 2), put(entry + 6, static_cast<unsigned>(p.hotY), 2);
        else
            put(entry + 4, 1, 2), put(entry + 6, 32, 2);
        put(entry + 8, image, 4), put(entry + 12, static_cast<unsigned>(dib), 4);
        put(dib, 40, 4), put(dib + 4, static_cast<unsigned>(w), 4), put(dib + 8, static_cast<unsigned>(2 * h), 4);
        put(dib + 12, 1, 2), put(dib + 14, 32, 2);
        put(dib + 20, image - 40, 4);
        const size_t pixels = dib + 40, mask = pixels + static_cast<size_t>(w * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = static_cast<size_t>((p.h - 1 - y / scale) * p.w + x / scale);
                const unsigned c = p.drawn[k] ? (p.rgb[k] | 0xFF000000u) : 0u;
                put(pixels + static_cast<size_t>(y * w + x) * 4, c, 4);
                if (!p.drawn[k])
                    b[mask + static_cast<size_t>(y) * maskRow + static_cast<size_t>(x / 8)] |= 0x80 >> (x % 8);
            }
    }
    WriteFile(path, b);
}

// An AVI clip: one video stream of uncompressed 8-bit frames with one colour table for them all
// (at most 256 colours), every frame a key frame, with the index that players look for.
void WriteAvi(const std::string& path, const Picture& p) {
    std::vector<unsigned> table;
    std::map<unsigned, unsigned> index;
    for (const auto& frame : p.frames)
        for (unsigned c : frame)
            if (!index.count(c)) {
                if (table.size() == 256) Fail(path, "more than 256 colours in an animation");
                index[c] = static_cast<unsigned>(table.size());
                table.push_back(c);
            }
    const unsigned stride = static_cast<unsigned>((p.w + 3) / 4 * 4), frameBytes = stride * static_cast<unsigned>(p.h);
    const unsigned frames = static_cast<unsigned>(p.frames.size());
    std::vector<unsigned char> b;
    auto u32 = [&](unsigned v) {
        b.resize(b.size() + 4);
        Put(b, b.size() - 4, v, 4);
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    // A chunk or list: its size is written when it ends.
    auto open = [&](const char* t) {
        tag(t);
        u32(0);
        return b.size();
    };
    auto close = [&](size_t body) { Put(b, body - 4, static_cast<unsigned>(b.size() - body), 4); };
    const size_t riff = open("RIFF");
    tag("AVI ");
    const size_t hdrl = open("LIST");
    tag("hdrl");
    const size_t avih = open("avih");
    for (unsigned v : {static_cast<unsigned>(p.frameMs) * 1000u, frameBytes * 1000u / static_cast<unsigned>(p.frameMs),
                       0u, 0x10u /* has an index */, frames, 0u, 1u, frameBytes, static_cast<unsigned>(p.w),
                       static_cast<unsigned>(p.h), 0u, 0u, 0u, 0u})
        u32(v);
    close(avih);
    const size_t strl = open("LIST");
    tag("strl");
    const size_t strh = open("strh");
    tag("vids"), tag("DIB ");
    for (unsigned v : {0u, 0u /* priority, language */, 0u, static_cast<unsigned>(p.frameMs) * 1000u, 1000000u, 0u,
                       frames, frameBytes, 0xFFFFFFFFu, 0u})
        u32(v);
    u32(0), u32(static_cast<unsigned>(p.w) | static_cast<unsigned>(p.h) << 16);  // the frame's rectangle
    close(strh);
    const size_t strf = open("strf");
    for (unsigned v : {40u, static_cast<unsigned>(p.w), static_cast<unsigned>(p.h)}) u32(v);
    u32(1u | 8u << 16);  // one plane, 8 bits
    for (unsigned v : {0u, frameBytes, 0u, 0u, static_cast<unsigned>(table.size()), 0u}) u32(v);
    for (unsigned c : table) u32(c);  // blue, green, red, 0
    close(strf);
    close(strl);
    close(hdrl);
    const size_t movi = open("LIST");
    tag("movi");
    std::vector<size_t> at;
    for (const auto& frame : p.frames) {
        at.push_back(b.size());
        const size_t body = open("00db");
        b.resize(body + frameBytes, 0);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                b[body + static_cast<size_t>(y) * stride + static_cast<size_t>(x)] =
                    static_cast<unsigned char>(index[frame[static_cast<size_t>((p.h - 1 - y) * p.w + x)]]);
        close(body);
    }
    close(movi);
    const size_t idx1 = open("idx1");
    for (size_t k = 0; k < at.size(); ++k) {
        tag("00db");
        u32(0x10);                                 // a key frame
        u32(static_cast<unsigned>(at[k] - movi));  // from the list's "movi" tag
        u32(frameBytes);
    }
    close(idx1);
    close(riff);
    WriteFile(path, b);
}

constexpr const char* kPictureUsage =
    "picture ID W H [mask M | plain | icon [single] | cursor HX HY | animation MS] [palette | rle]";

using Flat = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The lines of a template with its arguments put in; a template may use others (not itself).
void Expand(const std::map<std::string, std::vector<std::string>>& templates, const std::string& where,
            const std::vector<std::string>& t, Flat& flat, int depth) {
    if (t.size() < 2 || !templates.count(t[1])) Fail(where, "unknown template");
    if (depth > 8) Fail(where, "templates use each other too deeply");
    for (std::string l : templates.at(t[1])) {
        for (size_t k = 2; k < t.size() && k < 11; ++k) {
            const std::string key = "$" + std::to_string(k - 1);
            for (size_t at; (at = l.find(key)) != std::string::npos;) l.replace(at, key.size(), t[k]);
        }
        if (l.find('$') != std::string::npos) Fail(where, "missing template argument");
        auto lt = Split(l);
        if (lt.empty()) continue;
        if (lt[0] == "use")
            Expand(templates, where, lt, flat, depth + 1);
        else
            flat.push_back({where, lt});
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            outDir = argv[++i];
        else if (a == "--help" || a == "-h") {
            std::puts(
                "usage: bmpgen -o folder description...\ndraws each picture and its mask into folder/picN.bmp"
                " (an icon into icoN.ico, a cursor into curN.cur, an animation into aviN.avi)"
                " and writes folder/pictures.rc naming them");
            return 0;
        } else
            inputs.push_back(a);
    }
    if (outDir.empty() || inputs.empty()) {
        std::fprintf(stderr, "usage: bmpgen -o folder description...\n");
        return 2;
    }
    std::map<std::string, std::vector<std::string>> templates;
    std::vector<Picture> pictures;
    std::map<long, std::string> taken;
    std::map<long, size_t> maskOf;  // mask id: the first picture that named it
    for (const std::string& input : inputs) {
        std::ifstream in(input);
        if (!in) Fail(input, "cannot read");
        std::vector<std::pair<std::string, std::string>> lines;  // where, text
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) lines.push_back({input + ":" + std::to_string(n), text});
        // Expand templates first.
        Flat flat;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto t = Split(lines[i].second);
            if (t.empty()) continue;
            if (t[0] == "define") {
                if (t.size() != 2) Fail(lines[i].first, "define needs a name");
                std::vector<std::string>& body = templates[t[1]];
                body.clear();
                for (++i; i < lines.size() && Split(lines[i].second) != std::vector<std::string>{"enddefine"}; ++i)
                    body.push_back(lines[i].second);
                if (i == lines.size()) Fail(lines.back().first, "define without enddefine");
            } else if (t[0] == "use") {
                Expand(templates, lines[i].first, t, flat, 0);
            } else {
                flat.push_back({lines[i].first, t});
            }
        }
        for (size_t i = 0; i < flat.size(); ++i) {
            const auto& [where, t] = flat[i];
            if (t[0] != "picture") Fail(where, "expected a picture");
            if (t.size() < 4) Fail(where, kPictureUsage);
            Picture p;
            p.id = Number(where, t[1]);
            p.w = Number(where, t[2]);
            p.h = Number(where, t[3]);
            p.mask = p.id + 1;
            bool ownMask = false;
            for (size_t k = 4; k < t.size(); ++k) {
                if (t[k] == "mask" && k + 1 < t.size())
                    p.mask = Number(where, t[++k]), ownMask = true;
                else if (t[k] == "plain")
                    p.plain = true;
                else if (t[k] == "palette")
                    p.palette = true;
                else if (t[k] == "icon")
                    p.icon = p.plain = true;
                else if (t[k] == "single" && p.icon)
                    p.single = true;
                else if (t[k] == "cursor" && k + 2 < t.size()) {
                    p.cursor = p.icon = p.plain = true;
                    p.hotX = Number(where, t[++k]), p.hotY = Number(where, t[++k]);
                } else if (t[k] == "animation" && k + 1 < t.size()) {
                    p.frameMs = Number(where, t[++k]);
                    p.plain = true;
                    if (p.frameMs < 1 || p.frameMs > 10000) Fail(where, "an animation's frame time is 1 to 10000 ms");
                } else if (t[k] == "rle")
                    p.rle = true;
                else
                    Fail(where, kPictureUsage);
            }
            if (p.cursor && (p.hotX < 0 || p.hotY < 0 || p.hotX >= p.w || p.hotY >= p.h))
                Fail(where, "the hot spot lies outside the cursor");
            if (p.frameMs && (p.icon || p.palette || p.rle)) Fail(where, kPictureUsage);
            if (p.plain && ownMask) Fail(where, "a plain picture has no mask");
            if (p.w < 1 || p.h < 1 || p.w > 2000 || p.h > 2000) Fail(where, "bad size");
            if (taken.count(p.id)) Fail(where, "id " + std::to_string(p.id) + " is already used at " + taken[p.id]);
            taken[p.id] = where;
            if (!p.plain) {
                // A mask given by number may serve pictures of one size: it covers all of them.
                const auto first = maskOf.find(p.mask);
                const bool shared = ownMask && first != maskOf.end() && pictures[first->second].w == p.w &&
                                    pictures[first->second].h == p.h && pictures[first->second].palette == p.palette &&
                                    pictures[first->second].rle == p.rle;
                if (shared) {
                    // drawn with the first picture's mask, which grows to cover this one
                } else if (taken.count(p.mask)) {
                    Fail(where, "id " + std::to_string(p.mask) + " is already used at " + taken[p.mask]);
                } else {
                    taken[p.mask] = where;
                    maskOf[p.mask] = pictures.size();
                }
            }
            p.rgb.assign(static_cast<size_t>(p.w * p.h), p.plain && !p.icon ? 0xFFFFFFu : 0u);
            p.drawn.assign(static_cast<size_t>(p.w * p.h), false);
            if (p.frameMs) {
                // Each frame: the drawing before the first "newframe", then its own.
                std::vector<size_t> starts;
                size_t k = i + 1;
                for (; k < flat.size() && flat[k].second[0] != "end"; ++k)
                    if (flat[k].second[0] == "newframe") starts.push_back(k);
                if (k == flat.size()) Fail(where, "picture without end");
                if (starts.empty()) Fail(where, "an animation needs at least one newframe");
                starts.push_back(k);
                const Picture blank = p;
                for (size_t f = 0; f + 1 < starts.size(); ++f) {
                    Picture frame = blank;
                    for (size_t l = i + 1; l < starts.front(); ++l) Draw(frame, flat[l].first, flat[l].second);
                    for (size_t l = starts[f] + 1; l < starts[f + 1]; ++l) Draw(frame, flat[l].first, flat[l].second);
                    p.frames.push_back(std::move(frame.rgb));
                }
                i = k;
            } else {
                for (++i; i < flat.size() && flat[i].second[0] != "end"; ++i) Draw(p, flat[i].first, flat[i].second);
                if (i == flat.size()) Fail(where, "picture without end");
            }
            pictures.push_back(std::move(p));
        }
    }
    std::ostringstream rc;
    rc << "// Written by bmpgen from the picture descriptions.\n";
    std::map<long, std::vector<bool>> cover;  // mask id: every pixel any of its pictures draws
    for (const Picture& p : pictures) {
        if (p.plain) continue;
        std::vector<bool>& c = cover[p.mask];
        c.resize(p.drawn.size(), false);
        for (size_t k = 0; k < c.size(); ++k) c[k] = c[k] || p.drawn[k];
    }
    for (Picture& p : pictures) {
        if (p.cursor) {
            WriteIco(outDir + "/cur" + std::to_string(p.id) + ".cur", p);
            rc << p.id << " CURSOR \"cur" << p.id << ".cur\"\n";
            continue;
        }
        if (p.icon) {
            WriteIco(outDir + "/ico" + std::to_string(p.id) + ".ico", p);
            rc << p.id << " ICON \"ico" << p.id << ".ico\"\n";
            continue;
        }
        if (p.frameMs) {
            WriteAvi(outDir + "/avi" + std::to_string(p.id) + ".avi", p);
            rc << p.id << " AVI \"avi" << p.id << ".avi\"\n";
            continue;
        }
        // Where a shared mask covers what this picture leaves undrawn it shows white, not black.
        if (!p.plain)
            for (size_t k = 0; k < p.rgb.size(); ++k)
                if (cover[p.mask][k] && !p.drawn[k]) p.rgb[k] = 0xFFFFFF;
        const std::string image = outDir + "/pic" + std::to_string(p.id) + ".bmp";
        WriteBmp(image, p.w, p.h, p.rgb, p.palette, p.rle);
        // Named beside this fragment, where the resource compiler looks first.
        rc << p.id << " BITMAP \"pic" << p.id << ".bmp\"\n";
        if (p.plain || maskOf[p.mask] != static_cast<size_t>(&p - pictures.data())) continue;
        const std::vector<bool>& c = cover[p.mask];
        std::vector<unsigned> mask(p.rgb.size());
        for (size_t k = 0; k < mask.size(); ++k) mask[k] = c[k] ? 0 : 0xFFFFFF;
        WriteBmp(outDir + "/pic" + std::to_string(p.mask) + ".bmp", p.w, p.h, mask, p.palette, p.rle);
        rc << p.mask << " BITMAP \"pic" << p.mask << ".bmp\"\n";
    }
    const std::string rcPath = outDir + "/pictures.rc";
    std::ofstream out(rcPath + ".new");
    out << rc.str();
    out.close();
    if (!out || std::rename((rcPath + ".new").c_str(), rcPath.c_str()) != 0) Fail(rcPath, "cannot write");
    return 0;
}

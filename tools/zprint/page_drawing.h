// What zprint draws on a page: a metafile's picture over the whole physical page, or the drawing lines
// of a script ("pen", "brush", "line", "rectangle", "ellipse", "polygon", "bezier", "clip", "noclip"), in
// device pixels of the printable area.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace zprint {

struct Drawing {
    std::string command;
    std::vector<LONG> numbers;
    bool none = false;  // "brush none", "pen none"
};

// One drawing line of a script into the page's list; false with a message for a line it cannot read.
bool ParseDrawing(const std::string& word, const std::string& rest, std::vector<Drawing>& out, std::string* error);
// Draws the lines on the open page; false with a message when a call fails.
bool DrawLines(HDC dc, const std::vector<Drawing>& lines, std::string* error);
// The metafiles of a document, each read once however many pages print it; freed with it.
class Metafiles {
public:
    Metafiles() = default;
    Metafiles(const Metafiles&) = delete;
    Metafiles& operator=(const Metafiles&) = delete;
    ~Metafiles();
    // The metafile of that file; null with a message when it cannot be read or is no metafile.
    HENHMETAFILE Open(const std::string& path, std::string* error);

private:
    std::map<std::string, HENHMETAFILE> open_;
};
// Plays the metafile (read from path) with its frame on the whole physical page. False when it could
// not be played (a message in error) or records were left out: the rest of the page is drawn then, and
// leftOut names each kind of record left out ("EMR_PLGBLT (not supported)", with " xN" for more than one).
bool DrawMetafile(HDC dc, HENHMETAFILE emf, const std::string& path, std::vector<std::string>* leftOut,
                  std::string* error);
// The standard paper (DMPAPER_*) whose size the metafile's frame has, either way up; 0 for none.
short MetafilePaper(HENHMETAFILE emf);
// Whether the metafile's frame is wider than tall: a page printed in landscape.
bool MetafileLandscape(HENHMETAFILE emf);

}  // namespace zprint

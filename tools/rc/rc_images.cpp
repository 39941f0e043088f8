// Pictures from files: bitmaps as packed DIBs (the file header stripped), icons and cursors as
// one image resource per picture plus the group resource that lists them.
#include "rc_parser.h"

namespace zrc {
namespace {

uint16_t Get16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }
uint32_t Get32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16)) |
           (static_cast<uint32_t>(d[at + 3]) << 24);
}

ResName Id(uint16_t id) {
    ResName n;
    n.id = id;
    return n;
}

}  // namespace

void Parser::Bitmap(const ResName& name, const Token& at) {
    SkipMemoryOptions();
    uint16_t lang = ResourceOptions(true);
    if (Peek().kind != Token::String) Fail(Peek(), "BITMAP needs a file name");
    const Token& file = Next();
    std::vector<uint8_t> d = ReadFile(file);
    // BITMAPFILEHEADER (14 bytes) then a BITMAPCOREHEADER (12) or BITMAPINFOHEADER (40) or a later one.
    if (d.size() < 14 + 12 || d[0] != 'B' || d[1] != 'M') Fail(file, "'" + ToUtf8(file.str) + "' is not a bitmap file");
    uint32_t header = Get32(d, 14);
    if ((header != 12 && header != 40 && header != 52 && header != 56 && header != 108 && header != 124) ||
        d.size() < 14 + header)
        Fail(file, "'" + ToUtf8(file.str) + "' has an unknown bitmap header");
    d.erase(d.begin(), d.begin() + 14);
    Add(Id(kRtBitmap), name, lang, std::move(d), at);
}

void Parser::IconOrCursor(const ResName& name, const Token& at, bool cursor) {
    SkipMemoryOptions();
    uint16_t lang = ResourceOptions(true);
    if (Peek().kind != Token::String) Fail(Peek(), std::string(cursor ? "CURSOR" : "ICON") + " needs a file name");
    const Token& file = Next();
    std::vector<uint8_t> d = ReadFile(file);
    const std::string shown = "'" + ToUtf8(file.str) + "'";
    // ICONDIR: reserved 0, type (1 icon, 2 cursor), count; then 16-byte entries.
    if (d.size() < 6 || Get16(d, 0) != 0 || Get16(d, 2) != (cursor ? 2 : 1))
        Fail(file, shown + " is not " + (cursor ? "a cursor" : "an icon") + " file");
    uint16_t count = Get16(d, 4);
    if (count == 0 || d.size() < 6 + 16u * count) Fail(file, shown + " has a bad picture directory");
    Bytes group;
    group.u16(0);
    group.u16(cursor ? 2 : 1);
    group.u16(count);
    for (uint16_t k = 0; k < count; ++k) {
        size_t e = 6 + 16u * k;
        uint8_t width = d[e], height = d[e + 1], colors = d[e + 2];
        uint16_t planes = Get16(d, e + 4), bits = Get16(d, e + 6);  // the hot spot for a cursor
        uint32_t size = Get32(d, e + 8), offset = Get32(d, e + 12);
        if (size == 0 || offset > d.size() || size > d.size() - offset)
            Fail(file, shown + ": picture " + std::to_string(k + 1) + " lies outside the file");
        std::vector<uint8_t> image(d.begin() + offset, d.begin() + offset + size);
        // A DIB picture tells its own planes and bit count; a PNG picture keeps the directory's.
        uint16_t dibPlanes = 0, dibBits = 0;
        if (image.size() >= 16 && Get32(image, 0) == 40) {
            dibPlanes = Get16(image, 12);
            dibBits = Get16(image, 14);
        }
        if (nextImageId_ == 0) Fail(at, "too many icon and cursor pictures");
        uint16_t imageId = nextImageId_++;
        if (cursor) {
            Bytes c;
            c.u16(planes);  // hot spot x
            c.u16(bits);    // hot spot y
            c.append(image);
            Add(Id(kRtCursor), Id(imageId), lang, std::move(c.v), at);
            // CURSORDIR: width and height (twice the picture's height, as the DIB counts the mask too).
            group.u16(width ? width : 256);
            group.u16(2u * (height ? height : 256));
            group.u16(dibPlanes ? dibPlanes : 1);
            group.u16(dibBits);
            group.u32(size + 4);
        } else {
            Add(Id(kRtIcon), Id(imageId), lang, std::move(image), at);
            group.u8(width);
            group.u8(height);
            group.u8(colors);
            group.u8(0);
            group.u16(planes ? planes : (dibPlanes ? dibPlanes : 1));
            group.u16(bits ? bits : dibBits);
            group.u32(size);
        }
        group.u16(imageId);
    }
    Add(Id(cursor ? kRtGroupCursor : kRtGroupIcon), name, lang, std::move(group.v), at);
}

}  // namespace zrc

// The font and placement of the watermark sample, taken from a watermark record.
#include <cstring>

#include "oemdev.h"
#include "pages/page_neighbours.h"
#include "stores/watermark_sample.h"
#include "win/gdi.h"

#pragma pack(push, 1)
// Callers hand this block around as plain bytes, so the code copies it in and out with memcpy
// instead of casting the pointer, which need not be aligned.
struct TextSampleRecord {
    LONG rcPaper[4];       // 0.1 mm
    LONG rcPaperInch[4];   // 1/100 inch
    LONG rcPaperPoint[4];  // points
    WCHAR szText[64];
    LOGFONTW font;
    LONG crColor;
    LONG x;
    LONG y;
    LONG frame;
    LONG rcPage[4];
};
#pragma pack(pop)
// The three rectangles take 48 bytes and the text 128, which puts the font at 176; its 92 bytes
// put the colour at 268.
static_assert(sizeof(TextSampleRecord) == 300 && offsetof(TextSampleRecord, font) == 176 &&
              offsetof(TextSampleRecord, crColor) == 268);

namespace {

// Output precision of a LOGFONTW: TrueType faces only.
constexpr BYTE kTrueTypeOnly = 7;

struct FaceMatch {
    const WCHAR* face;
    bool found;
    LOGFONTW font;
};

// Font enumeration callback: 1 asks for the next font, 0 stops. The comparison is exact and
// case-sensitive, so "Arial" does not accept "Arial Black": they differ at index 5, terminator
// against space.
int CALLBACK FirstSameFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) {
    auto* m = reinterpret_cast<FaceMatch*>(param);
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (lf->lfFaceName[i] != m->face[i]) return 1;
        if (!lf->lfFaceName[i]) break;
    }
    m->font = *lf;
    m->found = true;
    return 0;
}

}  // namespace

// Changes weight and italic only, leaving the rest of the font as SetupTextFont or the caller set
// it.
void SetFontStyle(BYTE* sample, SHORT style) {
    if (!sample) return;
    LOGFONTW font;
    std::memcpy(&font, sample + offsetof(TextSampleRecord, font), sizeof font);
    switch (style) {
        case 1: font.lfWeight = 400, font.lfItalic = 0; break;
        case 2: font.lfWeight = 400, font.lfItalic = 1; break;
        case 3: font.lfWeight = 700, font.lfItalic = 0; break;
        case 4: font.lfWeight = 700, font.lfItalic = 1; break;
        // An unknown style returns before the write, so the block is untouched.
        default: return;
    }
    std::memcpy(sample + offsetof(TextSampleRecord, font), &font, sizeof font);
}

void SetupTextFont(BYTE* sample, const WatermarkRecord* watermark) {
    if (!sample || !watermark) return;
    const WatermarkRecord w = *watermark;
    TextSampleRecord r;
    std::memcpy(&r, sample, sizeof r);
    const BYTE* record = reinterpret_cast<const BYTE*>(&w);
    BYTE* text = reinterpret_cast<BYTE*>(&r) + offsetof(TextSampleRecord, szText);
    std::memset(text, 0, 64 * sizeof(WCHAR));
    // Copying 63 of the 64 units after clearing them all keeps the text terminated.
    std::memcpy(text, record + offsetof(WatermarkRecord, szWmkStr), 63 * sizeof(WCHAR));
    WCHAR face[LF_FACESIZE] = {};
    std::memcpy(face, record + offsetof(WatermarkRecord, szFontName), sizeof face);
    face[LF_FACESIZE - 1] = 0;
    LOGFONTW font{};
    if (HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
        FaceMatch match{face, false, {}};
        // An empty face name with the default character set enumerates every family, and
        // FirstSameFace picks the wanted one.
        LOGFONTW want{};
        want.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &want, FirstSameFace, reinterpret_cast<LPARAM>(&match), 0);
        if (match.found) {
            font = match.font;
        } else if (HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT)) {
            // If the face is not installed, the GUI font supplies the other attributes; the wanted
            // face name is still written over it below.
            GetObjectW(gui, sizeof font, &font);
        }
        DeleteDC(dc);
    }
    font.lfOutPrecision = kTrueTypeOnly;
    std::memcpy(font.lfFaceName, face, sizeof face);
    static const WCHAR kCourier[] = u"Courier";
    // The comparison includes the terminator, so only the exact name "Courier" matches and
    // "Courier New" does not. Courier is a bitmap face, which does not fit the TrueType-only
    // precision set above.
    if (std::memcmp(face, kCourier, sizeof kCourier) == 0) {
        static const WCHAR kCourierNew[] = u"Courier New";
        std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        std::memcpy(font.lfFaceName, kCourierNew, sizeof kCourierNew);
    }
    r.font = font;
    // SetFontStyle works on the caller's block, so the font must be written out before the call
    // and read back after it.
    std::memcpy(sample, &r, sizeof r);
    SetFontStyle(sample, w.nStyle);
    std::memcpy(&r, sample, sizeof r);
    font = r.font;
    font.lfHeight = w.wSize;
    // A width of 0 lets GDI choose one that suits the height.
    font.lfWidth = 0;
    // GDI counts escapement in tenths of a degree, so an angle of 45 becomes 450.
    font.lfEscapement = w.nAngle * 10;
    r.font = font;
    r.crColor = w.crColor;
    r.x = w.ptWmkPos.x;
    r.y = w.ptWmkPos.y;
    r.frame = w.wFrame;
    std::memcpy(sample, &r, sizeof r);
}

// A stand-in rendering core: the table of a printer core's entry points, each of which notes its call.
// Its device records are numbered #1, #2 ... in the order they are enabled. It sends "page <n>" at each
// DrvSendPage and "end" at DrvEndDoc to the spooler, so a test sees whether the spooler's job was open.
// ZELTOR_FAKECORE_FAIL may name: Query (no table), NoSendPage (a table without DrvSendPage), EnablePDEV,
// EnableSurface, StartDoc, ResetPDEV, TextOut (DrvTextOut declines), TextHook (the surface does not
// hook text). ZELTOR_FAKECORE_BANDS=<n> marks the
// surface for banding in n bands. The drawing entry points note what they were handed. It offers one
// device font, "FakeMono": 1,000 units to the em, every character 600 wide. The blits (DrvBitBlt,
// DrvCopyBits, DrvStretchBlt, DrvStretchBltROP, DrvGradientFill) note theirs and decline when named.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_log.h"
#include "win/spooler.h"
#include "win/gdi.h"
#include "win/winddi.h"

namespace {

// Tags a record made by EnablePDEV. The DDI hands records back as opaque handles, so each entry
// point turns its handle into a FakePdev through Pdev() or SurfacePdev(), which compare this
// value. A handle that fails the test is logged as "#?".
constexpr DWORD kMagic = 0x46414B45;

// One enabled device. EnablePDEV allocates it and its address serves as the DHPDEV; EnableSurface
// also uses that address as the DHSURF. The record owns its palette, its surface and its glyph
// set, and DisablePDEV frees the record itself.
struct FakePdev {
    DWORD magic = kMagic;
    int id = 0;
    // The hDriver argument of EnablePDEV; Send() writes to the spooler through it.
    HANDLE hPrinter = nullptr;
    HDEV hdev = nullptr;
    // Null until EnableSurface has fully succeeded and again after DisableSurface, so
    // SurfacePdev() matches a live surface only between the two.
    HSURF hsurf = nullptr;
    HPALETTE hpal = nullptr;
    // The printable area in pixels, without the margins. It sizes the device surface and is what
    // NextBand divides.
    SIZEL page{};
    int pages = 0;  // sent in the document, carried over DrvResetPDEV
    // Zero when the variable is unset or not a number; the surface is then not marked for banding.
    int bands = 0;
    // Index of the current band, set to 0 by StartPage and StartBanding and raised by NextBand.
    int band = 0;
    FD_GLYPHSET* glyphs = nullptr;  // of the device font
};

// The device font's metrics with its names after them.
struct FakeIfi {
    IFIMETRICS m;
    // Eight letters and the terminating null.
    WCHAR family[9];
};
// Built once on first use and kept for the life of the module, so the pointer QueryFont hands out
// stays valid. That pointer has its const cast away, yet all records share this one object.
const FakeIfi& DeviceFont() {
    static const FakeIfi f = [] {
        FakeIfi x{};
        // Counts the name as well as the metrics, so a caller that copies cjThis bytes gets the
        // string too.
        x.m.cjThis = sizeof x;
        // These are byte offsets from the start of the IFIMETRICS. Offsets within FakeIfi serve
        // because m is its first member; placing a field before m would break them. All four names
        // share one string.
        x.m.dpwszFamilyName = x.m.dpwszStyleName = x.m.dpwszFaceName = x.m.dpwszUniqueName = offsetof(FakeIfi, family);
        x.m.jWinCharSet = ANSI_CHARSET;
        x.m.jWinPitchAndFamily = FIXED_PITCH | FF_MODERN;
        x.m.usWinWeight = FW_NORMAL;
        x.m.fsSelection = FM_SEL_REGULAR;
        x.m.fwdUnitsPerEm = 1000;
        x.m.fwdWinAscender = 800;
        x.m.fwdWinDescender = 200;
        x.m.fwdAveCharWidth = x.m.fwdMaxCharInc = 600;
        x.m.fwdUnderscoreSize = 50;
        x.m.fwdUnderscorePosition = -100;
        // 0x20 to 0x7E is 95 characters, the same range QueryFontTree asks for with a count of
        // 0x5F. Change both together.
        x.m.wcFirstChar = 0x20;
        x.m.wcLastChar = 0x7E;
        x.m.wcDefaultChar = 0x20;
        std::memcpy(x.family, u"FakeMono", sizeof(u"FakeMono"));
        return x;
    }();
    return f;
}

// Only ever raised, so a number is not reused after its record is disabled.
int g_enabled = 0;

// Gives null for a null handle or one whose tag does not match. Callers must test the result
// before using the record.
FakePdev* Pdev(DHPDEV d) {
    auto* p = reinterpret_cast<FakePdev*>(d);
    return p && p->magic == kMagic ? p : nullptr;
}
// Reads only the surface's dhpdev; SurfacePdev() adds the checks that the surface itself belongs
// to the record.
FakePdev* Pdev(SURFOBJ* pso) { return pso ? Pdev(pso->dhpdev) : nullptr; }
std::string Id(const FakePdev* p) { return p ? "#" + std::to_string(p->id) : "#?"; }

// Writes the bytes of text without a terminating null. The cast is needed because WritePrinter
// takes a non-const pointer.
void Send(FakePdev* p, const std::string& text) {
    DWORD written = 0;
    WritePrinter(p->hPrinter, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps,
                           ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName, HANDLE hDriver) {
    // Taken before the refusal below, so a refused call uses up a number: if the first call is
    // refused, the next record is #2.
    const int id = ++g_enabled;
    std::string details = "device=" + FakeNarrow(deviceName) + " port=" + FakeNarrow(logAddress);
    if (pdm) {
        unsigned sum = 0;
        // A driver's private data starts dmSize bytes into the DEVMODE, right after the public
        // part. Its byte sum lets a test see that the data arrived unchanged: bytes 1, 2, 3 give
        // "extra=3 sum=6".
        const BYTE* extra = reinterpret_cast<const BYTE*>(pdm) + pdm->dmSize;
        for (WORD i = 0; i < pdm->dmDriverExtra; ++i) sum += extra[i];
        details += " orient=" + std::to_string(pdm->dmOrientation) + " paper=" + std::to_string(pdm->dmPaperSize) +
                   " extra=" + std::to_string(pdm->dmDriverExtra) + " sum=" + std::to_string(sum);
    } else {
        details += " dm=(null)";
    }
    details += " caps=" + std::to_string(cjCaps) + " devinfo=" + std::to_string(cjDevInfo) +
               " patterns=" + std::to_string(cPat);
    // A size query with no buffer: for a valid printer handle the call fails but reports the bytes
    // needed. If need stays 0, the handle was not a usable one.
    DWORD need = 0;
    GetPrinterW(hDriver, 4, nullptr, 0, &need);
    details += need ? " printer=open" : " printer=bad";
    FakeLog("EnablePDEV #" + std::to_string(id), details);
    // Tested after the log line and before the allocation, so a refused call is still noted and
    // leaves nothing to free.
    if (FakeFails("EnablePDEV")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    auto* p = new FakePdev;
    p->id = id;
    p->hPrinter = hDriver;
    p->hdev = hdev;
    if (const char* bands = std::getenv("ZELTOR_FAKECORE_BANDS")) p->bands = std::atoi(bands);
    // The page at the DEVMODE's resolution: 8 x 11 inches, a margin of 1/6 and 1/5 inch.
    const LONG dpi = pdm && pdm->dmPrintQuality > 0 ? pdm->dmPrintQuality : 300;
    // Landscape swaps the two sides of the sheet; the margins below stay the same for both
    // orientations.
    const bool landscape = pdm && pdm->dmOrientation == DMORIENT_LANDSCAPE;
    GDIINFO g{};
    g.ulVersion = 0x400;
    g.ulTechnology = DT_RASPRINTER;
    // At 300 dpi in portrait the sheet is 2400 x 3300 pixels and the offset 50, 60. Taking the
    // margin off both sides leaves a printable area of 2300 x 3180.
    g.szlPhysSize = landscape ? SIZEL{11 * dpi, 8 * dpi} : SIZEL{8 * dpi, 11 * dpi};
    g.ptlPhysOffset = POINTL{dpi / 6, dpi / 5};
    g.ulHorzRes = static_cast<ULONG>(g.szlPhysSize.cx - 2 * g.ptlPhysOffset.x);
    g.ulVertRes = static_cast<ULONG>(g.szlPhysSize.cy - 2 * g.ptlPhysOffset.y);
    // Pixels to whole millimetres, 25.4 to the inch, in integers: 2300 * 254 / 3000 gives 194, and
    // 3180 gives 269. The fractions are cut off.
    g.ulHorzSize = g.ulHorzRes * 254 / static_cast<ULONG>(dpi * 10);
    g.ulVertSize = g.ulVertRes * 254 / static_cast<ULONG>(dpi * 10);
    g.cBitsPixel = 24;
    g.cPlanes = 1;
    g.ulLogPixelsX = g.ulLogPixelsY = static_cast<ULONG>(dpi);
    g.ulAspectX = g.ulAspectY = static_cast<ULONG>(dpi);
    // The diagonal of the two equal aspects, with 1.41 for the square root of two: 300 gives 423.
    g.ulAspectXY = static_cast<ULONG>(dpi) * 141 / 100;
    // Copies no more than the caller's buffer holds, so a caller with a shorter GDIINFO gets just
    // its leading fields. If the buffer is larger, the rest is left as it was.
    std::memcpy(caps, &g, cjCaps < sizeof g ? cjCaps : sizeof g);
    p->page = SIZEL{static_cast<LONG>(g.ulHorzRes), static_cast<LONG>(g.ulVertRes)};
    // The DEVINFO below passes the same handle to GDI as the default palette, so it must live as
    // long as the record and is deleted only in DisablePDEV.
    p->hpal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    DEVINFO d{};
    d.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
    d.iDitherFormat = BMF_24BPP;
    d.hpalDefault = p->hpal;
    // Announces one device font; QueryFont and QueryFontTree accept face 1 to match.
    d.cFonts = 1;
    std::memcpy(devInfo, &d, cjDevInfo < sizeof d ? cjDevInfo : sizeof d);
    // Null handles mean the device brings no hatch patterns of its own.
    for (ULONG i = 0; i < cPat; ++i) patterns[i] = nullptr;
    return reinterpret_cast<DHPDEV>(p);
}

// Logs whether GDI completes the record with the same HDEV that EnablePDEV received; nothing is
// stored or changed.
VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    FakePdev* p = Pdev(dhpdev);
    FakeLog("CompletePDEV " + Id(p), p && p->hdev == hdev ? "same hdev" : "other hdev");
}

// Carries the page count into the new record so that numbering goes on: after "page 1" and "page
// 2", the first page sent after a reset is "page 3". On refusal the new record keeps its own
// count.
BOOL APIENTRY ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    FakePdev* from = Pdev(oldPdev);
    FakePdev* to = Pdev(newPdev);
    FakeLog("ResetPDEV " + Id(from) + "->" + Id(to));
    if (!from || !to || FakeFails("ResetPDEV")) return FALSE;
    to->pages = from->pages;
    return TRUE;
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev) {
    FakePdev* p = Pdev(dhpdev);
    FakeLog("EnableSurface " + Id(p));
    if (!p || FakeFails("EnableSurface")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The record's address goes in as the DHSURF, which SurfacePdev() later compares.
    HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), p->page, BMF_24BPP);
    if (!hsurf) return nullptr;
    // GDI calls the driver's drawing entry points only for operations hooked here. A new drawing
    // function needs its flag here as well as its entry in kTable.
    const FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                        HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_STRETCHBLTROP | HOOK_GRADIENTFILL;
    // When either the association or the banding mark fails, the new surface is deleted here,
    // since hsurf has not been stored yet and DisableSurface could not find it.
    if (!EngAssociateSurface(hsurf, p->hdev,
                             FakeFails("TextHook") ? hooks & ~static_cast<FLONG>(HOOK_TEXTOUT) : hooks) ||
        (p->bands > 0 && !EngMarkBandingSurface(hsurf))) {
        EngDeleteSurface(hsurf);
        return nullptr;
    }
    p->hsurf = hsurf;
    return hsurf;
}

VOID APIENTRY DisableSurface(DHPDEV dhpdev) {
    FakePdev* p = Pdev(dhpdev);
    // Deletes first and logs afterwards, so that the line can tell the outcome.
    const bool deleted = p && EngDeleteSurface(p->hsurf);
    FakeLog("DisableSurface " + Id(p), deleted ? "deleted" : "not deleted");
    if (p) p->hsurf = nullptr;
}

// Frees what is left of the record once its surface is gone: the palette from EnablePDEV and the
// glyph set that QueryFontTree may have made. The log line comes first because it needs the
// record's number.
VOID APIENTRY DisablePDEV(DHPDEV dhpdev) {
    FakePdev* p = Pdev(dhpdev);
    FakeLog("DisablePDEV " + Id(p));
    if (!p) return;
    EngDeletePalette(p->hpal);
    EngFreeMem(p->glyphs);
    p->magic = 0;
    delete p;
}

VOID APIENTRY DisableDriver() { FakeLog("DisableDriver"); }

// The surface must be this record's: GDI hands each entry point the record's own SURFOBJ.
FakePdev* SurfacePdev(SURFOBJ* pso) {
    // Three things must agree: the tag behind dhpdev, the surface handle saved by EnableSurface,
    // and the DHSURF, which is the record's own address. Any mismatch gives null, which callers
    // log as "#?".
    FakePdev* p = Pdev(pso);
    return p && pso->hsurf == p->hsurf && pso->dhsurf == reinterpret_cast<DHSURF>(p) ? p : nullptr;
}

BOOL APIENTRY StartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("StartDoc " + Id(p), "name=" + FakeNarrow(docName) + " job=" + std::to_string(jobId));
    if (!p || FakeFails("StartDoc")) return FALSE;
    // A new document numbers its pages from 1 again. ResetPDEV covers the other case, where a
    // document goes on with a new record.
    p->pages = 0;
    return TRUE;
}

BOOL APIENTRY StartPage(SURFOBJ* pso) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("StartPage " + Id(p));
    if (p) p->band = 0;
    return p != nullptr;
}

BOOL APIENTRY SendPage(SURFOBJ* pso) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("SendPage " + Id(p));
    if (!p) return FALSE;
    // Raised before use, so the first page of a document is "page 1".
    Send(p, "page " + std::to_string(++p->pages) + "\n");
    return TRUE;
}

BOOL APIENTRY EndDoc(SURFOBJ* pso, FLONG fl) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("EndDoc " + Id(p), "fl=" + std::to_string(fl));
    if (!p) return FALSE;
    // Flags other than zero, such as an aborted document, are logged but send no "end", so the
    // spooled data shows how the document finished.
    if (fl == 0) Send(p, "end\n");
    return TRUE;
}

// The first band begins at the top of the page; the later origins come from NextBand.
BOOL APIENTRY StartBanding(SURFOBJ* pso, POINTL* origin) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("StartBanding " + Id(p));
    if (!p) return FALSE;
    p->band = 0;
    *origin = POINTL{0, 0};
    return TRUE;
}

// Gives the top of the next band, or -1, -1 when the page is done, still returning TRUE. With 3
// bands on a page 3180 high the origins are 1060, 2120 and then -1, -1. With bands at 0 the first
// test already holds, so the division is not reached.
BOOL APIENTRY NextBand(SURFOBJ* pso, POINTL* origin) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("NextBand " + Id(p));
    if (!p) return FALSE;
    ++p->band;
    *origin = p->band >= p->bands ? POINTL{-1, -1} : POINTL{0, p->band * p->page.cy / p->bands};
    return TRUE;
}

// Answers cjIn + 1 and fills the output with the low byte of the code.
ULONG APIENTRY Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    FakePdev* p = SurfacePdev(pso);
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", iEsc);
    FakeLog("Escape " + Id(p),
            std::string("code=") + code + " in=" + std::to_string(cjIn) + " out=" + std::to_string(cjOut));
    if (!p) return 0;
    // Only the low byte of the code is used: 0x1234 fills all cjOut bytes with 0x34.
    if (pvOut) std::memset(pvOut, static_cast<int>(iEsc & 0xFF), cjOut);
    // Depends on the input size, so a test can tell that cjIn arrived. The 0 above is left for a
    // surface that is not the record's.
    return cjIn + 1;
}

std::string Rect(const RECTL& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
// Spaces as '_', so that every detail stays one word.
std::string Word(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}
// At least six digits, padded with zeros: 0xFF becomes "0000FF". A larger value keeps all its
// digits.
std::string Hex(ULONG v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", v);
    return b;
}

// "n=<glyphs> text=<string> pos=x,y;... hg=... face=<family> type=<flFontType> em=<pixels> turn=<degrees>
//  accel=<flAccel> clip=<complexity>:<bounds> opaque=<rect>|none extra=<rect>;...|none fore=<RGB> back=<RGB>
//  mix=<mix>"
BOOL APIENTRY TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                      BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
    FakePdev* p = SurfacePdev(pso);
    // n is the total from the STROBJ, while pos and hg below list the glyphs handed out by a
    // single STROBJ_bEnum call.
    std::string d = "n=" + std::to_string(pstro->cGlyphs) + " text=" + Word(FakeNarrow(pstro->pwszOrg)) + " pos=";
    std::string hg;
    GLYPHPOS* pos = nullptr;
    ULONG count = 0;
    // Puts the enumeration back at the first glyph, wherever an earlier reader left it.
    STROBJ_vEnumStart(pstro);
    STROBJ_bEnum(pstro, &count, &pos);
    for (ULONG i = 0; i < count; ++i) {
        d += (i ? ";" : "") + std::to_string(pos[i].ptl.x) + "," + std::to_string(pos[i].ptl.y);
        hg += (i ? "," : "") + std::to_string(pos[i].hg);
    }
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    XFORML xf{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &xf);
    // Turns the scale of the transform into pixels per em. With 1000 units and a vertical scale of
    // 0.05, em is 50; without metrics it is 0.
    const double upem = ifi ? ifi->fwdUnitsPerEm : 0;
    // The family name is found by adding its byte offset to the start of the metrics, as
    // DeviceFont() lays it out. For the turn eM12 is negated, so eM11 = 0 with eM12 = -0.05 reads
    // as 90 degrees.
    d += " hg=" + hg + " face=" +
         (ifi ? Word(FakeNarrow(
                    reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName)))
              : "?") +
         " type=" + std::to_string(pfo->flFontType) +
         " em=" + std::to_string(std::lround(std::hypot(xf.eM21, xf.eM22) * upem)) +
         " turn=" + std::to_string(std::lround(std::atan2(-xf.eM12, xf.eM11) * 180 / 3.14159265358979)) +
         " accel=" + std::to_string(pstro->flAccel) + " clip=" + std::to_string(pco ? pco->iDComplexity : 99) + ":" +
         (pco && pco->iDComplexity != DC_TRIVIAL ? Rect(pco->rclBounds) : "-") +
         " opaque=" + (prclOpaque ? Rect(*prclOpaque) : "none") + " extra=";
    if (!prclExtra) d += "none";
    // The extra rectangles carry no count; the list ends at a rectangle whose four values are all
    // zero.
    for (RECTL* r = prclExtra; r && (r->left || r->top || r->right || r->bottom); ++r)
        d += (r == prclExtra ? "" : ";") + Rect(*r);
    // back=000000 can mean a black brush or no opaque brush at all.
    d += " fore=" + Hex(pboFore->iSolidColor) + " back=" + Hex(pboOpaque ? pboOpaque->iSolidColor : 0) +
         " mix=" + std::to_string(mix);
    // Logged before the result is decided, so a declined call shows its details too.
    FakeLog("TextOut " + Id(p), d);
    return p && !FakeFails("TextOut");
}

// A path and its clip: "points=<count> bounds=<rect in pixels> figures=<n> beziers=<records with curves>
//  fix=x,y;... (28.4) clip=<complexity>:<bounds>" (complexity 99 without a clip object).
std::string PathDetails(PATHOBJ* ppo, CLIPOBJ* pco) {
    RECTFX b{};
    PATHOBJ_vGetBounds(ppo, &b);
    ULONG points = 0, figures = 0, beziers = 0;
    std::string fix;
    PATHDATA pd;
    PATHOBJ_vEnumStart(ppo);
    BOOL more;
    // PATHOBJ_bEnum fills pd even on the call that returns FALSE for the last record. The test
    // therefore stands at the end; testing first would lose that record.
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        points += pd.count;
        if (pd.flags & PD_BEGINSUBPATH) ++figures;
        if (pd.flags & PD_BEZIERS) ++beziers;
        for (ULONG i = 0; i < pd.count; ++i)
            fix += (fix.empty() ? "" : ";") + std::to_string(pd.pptfx[i].x) + "," + std::to_string(pd.pptfx[i].y);
    } while (more);
    // Bounds turn from 28.4 fixed point into pixels, rounded outwards: left and top down, right
    // and bottom up. 17 to 33 in sixteenths becomes 1 to 3. The fix list keeps the raw values.
    return "points=" + std::to_string(points) +
           " bounds=" + Rect(RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4}) +
           " figures=" + std::to_string(figures) + " beziers=" + std::to_string(beziers) + " fix=" + fix +
           " clip=" + std::to_string(pco ? pco->iDComplexity : 99) + ":" +
           (pco && pco->iDComplexity != DC_TRIVIAL ? Rect(pco->rclBounds) : "-");
}
// Begins with a space because callers append it straight to other details. A width is given only
// for geometric lines; styles is the number of entries in the dash pattern.
std::string LineDetails(const LINEATTRS* la) {
    if (!la) return " line=none";
    return std::string(" line=") +
           ((la->fl & LA_GEOMETRIC) ? "geometric:" + std::to_string(std::lround(la->elWidth.e)) : "cosmetic") +
           " styles=" + std::to_string(la->cstyle);
}

// The path calls note their path (PathDetails), brush colours and mix; a line its end points.
BOOL APIENTRY FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG fl) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("FillPath " + Id(p), PathDetails(ppo, pco) + " color=" + Hex(pbo->iSolidColor) +
                                     " mix=" + std::to_string(mix) +
                                     " mode=" + ((fl & FP_WINDINGMODE) ? "winding" : "alternate"));
    return p != nullptr;
}

BOOL APIENTRY StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*, LINEATTRS* la,
                         MIX mix) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("StrokePath " + Id(p), PathDetails(ppo, pco) + " color=" + Hex(pbo->iSolidColor) + LineDetails(la) +
                                       " mix=" + std::to_string(mix));
    return p != nullptr;
}

BOOL APIENTRY StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pboStroke, LINEATTRS* la,
                                BRUSHOBJ* pboFill, POINTL*, MIX mix, FLONG) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("StrokeAndFillPath " + Id(p), PathDetails(ppo, pco) + " color=" + Hex(pboStroke->iSolidColor) +
                                              " fill=" + Hex(pboFill->iSolidColor) + LineDetails(la) +
                                              " mix=" + std::to_string(mix));
    return p != nullptr;
}

BOOL APIENTRY LineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
                     MIX mix) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("LineTo " + Id(p), "from=" + std::to_string(x1) + "," + std::to_string(y1) + " to=" + std::to_string(x2) +
                                   "," + std::to_string(y2) + " bounds=" + (bounds ? Rect(*bounds) : "none") +
                                   " clip=" + std::to_string(pco ? pco->iDComplexity : 99) +
                                   " color=" + Hex(pbo->iSolidColor) + " mix=" + std::to_string(mix));
    return p != nullptr;
}

BOOL APIENTRY Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
    FakePdev* p = SurfacePdev(pso);
    FakeLog("Paint " + Id(p), "clip=" + std::to_string(pco ? pco->iDComplexity : 99) + ":" +
                                  (pco ? Rect(pco->rclBounds) : "-") + " color=" + Hex(pbo->iSolidColor) +
                                  " mix=" + std::to_string(mix));
    return p != nullptr;
}

// Faces count from 1 and there is just one. pid is cleared even when the answer is null.
PIFIMETRICS APIENTRY QueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    return Pdev(dhpdev) && iFace == 1 ? const_cast<IFIMETRICS*>(&DeviceFont().m) : nullptr;
}

PVOID APIENTRY QueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    FakePdev* p = Pdev(dhpdev);
    if (pid) *pid = 0;
    // Only the glyph set is offered; other modes, such as kerning pairs, get null.
    if (!p || iFace != 1 || iMode != QFT_GLYPHSET) return nullptr;
    // Made on the first request and kept in the record, which owns it until DisablePDEV. The range
    // is 0x5F characters from 0x20, so it ends at 0x7E like the metrics.
    if (!p->glyphs) p->glyphs = EngComputeGlyphSet(1252, 0x20, 0x5F);
    return p->glyphs;
}

// Every glyph 600 units wide, through the font's transform.
LONG APIENTRY QueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID, ULONG) {
    // Only the glyph's metrics are answered, and only when there is a GLYPHDATA to fill; all else
    // returns -1, the DDI's error value.
    if (!Pdev(dhpdev) || iMode != QFD_GLYPHANDBITMAP || !pgd) return -1;
    XFORML xf{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &xf);
    *pgd = GLYPHDATA{};
    pgd->hg = hg;
    // The advance in 28.4 fixed point, measured along the baseline so that turned text keeps its
    // width. At a scale of 0.05, 600 units are 30 pixels, stored as 480.
    pgd->fxD = static_cast<FIX>(std::lround(std::hypot(xf.eM11, xf.eM12) * 600 * 16));
    return 0;
}

// ---- Blits: each notes its rectangles, raster operation, clip, translation and the colours of the
// source's corner pixels through the translation; ZELTOR_FAKECORE_FAIL=<name> declines it.

std::string RectOf(const RECTL* r) { return r ? Rect(*r) : "(none)"; }
std::string Point(const POINTL* p) { return p ? std::to_string(p->x) + "," + std::to_string(p->y) : "(none)"; }

// Reads one pixel as stored, before any translation. All ones marks a position outside the bitmap
// or a surface without readable bits; it cannot clash with a real pixel, as no branch below yields
// more than 24 bits.
ULONG RawPixel(SURFOBJ* so, LONG x, LONG y) {
    if (!so || !so->pvScan0 || x < 0 || y < 0 || x >= so->sizlBitmap.cx || y >= so->sizlBitmap.cy) return 0xFFFFFFFFu;
    // lDelta is signed, and negative when rows are stored bottom-up, so the product must stay
    // signed.
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    switch (so->iBitmapFormat) {
        // The leftmost pixel sits in the highest bit: x = 10 is bit 5 of byte 1. In the 4-bit case
        // the even pixel takes the high half of the byte.
        case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
        case BMF_4BPP: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        case BMF_8BPP: return row[x];
        case BMF_16BPP: return row[2 * x] | (row[2 * x + 1] << 8);
        case BMF_24BPP: return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16);
        // The fourth byte of a 32-bit pixel is dropped.
        default: return row[4 * x] | (row[4 * x + 1] << 8) | (static_cast<ULONG>(row[4 * x + 2]) << 16);
    }
}

// The colours (0x00BBGGRR) of the source's pixels at two corners of its rectangle.
std::string Corners(SURFOBJ* src, XLATEOBJ* xlo, LONG l, LONG t, LONG r, LONG b) {
    if (!src) return "src=(none)";
    const auto colour = [&](LONG x, LONG y) {
        const ULONG raw = RawPixel(src, x, y);
        // The marker is tested before translating, so it is not passed to XLATEOBJ_iXlate as if it
        // were a colour.
        return raw == 0xFFFFFFFFu ? std::string("outside") : Hex(xlo ? XLATEOBJ_iXlate(xlo, raw) : raw);
    };
    // Right and bottom are exclusive, hence the minus one: a rectangle 0,0,10,5 has its last pixel
    // at 9,4.
    return "src=" + std::to_string(src->sizlBitmap.cx) + "x" + std::to_string(src->sizlBitmap.cy) + "/" +
           std::to_string(src->iBitmapFormat) + " first=" + colour(l, t) + " last=" + colour(r - 1, b - 1);
}

// The part shared by the blits. Each piece brings its own leading space, and xlate and brush
// appear only when the object was passed.
std::string Common(CLIPOBJ* pco, XLATEOBJ* xlo, BRUSHOBJ* pbo) {
    std::string s = " clip=" + std::string(!pco                              ? "none"
                                           : pco->iDComplexity == DC_TRIVIAL ? "trivial"
                                           : pco->iDComplexity == DC_RECT    ? "rect:" + Rect(pco->rclBounds)
                                                                             : "complex:" + Rect(pco->rclBounds));
    if (xlo) s += " xlate=" + std::to_string(xlo->iSrcType) + "/" + std::to_string(xlo->cEntries);
    // An iSolidColor of all ones is how GDI marks a brush that is not a solid colour.
    if (pbo) s += " brush=" + (pbo->iSolidColor == 0xFFFFFFFFu ? std::string("pattern") : Hex(pbo->iSolidColor));
    return s;
}

BOOL APIENTRY BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* rcTrg,
                     POINTL* ptSrc, POINTL* ptMask, BRUSHOBJ* pbo, POINTL* ptBrush, ROP4 rop4) {
    (void)ptBrush;
    char rop[16];
    std::snprintf(rop, sizeof rop, "%04X", rop4);
    // A BitBlt does not scale, so the source rectangle is the target's size placed at ptSrc. A 100
    // x 50 target with ptSrc 10,20 reads its last pixel at 109,69.
    const LONG w = rcTrg ? rcTrg->right - rcTrg->left : 0, h = rcTrg ? rcTrg->bottom - rcTrg->top : 0;
    std::string d = "trg=" + RectOf(rcTrg) + " pt=" + Point(ptSrc) + " rop=" + rop + Common(pco, xlo, pbo);
    if (src && ptSrc) d += " " + Corners(src, xlo, ptSrc->x, ptSrc->y, ptSrc->x + w, ptSrc->y + h);
    if (mask)
        d += " mask=" + std::to_string(mask->sizlBitmap.cx) + "x" + std::to_string(mask->sizlBitmap.cy) + "@" +
             Point(ptMask);
    FakeLog("BitBlt " + Id(SurfacePdev(trg)), d);
    // The result depends on the failure list alone; an unknown surface shows only as "#?" in the
    // line.
    return !FakeFails("BitBlt");
}

BOOL APIENTRY CopyBits(SURFOBJ* trg, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* rcTrg, POINTL* ptSrc) {
    const LONG w = rcTrg ? rcTrg->right - rcTrg->left : 0, h = rcTrg ? rcTrg->bottom - rcTrg->top : 0;
    std::string d = "trg=" + RectOf(rcTrg) + " pt=" + Point(ptSrc) + Common(pco, xlo, nullptr);
    // Corners() copes with a null source, so only the point is tested here.
    if (ptSrc) d += " " + Corners(src, xlo, ptSrc->x, ptSrc->y, ptSrc->x + w, ptSrc->y + h);
    FakeLog("CopyBits " + Id(SurfacePdev(trg)), d);
    return !FakeFails("CopyBits");
}

BOOL APIENTRY StretchBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, COLORADJUSTMENT* pca,
                         POINTL* htOrg, RECTL* rcTrg, RECTL* rcSrc, POINTL* ptMask, ULONG mode) {
    (void)pca;
    (void)htOrg;
    (void)ptMask;
    std::string d =
        "trg=" + RectOf(rcTrg) + " src=" + RectOf(rcSrc) + " mode=" + std::to_string(mode) + Common(pco, xlo, nullptr);
    // The source has its own rectangle here, so the corners come from it and not from the target's
    // size.
    if (rcSrc) d += " " + Corners(src, xlo, rcSrc->left, rcSrc->top, rcSrc->right, rcSrc->bottom);
    if (mask) d += " mask";
    FakeLog("StretchBlt " + Id(SurfacePdev(trg)), d);
    return !FakeFails("StretchBlt");
}

BOOL APIENTRY StretchBltROP(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                            COLORADJUSTMENT* pca, POINTL* htOrg, RECTL* rcTrg, RECTL* rcSrc, POINTL* ptMask, ULONG mode,
                            BRUSHOBJ* pbo, DWORD rop4) {
    (void)pca;
    (void)htOrg;
    char rop[16];
    std::snprintf(rop, sizeof rop, "%04X", rop4);
    std::string d = "trg=" + RectOf(rcTrg) + " src=" + RectOf(rcSrc) + " mode=" + std::to_string(mode) + " rop=" + rop +
                    Common(pco, xlo, pbo);
    if (rcSrc) d += " " + Corners(src, xlo, rcSrc->left, rcSrc->top, rcSrc->right, rcSrc->bottom);
    // Unlike StretchBlt, this one also notes where in the mask the blit starts.
    if (mask) d += " mask@" + Point(ptMask);
    FakeLog("StretchBltROP " + Id(SurfacePdev(trg)), d);
    return !FakeFails("StretchBltROP");
}

BOOL APIENTRY GradientFill(SURFOBJ* trg, CLIPOBJ* pco, XLATEOBJ* xlo, TRIVERTEX* v, ULONG nv, PVOID mesh, ULONG nm,
                           RECTL* extents, POINTL* dither, ULONG mode) {
    (void)mesh;
    std::string d = "extents=" + RectOf(extents) + " dither=" + Point(dither) + " mode=" + std::to_string(mode) +
                    " vertices=" + std::to_string(nv) + " meshes=" + std::to_string(nm) + Common(pco, xlo, nullptr);
    // At most four vertices are written out, to keep the line short; vertices= still gives the
    // full count. Colour channels are 16 bits wide and only the high byte is shown, packed with
    // red lowest: Red 0xFF00 alone prints as 0000FF.
    for (ULONG i = 0; i < nv && i < 4; ++i)
        d += " v" + std::to_string(i) + "=" + std::to_string(v[i].x) + "," + std::to_string(v[i].y) + ":" +
             Hex(static_cast<ULONG>(v[i].Red >> 8) | (static_cast<ULONG>(v[i].Green >> 8) << 8) |
                 (static_cast<ULONG>(v[i].Blue >> 8) << 16));
    FakeLog("GradientFill " + Id(SurfacePdev(trg)), d);
    return !FakeFails("GradientFill");
}

// Erases the function's type, as a DRVFN holds a plain PFN. The compiler then no longer checks
// signatures, so each function must match the DDI prototype for its index exactly.
template <class F>
DRVFN Entry(ULONG index, F f) {
    return DRVFN{index, reinterpret_cast<PFN>(f)};
}

// GDI finds functions by index, so order matters only for SendPage. Put new entries above it,
// because QueryFunctionTblPtr leaves it out by copying one entry fewer.
const DRVFN kTable[] = {
    Entry(INDEX_DrvDisableDriver, DisableDriver),
    Entry(INDEX_DrvEnablePDEV, EnablePDEV),
    Entry(INDEX_DrvResetPDEV, ResetPDEV),
    Entry(INDEX_DrvCompletePDEV, CompletePDEV),
    Entry(INDEX_DrvDisablePDEV, DisablePDEV),
    Entry(INDEX_DrvEnableSurface, EnableSurface),
    Entry(INDEX_DrvDisableSurface, DisableSurface),
    Entry(INDEX_DrvStartDoc, StartDoc),
    Entry(INDEX_DrvStartPage, StartPage),
    Entry(INDEX_DrvEndDoc, EndDoc),
    Entry(INDEX_DrvStartBanding, StartBanding),
    Entry(INDEX_DrvNextBand, NextBand),
    Entry(INDEX_DrvEscape, Escape),
    Entry(INDEX_DrvTextOut, TextOut),
    Entry(INDEX_DrvFillPath, FillPath),
    Entry(INDEX_DrvQueryFont, QueryFont),
    Entry(INDEX_DrvQueryFontTree, QueryFontTree),
    Entry(INDEX_DrvQueryFontData, QueryFontData),
    Entry(INDEX_DrvBitBlt, BitBlt),
    Entry(INDEX_DrvCopyBits, CopyBits),
    Entry(INDEX_DrvStretchBlt, StretchBlt),
    Entry(INDEX_DrvStretchBltROP, StretchBltROP),
    Entry(INDEX_DrvGradientFill, GradientFill),
    Entry(INDEX_DrvStrokePath, StrokePath),
    Entry(INDEX_DrvStrokeAndFillPath, StrokeAndFillPath),
    Entry(INDEX_DrvLineTo, LineTo),
    Entry(INDEX_DrvPaint, Paint),
    Entry(INDEX_DrvSendPage, SendPage),
};
constexpr ULONG kCount = sizeof kTable / sizeof kTable[0];

}  // namespace

// Works in two steps: a call with a null table returns the number of entries, and a second call
// with a buffer of at least that many fills it. A return of 0 means failure, with the reason in
// the last error.
DRVEXPORT ULONG WINAPI QueryFunctionTblPtr(DRVFN* table, ULONG count) {
    if (FakeFails("Query")) {
        FakeLog("QueryFunctionTblPtr", "refused");
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return 0;
    }
    // Without DrvSendPage the table is one shorter: it is the last entry.
    const ULONG entries = FakeFails("NoSendPage") ? kCount - 1 : kCount;
    // Returns before logging, so asking for the size leaves no line and only a real fetch is
    // noted.
    if (!table) return entries;
    FakeLog("QueryFunctionTblPtr");
    // Too small a buffer is refused whole and nothing is written to it. In a larger one the slots
    // past entries stay untouched.
    if (count < entries) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return 0;
    }
    for (ULONG i = 0; i < entries; ++i) table[i] = kTable[i];
    return entries;
}

// Only notes that it was called; it takes no arguments and the answer is 0 each time.
DRVEXPORT ULONG WINAPI SetChildInfo() {
    FakeLog("SetChildInfo");
    return 0;
}

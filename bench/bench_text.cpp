// A page of dense small text (70 rows of 12 words, 8-point Liberation Sans at 600 dpi) through ZELTOR_X's
// DrvTextOut into a held-job store: the fonts realized by the platform's font engine, the characters
// downloaded as TrueType outlines or as bitmaps. Reports time per page and stream bytes per page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_fonts.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "rdr_text.h"
#include "win/gdi.h"
#include "win/modules.h"

namespace {

// Calls DrvTextOut directly, with no printer DC or spooler between. A device structure is filled
// in by hand and tied to a memory store, the rows are laid out once into string objects, and the
// timed loop then draws these same strings for each page. Between pages the store is closed and
// the font and graphics state reset.
const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// One row of the page: pos[i] places text[i], so both must keep the same length, which is passed
// as the count for the two.
struct Line {
    std::u16string text;
    std::vector<GLYPHPOS> pos;
};

void DenseTextPage(benchmark::State& state) {
    // A machine root of the benchmark's own with the one font installed.
    const std::string root = std::filesystem::temp_directory_path() / ("zeltor-bench-text-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("ZELTOR_ROOT", root.c_str(), 1);
    const std::string font(kFont);
    const std::string bin = std::string(ZELTOR_BIN_DEFAULT) + "/";
    const std::u16string folder(bin.begin(), bin.end());
    HMODULE lib = LoadLibraryW((folder + u"ZELTOR_X.DLL").c_str());
    if (!lib || !Rdr_LoadModelDataFrom(folder.c_str()) ||
        !PlatInstallFont(std::u16string(font.begin(), font.end()).c_str())) {
        state.SkipWithError("no ZELTOR_X.DLL, model data or Liberation Sans");
        return;
    }
    auto pdev = std::make_unique<RDR_PDEV>();
    pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    pdev->dwSize = sizeof(RDR_PDEV);
    // Points into the structure itself, which must therefore stay at one address; the heap
    // allocation sees to that.
    pdev->pdmWork = &pdev->dmWork;
    pdev->dwResoH = pdev->dwResoV = 600;
    PageStore* store = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    pdev->bHoldJob = 1;
    pdev->pPageStore = store;
    Rdr_PageEndReset(pdev.get());
    // The runs registered below, with 0 and 2, differ only in this setting.
    Rdr_OemDev(pdev.get())->nFontDownLoad = static_cast<BYTE>(state.range(0));
    Rdr_NewSoftFontList(pdev.get());
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
    surface.iType = STYPE_DEVICE;
    BRUSHOBJ black{0, nullptr, 0};

    LOGFONTW lf{};
    // Negative, so it asks for the em height and not the cell height: 8 * 600 / 72 = 66.7, rounded
    // to 67.
    lf.lfHeight = -67;  // 8 points at 600 dpi
    std::memcpy(lf.lfFaceName, u"Arial", 12);
    FONTOBJ* fo = PlatCreateFontObject(&lf, nullptr, 0, 1, nullptr);
    HDC dc = GetDC(nullptr);
    LOGFONTW big = lf;
    // Widths are measured at an em of 2048 pixels, where rounding to whole pixels matters little,
    // and scaled down to 67 below.
    big.lfHeight = -2048;
    HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&big));
    // 70 rows of 12 words, each word laid out with the font's advances.
    std::vector<Line> lines;
    for (int row = 0; row < 70; ++row) {
        Line l;
        for (int col = 0; col < 12; ++col) {
            char word[16];
            // Numbers restart after 96, so the second word of the ninth row (8 * 12 + 1 = 97) is
            // word00 again.
            std::snprintf(word, sizeof word, "%sword%02d ", col ? "" : "", (row * 12 + col) % 97);
            for (const char* p = word; *p; ++p) l.text.push_back(static_cast<char16_t>(*p));
        }
        std::vector<WORD> idx(l.text.size());
        GetGlyphIndicesW(dc, reinterpret_cast<const WCHAR*>(l.text.c_str()), static_cast<int>(l.text.size()),
                         idx.data(), 0);
        std::vector<int> widths(l.text.size());
        // Kept as a double so that fractions carry over: advances of 33.5 give 300, 333, 367, 400,
        // where adding truncated widths would drift left.
        double x = 300;
        for (size_t i = 0; i < l.text.size(); ++i) {
            int w = 0;
            GetCharWidth32W(dc, l.text[i], l.text[i], &w);
            GLYPHPOS p{};
            p.hg = idx[i];
            p.ptl = {static_cast<LONG>(x), 400 + row * 90};
            l.pos.push_back(p);
            x += w * 67.0 / 2048.0;
        }
        lines.push_back(std::move(l));
    }
    // Selecting the old font back returns the large one, which can be deleted only once no DC
    // holds it.
    DeleteObject(SelectObject(dc, old));
    ReleaseDC(nullptr, dc);
    std::vector<STROBJ*> strings;
    // The rows are complete by now, so the pointers taken from them are not moved by a growing
    // vector.
    for (const Line& l : lines)
        strings.push_back(PlatCreateStringObject(reinterpret_cast<const WCHAR*>(l.text.c_str()),
                                                 static_cast<ULONG>(l.text.size()), l.pos.data(), 0, 1252));
    DWORD bytes = 0;
    for (auto _ : state) {
        for (STROBJ* s : strings)
            DrvTextOut(&surface, s, fo, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D);
        // Read before the store is closed, and overwritten each time: the counter shows the last
        // page's size, not a sum.
        bytes = store->cbEnd;
        Rdr_StoreClose(store, TRUE);
        // Each page downloads its fonts again, as a job with fonts per page does.
        Rdr_FreeSoftFontList(pdev.get());
        Rdr_NewSoftFontList(pdev.get());
        // The id and name describe a font of the list just freed, so they are cleared with it.
        pdev->dwCurFontId = 0;
        std::memset(pdev->szCurFontName, 0, sizeof pdev->szCurFontName);
        Rdr_ResetGraphicsState(pdev.get());
    }
    state.counters["bytes_per_page"] = bytes;
    for (STROBJ* s : strings) PlatDeleteStringObject(s);
    // The driver's part of the font goes first, since this call still needs the font object.
    DrvDestroyFont(fo);
    PlatDeleteFontObject(fo);
    Rdr_FreeSoftFontList(pdev.get());
    Rdr_FreeEncoderState(pdev.get());
    Rdr_StoreFree(store);
    Rdr_ReleaseModelData();
    FreeLibrary(lib);
    std::filesystem::remove_all(root);
}
BENCHMARK(DenseTextPage)->ArgName("download")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

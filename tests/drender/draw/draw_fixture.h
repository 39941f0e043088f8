// Engine objects for the drawing tests (paths from points, clips with bounds or a path, brush objects
// that realize through DrvRealizeBrush) and a device record whose band is valid and whose surface the
// entry points can be called with.
#pragma once
#include <deque>
#include <initializer_list>
#include <vector>

#include "draw_engine.h"
#include "drender_fixture.h"
#include "rdr_draw.h"

namespace zt {

struct TestPath : PATHOBJ {
    struct Record {
        FLONG flags;
        std::vector<POINTFIX> points;
    };
    std::vector<Record> records;
    size_t next = 0;
    bool deleted = false;
    // A record of whole device points (28.4 fixed point made from them).
    TestPath& Add(FLONG flags, std::initializer_list<POINTL> pts) {
        Record r{flags, {}};
        for (const POINTL& p : pts) r.points.push_back(POINTFIX{p.x * 16, p.y * 16});
        records.push_back(r);
        return *this;
    }
    TestPath& AddFix(FLONG flags, std::vector<POINTFIX> pts) {
        records.push_back(Record{flags, std::move(pts)});
        return *this;
    }
};

struct TestClip : CLIPOBJ {
    TestPath* path = nullptr;
    TestClip(ULONG uniq, BYTE complexity, RECTL bounds, TestPath* p = nullptr) : CLIPOBJ{} {
        iUniq = uniq;
        rclBounds = bounds;
        iDComplexity = complexity;
        path = p;
    }
};

// A brush object; non-solid ones are realized through DrvRealizeBrush with the pattern, translation and
// hatch given here, into memory the object owns.
struct TestBrush : BRUSHOBJ {
    SURFOBJ* target = nullptr;
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* xlate = nullptr;
    ULONG hatch = 0xFFFFFFFF;
    std::vector<uint64_t> memory;
    explicit TestBrush(ULONG solid) : BRUSHOBJ{} { iSolidColor = solid; }
};

// The page's drawn areas recorded for the coverage ratio.
inline std::vector<RECTL> DrawnAreas(RDR_PDEV* pdev) {
    const RECTL* a = static_cast<const RECTL*>(pdev->pDrawnAreas);
    return a ? std::vector<RECTL>(a, a + pdev->cDrawnAreas) : std::vector<RECTL>{};
}

// The clip the test engine's raster services (draw/test_engine.cpp) were last called with, and its bounds
// at the time.
struct RasterCall {
    CLIPOBJ* clip = nullptr;
    RECTL bounds{};
};
extern RasterCall g_lastRaster;

class DrawTest : public PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        LONG* band = reinterpret_cast<LONG*>(pdev->abBandTable);
        band[7] = 1;
        pdev->flCapsC = 0x73FF3;
        pdev->dwLogPixelsX = pdev->dwLogPixelsY = 600;
        dm().nOutPaperSize = 356;  // a plain page at its own size: the page clip is SetClipToPage
        dm().bScaleAuto = 1;
        surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        surface.iType = STYPE_DEVICE;
        Take();
    }
    TestBrush Hatch(ULONG style, ULONG fore, ULONG back, ULONG uniq) {
        TestBrush b(0xFFFFFFFF);
        hatchSurfaces_.push_back(SURFOBJ{});
        hatchSurfaces_.back().iUniq = uniq;
        b.target = &surface;
        b.pattern = &hatchSurfaces_.back();
        b.hatch = style;
        b.xlate = Xlate({back, fore});
        return b;
    }
    XLATEOBJ* Xlate(std::vector<ULONG> table) {
        xlates_.push_back(std::move(table));
        return Table(xlates_.back());
    }
    XLATEOBJ* Table(std::vector<ULONG>& table) {
        xlos_.push_back(XLATEOBJ{});
        XLATEOBJ& x = xlos_.back();
        x.flXlate = XO_TABLE;
        x.cEntries = static_cast<ULONG>(table.size());
        x.pulXlate = table.data();
        return &x;
    }
    SURFOBJ surface{};

private:
    std::deque<SURFOBJ> hatchSurfaces_;
    std::deque<std::vector<ULONG>> xlates_;
    std::deque<XLATEOBJ> xlos_;
};

}  // namespace zt

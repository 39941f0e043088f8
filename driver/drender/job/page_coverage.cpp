// Page coverage for the blank-ratio check: the drawing calls record the rectangles they drew, and at the
// end of the page the share of the page's pixels they cover becomes the coverage ratio of the page's
// segment.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "pclxl_writer.h"
#include "rdr_job.h"
#include "win/engine.h"
#include "win/winddi.h"

static_assert(sizeof(RECTL) == 16);

namespace {

const RECTL* Areas(const RDR_PDEV* pdev) { return static_cast<const RECTL*>(pdev->pDrawnAreas); }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r;
    r.left = a.left > b.left ? a.left : b.left;
    r.top = a.top > b.top ? a.top : b.top;
    r.right = a.right < b.right ? a.right : b.right;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    return r;
}

// The pixels of the page [0, width) x [0, height) that the rectangles cover, each pixel once: a sweep
// down the page over the rectangles' edges, with a tree of the covered runs across, so the cost follows
// the number of rectangles and not the page's size. A rectangle turned inside out covers nothing.
class CoveredRuns {
public:
    explicit CoveredRuns(std::vector<LONG> xs) : xs_(std::move(xs)), count_(4 * xs_.size()), length_(4 * xs_.size()) {}
    // Adds (+1) or removes (-1) the run [left, right) of the edge list's coordinates.
    void Change(LONG left, LONG right, int delta) { Change(1, 0, xs_.size() - 1, Index(left), Index(right), delta); }
    uint64_t Covered() const { return length_[1]; }

private:
    size_t Index(LONG x) const {
        return static_cast<size_t>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
    }
    void Change(size_t node, size_t lo, size_t hi, size_t from, size_t to, int delta) {
        if (to <= lo || hi <= from) return;
        if (from <= lo && hi <= to) {
            count_[node] += delta;
        } else {
            const size_t mid = (lo + hi) / 2;
            Change(2 * node, lo, mid, from, to, delta);
            Change(2 * node + 1, mid, hi, from, to, delta);
        }
        if (count_[node] > 0)
            length_[node] = static_cast<uint64_t>(xs_[hi] - xs_[lo]);
        else
            length_[node] = hi - lo > 1 ? length_[2 * node] + length_[2 * node + 1] : 0;
    }
    std::vector<LONG> xs_;
    std::vector<int> count_;
    std::vector<uint64_t> length_;
};

// False when the work memory cannot be had.
bool CountCovered(const RECTL* areas, DWORD count, DWORD width, DWORD height, uint64_t& covered) {
    covered = 0;
    try {
        struct Edge {
            LONG y, left, right;
            int delta;
        };
        std::vector<Edge> edges;
        std::vector<LONG> xs;
        edges.reserve(2 * static_cast<size_t>(count));
        xs.reserve(2 * static_cast<size_t>(count));
        const int64_t w = width, h = height;
        for (DWORD i = 0; i < count; ++i) {
            const RECTL& r = areas[i];
            const LONG left = static_cast<LONG>(std::clamp<int64_t>(r.left, 0, w));
            const LONG right = static_cast<LONG>(std::clamp<int64_t>(r.right, 0, w));
            const LONG top = static_cast<LONG>(std::clamp<int64_t>(r.top, 0, h));
            const LONG bottom = static_cast<LONG>(std::clamp<int64_t>(r.bottom, 0, h));
            if (left >= right || top >= bottom) continue;
            edges.push_back({top, left, right, 1});
            edges.push_back({bottom, left, right, -1});
            xs.push_back(left);
            xs.push_back(right);
        }
        if (edges.empty()) return true;
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y < b.y; });
        CoveredRuns runs(std::move(xs));
        for (size_t i = 0; i < edges.size();) {
            const LONG y = edges[i].y;
            for (; i < edges.size() && edges[i].y == y; ++i) runs.Change(edges[i].left, edges[i].right, edges[i].delta);
            if (i < edges.size()) covered += runs.Covered() * static_cast<uint64_t>(edges[i].y - y);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

BOOL Rdr_CoverageRecording(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    return Rdr_DevOption(pdev)->nEMFSpool == 0 && !dm->bCreateForm && dm->nOverlay_Switch_op != 1 &&
           dm->bChkBlankRatio != 0;
}

// The list grows by doubling (its room is the companion field), so a page of many drawings records them
// in linear time.
BOOL Rdr_RecordDrawnArea(RDR_PDEV* pdev, const RECTL* rect) {
    if (!pdev || !rect || !Rdr_CoverageRecording(pdev)) return FALSE;
    const DWORD count = pdev->pDrawnAreas ? pdev->cDrawnAreas : 0;
    const DWORD room = pdev->pDrawnAreas ? pdev->dwDrawC : 0;
    if (count >= room) {
        // The list never outgrows what a size can count.
        const uint64_t grown = std::max<uint64_t>(16, 2 * static_cast<uint64_t>(room));
        const uint64_t limit = std::min<uint64_t>(0xFFFFFFFFu, SIZE_MAX / sizeof(RECTL));
        if (count >= limit) return FALSE;
        const DWORD next = static_cast<DWORD>(std::min(grown, limit));
        RECTL* areas = new (std::nothrow) RECTL[next];
        if (!areas) return FALSE;
        if (count) std::memcpy(areas, Areas(pdev), count * sizeof(RECTL));
        delete[] static_cast<RECTL*>(pdev->pDrawnAreas);
        pdev->pDrawnAreas = areas;
        pdev->dwDrawC = next;
    }
    static_cast<RECTL*>(pdev->pDrawnAreas)[count] = *rect;
    pdev->cDrawnAreas = count + 1;
    return TRUE;
}

BOOL Rdr_RecordTextArea(RDR_PDEV* pdev, BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, DWORD count,
                        const CLIPOBJ* pco, const STROBJ* pstro) {
    if (!pdev || !Rdr_CoverageRecording(pdev)) return FALSE;
    if (!Rdr_HasVisibleChars(bWide, bForce, bFullWidth, text, count) || !Rdr_WillPaint(pdev)) return FALSE;
    RECTL area{};
    if (pco && pstro) {
        area = Intersect(pco->rclBounds, pstro->rclBkGround);
        if (area.left >= area.right || area.top >= area.bottom) return FALSE;
    } else if (pco) {
        area = pco->rclBounds;
    } else if (pstro) {
        area = pstro->rclBkGround;
    }
    return Rdr_RecordDrawnArea(pdev, &area);
}

void Rdr_ClearDrawnAreas(RDR_PDEV* pdev) {
    delete[] static_cast<RECTL*>(pdev->pDrawnAreas);
    pdev->pDrawnAreas = nullptr;
    pdev->cDrawnAreas = 0;
    pdev->dwDrawC = 0;
}

BOOL Rdr_PageCoverageRatio(RDR_PDEV* pdev, void* pso) {
    if (!pdev) pdev = Rdr_PdevOfSurface(pso);
    if (!pdev) return FALSE;
    // The areas belong to the page that just ended, measured or not: they never carry into the next page.
    if (!Rdr_CoverageRecording(pdev) || pdev->nPageSegments == 0 || !pdev->pPageSegments) {
        Rdr_ClearDrawnAreas(pdev);
        return TRUE;
    }
    const DWORD width = pdev->dwPageCx, height = pdev->dwPageCy;
    BOOL result = FALSE;
    uint64_t covered = 0;
    // A page of no size, or one past what a bitmap of it could be, has no ratio.
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
        CountCovered(Areas(pdev), pdev->pDrawnAreas ? pdev->cDrawnAreas : 0, width, height, covered)) {
        const FLOAT ratio = static_cast<FLOAT>(static_cast<double>(covered) /
                                               (static_cast<double>(width) * static_cast<double>(height)));
        // A page the blank-page removal drops keeps the ratio of the page before it.
        if (!(Rdr_OemDev(pdev)->bStopBlankPaper && pdev->xl.fPageMarks == 0))
            pdev->pPageSegments[pdev->nPageSegments - 1].Settings.fCoverage = ratio;
        result = TRUE;
    }
    Rdr_ClearDrawnAreas(pdev);
    return result;
}

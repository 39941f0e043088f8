// The glyph sets of 8-bit code pages: every set handed out is byte for byte the one a plain build of it
// gives (decode each code alone, sort by Unicode value, cut into runs), and each caller owns its copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "win/codepage.h"
#include "win/engine.h"
#include "win/winddi.h"

namespace {

// The set built the plain way, into a zero-filled EngAllocMem block.
FD_GLYPHSET* PlainGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    if (cChars <= 0 || nFirstChar < 0 || static_cast<long long>(nFirstChar) + cChars > 256) return nullptr;
    const UINT cp = nCodePage == 0 ? 1252u : static_cast<UINT>(nCodePage);
    std::vector<std::pair<WCHAR, HGLYPH>> map;
    for (INT i = 0; i < cChars; ++i) {
        const CHAR b = static_cast<CHAR>(nFirstChar + i);
        WCHAR w = 0;
        if (MultiByteToWideChar(cp, 0, &b, 1, &w, 1) != 1) w = static_cast<WCHAR>(static_cast<BYTE>(b));
        map.push_back({w, static_cast<HGLYPH>(nFirstChar + i)});
    }
    std::sort(map.begin(), map.end());
    map.erase(std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              map.end());
    std::vector<std::pair<WCHAR, USHORT>> runs;
    for (size_t i = 0; i < map.size(); ++i) {
        if (!runs.empty() && runs.back().first + runs.back().second == map[i].first)
            ++runs.back().second;
        else
            runs.push_back({map[i].first, 1});
    }
    const size_t head = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * runs.size();
    const size_t total = head + sizeof(HGLYPH) * map.size();
    auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(total), 0x73796C67));
    gs->cjThis = static_cast<ULONG>(total);
    gs->cGlyphsSupported = static_cast<ULONG>(map.size());
    gs->cRuns = static_cast<ULONG>(runs.size());
    HGLYPH* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
    size_t k = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        gs->awcrun[r].wcLow = runs[r].first;
        gs->awcrun[r].cGlyphs = runs[r].second;
        gs->awcrun[r].phg = handles + k;
        for (USHORT g = 0; g < runs[r].second; ++g, ++k) handles[k] = map[k].second;
    }
    return gs;
}

// A set's bytes with each run's handle pointer given as its offset from the start of the block, so
// sets at different addresses compare.
std::vector<BYTE> Image(const FD_GLYPHSET* gs) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(gs), reinterpret_cast<const BYTE*>(gs) + gs->cjThis);
    for (ULONG r = 0; r < gs->cRuns; ++r) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(gs->awcrun[r].phg) - reinterpret_cast<uintptr_t>(gs);
        std::memcpy(bytes.data() + offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * r + offsetof(WCRUN, phg), &offset,
                    sizeof offset);
    }
    return bytes;
}

void ExpectSameAsPlain(INT cp, INT first, INT count) {
    SCOPED_TRACE(testing::Message() << "page " << cp << ", first " << first << ", count " << count);
    FD_GLYPHSET* plain = PlainGlyphSet(cp, first, count);
    // Twice: the first call may build the set, the second hands out what was kept.
    for (int round = 0; round < 2; ++round) {
        FD_GLYPHSET* got = EngComputeGlyphSet(cp, first, count);
        ASSERT_EQ(got != nullptr, plain != nullptr);
        if (got) {
            EXPECT_EQ(Image(got), Image(plain));
            // Each run's handles lie inside the caller's own block.
            for (ULONG r = 0; r < got->cRuns; ++r) {
                const BYTE* at = reinterpret_cast<const BYTE*>(got->awcrun[r].phg);
                EXPECT_GE(at, reinterpret_cast<const BYTE*>(got));
                EXPECT_LE(at + sizeof(HGLYPH) * got->awcrun[r].cGlyphs,
                          reinterpret_cast<const BYTE*>(got) + got->cjThis);
            }
        }
        EngFreeMem(got);
    }
    EngFreeMem(plain);
}

struct Range {
    INT first, count;
};

TEST(CodePageGlyphSet, SameAsThePlainBuild) {
    const Range ranges[] = {
        {0, 256},                                             // the whole page, as the device fonts ask
        {0x20, 0x5F}, {0, 1},       {0xFF, 1}, {0x70, 0x20},  // across 0x80
        {0x80, 0x80}, {0x81, 0x1F},                           // the first lead-byte block of 932
        {0xA0, 0x40},                                         // the single-byte katakana of 932
        {0xE0, 0x20},                                         // the second lead-byte block
        {0x7F, 2},
    };
    for (INT cp : {0, 1252, 932}) {
        for (const Range& r : ranges) ExpectSameAsPlain(cp, r.first, r.count);
    }
    // A page the machine does not have keeps every code as it is.
    ExpectSameAsPlain(12345, 0, 256);
}

TEST(CodePageGlyphSet, RefusesWhatIsNoRangeOfAnEightBitPage) {
    const Range bad[] = {{0, 0},   {0, -1},      {-1, 2},      {0, 257},    {200, 57},
                         {256, 1}, {INT_MAX, 2}, {2, INT_MAX}, {INT_MIN, 1}};
    for (const Range& r : bad) {
        SCOPED_TRACE(testing::Message() << r.first << ", " << r.count);
        EXPECT_EQ(EngComputeGlyphSet(1252, r.first, r.count), nullptr);
    }
}

TEST(CodePageGlyphSet, ManyDistinctRangesStayExact) {
    // More distinct requests than are kept: the later ones are built each time, and are just as exact.
    for (INT first = 0; first < 256; first += 5) ExpectSameAsPlain(932, first, 256 - first);
    for (INT first = 0; first < 256; first += 9) ExpectSameAsPlain(1252, first, 1);
}

TEST(CodePageGlyphSet, EachCallerOwnsItsCopy) {
    FD_GLYPHSET* a = EngComputeGlyphSet(1252, 0, 256);
    ASSERT_NE(a, nullptr);
    const std::vector<BYTE> before = Image(a);
    std::memset(a->awcrun[0].phg, 0xEE, sizeof(HGLYPH) * a->awcrun[0].cGlyphs);
    a->cRuns = 0;
    FD_GLYPHSET* b = EngComputeGlyphSet(1252, 0, 256);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Image(b), before);
    EngFreeMem(a);
    EngFreeMem(b);
}

TEST(CodePageGlyphSet, MachinePagesFollowTheAnsiPage) {
    // CP_THREAD_ACP means whatever the ANSI page is at the time of the call.
    const UINT ansi = GetACP();
    for (UINT page : {932u, 1252u, 932u}) {
        ASSERT_TRUE(PlatSetAnsiCodePage(page));
        SCOPED_TRACE(page);
        ExpectSameAsPlain(CP_THREAD_ACP, 0x80, 0x80);
        ExpectSameAsPlain(CP_OEMCP, 0x80, 0x80);
    }
    PlatSetAnsiCodePage(ansi);
}

TEST(CodePageGlyphSet, CallersOnSeveralThreadsGetTheSameSet) {
    FD_GLYPHSET* plain = PlainGlyphSet(932, 0x40, 0xC0);
    const std::vector<BYTE> expected = Image(plain);
    EngFreeMem(plain);
    std::vector<std::vector<BYTE>> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 50; ++i) {
                FD_GLYPHSET* gs = EngComputeGlyphSet(932, 0x40, 0xC0);
                if (!gs) return;
                seen[t] = Image(gs);
                EngFreeMem(gs);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::vector<BYTE>& s : seen) EXPECT_EQ(s, expected);
}

}  // namespace

// Paper codes: output-paper resolution, linked papers, sizes of each kind of code, the imposed page,
// the printable-area zoom, and the sheet work area's custom papers.
#include "dproc_fixture.h"
#include "base/paper_sizes.h"

namespace {

#define V(x) static_cast<long long>(x)

class PaperCodes : public dt::ServicesTest {};

// The output codes 356 to 359 are rules, not papers. 358 asks for a paper that holds two document
// pages, 357 and 356 resolve to the document paper, and 359 takes the tray profile's paper if the
// profile index is not 0. A user size of 256 in the profile comes back as 512. An ordinary code
// such as 5 is returned as it is.
TEST_F(PaperCodes, ResolveOutputPaperCode) {
    const struct {
        LONG doc, out, profile, profilePaper, want;
    } cases[] = {
        {9, 358, 0, 0, 8},    // A3 holds two A4 pages
        {11, 358, 0, 0, 11},  // A5 is held by no paper: the document paper
        {256, 358, 0, 0, 256}, {0x1002, 358, 0, 0, 0x1002}, {9, 359, 0, 5, 9},  // no tray profile
        {9, 359, 3, 5, 5},     {9, 359, 3, 256, 512},       {9, 356, 0, 0, 9}, {9, 357, 0, 0, 9}, {9, 5, 0, 0, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveOutputPaperCode(model(), c.doc, c.out, c.profile, c.profilePaper), c.want)
            << c.doc << " " << c.out;
    // A linked code that exists is returned itself; an unknown one gives 0.
    EXPECT_EQ(FindLinkedPaperCode(model(), 520), 520);
    EXPECT_EQ(FindLinkedPaperCode(model(), 77), 0);
}

TEST_F(PaperCodes, TableScanStopsAtTheFirstEmptyName) {
    // Code 11 must be found before the change, or the null result below would prove nothing about
    // the scan.
    ASSERT_NE(FindPaperEntry(model(), 11), nullptr);
    PaperSizeRecord* a4 = dt::Row(model(), 9);
    const CHAR first = a4->szName[0];
    // An empty name ends the table. Row 9 stands after row 8 and before row 11, so blanking it
    // hides 11 while 8 is still found.
    a4->szName[0] = 0;
    EXPECT_EQ(FindPaperEntry(model(), 11), nullptr);
    EXPECT_EQ(FindPaperEntry(model(), 8), dt::Row(model(), 8));
    // The name was changed in the model itself, so its first letter is put back.
    a4->szName[0] = first;
}

TEST_F(PaperCodes, OutputPaperSize) {
    OEMDEV& o = oem();
    o.nPaperSize = 256;
    // The four sizes differ from one another, so the result shows which field was read. They are
    // in tenths of a millimetre.
    o.sizInUserDefPaperMM = {2100, 2970};
    o.sizOutUserDefPaperMM = {1000, 1500};
    o.sizOutPaper = {3000, 4000};
    o.sizServerPaper = {1234, 2345};
    struct Case {
        SHORT doc, out;
        BOOL ok;
        long long w, l;
    };
    // For 358 the short side is doubled and becomes the length: 2100 x 2970 gives 2970 x 4200. A
    // custom code reads sizOutPaper when it is the output's own, but sizServerPaper when it comes
    // from the document through 357.
    const Case cases[] = {
        {256, 358, TRUE, 2970, 4200},                                    // a sheet twice the user size
        {256, 256, TRUE, 1000, 1500},                                    // the output's own user size
        {256, 357, TRUE, 2100, 2970},    {9, 0x1003, TRUE, 3000, 4000},  // the output's own custom paper
        {0x1003, 357, TRUE, 1234, 2345}, {9, 358, TRUE, 2970, 4200},     // the linked table paper
        {9, 77, FALSE, -1, -1},
    };
    for (const Case& c : cases) {
        o.nPaperSize = c.doc;
        o.nOutPaperSize = c.out;
        // The -1 values show that a failed call, as for code 77, leaves the caller's variables
        // untouched.
        LONG w = -1, l = -1;
        EXPECT_EQ(GetOutputPaperSize(model(), &o, &w, &l), c.ok) << c.doc << " " << c.out;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(l, c.l);
    }
}

TEST_F(PaperCodes, ImposedPageOfEachKindOfCode) {
    OEMDEV& o = oem();
    // The odd sizes show the rounding: the imposed page is half the sheet turned round, so 2971 /
    // 2 gives a width of 1485 and 4201 becomes the length.
    o.sizPaper = {4201, 2971};
    o.sizOutPaper = {3000, 2000};
    ImposedPageInfo info;
    ASSERT_TRUE(GetPaperEntrySize(model(), 256, FALSE, &o, &info));
    EXPECT_EQ(info.nWidth, 1485);
    EXPECT_EQ(info.nLength, 4201);
    EXPECT_EQ(info.Margins[0], 50);  // the user size's row
    // With TRUE the custom code reads sizOutPaper: 2000 / 2 = 1000 wide and 3000 long.
    ASSERT_TRUE(GetPaperEntrySize(model(), 0x1001, TRUE, &o, &info));
    EXPECT_EQ(info.nWidth, 1000);
    EXPECT_EQ(info.nLength, 3000);
    ASSERT_TRUE(GetPaperEntrySize(model(), 8, TRUE, &o, &info));  // A3 holds A4 pages
    EXPECT_EQ(info.nWidth, 2100);
    EXPECT_EQ(info.nLength, 2970);
    // The struct is filled with a pattern so that the zero width below proves the failing call
    // cleared it, not that it was zero already.
    std::memset(&info, 0x55, sizeof info);
    EXPECT_FALSE(GetPaperEntrySize(model(), 9, TRUE, &o, &info));  // A4 holds nothing
    EXPECT_EQ(info.nWidth, 0);
    EXPECT_FALSE(GetPaperEntrySize(model(), 77, TRUE, &o, &info));
}

// The out flag picks between the document's and the output's field for the same code: 256 gives
// 2000 x 3000 or 1000 x 1500. Codes without a table size of their own get margins of 50, table
// paper 5 brings its own, and unknown 77 leaves size and margins at -1.
TEST_F(PaperCodes, SizeAndAreaOfEachKindOfCode) {
    OEMDEV& o = oem();
    o.sizInUserDefPaperMM = {2000, 3000};
    o.sizOutUserDefPaperMM = {1000, 1500};
    o.sizServerPaper = {1111, 2222};
    o.sizOutPaper = {3333, 4444};
    const struct {
        LONG code;
        BOOL out, ok;
        long long w, l, left, bottom;
    } cases[] = {
        {256, FALSE, TRUE, 2000, 3000, 50, 50},    {256, TRUE, TRUE, 1000, 1500, 50, 50},
        {0x1005, FALSE, TRUE, 1111, 2222, 50, 50}, {515, TRUE, TRUE, 3333, 4444, 50, 50},
        {5, TRUE, TRUE, 2159, 3556, 40, 43},       {77, FALSE, FALSE, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        LONG w = -1, l = -1, m[4] = {-1, -1, -1, -1};
        EXPECT_EQ(GetPaperSizeAndArea(model(), &dm(), &o, c.code, c.out, &w, &l, m), c.ok) << c.code;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(m[0], c.left);
        EXPECT_EQ(m[3], c.bottom);
    }
}

TEST_F(PaperCodes, PrintableAreaZoom) {
    struct Case {
        const char* name;
        SHORT doc, out;
        BYTE layout, layoutMode;
        SHORT profileIndex;
        LONG profileCx, profileCy;
        long long want;
    };
    // The zoom is a whole percentage, rounded. A4 on A3 is 4200 / 2970, or 141; halved by the
    // layout it is 70.7, expected as 71. With margins of 50 on the profile's A3 the width decides:
    // (2970 - 100) / 2100 gives 137, less than the 138 of the length. An unknown paper on either
    // side gives 100.
    const Case cases[] = {
        {"A4 on A3, no margins", 9, 8, 0, 0, 0, 0, 0, 141},
        {"the linked paper", 9, 358, 0, 0, 0, 0, 0, 100},
        {"the document paper itself", 9, 357, 0, 0, 0, 0, 0, 100},
        {"half the document paper for a four-on-one layout", 9, 356, 1, 7, 0, 0, 0, 50},
        {"an output paper halved by the layout", 9, 8, 1, 7, 0, 0, 0, 71},
        {"the tray profile's paper with the default margins", 9, 359, 0, 0, 1, 297000, 420000, 137},
        {"a profile index of 0 is the document paper", 9, 359, 0, 0, 0, 297000, 420000, 100},
        {"A5 on Letter, both with margins", 11, 1, 0, 0, 0, 0, 0, 133},
        {"an unknown document paper", 77, 8, 0, 0, 0, 0, 0, 100},
        {"an unknown output paper", 9, 78, 0, 0, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one OEMDEV, so each sets the paper, layout and profile fields again.
        OEMDEV& o = oem();
        o.nPaperSize = c.doc;
        o.nOutPaperSize = c.out;
        o.bLayout = c.layout;
        o.nLayoutMode = c.layoutMode;
        o.nDuplex = 1;
        o.bMusenToji = 0;
        o.InTrayPPFValue.nPPFIndex = c.profileIndex;
        // The profile's size is in thousandths of a millimetre, unlike the tenths of the paper
        // table: 297000 is 2970 there. An index of 0 makes the size count for nothing even when it
        // is filled in.
        o.InTrayPPFValue.szPPFPaperSize = {c.profileCx, c.profileCy};
        EXPECT_EQ(GetPrintableArea(model(), &dm(), &o, FALSE), c.want);
    }
}

TEST_F(PaperCodes, PrintableAreaOfAPaperWithoutPrintableArea) {
    // Margins that cover the whole document paper would divide by zero: the zoom stays 100.
    PaperSizeRecord* a5 = dt::Row(model(), 11);
    // The left and right margins add up to 1480, the whole A5 width in tenths of a millimetre, so
    // no printable width remains.
    a5->Margins[0] = 740;
    a5->Margins[2] = 740;
    oem().nPaperSize = 11;
    oem().nOutPaperSize = 8;
    oem().bLayout = 0;
    EXPECT_EQ(GetPrintableArea(model(), &dm(), &oem(), FALSE), 100);
}

TEST_F(PaperCodes, SessionPaperAreaInMicrometres) {
    std::vector<BYTE> entries(2 * SESSION_CUSTOM_PAPER_SIZE, 0);
    // Writes one entry at its byte offsets: the code at 120, the size in tenths of a millimetre at
    // 124 and 128, and the size in micrometres at 132 and 136.
    auto put = [&](size_t i, WORD code, LONG w, LONG l, LONG wUm, LONG lUm) {
        BYTE* e = entries.data() + i * SESSION_CUSTOM_PAPER_SIZE;
        std::memcpy(e + 120, &code, 2);
        std::memcpy(e + 124, &w, 4);
        std::memcpy(e + 128, &l, 4);
        std::memcpy(e + 132, &wUm, 4);
        std::memcpy(e + 136, &lUm, 4);
    };
    // 210050 differs from 2100 * 100, so the result shows that the micrometre width wins when it
    // is given.
    put(0, 0x1002, 2100, 2970, 210050, 0);
    put(1, 515, 1000, 1000, 100000, 100000);
    // The first list serves the document side and the second the output side; the call's flag
    // picks between them.
    const SessionCustomPapers sides[2] = {{entries.data(), 2}, {nullptr, 0}};
    LONG w = -1, l = -1;
    EXPECT_TRUE(GetSessionPaperArea(model(), sides, &oem(), 0x1002, FALSE, &w, &l));
    EXPECT_EQ(w, 210050);
    EXPECT_EQ(l, 297000);  // no micrometre length: the 0.1 mm length times 100
    // The reset lets the next check see whether the call wrote anything: a linked code without an
    // entry succeeds and leaves both values alone.
    w = l = -1;
    EXPECT_TRUE(GetSessionPaperArea(model(), sides, &oem(), 530, FALSE, &w, &l));  // no entry: untouched
    EXPECT_EQ(w, -1);
    EXPECT_FALSE(GetSessionPaperArea(model(), sides, &oem(), 515, TRUE, &w, &l));  // the output list is empty
    // A table paper needs no entry in the empty output list; its 2159 is multiplied by 100.
    EXPECT_TRUE(GetSessionPaperArea(model(), sides, &oem(), 5, TRUE, &w, &l));
    EXPECT_EQ(w, 215900);
    // The user size from thousandths of an inch, unless they disagree with the 0.1 mm field.
    oem().sizInUserDefPaperIN = {8268, 11693};
    // The inch width agrees with its field: 8268 * 25.4 is 210007 micrometres, against 2100
    // tenths. The inch length gives about 297002, far from 2000, so the length falls back to 2000
    // * 100.
    oem().sizInUserDefPaperMM = {2100, 2000};
    EXPECT_TRUE(GetSessionPaperArea(model(), sides, &oem(), 256, FALSE, &w, &l));
    EXPECT_EQ(w, (8268 * 254 + 5) / 10);
    EXPECT_EQ(l, 200000);
}

}  // namespace

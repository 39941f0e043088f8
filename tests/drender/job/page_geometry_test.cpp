// The page geometry of the rendering core over a small model whose papers carry the three kinds of
// dot data: size and margin rows per resolution, millimetre margins, or nothing at all.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model_data.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "rdr_job.h"
#include "rdr_pdev.h"
#include "settings_records.h"
#include "test_root.h"
#include "zpdc.h"

namespace {

// Little-endian hexadecimal of 32-bit values, for a paper's byte block.
std::string Hex(std::initializer_list<int32_t> values) {
    std::string out;
    // Room for two hexadecimal digits and the terminating NUL that snprintf writes.
    char two[3];
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) {
            // The lowest byte comes first, so 300 (0x12c) becomes 2c010000. The mask drops the
            // sign bits that the shift of a negative value brings down; without it %02x would
            // print more than two digits and be cut off by the buffer.
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(v >> (8 * i)) & 0xffu);
            out += two;
        }
    return out;
}

// A4: millimetre margins only; A3: size rows at 600 and 300 dpi and margin rows at 300 and 600 dpi;
// Letter: no dot data; the user paper: margin rows at 300 and 600 dpi and millimetre margins.
std::string GeometryModel() {
    // Each block row is a resolution followed by its left, top, right and bottom margins in dots,
    // while each feed_blocks row is a resolution with a width and a length. The 0 in feed_blocks
    // ends the rows: the 1200 entry behind it must not be found, which the 1200 dpi case below
    // relies on. A3 also carries millimetre margins of 1, so a wrong fallback to them would show
    // up as a few dots instead of 0.
    return std::string(R"(
settings FeatureSetting
  FullBleed = Enable
  Overlay_DlgType = SoftOverlay
end
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970 margins=[41 42 43 44] area_switch=1
  item name=A3 text="A3" code=8 width=2970 length=4200 margins=[1 1 1 1] area_switch=1 feeds=1 feed_blocks=[600 7000 9900 300 3500 4950 0 1200 1 1] blocks_switch=1 block=)") +
           Hex({300, 10, 20, 30, 40, 600, 50, 60, 70, 80}) + R"(
  item name=Letter text="Letter" code=1 width=2159 length=2794
  item name=UserPaper text="User size" code=256 width=2100 length=2970 margins=[50 60 70 80] area_switch=1 blocks_switch=1 block=)" +
           Hex({300, 1, 2, 3, 4, 600, 5, 6, 7, 8}) + R"(
end
)";
}

// The model is compiled once for the suite and written to a folder, but loaded afresh for each
// test, because some tests release it halfway through.
class PageGeometryTest : public zt::MachineTest {
protected:
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("page-geometry");
        std::vector<uint8_t> bytes;
        std::string error;
        // The include goes in front so that the shared declarations are read before the model text
        // that follows them.
        const std::string full = "include \"" + zt::SourceDir() + "/data/kinds.zpds\"\n" + GeometryModel();
        ASSERT_TRUE(CompileZpd(full, "geometry.zpds", bytes, error)) << error;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test loads it. The loader is given only the folder, so the file name
        // has to be the one it looks for.
        std::ofstream(folder_ / "ZELTOR_D.ZPD", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override {
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str()));
        work_ = std::make_unique<DevModeWork>();
    }
    // Drops every reference still held, so the next test starts from an unloaded model. The loop
    // does nothing if the test has already released the data itself.
    void TearDown() override {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    }
    // Static because the suite-wide set-up and tear-down, which run without a test object, create
    // and remove it.
    static std::filesystem::path folder_;
    std::unique_ptr<DevModeWork> work_;
};
std::filesystem::path PageGeometryTest::folder_;

// The result is the paper's position in the model text, counted from 0, and not its code: A4 has
// code 9 and row 0.
TEST_F(PageGeometryTest, FindsPaperRowsByCode) {
    EXPECT_EQ(Rdr_FindPaperByCode(9), 0);
    EXPECT_EQ(Rdr_FindPaperByCode(8), 1);
    EXPECT_EQ(Rdr_FindPaperByCode(1), 2);
    EXPECT_EQ(Rdr_FindPaperByCode(70), -1);
    EXPECT_EQ(Rdr_FindPaperByCode(0), -1) << "the code that ends the table is no paper";
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    EXPECT_EQ(Rdr_FindPaperByCode(9), -1) << "without model data";
}

// Where no size row applies, dots are tenths of a millimetre times dpi over 254, rounded down: A4
// at 600 dpi gives 2100 * 600 / 254 = 4960.6, so 4960. Its margins 41, 42, 43 and 44 likewise give
// 96, 99, 101 and 103. Portrait takes left and right off the width and top and bottom off the
// length.
TEST_F(PageGeometryTest, GeometryPerPaperAndOrientation) {
    struct Case {
        const char* what;
        SHORT paper;
        SHORT width, length;  // the settings' paper size, 0.1 mm
        // Orientation 2 swaps width and length, and the turn decides which margins become the
        // origin. Plain landscape starts at the bottom and left margins (103, 96 for A4),
        // landscape turned 270 at the top and right ones (99, 101). The printable size is the same
        // either way.
        BYTE orientation, landscape270;
        // With unequal resolutions the paper size is looked up per axis, but both margin pairs
        // come from the row of the horizontal one. At 300 by 600 dpi A3 is 3500 by 9900 dots, less
        // 10 + 30 and 20 + 40 from the 300 dpi row.
        SHORT resoH, resoV, fullBleed, outputMethod;
        BYTE hddSave;
        // In order: paper size and printable size in 0.1 mm, paper size and printable size in
        // dots, then the printable area's origin in dots.
        PageGeometry want;
    } cases[] = {
        // rcMargin is {10, 20, 30, 40} in every case.
        {"mm margins, portrait",
         9,
         2100,
         2970,
         1,
         0,
         600,
         600,
         0,
         0,
         0,
         {2100, 2970, 2060, 2910, 4960, 7015, 4960 - 96 - 101, 7015 - 99 - 103, 96, 99}},
        {"mm margins, landscape",
         9,
         2100,
         2970,
         2,
         0,
         600,
         600,
         0,
         0,
         0,
         {2970, 2100, 2910, 2060, 7015, 4960, 7015 - 99 - 103, 4960 - 96 - 101, 103, 96}},
        {"mm margins, landscape turned 270",
         9,
         2100,
         2970,
         2,
         1,
         600,
         600,
         0,
         0,
         0,
         {2970, 2100, 2910, 2060, 7015, 4960, 7015 - 99 - 103, 4960 - 96 - 101, 99, 101}},
        {"full bleed by setting",
         9,
         2100,
         2970,
         1,
         0,
         600,
         600,
         1,
         0,
         0,
         {2100, 2970, 2100, 2970, 4960, 7015, 4960, 7015, 0, 0}},
        {"full bleed by box printing",
         9,
         2100,
         2970,
         2,
         0,
         600,
         600,
         0,
         16,
         1,
         {2970, 2100, 2970, 2100, 7015, 4960, 7015, 4960, 0, 0}},
        {"box printing without saving keeps margins",
         9,
         2100,
         2970,
         1,
         0,
         600,
         600,
         0,
         15,
         0,
         {2100, 2970, 2060, 2910, 4960, 7015, 4960 - 96 - 101, 7015 - 99 - 103, 96, 99}},
        {"size and margin rows, portrait",
         8,
         2970,
         4200,
         1,
         0,
         600,
         600,
         0,
         0,
         0,
         {2970, 4200, 2930, 4140, 7000, 9900, 7000 - 120, 9900 - 140, 50, 60}},
        {"rows per axis resolution",
         8,
         2970,
         4200,
         1,
         0,
         300,
         600,
         0,
         0,
         0,
         {2970, 4200, 2930, 4140, 3500, 9900, 3500 - 40, 9900 - 60, 10, 20}},
        {"size and margin rows, landscape",
         8,
         2970,
         4200,
         2,
         0,
         600,
         600,
         0,
         0,
         0,
         {4200, 2970, 4140, 2930, 9900, 7000, 9900 - 140, 7000 - 120, 80, 50}},
        {"rows with full bleed keep the row size",
         8,
         2970,
         4200,
         1,
         0,
         600,
         600,
         1,
         0,
         0,
         {2970, 4200, 2970, 4200, 7000, 9900, 7000, 9900, 0, 0}},
        {"no row at the resolution: computed size, no margins",
         8,
         2970,
         4200,
         1,
         0,
         1200,
         1200,
         0,
         0,
         0,
         {2970, 4200, 2930, 4140, 14031, 19842, 14031, 19842, 0, 0}},
        {"a paper without dot data",
         1,
         2159,
         2794,
         1,
         0,
         600,
         600,
         0,
         0,
         0,
         {2159, 2794, 2119, 2734, 5100, 6600, 5100, 6600, 0, 0}},
        {"a paper the table lacks",
         70,
         2159,
         2794,
         2,
         0,
         600,
         600,
         0,
         0,
         0,
         {2794, 2159, 2734, 2119, 6600, 5100, 6600, 5100, 0, 0}},
    };
    for (const Case& c : cases) {
        std::memset(work_.get(), 0, sizeof *work_);
        OEMDEV& dm = work_->DevMode.OEMDev;
        dm.nPaperSize = c.paper;
        dm.sizPaper = {c.width, c.length};
        // These margins shape only the printable size in 0.1 mm, such as 2100 - 10 - 30 = 2060.
        // The dot margins come from the model, so a paper without dot data has a reduced size in
        // 0.1 mm yet zero margins in dots.
        dm.rcMargin = {10, 20, 30, 40};
        dm.bLandscape270 = c.landscape270;
        dm.nResoH = c.resoH;
        dm.nResoV = c.resoV;
        dm.nFullBleed = c.fullBleed;
        dm.nOutputMethod = c.outputMethod;
        dm.bHDDSave = c.hddSave;
        PageGeometry g;
        BYTE scratch[16];
        // A nonzero fill, so that the check for zeros proves the call wrote all 16 bytes.
        std::memset(scratch, 0xee, sizeof scratch);
        Rdr_PageGeometry(&g, scratch, work_.get(), c.orientation);
        // Walks the structure as an array, which needs its ten values to be consecutive LONGs
        // starting at nPaperWidth. Adding or reordering a member means changing the expected
        // values and the loop count too.
        const LONG* got = &g.nPaperWidth;
        const LONG* want = &c.want.nPaperWidth;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << c.what << ", value " << i;
        for (BYTE b : scratch) EXPECT_EQ(b, 0) << c.what << ": the scratch area is cleared";
    }
}

// Full-bleed margins are the user paper's: its row at the resolution, else its millimetre margins in
// dots; none unless full bleed is chosen (or box printing saves the job).
TEST_F(PageGeometryTest, BleedMarginsAreTheModelsUnderFullBleed) {
    // The paper code stays 0 here, so the user paper's rows are used whatever paper the settings
    // name. At 400 dpi, 50 * 400 / 254 = 78.7 is expected as 78, but 80 gives 125.98 and is
    // expected as 126, so rounding the exact quotient down would not pass.
    struct Case {
        const char* what;
        LONG reso;
        SHORT fullBleed, outputMethod;
        BYTE hddSave;
        LONG want[4];
    } cases[] = {
        {"no full bleed", 600, 0, 0, 0, {0, 0, 0, 0}},
        {"the row at 600 dpi", 600, 1, 0, 0, {5, 6, 7, 8}},
        {"the row at 300 dpi", 300, 1, 0, 0, {1, 2, 3, 4}},
        {"no row: 0.1 mm in dots", 400, 1, 0, 0, {78, 94, 110, 126}},
        {"box printing that saves the job", 600, 0, 16, 1, {5, 6, 7, 8}},
        {"box printing that does not save", 600, 0, 15, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(work_.get(), 0, sizeof *work_);
        OEMDEV& dm = work_->DevMode.OEMDev;
        dm.nFullBleed = c.fullBleed;
        dm.nOutputMethod = c.outputMethod;
        dm.bHDDSave = c.hddSave;
        // Starting from -1 shows that zero margins are written and not merely left alone.
        LONG m[4] = {-1, -1, -1, -1};
        Rdr_BleedMargins(work_.get(), m, c.reso);
        EXPECT_EQ(std::vector<LONG>(m, m + 4), std::vector<LONG>(c.want, c.want + 4));
    }
    // Without model data there are none.
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    // Full bleed is on, so with the model loaded this call would give 5, 6, 7, 8; the zeros can
    // only come from its absence.
    work_->DevMode.OEMDev.nFullBleed = 1;
    LONG m[4] = {-1, -1, -1, -1};
    Rdr_BleedMargins(work_.get(), m, 600);
    EXPECT_EQ(std::vector<LONG>(m, m + 4), std::vector<LONG>(4, 0));
}

TEST_F(PageGeometryTest, OverlayFormPerSheet) {
    auto pdev = std::make_unique<RDR_PDEV>();
    // The settings are reached through this pointer, so it must refer to the device's own block,
    // which dm edits below.
    pdev->pdmWork = &pdev->dmWork;
    OEMDEV& dm = pdev->dmWork.DevMode.OEMDev;
    // The side being printed is sides + 1. The overlay kinds are 2 for every side, 3 for the
    // first, 4 for even and 5 for odd ones. With duplex 1 two counts make one step: after 2 counts
    // the second step begins, which is even and gets the form, whereas with duplex 2 the same
    // count means side 3 and gets none.
    struct Case {
        const char* what;
        BYTE overlay, enable2p, duplex, createForm;
        SHORT formPos;
        DWORD sides;  // sides printed before this one
        LONG form;
    } cases[] = {
        {"every side", 2, 0, 2, 0, 4, 0, 4},
        {"every side, later sheet", 2, 0, 2, 0, 4, 5, 4},
        {"second form from side 2 on: side 1", 2, 1, 2, 0, 4, 0, 4},
        {"second form from side 2 on: side 2", 2, 1, 2, 0, 4, 1, 6},
        {"first side only: side 1", 3, 0, 2, 0, 4, 0, 4},
        {"first side only: side 2", 3, 0, 2, 0, 4, 1, -1},
        {"even sides: side 2", 4, 0, 2, 0, 4, 1, 4},
        {"even sides: side 3", 4, 0, 2, 0, 4, 2, -1},
        {"odd sides: side 3", 5, 0, 2, 0, 4, 2, 4},
        {"odd sides: side 2", 5, 0, 2, 0, 4, 1, -1},
        {"one-sided jobs count sides in pairs", 4, 0, 1, 0, 4, 2, 4},
        {"one-sided jobs count sides in pairs, odd", 4, 0, 1, 0, 4, 1, -1},
        {"an unknown kind places nothing", 6, 0, 2, 0, 4, 0, -1},
        {"no form chosen", 2, 0, 2, 0, -1, 0, -1},
        {"a capture places nothing", 2, 0, 2, 1, 4, 0, -1},
    };
    for (const Case& c : cases) {
        std::memset(&dm, 0, sizeof dm);
        dm.bOverlay = 1;
        dm.nOverlay = c.overlay;
        dm.bEnable2p = c.enable2p;
        dm.nDuplex = c.duplex;
        dm.bCreateForm = c.createForm;
        dm.nFormListPos = c.formPos;
        // Differs from the first form's 4, so the result tells which of the two was picked.
        dm.nFormListPos2p = 6;
        pdev->nSideCount = c.sides;
        EXPECT_EQ(Rdr_SheetOverlayForm(pdev.get()), c.form) << c.what;
    }
    // Clearing the settings leaves bOverlay at 0, while the kind and form set next would otherwise
    // place form 4.
    std::memset(&dm, 0, sizeof dm);
    dm.nOverlay = 2;
    dm.nFormListPos = 4;
    EXPECT_EQ(Rdr_SheetOverlayForm(pdev.get()), -1) << "the overlay is off";
}

}  // namespace

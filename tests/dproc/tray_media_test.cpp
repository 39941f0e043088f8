// A device's report of one tray put into its paper-source row: each name through the media-type lists,
// a size the device names as an output size, the unknown items, and what the model's media dialog kind
// lets the device set. Once as the device request takes it, once as the Configure page does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/devconfig.h"
#include "dproc_fixture.h"
#include "media_lists.h"
#include "zpd_reader.h"

namespace {

const char* const kMedia = R"zpd(key OutPaperSize out_paper
  default OutPaperAuto
  item name=OutPaperAuto text="Auto" code=356
  item name=OutA3 text="A3" code=8
  item name=OutA4 text="A4" code=9
  item name=OutB4_JIS text="B4" code=12
end
key MediaWeight short_option
  default Weight62_71
  item name=Weight62_71 text="62-71 g/m2" value=1
  item name=Weight92_130 text="92-130 g/m2" value=3
end
key MediaColor short_option
  default White
  item name=White text="White" value=1
  item name=Yellow text="Yellow" value=3
end
key MediaPrePunched short_option
  default Punch_OFF
  item name=Punch_OFF text="Not Pre-punched" value=0
  item name=Punch_ON text="Pre-punched" value=1
end
key MediaType_WeightUnitDoc short_option
  default WeightUnit_g_m2
  item name=WeightUnit_g_m2 text="g/m2"
  item name=WeightUnit_Lb_Bondx500 text="lb Bond"
end
key MediaTypeList_Size text
  item name=MediaTypeList_Size_Unknown text="Unknown Size"
end
key MediaTypeList_Orient text
  item name=MediaTypeList_Portrait text="Portrait"
  item name=MediaTypeList_Landscape text="Landscape"
  item name=MediaTypeList_Orient_Unknown text="Unknown"
end
key MediaTypeList_Type text
  item name=MediaTypeList_Type_Unknown text="Unknown Type"
end
key MediaTypeList_Color text
  item name=MediaTypeList_Color_Unknown text="Unknown Color"
end
key MediaTypeList_Hole text
  item name=MediaTypeList_Hole_Unknown text="Unknown"
end
)zpd";

struct Report {
    const char* size;
    const char* direction;
    const char* type;
    const char* weight;
    const char* colour;
    const char* hole;
};

InputTrayStatus Tray(const Report& r) {
    InputTrayStatus t = {};
    std::strcpy(t.szPaperSize, r.size);
    std::strcpy(t.szDirection, r.direction);
    std::strcpy(t.szMediaType, r.type);
    std::strcpy(t.szWeight, r.weight);
    std::strcpy(t.szColor, r.colour);
    std::strcpy(t.szHole, r.hole);
    std::strcpy(t.szWeightUnit, "WeightUnit_Lb_Bondx500");
    t.nPaperProfile = 12;
    std::memcpy(t.szPaperProfile, u"Glossy 120", sizeof u"Glossy 120");
    std::memcpy(t.szName, u"Letterhead", sizeof u"Letterhead");
    return t;
}

// A row as it stood before the device answered: A4 portrait plain, weight 1, white, not punched.
DevOptionTrayInfo Before() {
    DevOptionTrayInfo row = {};
    row.nPaperSize = 9;
    row.nPaperDir = 1;
    row.nPaperType = 1;
    row.nPaperWeight = 1;
    row.nPaperColor = 1;
    row.nPaperPrePunched = 0;
    row.nEntryNameIndex = -2;
    return row;
}

struct Row {
    LONG size, dir, type, weight, colour, hole;
};
Row Values(const DevOptionTrayInfo& r) {
    return {r.nPaperSize, r.nPaperDir, r.nPaperType, r.nPaperWeight, r.nPaperColor, r.nPaperPrePunched};
}
std::string Show(const Row& r) {
    return std::to_string(r.size) + " " + std::to_string(r.dir) + " " + std::to_string(r.type) + " " +
           std::to_string(r.weight) + " " + std::to_string(r.colour) + " " + std::to_string(r.hole);
}

class TrayMedia : public dt::ServicesTest {
protected:
    // The model with the given media dialog kinds and paper profiles, and its media-type lists.
    void Use(const std::string& features) {
        const mt::Bytes bytes = mt::Compile(dt::ModelSource(features) + kMedia);
        file_.reset(ZpdOpen(Wide(Write(bytes)).c_str()));
        ASSERT_NE(file_, nullptr);
        media_.reset(LoadFeatureOptionLists(file_.get()));
        ASSERT_NE(media_, nullptr);
        FreeMediaTypeLists(lists_);
        lists_ = BuildMediaTypeLists(file_.get(), media_.get());
        ASSERT_NE(lists_, nullptr);
    }
    void TearDown() override {
        FreeMediaTypeLists(lists_);
        lists_ = nullptr;
        dt::ServicesTest::TearDown();
    }
    mt::File file_;
    mt::Model media_;
    MediaTypeLists* lists_ = nullptr;
};

const Report kFull = {"OutA3", "MediaTypeList_Landscape", "Heavy", "Weight92_130", "Yellow", "Punch_ON"};
const Report kEmpty = {"", "", "", "", "", ""};
const Report kStrange = {"OutA0", "Sideways", "Vellum", "Weight1_2", "Mauve", "Punch_MAYBE"};

TEST_F(TrayMedia, TheDeviceRequestTakesEveryNameAListBears) {
    Use("MediaPaperProfile = Enable\nDlg_DefaultMediaType = TYPE2");
    const struct {
        const char* what;
        Report report;
        Row want;
        BOOL stored;
    } cases[] = {
        {"every name known; the size by its output name", kFull, {8, 2, 4, 3, 3, 1}, TRUE},
        {"the size by its paper name", {"A5", "", "", "", "White", ""}, {11, 1, 1, 1, 1, 0}, TRUE},
        {"an empty size and colour are unknown; the rest stay", kEmpty, {-1, 1, 1, 1, -1, 0}, TRUE},
        {"names no list bears change nothing", kStrange, {9, 1, 1, 1, 1, 0}, FALSE},
        {"an output size the papers do not have stays unmatched",
         {"OutB4_JIS", "x", "x", "x", "x", "x"},
         {9, 1, 1, 1, 1, 0},
         FALSE},
        {"the device's own unknown names",
         {"MediaTypeList_Size_Unknown", "MediaTypeList_Orient_Unknown", "x", "x", "MediaTypeList_Color_Unknown",
          "MediaTypeList_Hole_Unknown"},
         {-1, -1, 1, 1, -1, 255},
         TRUE},
    };
    for (const auto& c : cases) {
        DevOptionTrayInfo row = Before();
        const InputTrayStatus t = Tray(c.report);
        EXPECT_EQ(StoreRequestedTrayMedia(media_.get(), lists_, &row, &t), c.stored) << c.what;
        EXPECT_EQ(Show(Values(row)), Show(c.want)) << c.what;
        // Paper profiles on: the tray's profile comes along; the weight unit too (default-media dialog 2).
        EXPECT_EQ(row.nEntryNameIndex, 12) << c.what;
        EXPECT_EQ(std::u16string(row.szEntryName), u"Glossy 120") << c.what;
        EXPECT_EQ(row.byTrayFlag, 5) << c.what;
    }
    EXPECT_FALSE(StoreRequestedTrayMedia(model_.get(), nullptr, nullptr, nullptr));
}

TEST_F(TrayMedia, TheConfigurePageTakesWhatItsMediaDialogShows) {
    DevOptionTrayInfo builtIn = Before();
    builtIn.nPaperSize = 8;  // the built-in row: A3, landscape, heavy, weight 3, yellow, punched
    builtIn.nPaperDir = 2;
    builtIn.nPaperType = 4;
    builtIn.nPaperWeight = 3;
    builtIn.nPaperColor = 3;
    builtIn.nPaperPrePunched = 1;
    const struct {
        const char* what;
        const char* features;
        Report report;
        Row want;
    } cases[] = {
        {"kind 1 takes all six", "Dlg_MediaType = TYPE1", kFull, {8, 2, 4, 3, 3, 1}},
        {"kind 4 takes all six", "Dlg_MediaType = TYPE4", kFull, {8, 2, 4, 3, 3, 1}},
        {"kind 2 leaves the weight", "Dlg_MediaType = TYPE2", kFull, {8, 2, 4, 1, 3, 1}},
        {"kind 3 leaves weight, colour and hole", "Dlg_MediaType = TYPE3", kFull, {8, 2, 4, 1, 1, 0}},
        // Empty names: the list's unknown item where it has one; the weight list here has none (the
        // data gives it no text), so it takes the built-in row's value.
        {"empty names are the unknown items", "Dlg_MediaType = TYPE1", kEmpty, {-1, -1, -1, 3, -1, 255}},
        {"names no list bears change nothing", "Dlg_MediaType = TYPE1", kStrange, {9, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        Use(c.features);
        DevOptionTrayInfo row = Before();
        const InputTrayStatus t = Tray(c.report);
        const Row before = Values(row);
        EXPECT_EQ(TakeAcquiredTrayMedia(media_.get(), lists_, &builtIn, &row, &t), TRUE) << c.what;  // the name is new
        EXPECT_EQ(Show(Values(row)), Show(c.want)) << c.what << " (before: " << Show(before) << ")";
        // Without paper profiles the tray's paper name comes along instead.
        EXPECT_EQ(std::u16string(row.szPaperName), u"Letterhead") << c.what;
        EXPECT_EQ(row.nEntryNameIndex, -2) << c.what;
    }
    // The same report again changes nothing more.
    Use("Dlg_MediaType = TYPE1");
    DevOptionTrayInfo row = Before();
    const InputTrayStatus t = Tray(kFull);
    EXPECT_TRUE(TakeAcquiredTrayMedia(media_.get(), lists_, &builtIn, &row, &t));
    EXPECT_FALSE(TakeAcquiredTrayMedia(media_.get(), lists_, &builtIn, &row, &t));
    // With paper profiles, the profile instead of the name.
    Use("Dlg_MediaType = TYPE1\nMediaPaperProfile = Enable");
    row = Before();
    EXPECT_TRUE(TakeAcquiredTrayMedia(media_.get(), lists_, nullptr, &row, &t));
    EXPECT_EQ(row.nEntryNameIndex, 12);
    EXPECT_EQ(std::u16string(row.szPaperName), u"");
}

}  // namespace

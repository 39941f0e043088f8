// The printer view of the real ZELTOR_D: the option mask from the installed options, the layered
// picture for a bare engine, a finisher with a punch and a full line (against pictures looked at),
// the marks of the paper source and output tray, and the picture set behind the tables.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "device_options.h"
#include "devoption.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "raster.h"
#include "stored_picture.h"
#include "test_root.h"
#include "view/printer_view.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

constexpr int kWidth = 928, kHeight = 136;

// A model's device-option table: each option with its values, the first value selected unless set.
class Options {
public:
    Options& Add(const char* option, std::vector<const char*> values) {
        auto& list = values_.emplace_back();
        for (const char* v : values) {
            OptionItem item{};
            item.dwSize = sizeof item;
            std::strncpy(item.szName, v, sizeof item.szName - 1);
            for (size_t i = 0; v[i] && i < 47; ++i) item.szText[i] = static_cast<WCHAR>(v[i]);
            list.push_back(item);
        }
        list.push_back(OptionItem{});
        DeviceOptionRow row{};
        row.dwSize = sizeof row;
        std::strncpy(row.szName, option, sizeof row.szName - 1);
        rows_.push_back(row);
        return *this;
    }
    // Selects value `index` of the option added last.
    Options& Pick(LONG index) {
        picks_[rows_.size() - 1] = index;
        return *this;
    }
    const DeviceOptionRow* Table() {
        table_ = rows_;
        for (size_t i = 0; i < table_.size(); ++i) table_[i].pValues = values_[i].data();
        table_.push_back(DeviceOptionRow{});
        return table_.data();
    }
    const DEVOPTION* DevOption() {
        std::memset(&devOption_, 0, sizeof devOption_);
        devOption_.nOptionCount = static_cast<LONG>(rows_.size());
        for (auto [row, index] : picks_) devOption_.nOptionValue[row] = index;
        return &devOption_;
    }

private:
    std::vector<DeviceOptionRow> rows_, table_;
    std::vector<std::vector<OptionItem>> values_;
    std::map<size_t, LONG> picks_;
    DEVOPTION devOption_{};
};

// Every option the view knows, set to "not installed" (the last value) unless picked.
Options Machine(const std::map<std::string, LONG>& installed) {
    Options o;
    o.Add("OpMachine", {"TL8810", "TL8810S"});
    const std::vector<std::pair<const char*, std::vector<const char*>>> all = {
        {"OpInTrayUnit",
         {"OpInTrayUnit1", "OpInTrayUnit2", "OpInTrayUnit3", "OpInTrayUnit4", "OpInTrayUnit5", "DisOpInTrayUnit"}},
        {"OpPIInTrayUnit", {"OpPIInTrayUnit1", "DisOpPIInTrayUnit"}},
        {"OpMultiFoldUnit", {"OpMultiFoldUnit1", "OpMultiFoldUnit2", "DisOpMultiFoldUnit"}},
        {"OpStacker", {"OpStacker1", "OpStacker3", "OpStacker4", "DisOpStacker"}},
        {"OpStaplerUnit", {"OpStaplerUnit1", "DisOpStaplerUnit"}},
        {"OpSaddleUnit", {"SaddleUnit1", "DisSaddleUnit"}},
        {"OpSaddleKit", {"SaddleKit1", "DisSaddleKit"}},
        {"OpCoverSheetUnit", {"OpCoverSheetUnit1", "DisOpCoverSheetUnit"}},
        {"OpPerfectBinder", {"OpPerfectBinder1", "DisOpPerfectBinder"}},
        {"OpStreamPunch", {"OpStreamPunch1", "DisOpStreamPunch"}},
        {"OpRingBinder", {"OpRingBinder1", "DisOpRingBinder"}},
        {"OpRelayUnit", {"OpRelayUnit1", "OpRelayUnit2", "OpRelayUnit3", "DisOpRelayUnit"}},
    };
    for (const auto& [name, values] : all) {
        o.Add(name, values);
        auto it = installed.find(name);
        o.Pick(it != installed.end() ? it->second : static_cast<LONG>(values.size()) - 1);
    }
    return o;
}

class PrinterView : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string path = zt::BinDir() + "/ZELTOR_D.DLL";
        dd_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(dd_, nullptr);
        draw_ = reinterpret_cast<PFN_DrawPrinterView>(GetProcAddress(dd_, "DrawPrinterView"));
        ASSERT_NE(draw_, nullptr);
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = kWidth;
        bmi.bmiHeader.biHeight = -kHeight;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        target_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        ASSERT_NE(target_, nullptr);
        old_ = SelectObject(dc_, target_);
    }
    void TearDown() override {
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteObject(target_);
            DeleteDC(dc_);
        }
        if (dd_) FreeLibrary(dd_);
    }
    void Draw(Options& o, BYTE mode, const char* source = "", RECT r = {0, 0, kWidth, kHeight},
              void (*flags)(PrinterViewInfo&) = nullptr) {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        PrinterViewInfo info;
        std::memset(&info, 0, sizeof info);
        info.byMode = mode;
        info.pDeviceOptions = o.Table();
        info.pDevOption = o.DevOption();
        std::strncpy(info.szPaperSource, source, sizeof info.szPaperSource - 1);
        if (flags) flags(info);
        draw_(dc_, &r, &info);
    }
    uint32_t Pixel(int x, int y) const { return static_cast<const uint32_t*>(bits_)[y * kWidth + x] & 0xFFFFFFu; }
    bool Marked(int x, int y) const { return Pixel(x, y) == 0xFF8C1Au; }
    void ExpectAsStored(const std::string& name) {
        plat::raster::Surface shown = plat::raster::Surface::View(bits_, kWidth, kHeight, 32, kWidth * 4);
        const std::string stored = std::string(PRINTER_VIEW_PICTURES_DIR) + "/" + name + ".png";
        if (zt::UpdatingPictures()) {
            ASSERT_TRUE(plat::raster::WritePng(shown, stored));
            return;
        }
        EXPECT_TRUE(zt::LooksAsStored(shown, stored)) << name;
    }

    HMODULE dd_ = nullptr;
    PFN_DrawPrinterView draw_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP target_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

TEST(PrinterViewBits, TheInstalledOptionsGiveTheMask) {
    struct Case {
        std::map<std::string, LONG> installed;
        DWORD bits;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 0},
             {{{"OpStaplerUnit", 0}, {"OpStreamPunch", 0}}, 0x8010},
             {{{"OpInTrayUnit", 4}, {"OpMultiFoldUnit", 1}, {"OpStacker", 2}}, 0x100480},
             {{{"OpRelayUnit", 2},
               {"OpSaddleUnit", 0},
               {"OpPerfectBinder", 0},
               {"OpMultiFoldUnit", 0},
               {"OpStaplerUnit", 0}},
              0x84850},
         }) {
        Options o = Machine(c.installed);
        EXPECT_EQ(PrinterViewOptionBits(o.Table(), o.DevOption()), c.bits) << std::hex << c.bits;
    }
    // Names match without regard to case; an index past the option's values gives no bit.
    Options o;
    o.Add("opstaplerunit", {"OPSTAPLERUNIT1"}).Add("OpStacker", {"OpStacker1"}).Pick(5);
    EXPECT_EQ(PrinterViewOptionBits(o.Table(), o.DevOption()), 0x10u);
    EXPECT_EQ(PrinterViewOptionBits(nullptr, o.DevOption()), 0u);
}

TEST_F(PrinterView, ThePictureSetHoldsEveryBitmapTheTablesName) {
    const PrinterViewTables& t = GetPrinterViewTables();
    std::set<DWORD> ids = {101, 451, 452, 453, 454}, keys;
    for (size_t i = 0; i < t.feedCount; ++i)
        for (DWORD id : t.feed[i].dwBitmaps) ids.insert(id);
    for (size_t i = 0; i < t.finisherCount; ++i) {
        EXPECT_TRUE(keys.insert(t.finishers[i].dwKey).second) << "one row a key: " << std::hex << t.finishers[i].dwKey;
        EXPECT_EQ(t.finishers[i].dwKey & ~0xFFFF0u, 0u);
        for (DWORD id : t.finishers[i].dwBitmaps) ids.insert(id);
    }
    for (size_t i = 0; i < t.outputCount; ++i)
        for (const auto& op : t.outputs[i].ops) ids.insert(op.dwBitmap);
    for (size_t i = 0; i < t.markCount; ++i)
        for (const auto& op : t.marks[i].ops) ids.insert(op.dwBitmap);
    ids.erase(0);
    EXPECT_EQ(t.markCount, 27u);
    EXPECT_EQ(ids.size(), 520u) << "every bitmap of the view but the version logo";
    // Each is a bitmap resource of the canvas size (the drawing tests decode them).
    for (DWORD id : ids) {
        HRSRC res = FindResourceW(dd_, MAKEINTRESOURCEW(id), RT_BITMAP);
        ASSERT_NE(res, nullptr) << id;
        ASSERT_GE(SizeofResource(dd_, res), sizeof(BITMAPINFOHEADER)) << id;
        BITMAPINFOHEADER head{};
        std::memcpy(&head, LockResource(LoadResource(dd_, res)), sizeof head);
        EXPECT_EQ(head.biWidth, kWidth) << id;
        EXPECT_EQ(head.biHeight, kHeight) << id;
    }
    // The rows the view's layers are known by.
    auto row = [&](DWORD key) {
        std::vector<DWORD> out;
        for (size_t i = 0; i < t.finisherCount; ++i)
            if (t.finishers[i].dwKey == key)
                for (DWORD id : t.finishers[i].dwBitmaps)
                    if (id) out.push_back(id);
        return out;
    };
    EXPECT_EQ(row(0x10), (std::vector<DWORD>{104}));
    EXPECT_EQ(row(0x80), (std::vector<DWORD>{108}));
    EXPECT_EQ(row(0x100), (std::vector<DWORD>{109}));
    EXPECT_EQ(row(0x200), (std::vector<DWORD>{109, 132}));
    EXPECT_EQ(row(0x800), (std::vector<DWORD>{110}));
    EXPECT_EQ(row(0x4000), (std::vector<DWORD>{111}));
    EXPECT_EQ(row(0x400), (std::vector<DWORD>{109, 132, 136}));
    EXPECT_EQ(row(0x4010), (std::vector<DWORD>{111, 113}));
    EXPECT_EQ(row(0x4050), (std::vector<DWORD>{112, 115, 116}));
    EXPECT_EQ(row(0x84850), (std::vector<DWORD>{151, 218, 220, 233, 235, 236}));
}

// The pictures looked at: the engine alone, a stapler behind a stacker, the inserter in front of a
// folding unit and a stapler, and a long line behind the widest relay with the third feeder.
TEST_F(PrinterView, TheLayersFitTogetherAsStored) {
    Options bare = Machine({});
    Draw(bare, 0);
    EXPECT_EQ(Pixel(244, 60), 0xFFFFFFu) << "no unit left of the engine";
    ExpectAsStored("printer_view_bare");

    Options stacker = Machine({{"OpStaplerUnit", 0}, {"OpStacker", 0}});
    Draw(stacker, 1, "InTray2", {0, 0, kWidth, kHeight}, [](PrinterViewInfo& i) { i.bOutput[7] = 1; });
    EXPECT_TRUE(Marked(444, 110)) << "tray 2";
    EXPECT_TRUE(Marked(289, 36)) << "the stapler's top tray";
    ExpectAsStored("printer_view_stacker");

    Options inserter = Machine({{"OpPIInTrayUnit", 0}, {"OpMultiFoldUnit", 0}, {"OpStaplerUnit", 0}});
    Draw(inserter, 1, "", {0, 0, kWidth, kHeight}, [](PrinterViewInfo& i) { i.bInserterCover[1] = 1; });
    EXPECT_TRUE(Marked(384, 22)) << "a cover from the inserter's second tray";
    ExpectAsStored("printer_view_inserter");

    Options full = Machine({{"OpInTrayUnit", 4},
                            {"OpRelayUnit", 2},
                            {"OpPerfectBinder", 0},
                            {"OpCoverSheetUnit", 0},
                            {"OpMultiFoldUnit", 0},
                            {"OpStacker", 0},
                            {"OpStaplerUnit", 0}});
    Draw(full, 1, "InTray10", {0, 0, kWidth, kHeight}, [](PrinterViewInfo& i) { i.bOutput[3] = 1; });
    EXPECT_TRUE(Marked(704, 90)) << "tray 10 in the third feeder";
    EXPECT_TRUE(Marked(244, 90)) << "the first stacker, behind the relay";
    ExpectAsStored("printer_view_full");
}

// The pages scroll their pane to the canvas's middle: the engine with its panel and lamp stands inside
// the part a document page's pane shows there (141 dialog units, 2 pixels of margin on each side).
TEST_F(PrinterView, TheEngineStandsWholeInTheMiddleThePanesShow) {
    Options bare = Machine({});
    Draw(bare, 0);
    int left = kWidth, right = -1;
    for (int y = 24; y < kHeight; ++y)  // below the caption
        for (int x = 0; x < kWidth; ++x)
            if (Pixel(x, y) != 0xFFFFFFu) left = std::min(left, x), right = std::max(right, x);
    const int shown = 141 * 3 / 2 - 4;
    EXPECT_GE(left, kWidth / 2 - shown / 2);
    EXPECT_LT(right, kWidth / 2 + shown / 2);
    EXPECT_GT(right - left, 100) << "the engine is drawn";
}

// The tables hold the machine's finishing lines, every combination of the default model's finishing
// options among them (so the view is never drawn without its finishers), and each output key has the
// rows the view's table gives it.
TEST_F(PrinterView, TheTablesHoldEveryLineTheModelOffers) {
    const PrinterViewTables& t = GetPrinterViewTables();
    EXPECT_EQ(t.finisherCount, 622u);
    EXPECT_EQ(t.outputCount, 706u);
    std::map<DWORD, int> rows;
    for (size_t i = 0; i < t.outputCount; ++i) ++rows[t.outputs[i].dwKey];
    const std::map<DWORD, int> expected = {
        {0x1, 5},      {0x2, 20},    {0x8, 18},    {0x10, 18},    {0x20, 8},     {0x40, 8},      {0x80, 26},
        {0x400, 83},   {0x800, 83},  {0x1000, 35}, {0x2000, 5},   {0x4000, 5},   {0x8000, 76},   {0x10000, 88},
        {0x20000, 88}, {0x40000, 5}, {0x80000, 5}, {0x100000, 5}, {0x200000, 4}, {0x400000, 39}, {0x800000, 82}};
    EXPECT_EQ(rows, expected);
    std::set<DWORD> keys;
    for (size_t i = 0; i < t.finisherCount; ++i) keys.insert(t.finishers[i].dwKey);
    // The default model offers the stapler, the booklet maker, the folding unit (two kinds), up to three
    // stackers, the perfect binder and the cover sheet unit, in any combination.
    for (DWORD stapler : {0u, 0x10u})
        for (DWORD saddle : {0u, 0x800u})
            for (DWORD fold : {0u, 0x40u, 0x80u})
                for (DWORD stackers : {0u, 0x100u, 0x200u, 0x400u})
                    for (DWORD binder : {0u, 0x4000u})
                        for (DWORD cover : {0u, 0x2000u}) {
                            const DWORD key = stapler | saddle | fold | stackers | binder | cover;
                            if (!key) continue;
                            EXPECT_TRUE(keys.count(key)) << std::hex << key;
                        }
}

TEST_F(PrinterView, OnlyTheFirstOutputTheRecordNamesIsMarked) {
    Options o = Machine({{"OpStaplerUnit", 0}, {"OpStacker", 0}});
    // The stapler stands in the second slot: its top tray is at x 338..357, its stacker tray below.
    struct Case {
        void (*flags)(PrinterViewInfo&);
        bool top, stacker;
    };
    for (const Case& c : {Case{[](PrinterViewInfo& i) { i.bOutput[7] = 1; }, true, false},
                          Case{[](PrinterViewInfo& i) { i.bOutput[12] = 1; }, false, true},
                          Case{[](PrinterViewInfo& i) { i.bOutput[7] = i.bOutput[12] = 1; }, true, false},
                          Case{[](PrinterViewInfo& i) { i.bOutput[2] = 1; }, false, false},  // byte 57: not read
                          Case{nullptr, false, false}}) {
        Draw(o, 1, "", {0, 0, kWidth, kHeight}, c.flags);
        EXPECT_EQ(Marked(289, 36), c.top);
        EXPECT_EQ(Marked(289, 66), c.stacker);
    }
}

TEST_F(PrinterView, TheSourceIsMarkedOnlyOnTheDocumentPages) {
    Options o = Machine({{"OpInTrayUnit", 4}});
    Draw(o, 0, "InTray1");
    EXPECT_FALSE(Marked(444, 90));
    Draw(o, 1, "intray1");
    EXPECT_TRUE(Marked(444, 90));
    Draw(o, 1, "InTray11");
    EXPECT_TRUE(Marked(704, 110));
    // Trays 9 to 11 are marked only while the third feeder is there.
    Options two = Machine({{"OpInTrayUnit", 2}});
    Draw(two, 1, "InTray11");
    EXPECT_FALSE(Marked(704, 110));
    EXPECT_EQ(Pixel(704, 110), 0xFFFFFFu) << "no third feeder";
    Draw(two, 1, "InTray8");
    EXPECT_TRUE(Marked(644, 110));
}

TEST_F(PrinterView, AReversedRectangleIsDrawnWithItsWidth) {
    Options o = Machine({});
    Draw(o, 0, "", RECT{kWidth, 0, 0, kHeight});
    // The picture lands where a rectangle of that size would put it: the engine's frame.
    EXPECT_NE(Pixel(444, 80), 0xFFFFFFu);
    EXPECT_NE(Pixel(444, 80), 0u);
}

}  // namespace

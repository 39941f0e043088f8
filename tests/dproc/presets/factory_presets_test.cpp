// Factory presets: the real library installs the files that the model data lists as the printer's
// shared presets once, with the first default; and the helpers it is built from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "oemdev.h"
#include "stores/factory_presets.h"
#include "stores/preset_store.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Calls two entry points of the loaded ZELTOR_U.DLL, one taking a printer handle and one a printer
// name, and reads back what they wrote to the printer's data. The results are checked with the
// preset-list functions the test calls directly, so library and test meet only in that printer
// data. The install test needs its steps in order: clear the markers, install by handle, inspect
// the two records, then install again by name. The helper test needs no printer and works on
// strings alone.
typedef BOOL(WINAPI* PFN_ByHandle)(HANDLE);
typedef BOOL(WINAPI* PFN_ByName)(LPCWSTR);

// Owns the installed printer and the loaded library for one test. The two function pointers are
// valid only while lib_ stays loaded.
class FactoryPresets : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(u"Factory Printer", u"ZELTOR TL8810 PCL XL"));
        lib_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr);
        byHandle_ = reinterpret_cast<PFN_ByHandle>(GetProcAddress(lib_, "SetEasySetPresetByHandle"));
        byName_ = reinterpret_cast<PFN_ByName>(GetProcAddress(lib_, "SetEasySetPreset"));
        ASSERT_NE(byHandle_, nullptr);
        ASSERT_NE(byName_, nullptr);
    }
    void TearDown() override {
        printer_.Close();
        // gtest runs TearDown even after a fatal failure in SetUp, so lib_ may still be null here.
        if (lib_) FreeLibrary(lib_);
    }
    // Asks for the size with a null buffer first, then reads the value. An empty result means the
    // value is absent or could not be read.
    std::vector<BYTE> Data(const char16_t* name) {
        DWORD type = 0, need = 0;
        GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &need);
        std::vector<BYTE> out(need);
        if (need &&
            GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, out.data(), need, &need) != ERROR_SUCCESS)
            out.clear();
        return out;
    }
    zt::InstalledPrinter printer_;
    HMODULE lib_ = nullptr;
    PFN_ByHandle byHandle_ = nullptr;
    PFN_ByName byName_ = nullptr;
};

TEST_F(FactoryPresets, InstallOnceAsSharedPresetsWithTheFirstDefault) {
    // Both values must be gone before the install: the first is checked as newly written, the
    // second as still absent afterwards.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"SetEasySetPreset"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetFirstOEMDev"));
    ASSERT_TRUE(byHandle_(printer_));
    std::vector<BYTE> flag = Data(u"SetEasySetPreset");
    ASSERT_EQ(flag.size(), 4u);
    EXPECT_EQ(flag[0], 1);

    PresetList* list = CreatePresetList();
    // The count is asserted because the next lines follow pHead and pNext without a null check.
    ASSERT_EQ(LoadSharedPresets(list, printer_), 2u);
    const PresetRecord* twoUp = list->pHead;
    const PresetRecord* gray = twoUp->pNext;
    EXPECT_EQ(std::u16string(twoUp->header.name), u"2 Pages/Sheet");
    // The second file leaves its name and comment to the model data and takes the current language.
    EXPECT_EQ(std::u16string(gray->header.name), u"Black and White");
    EXPECT_NE(std::u16string(gray->header.comment).find(u"shades of gray"), std::u16string::npos);
    EXPECT_NE(std::u16string(gray->header.comment).find(u"\r\n"), std::u16string::npos);
    EXPECT_NE(gray->header.language[0], 0);
    for (const PresetRecord* r : {twoUp, gray}) {
        EXPECT_EQ(r->header.wDefaultMark, 1);
        EXPECT_EQ(r->header.wIconShown, 0);
        // While its group flag is 0, a group such as the copies is left alone when the preset is
        // applied.
        for (BYTE g : r->header.groupFlags) EXPECT_EQ(g, 0);
    }
    OEMDEV settings = {};
    ASSERT_TRUE(ReadPresetOEMDev(twoUp, &settings, nullptr));
    EXPECT_EQ(settings.bNup, 1);
    // nNup is 1 for two pages per sheet, so the field does not hold the page count itself.
    EXPECT_EQ(settings.nNup, 1);

    // No factory preset of this model is the first default; installing one writes it as such.
    EXPECT_TRUE(Data(u"EasySetFirstOEMDev").empty());
    ASSERT_TRUE(InstallFactoryPreset(printer_, twoUp));
    std::vector<BYTE> first = Data(u"EasySetFirstOEMDev");
    // The size must match exactly before the bytes are viewed as an OEMDEV.
    ASSERT_EQ(first.size(), sizeof(OEMDEV));
    const auto* firstDev = reinterpret_cast<const OEMDEV*>(first.data());
    EXPECT_EQ(firstDev->bNup, 1);
    EXPECT_EQ(firstDev->nNup, 1);
    EXPECT_EQ(firstDev->byPresetKind, PRESET_KIND_SHARED);
    EXPECT_EQ(std::u16string(firstDev->szPresetName), u"2 Pages/Sheet");
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetFirstOEMDev"));
    // twoUp and gray point into this list and must not be used after it.
    DestroyPresetList(list);

    // Once installed, nothing is written again: a store emptied meanwhile stays empty.
    DWORD zero = 0;
    // Setting the count to 0 is enough to empty the store, whatever chunks remain. The second call
    // still returns TRUE although it adds nothing.
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
    EXPECT_TRUE(byName_(u"Factory Printer"));
    list = CreatePresetList();
    EXPECT_EQ(LoadSharedPresets(list, printer_), 0u);
    DestroyPresetList(list);
    EXPECT_FALSE(byName_(u"No Such Printer"));
}

TEST(FactoryPresetHelpers, CommentEscapesAndModelMatch) {
    struct Esc {
        const char16_t* in;
        const char16_t* out;
    } escapes[] = {
        {u"a\\nb", u"a\r\nb"}, {u"a\\\\b", u"a\\b"}, {u"a\\rb", u"ab"}, {u"a\\qb", u"aqb"}, {u"end\\", u"end"},
    };
    // An escaped n becomes CR LF, an escaped r disappears, a doubled backslash becomes one, an
    // unknown escape keeps its letter, and a lone backslash at the end is dropped.
    for (const Esc& e : escapes) {
        WCHAR out[256];
        UnescapePresetComment(e.in, out);
        EXPECT_EQ(std::u16string(out), e.out) << std::string(e.in, e.in + 4).size();
    }
    // A long comment stops at 255 characters; a line break that no longer fits is left out.
    std::u16string longText(253, u'x');
    longText += u"\\nyz";
    WCHAR out[256];
    UnescapePresetComment(longText.c_str(), out);
    // The break after 253 characters is neither added nor split, and the yz behind it does not
    // move up into its place.
    EXPECT_EQ(std::u16string(out), std::u16string(253, u'x'));

    struct Model {
        const char16_t* model;
        const char16_t* driver;
        BOOL match;
    } models[] = {
        {u"ZELTOR TL8810", u"ZELTOR TL8810", TRUE},
        {u"ZELTOR TL8810", u"ZELTOR TL8810 Mono", TRUE},
        {u"ZELTOR TL8810", u"ZELTOR TL8820", FALSE},
        {u"ZELTOR TL8810 PS", u"ZELTOR TL8810", FALSE},
    };
    // The driver name may continue after the model, as with Mono, but a model longer than the
    // driver name, as with PS, does not match.
    for (const Model& m : models) EXPECT_EQ(FactoryPresetModelMatches(m.model, m.driver), m.match);
}

}  // namespace

// Fixtures of the settings-services tests: a small model compiled from source (papers, media, trays,
// resolutions, finishing, machines and device options), loaded through the model loader and handed
// to the library's state, a printer installed in a fresh machine root, and the records a sheet works
// on (driver DEVMODE, OEMDEV, DEVMODEEXT) built from the compiled defaults.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "default_settings.h"
#include "device_options.h"
#include "base/custom_paper_block.h"
#include "base/devmode_merge.h"
#include "installed_printer.h"
#include "model_data.h"
#include "model_fixture.h"
#include "page_record.h"
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace dt {

// The fixture model. Papers (0.1 mm): Letter, Legal (no feed flag), A3 (holds two A4 pages), A4,
// A5 and the user size (smallest 900 x 1390). extraFeatures are more FeatureSetting lines (a later
// line takes the place of the default line of the same name).
inline std::string WithFeatures(const std::string& base, const std::string& features);
inline std::string ModelSource(const std::string& extraFeatures = "") {
    return WithFeatures(R"zpd(settings FeatureSetting
  BindingEdge = Standard
  BookletPrint = Driver
  AdhesiveBind = Disable
  FeedDirection = Enable
  SetCustomPaper_Device = Disable
  DeviceCustomPaperDlgOpen = TYPE1
  UseLongLengthPaper = Enable
  UseLargeCustomPaper = Enable
  FixSecurePrint = Enable
  PPS_LVEditLines = 20

)zpd",
                        extraFeatures) +
           R"zpd(end
settings DevInfo
  PrintRatePPM = 60
  PrintRate = 55
  PrintRateUnit = PPM
  Staple = TRUE
  ColorDevice = TRUE
  dmColor = DMCOLOR_COLOR
end
settings PaperSizeFigure
  FigureType = MFP
end
key Copies
  range min=1 max=999 default=1
end
key UserPaper_Width
  range min=900 max=3200 default=2100
end
key UserPaper_Length
  range min=1390 max=4880 default=2970
end
key UserLongLengthPaper_Width
  range min=2100 max=3302 default=2100 min2=2100 max2=3302
end
key UserLongLengthPaper_Length
  range min=4881 max=13000 default=6000 min2=4881 max2=13000
end
key UserLargePaper_Width
  range min=3000 max=3302 default=3302 min2=3000 max2=3302
end
key UserLargePaper_Length
  range min=1820 max=4880 default=4880 min2=1820 max2=4880
end
key PaperSize paper
  default A4
  item name=Letter text="Letter" code=1 width=2159 length=2794 margins=[42 42 42 42] area_switch=1 feed_dir=1 countries=[1 2]
  item name=Legal text="Legal" code=5 width=2159 length=3556 margins=[40 41 42 43] area_switch=1
  item name=A3 text="A3" code=8 width=2970 length=4200 margins=[0 0 0 0] area_switch=1 feed_dir=2 alt1_name=A4 alt1_words=[2100 2970 2] alt1_text="A4,2UP"
  item name=A4 text="A4" code=9 width=2100 length=2970 margins=[0 0 0 0] area_switch=1 feed_dir=1 countries=[44 49 81]
  item name=A5 text="A5" code=11 width=1480 length=2100 margins=[30 30 30 30] area_switch=1 feed_dir=1
  item name=UserPaper text="Custom Size" code=256 width=900 length=1390 max_width=3302 max_length=13000 margins=[50 50 50 50] area_switch=1
end
key MediaType option
  default Plain
  item name=Plain text="Plain" value=1 param="PLAIN"
  item name=Heavy text="Heavyweight" value=4 param="HEAVY"
  item name=Film text="Transparency" value=-3 param="FILM"
end
key InTray option
  default InTrayAuto
  item name=InTrayAuto text="Auto Select" value=7 word24=1 param="AUTO"
  item name=InTray1 text="Tray 1" value=257 word24=1 param="TRAY1"
  item name=InTray2 text="Tray 2" value=258 word24=1 param="TRAY2"
end
key Resolution resolution
  default Reso600
  item name=Reso600 text="600 dpi" reso_h=600 reso_v=600 reso_hv=848 bits=24
  item name=Reso600b text="600 dpi (1 bit)" reso_h=600 reso_v=600 reso_hv=848 bits=1
  item name=Reso1200 text="1200 dpi" reso_h=1200 reso_v=1200 reso_hv=1697 bits=24
  item name=Reso1200x600 text="1200 x 600 dpi" reso_h=1200 reso_v=600 reso_hv=1342 bits=24
end
key Staple short_option
  default StapleOff
  item name=StapleOff text="Off" value=0
  item name=StapleLeft text="Left" value=1
  item name=StapleRight text="Right" value=2
end
key HolePunch short_option
  default PunchOff
  item name=PunchOff text="Off" value=0
  item name=Punch2 text="2 Holes" value=5
end
key MachineInfo machine_group
  item name=TL8810 entries=[
    {name=PrintRate value="80"}
    {name=PrintRateUnit value="IPM"}
    {name=PrintRatePPM value="82"}
  ]
  item name=TL6600 entries=[
    {name=Colour value="CMYK"}
    {name=PrintRatePPM_Mono value="66"}
  ]
end
kind device_option 28
  name str8 @0
  text wstr @8
end
key DeviceOption device_option
  item name=OpMachine text="Machine"
  item name=OpStaplerUnit text="Finisher"
  item name=OpFixSecurePrint text="Secure Print Only"
end
key OpMachine text
  default TL8810
  item name=TL8810 text="TL8810"
  item name=TL6600 text="TL6600"
  item name=TL4400 text="TL4400"
end
key OpStaplerUnit text
  default EnaOpStaplerUnit
  item name=EnaOpStaplerUnit text="Installed"
  item name=DisOpStaplerUnit text="Not Installed"
end
key OpFixSecurePrint text
  default DisOpFixSecurePrint
  item name=DisOpFixSecurePrint text="Off"
  item name=EnaOpFixSecurePrint text="On"
end
)zpd";
}

inline std::string WithFeatures(const std::string& base, const std::string& features) {
    auto keyOf = [](const std::string& line) {
        const size_t b = line.find_first_not_of(' '), e = line.find_first_of(" =", b);
        return b == std::string::npos ? std::string() : line.substr(b, e - b);
    };
    std::vector<std::string> overrides;
    for (size_t at = 0; at < features.size();) {
        const size_t end = features.find('\n', at);
        overrides.push_back(features.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? features.size() : end + 1;
    }
    std::string out;
    for (size_t at = 0; at < base.size();) {
        const size_t end = base.find('\n', at);
        const std::string line = base.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? base.size() : end + 1;
        bool replaced = false;
        for (const auto& o : overrides) replaced = replaced || (!keyOf(line).empty() && keyOf(o) == keyOf(line));
        if (!replaced) out += line + "\n";
    }
    for (const auto& o : overrides)
        if (!o.empty()) out += o + "\n";
    return out;
}

inline const WCHAR* kPrinter = u"Test Printer";

// Paper rows by code, for tests that need to change a row of the loaded model.
inline PaperSizeRecord* Row(ModelData* m, LONG code) {
    for (PaperSizeRecord* r = m->pPaperSize; r && r->szName[0]; ++r)
        if (r->nValue == code) return r;
    return nullptr;
}

class ServicesTest : public mt::ModelTest {
protected:
    void SetUp() override {
        PlatSetLocale(0x0409);
        PlatSetVersion(6, 1, 7601);
        LoadModel(ModelSource());
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter));
        Reset();
    }
    void TearDown() override {
        printer_.Close();
        ProcResetState();
        FreeDeviceOptionTable(table_);
        table_ = nullptr;
    }

    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    // Compiles and loads the model, writes its file where the library looks for it, and hands it
    // with its device-option table and the compiled defaults to the library's state.
    void LoadModel(const std::string& source) { LoadModelBytes(mt::Compile(source)); }
    // The same with a model file as it is, e.g. the one the build ships.
    void LoadModelBytes(const mt::Bytes& bytes) {
        ProcResetState();
        FreeDeviceOptionTable(table_);
        const std::string path = Write(bytes);
        folder_ = Wide(path.substr(0, path.rfind('/') + 1));
        mt::File f(ZpdOpen(Wide(path).c_str()));
        ASSERT_NE(f, nullptr);
        model_.reset(LoadFeatureOptionLists(f.get()));
        ASSERT_NE(model_, nullptr);
        FillCompiledOemDevDefaults(&builtInOemDev_);
        FillCompiledDevOptionDefaults(&builtInDevOption_);
        table_ = BuildDeviceOptionTable(f.get(), model_.get(), &builtInDevOption_);
        ProcSetModuleFolder(folder_.c_str());
        ProcSetRecords({model_.get(), table_, &builtInOemDev_, &builtInDevOption_, nullptr});
        ProcSetDeviceCapsHook(nullptr);
    }

    // A fresh work record as the user-interface core builds it.
    void Reset() {
        std::memset(&work_, 0, sizeof work_);
        DEVMODEW& dm = work_.DevMode.dmPublic;
        dm.dmSpecVersion = DM_SPECVERSION;
        dm.dmDriverVersion = 0x0100;
        dm.dmSize = sizeof(DEVMODEW);
        dm.dmDriverExtra = DRIVERDEVMODE_EXTRA;
        dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                      DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_MEDIATYPE;
        work_.DevMode.OEMDev.hPrinter = printer_;
        ResetDocDMode(model_.get(), &dm, &work_.DevMode.OEMDev, FALSE, kPrinter);
        std::memset(&work_.DevModeExt, 0, sizeof work_.DevModeExt);
        std::memcpy(&work_.DevModeExt.DevOption, &builtInDevOption_, sizeof(DEVOPTION));
    }

    ModelData* model() { return model_.get(); }
    DEVMODEW& dm() { return work_.DevMode.dmPublic; }
    OEMDEV& oem() { return work_.DevMode.OEMDev; }
    DEVMODEEXT& ext() { return work_.DevModeExt; }

    void SetData(const WCHAR* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), type,
                                  static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    mt::Model model_;
    DeviceOptionRow* table_ = nullptr;
    OEMDEV builtInOemDev_;
    DEVOPTION builtInDevOption_;
    std::u16string folder_;
    zt::InstalledPrinter printer_;
    DevModeWork work_;
};

// A sheet page's parameter as the user-interface core hands it over: in the page record's lParam, a new
// zeroed session working on `devMode` for `printer`. The session lives as long as what is returned.
inline std::unique_ptr<SheetSession> AttachSession(SheetPage* page, DriverDevMode* devMode = nullptr,
                                                   HANDLE printer = nullptr) {
    auto session = std::make_unique<SheetSession>();
    session->hPrinter = printer;
    session->pDevMode = devMode;
    page->pSession = session.get();
    return session;
}

// A custom-paper block ("CustomPaperData") with entries of the first and the second list.
struct CustomPaper {
    std::u16string name;
    LONG widthUm, lengthUm;
    WORD code;
};
inline std::vector<BYTE> CustomPaperBlock(const std::vector<CustomPaper>& first,
                                          const std::vector<CustomPaper>& second) {
    std::vector<BYTE> block(CUSTOM_PAPER_BLOCK_SIZE, 0);
    const WORD counts[2] = {static_cast<WORD>(first.size()), static_cast<WORD>(second.size())};
    std::memcpy(block.data(), counts, sizeof counts);
    size_t slot = 0;
    for (const auto* list : {&first, &second})
        for (const CustomPaper& p : *list) {
            BYTE* e = block.data() + 4 + CUSTOM_PAPER_ENTRY_SIZE * slot++;
            std::memcpy(e, p.name.c_str(), std::min<size_t>(p.name.size(), 35) * 2);
            std::memcpy(e + 72, &p.widthUm, 4);
            std::memcpy(e + 76, &p.lengthUm, 4);
            std::memcpy(e + 96, &p.code, 2);
        }
    return block;
}

}  // namespace dt

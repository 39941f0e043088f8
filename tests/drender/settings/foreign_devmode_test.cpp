// DEVMODEs the driver did not make: the private part of a driver DEVMODE changed and its checksum
// renewed (a plain word sum any application can make), printed through the rendering core's entry
// points. The settings are brought into the model at enable, so each job prints a stream the
// interpreter renders, with every page operator's arguments ones the stream format allows.
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "document_fixture.h"
#include "job_settings.h"
#include "model_data.h"
#include "oemdev.h"
#include "pclxl_tags.h"
#include "private_devmode.h"

namespace {

class ForeignDevMode : public zt::DocumentTest {
protected:
    ForeignDevMode() : DocumentTest(u"Foreign DevMode") {}
    void SetUp() override { InstallBuiltCore(); }

    // The printer's fresh defaults as a driver DEVMODE, changed by `change`, its checksum renewed.
    std::unique_ptr<DevModeWork> Changed(const std::function<void(OEMDEV&)>& change) {
        auto work = std::make_unique<DevModeWork>();
        EXPECT_TRUE(Rdr_ReadPrivateDevMode(work.get(), printer_, const_cast<LPWSTR>(printerName_)));
        change(work->DevMode.OEMDev);
        OEMDevStoreChecksum(&work->DevMode.OEMDev);
        EXPECT_TRUE(IsDriverDevModeLayout(&work->DevMode.dmPublic))
            << "the changed DEVMODE still passes as the driver's";
        return work;
    }
};

// The MediaSize values the stream format enumerates (and the interpreter reads).
bool StandardMediaSize(int64_t v) { return (v >= 0 && v <= 21) || v == 96; }

TEST_F(ForeignDevMode, ChangedPrivateFieldsPrintACleanStream) {
    struct Case {
        const char* what;
        std::function<void(OEMDEV&)> change;
    };
    const Case cases[] = {
        {"output paper 0", [](OEMDEV& s) { s.nOutPaperSize = 0; }},
        {"output paper 2", [](OEMDEV& s) { s.nOutPaperSize = 2; }},
        {"output paper 4095", [](OEMDEV& s) { s.nOutPaperSize = 4095; }},
        {"output paper -1", [](OEMDEV& s) { s.nOutPaperSize = -1; }},
        {"scale -1", [](OEMDEV& s) { s.nScale = -1, s.bScaleAuto = 0; }},
        {"scale -32768", [](OEMDEV& s) { s.nScale = SHRT_MIN, s.bScaleAuto = 0; }},
        {"user paper inch width INT_MAX",
         [](OEMDEV& s) {
             s.byUnitInUserDefPaper = 1, s.sizInUserDefPaperIN.cx = INT_MAX, s.sizInUserDefPaperIN.cy = INT_MIN;
         }},
        {"user paper inch width INT_MIN",
         [](OEMDEV& s) {
             s.byUnitInUserDefPaper = 1, s.sizInUserDefPaperIN.cx = INT_MIN, s.sizInUserDefPaperIN.cy = INT_MAX;
         }},
        {"user paper mm width -32768",
         [](OEMDEV& s) { s.sizInUserDefPaperMM.cx = SHRT_MIN, s.sizInUserDefPaperMM.cy = SHRT_MAX; }},
        {"paper, tray and media not offered",
         [](OEMDEV& s) { s.nPaperSize = 4095, s.nDefaultSource = -7, s.nMediaType = 30000, s.sizPaper.cx = -5; }},
        {"a tray profile's paper not offered",
         [](OEMDEV& s) { s.nOutPaperSize = 359, s.InTrayPPFValue.nPPFIndex = 3, s.InTrayPPFValue.nPPFPaper = 77; }},
        {"orientation, duplex and resolution out of range",
         [](OEMDEV& s) { s.nOrientation = 9, s.nDuplex = 0, s.byResolution = 77, s.nResoH = -600, s.nResoV = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DevModeWork> app = Changed(c.change);
        RDR_PDEV* pdev = EnableForJob(&app->DevMode.dmPublic);
        ASSERT_NE(pdev, nullptr);
        reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;  // the page as one valid band
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(StartPage());
        ASSERT_TRUE(SendPage());
        ASSERT_TRUE(EndDoc()) << "the job ends as printed";

        const std::string spooled = Spooled();
        const size_t xl = spooled.find(") HP-PCL XL");
        ASSERT_NE(xl, std::string::npos) << "the job has its stream";
        const zt::XlStream s = zt::DecodeXl(spooled.substr(xl));
        ASSERT_GE(s.Count(0x43), 1u) << "a page was begun";
        for (const zt::XlOperator& op : s.ops) {
            if (op.code == 0x43) {
                EXPECT_TRUE(StandardMediaSize(op.Int(XL_ATTR_MEDIA_SIZE))) << op.Int(XL_ATTR_MEDIA_SIZE);
            }
            if (op.code == 0x77) {
                const zt::XlAttr* scale = op.Find(XL_ATTR_PAGE_SCALE);
                ASSERT_NE(scale, nullptr);
                for (float f : scale->value.reals) EXPECT_GT(f, 0.0f);
            }
        }
        const std::string pjl = Spooled();
        const size_t custom = pjl.find("QZCUSTOMPAPER=");
        if (custom != std::string::npos) {
            // Number, unit, width and length: each within the user-paper limits, none negative or huge.
            const std::string line = pjl.substr(custom, pjl.find('\n', custom) - custom);
            EXPECT_EQ(line.find('-'), std::string::npos) << line;
            EXPECT_EQ(line.find("2147483"), std::string::npos) << line;
        }
        const zt::Rendered r = RenderSpooled("foreign", 50, "bbox");
        if (r.available) {
            EXPECT_TRUE(r.ok) << r.output;
        }
    }
}

// A record the driver made is already within the model: bringing it in changes nothing, and a field
// out of it goes back to the default or into its range.
TEST_F(ForeignDevMode, SettingsComeBackIntoTheModel) {
    std::unique_ptr<DevModeWork> defaults = Changed([](OEMDEV&) {});
    const OEMDEV& d = defaults->DevMode.OEMDev;
    OEMDEV same = d;
    EXPECT_EQ(Rdr_BringSettingsIntoModel(&same, &d), 0);
    EXPECT_EQ(std::memcmp(&same, &d, sizeof d), 0);

    const ModelData* m = Rdr_Model();
    ASSERT_NE(m, nullptr);
    struct Case {
        const char* what;
        std::function<void(OEMDEV&)> change;
        std::function<bool(const OEMDEV&)> holds;
    };
    const Case cases[] = {
        {"output paper not offered takes the default", [](OEMDEV& s) { s.nOutPaperSize = 0; },
         [&d](const OEMDEV& s) { return s.nOutPaperSize == d.nOutPaperSize; }},
        {"an offered output paper stays", [](OEMDEV& s) { s.nOutPaperSize = 9; },
         [](const OEMDEV& s) { return s.nOutPaperSize == 9; }},
        {"a negative zoom is clamped", [](OEMDEV& s) { s.nScale = -32768; },
         [m](const OEMDEV& s) { return s.nScale == m->Zoom_Min; }},
        {"a huge zoom is clamped", [](OEMDEV& s) { s.nScale = 32767; },
         [m](const OEMDEV& s) { return s.nScale == m->Zoom_Max; }},
        {"no copies is one copy at least", [](OEMDEV& s) { s.nCopies = 0; },
         [m](const OEMDEV& s) { return s.nCopies == (m->Copies_Min > 0 ? m->Copies_Min : 1); }},
        {"a user width is clamped", [](OEMDEV& s) { s.sizInUserDefPaperIN.cx = INT_MAX; },
         [](const OEMDEV& s) { return s.sizInUserDefPaperIN.cx > 0 && s.sizInUserDefPaperIN.cx < 100000; }},
        {"a paper size is kept positive", [](OEMDEV& s) { s.sizPaper.cx = -1, s.sizPaper.cy = 30000; },
         [](const OEMDEV& s) { return s.sizPaper.cx == 1 && s.sizPaper.cy == 30000; }},
        {"a paper not offered takes the default paper", [](OEMDEV& s) { s.nPaperSize = 4095, s.sizPaper.cx = -5; },
         [&d](const OEMDEV& s) { return s.nPaperSize == d.nPaperSize && s.sizPaper.cx == d.sizPaper.cx; }},
        {"a resolution not listed takes the default", [](OEMDEV& s) { s.nResoH = 123; },
         [&d](const OEMDEV& s) { return s.nResoH == d.nResoH && s.nResoV == d.nResoV; }},

        {"the perfect-binding cover's custom size stays", [](OEMDEV& s) { s.PBCoverPPFValue.nPPFIndex = 510; },
         [](const OEMDEV& s) { return s.PBCoverPPFValue.nPPFIndex == 510; }},
        {"a tray profile without a paper takes the default",
         [](OEMDEV& s) { s.InTrayPPFValue.nPPFIndex = 510, s.InTrayPPFValue.nPPFPaper = 0; },
         [&d](const OEMDEV& s) { return s.InTrayPPFValue.nPPFIndex == d.InTrayPPFValue.nPPFIndex; }},
    };
    for (const Case& c : cases) {
        OEMDEV s = d;
        c.change(s);
        Rdr_BringSettingsIntoModel(&s, &d);
        EXPECT_TRUE(c.holds(s)) << c.what;
    }
    // Looked at before the defaults are known, paper code 0 is no paper of the model either.
    OEMDEV zero = d;
    zero.nPaperSize = 0;
    EXPECT_GT(Rdr_SettingsOutsideModel(&zero, nullptr), 0);
}

}  // namespace

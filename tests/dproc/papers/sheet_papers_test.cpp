// The device's paper profiles as a person meets them on a network TL8810 with zui: the document sheet
// asks the device for them when it opens without a cached list, offers them in the paper-source
// profile combo of the Basics page, and keeps them for the next opening when the device is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_root.h"
#include "win/ports.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Office TL8810";

class SheetPapers : public zt::MachineTest {
protected:
    void SetUp() override {
        // The driver folder with the device-communication stand-in beside it, as an installation has it.
        const std::string folder = zt::ScratchDir("driver");
        for (const auto& e : fs::directory_iterator(zt::BinDir())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && (name.ends_with(".DLL") || name.ends_with(".ZPD") || name == "libwinplat.so"))
                fs::copy_file(e.path(), fs::path(folder) / name);
        }
        fs::copy_file(std::string(BDC_STANDIN_DIR) + "/complete/ZELTOR_B.DLL", fs::path(folder) / "ZELTOR_B.DLL",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(PlatAddPort(u"IP_127.0.0.1", u"Standard TCP/IP Port",
                                PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED, u"127.0.0.1", nullptr));
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL",
                                       std::u16string(folder.begin(), folder.end()).c_str(), u"IP_127.0.0.1", nullptr));
        fs::create_directories(root_.path() + "/bdc");
    }
    void Device(const std::string& lines) {
        std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n" << lines;
    }
    // The items of the Basics page's paper-profile combo as zui lists them.
    std::string ProfileItems() {
        const auto run = zt::RunProgram({zt::BinDir() + "/zui", "docprops", "Office TL8810", "--tab", "Basics",
                                         "--items", "3339", "--press", "cancel"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        return run.output;
    }
};

TEST_F(SheetPapers, TheDevicesProfilesAreOfferedFromTheFirstOpeningOn) {
    // profile|number|name|colour|unit|weight|code|hole|size|length|width
    Device(
        "profile|12|Coated|1|-1|34|1|0|260|297000|210000\n"
        "profile|7|Heavy Matt|1|-1|38|1|0|260|297000|210000\n");
    const char* expected[] = {"items 3339 3\n", "0 \"None\"", "1 \"Coated\"", "2 \"Heavy Matt\""};
    for (const char* when : {"asked of the device", "from the cache, the device gone"}) {
        SCOPED_TRACE(when);
        const std::string items = ProfileItems();
        for (const char* item : expected) EXPECT_NE(items.find(item), std::string::npos) << item << "\n" << items;
        fs::remove(root_.path() + "/bdc/127.0.0.1.txt");
    }
}

// The profile a person picks is the document's: it is shown in the combo and kept in the settings
// OK hands back, with the output on the document's own paper (the default) or on the profile's size
// (the device names that size as an output size, "OutA4"). A4 profiles do not fit A3 output.
TEST_F(SheetPapers, APickedProfileIsKeptWithTheDocument) {
    Device(
        "profile|12|Coated|1|-1|34|1|0|260|297000|210000\n"
        "profile|7|Heavy Matt|1|-1|38|1|0|260|297000|210000\n");
    const struct {
        const char* output;  // the output size chosen first, or none
        bool kept;
    } cases[] = {{nullptr, true}, {"1040=A4", true}, {"1040=A3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output ? c.output : "default output size");
        const std::string saved = zt::ScratchDir("saved") + "/devmode.bin";
        std::vector<std::string> args = {zt::BinDir() + "/zui", "docprops", "Office TL8810", "--tab", "Basics"};
        if (c.output) args.insert(args.end(), {"--choose", c.output});
        args.insert(args.end(), {"--choose", "3339=Heavy Matt", "--tab", "Layout", "--tab", "Basics", "--dump",
                                 "--press", "ok", "--save", saved});
        const auto run = zt::RunProgram(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("3339 ComboBox \"Heavy Matt\"") != std::string::npos, c.kept) << run.output;
        EXPECT_EQ(run.output.find("does not match the output paper size") == std::string::npos, c.kept) << run.output;
        std::ifstream in(saved, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::u16string name = u"Heavy Matt";
        EXPECT_EQ(
            bytes.find(std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2)) != std::string::npos,
            c.kept)
            << "the profile in the document's settings";
    }
}

}  // namespace

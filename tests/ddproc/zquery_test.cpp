// zquery over the USB status job through the port's component, and over the device-communication
// library beside a copy of the driver folder (trays and paper lists).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_program.h"
#include "test_root.h"
#include "win/ports.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

// The tests run zquery as a separate process and judge it by its exit code and printed lines. What
// the program is to find is prepared first: a port, its component and a printer for the USB way, a
// private folder and a device description file for the way by address. Each test then repeats the
// run with something that cannot be answered and checks how that is reported.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Looks for each text anywhere in the output, so neither order nor extra lines matter. A text that
// ends in a newline also pins the end of its line; one without it leaves the rest open.
void ExpectLines(const std::string& output, std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

class Zquery : public zt::MachineTest {};

TEST_F(Zquery, TheUsbStatusJobThroughThePortComponent) {
    ASSERT_TRUE(PlatAddPort(u"USB001", u"USB Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
    const std::u16string lib = Wide(USBPORT_STANDIN);
    ASSERT_TRUE(PlatSetPortComponent(u"USB001", lib.c_str(),
                                     u"MODEL=8810P\nPFUNIT=PF-A1+PF-B1\nSTAPLEKIT=ENABLE\nTRAY1PAPERSIZE=A4\n"
                                     u"TRAY1PAPERDIRECTION=LEF\nTRAY1PAPERTYPE=THICK\nTRAY5PAPERSIZE=LETTER"));
    const std::u16string folder = Wide(zt::BinDir());
    ASSERT_TRUE(PlatInstallPrinter(u"USB TL8810", u"ZELTOR TL8810 PCL XL", folder.c_str(), u"USB001", nullptr));
    const auto r = zt::RunProgram({zt::BinDir() + "/zquery", "--printer", "USB TL8810", "--usb"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // An accessory the reply does not mention still gets a line, with its Dis value. TRAY5 has
    // only a size, so the direction and media of InTrayLCT print as nothing between the commas.
    ExpectLines(r.output,
                {"OpMachine = OpMachine1\n", "OpInTrayUnit = OpInTrayUnit3\n", "OpStaplerUnit = OpStaplerUnit1\n",
                 "OpRelayUnit = DisOpRelayUnit\n", "InTray1 = A4, MediaTypeList_Portrait, Thick1, NoSettingW",
                 "InTrayLCT = 8half11, , , NoSettingW"});
    const auto missing = zt::RunProgram({zt::BinDir() + "/zquery", "--printer", "Nobody", "--usb"});
    // A printer that cannot be opened gives 1, while asking for USB together with an address gives
    // 2, so scripts can tell the two apart.
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_EQ(zt::RunProgram({zt::BinDir() + "/zquery", "--usb", "--address", "1.2.3.4"}).exitCode, 2);
}

TEST_F(Zquery, TraysAndListsThroughTheDeviceCommunicationLibrary) {
    // A driver folder of its own: the program, the driver files it loads and the stand-in ZELTOR_B.
    const std::string folder = zt::ScratchDir("driver");
    // The copied program has to run from this folder, because the ZELTOR_B.DLL wanted here is put
    // beside it in the next step.
    for (const char* file : {"zquery", "libwinplat.so", "ZELTOR_D.DLL", "ZELTOR_D.ZPD", "ZELTOR_S.DLL"})
        fs::copy_file(zt::BinDir() + "/" + file, folder + "/" + file);
    fs::copy_file(std::string(BDC_STANDIN_DIR) + "/complete/ZELTOR_B.DLL", folder + "/ZELTOR_B.DLL");
    fs::create_directories(root_.path() + "/bdc");
    // The file is named after the address asked for below. The same codes recur in the expected
    // output: 34 prints as Weight92_130 for the tray, the Gloss entry and the profile, and 260 as
    // OutA4 for the tray and the profile. The stream is a temporary, so the file is closed at the
    // end of this statement, before the program starts.
    std::ofstream(root_.path() + "/bdc/10.0.0.5.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                         "tray|1|260|1|0|2|34|1|0|Tray One\n"
                                                         "entry|1|24|34|2|1|Gloss\nentry|2|1|0|1|0|Plain white\n"
                                                         "profile|7|Coated 120|1|-1|34|-1|0|260|0|0\n"
                                                         "custom|3|Banner|3300|2100\nfullbleed|2\n";
    const auto r = zt::RunProgram({folder + "/zquery", "--address", "10.0.0.5", "--what", "trays,lists"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The description has no second tray, so InTray2 is still listed, with an unknown size.
    ExpectLines(r.output,
                {"InTray1 = OutA4, MediaTypeList_Portrait, Plain, Weight92_130, White, Punch_OFF\n",
                 "InTray2 = MediaTypeList_Size_Unknown", "1 Gloss (Fine, Weight92_130, Clear, Punch_ON)\n",
                 "2 Plain white (Plain, Weight62_71, White, Punch_OFF)\n", "7 Coated 120 (OutA4, Weight92_130)\n",
                 "Banner (3300 x 2100)\n", "full-bleed postcards = yes\n"});
    // A device that answers nothing: the section that could not be read says so, the others still print.
    const auto none = zt::RunProgram({folder + "/zquery", "--address", "10.9.9.9", "--what", "trays,lists"});
    // One section that cannot be read is enough for exit code 1, even though the remaining
    // sections are printed.
    EXPECT_EQ(none.exitCode, 1) << none.output;
    ExpectLines(none.output, {"zquery: trays not read: the device did not report its trays", "[entry paper names]\n"});
}

}  // namespace

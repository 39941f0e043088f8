// The USB status by PJL job: the job's bytes, the reading of the reply file, the model check, the
// option and tray tables, and the whole request through the spooler and the port's component.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bdc/device_records.h"
#include "mib/mib_records.h"
#include "test_root.h"
#include "usb/usb_status.h"
#include "win/ports.h"
#include "win/spooler.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The tests climb from plain text to a real request: first the job builder and the reply parser on
// strings, then the DDProc_ functions on blocks made in memory, then a printer on a port whose
// component writes the reply. Parsed entries and hand-made entries have the same type, so the
// middle tests stand in for a device without any port. A block, wherever it comes from, goes to
// the request functions first and is then given back through DDProc_DeletePrinterStatus_USB.
TEST(UsbStatus, TheRequestJobByteForByte) {
    std::string job;
    ASSERT_TRUE(BuildStatusJob("/r/temp/dat1A2B.tmp", job));
    EXPECT_EQ(job,
              "\x1B%-12345X@PJL \r\n@PJL INFO QZOPTSTATUS\r\n@PJL COMMENT = \"/r/temp/dat1A2B.tmp\"\r\n\x1B%-12345X");
    // A name that could end the COMMENT or add a command is never placed.
    for (const char* bad : {"a\"b", "a\r\n@PJL SET X=1",
                            "a\x1B"
                            "b",
                            "caf\xC3\xA9", ""})
        EXPECT_FALSE(BuildStatusJob(bad, job)) << bad;
}

TEST(UsbStatus, TheReplyFileIsReadLikeAProfileSection) {
    const struct {
        const char* what;
        // A std::string rather than a literal, because the row for long lines builds its text at
        // run time.
        std::string text;
        // In file order and with the keys spelled as in the file. The second row shows that the
        // section name matches without case, blanks round key and value go, either kind of quote
        // is stripped, and lines without an equals sign or without a key are dropped.
        Entries expected;
    } cases[] = {
        {"plain", "[PrinterStatus]\r\nMODEL=8810\r\nPFUNIT=PF-A1\r\n", {{"MODEL", "8810"}, {"PFUNIT", "PF-A1"}}},
        {"other sections, comments, blanks and quotes",
         "[Other]\nMODEL=9999\n[printerstatus]\n; a comment\n\n  MODEL = \"8805\" "
         "\nNOEQUALS\n=x\nTRAY1PAPERSIZE='A4'\n",
         {{"MODEL", "8805"}, {"TRAY1PAPERSIZE", "A4"}}},
        {"a second section and a repeated key are ignored",
         "[PrinterStatus]\nMODEL=8810\nmodel=8805\n[Next]\n[PrinterStatus]\nPI=PI-40\n",
         {{"MODEL", "8810"}}},
        {"long keys and values are cut to 255",
         "[PrinterStatus]\n" + std::string(300, 'K') + "=" + std::string(300, 'v') + "\n",
         {{std::string(255, 'K'), std::string(255, 'v')}}},
        {"no section", "MODEL=8810\n", {}},
    };
    for (const auto& c : cases) {
        Entries out;
        // A text without the section still returns true with no entries, so callers must tell an
        // empty result from a failure.
        ASSERT_TRUE(ParseStatusIni(c.text.data(), c.text.size(), out)) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
    std::string many = "[PrinterStatus]\n";
    // The loop includes the limit itself, so it writes one entry too many. The keys differ because
    // a repeated key is ignored and would not count.
    for (size_t i = 0; i <= kMaxStatusEntries; ++i) many += "K" + std::to_string(i) + "=1\n";
    Entries out;
    EXPECT_FALSE(ParseStatusIni(many.data(), many.size(), out));
    // Only the length is over the limit; the string is not grown to match, so the size has to be
    // refused before any text is read.
    EXPECT_FALSE(ParseStatusIni(many.data(), kMaxStatusFile + 1, out));
}

// Owns the block for one scope, so a failed ASSERT, which returns from the test at once, still
// releases it. Pass it by reference only: a copy would delete the same pointer again.
struct Block {
    explicit Block(const Entries& e) : p(MakeStatusBlock(e)) {}
    ~Block() { DDProc_DeletePrinterStatus_USB(p); }
    UsbStatusBlock* p;
};

// Model key and value both compare with case, and the MODEL entry may stand at any position. The
// check, the option request and the tray request must agree on every row, which is why all three
// are compared with the same column.
TEST(UsbStatus, SupportedModels) {
    const struct {
        Entries entries;
        BOOL supported;
    } cases[] = {
        {{{"MODEL", "8810"}}, TRUE},
        {{{"MODEL", "8810P"}}, TRUE},
        {{{"PI", "x"}, {"MODEL", "8805"}}, TRUE},
        {{{"MODEL", "8810p"}}, FALSE},
        {{{"model", "8810"}}, FALSE},
        {{{"MODEL", "9000"}}, FALSE},
        {{}, FALSE},
    };
    for (const auto& c : cases) {
        Block b(c.entries);
        ASSERT_NE(b.p, nullptr);
        // The printer handle is null throughout, so the answer can come from the block alone. The
        // message prints the last entry's value, which is the model in every row that has entries.
        EXPECT_EQ(DDProc_IsSupportModel_USB(nullptr, b.p), c.supported)
            << (c.entries.empty() ? "" : c.entries.back().second);
        MibOptionItem item{};
        std::strcpy(item.szOptionName, "OpMachine");
        EXPECT_EQ(DDProc_OptionRequest_USB(nullptr, b.p, 1, &item), c.supported);
        InputTrayStatus tray{};
        std::strcpy(tray.szTrayName, "InTray1");
        EXPECT_EQ(DDProc_InputTrayStatus_USB(nullptr, b.p, 1, &tray), c.supported);
    }
    // A null block is answered with FALSE, even when the item array is null and its count 0.
    EXPECT_FALSE(DDProc_IsSupportModel_USB(nullptr, nullptr));
    EXPECT_FALSE(DDProc_OptionRequest_USB(nullptr, nullptr, 0, nullptr));
}

std::string OptionOf(const Entries& entries, const char* option) {
    Block b(entries);
    MibOptionItem item{};
    std::strcpy(item.szOptionName, option);
    // The old text proves that the request writes the field in every case: an unknown option must
    // come back empty, not as stale.
    std::strcpy(item.szValueName, "stale");
    EXPECT_TRUE(DDProc_OptionRequest_USB(nullptr, b.p, 1, &item));
    return item.szValueName;
}

// Option names match without case, accessory codes with case, as pf-a1 shows. Codes combine into
// one value: PF-A1 gives 1, PF-A1+PF-B1 gives 3 and PF-B1x3 gives 5. One key can serve two
// options, so SD-50 sets the saddle unit while the saddle kit reads as absent. A missing key gives
// the Dis value, an unknown option an empty one.
TEST(UsbStatus, OptionsFromAccessoryCodes) {
    const struct {
        const char* option;
        Entries entries;
        const char* value;
    } cases[] = {
        {"OpMachine", {{"MODEL", "8810P"}}, "OpMachine1"},
        {"opmachine", {{"MODEL", "8805"}}, "OpMachine2"},
        {"OpInTrayUnit", {{"PFUNIT", "PF-A1"}}, "OpInTrayUnit1"},
        {"OpInTrayUnit", {{"PFUNIT", "PF-A1+PF-B1"}}, "OpInTrayUnit3"},
        {"OpInTrayUnit", {{"PFUNIT", "PF-B1x3"}}, "OpInTrayUnit5"},
        {"OpInTrayUnit", {{"PFUNIT", "pf-a1"}}, "DisOpInTrayUnit"},
        {"OpPunchKit", {{"PUNCHKIT", "PK-10(S4H)"}}, "OpPunchKit4"},
        {"OpMultiFoldUnit", {{"PUNCHKIT", "FD-60(4H)"}}, "OpMultiFoldUnit2"},
        {"OpSaddleUnit", {{"SADDLEKIT", "SD-50"}}, "SaddleUnit1"},
        {"OpSaddleKit", {{"SADDLEKIT", "SD-50"}}, "DisSaddleKit"},
        {"OpStacker", {{"LARGESTACKERKIT", "LS-30x2"}}, "OpStacker3"},
        {"OpRelayUnit", {{"RELAYUNIT", "RU-70+RU-71"}}, "OpRelayUnit3"},
        {"OpStaplerUnit", {{"STAPLEKIT", "ENABLE"}}, "OpStaplerUnit1"},
        {"OpEnvelopeFusingUnit", {}, "DisOpEnvelopeFusingUnit"},
        {"OpNotThere", {}, ""},
    };
    for (const auto& c : cases) {
        Entries e = c.entries;
        // OptionOf expects the request to succeed, which needs a supported model. The machine rows
        // bring their own MODEL, so none is added to them.
        if (std::strcmp(c.option, "OpMachine") != 0 && std::strcmp(c.option, "opmachine") != 0)
            e.push_back({"MODEL", "8810"});
        EXPECT_EQ(OptionOf(e, c.option), c.value) << c.option;
    }
}

TEST(UsbStatus, TraysFromTheTrayKeys) {
    // Tray 1 has both the colour and the second-side key set, and colour wins; tray 2 has only the
    // second side and becomes PlainPaper2nd. The size a4 in small letters is not recognised and
    // gives an empty text. TRAY5 is what InTrayLCT reads.
    Block b({{"MODEL", "8810"},
             {"TRAY1PAPERSIZE", "A4"},
             {"TRAY1PAPERDIRECTION", "LEF"},
             {"TRAY1PAPERTYPE", "PAPER"},
             {"TRAY1PAPERCOLOR", "ON"},
             {"TRAY1PAPERSECONDSIDE", "ON"},
             {"TRAY2PAPERSIZE", "a4"},
             {"TRAY2PAPERTYPE", "PAPER"},
             {"TRAY2PAPERSECONDSIDE", "ON"},
             {"TRAY5PAPERSIZE", "WIDEP8HALFX11"},
             {"TRAY5PAPERDIRECTION", "SEF"},
             {"TRAY5PAPERTYPE", "THICK3"},
             {"TRAY6PAPERTYPE", "BOND"}});
    // The third name checks that tray names match without case, the last one is no tray at all.
    const char* names[] = {"InTray1", "InTray2", "intraylct", "InTrayManual", "InTray9"};
    InputTrayStatus trays[5] = {};
    for (int i = 0; i < 5; ++i) std::strcpy(trays[i].szTrayName, names[i]);
    // The call succeeds although one name is unknown; that tray is marked only by its Unknown
    // texts and an nValue of 0.
    ASSERT_TRUE(DDProc_InputTrayStatus_USB(nullptr, b.p, 5, trays));
    const struct {
        const char *size, *direction, *media, *weight;
        // 1 for a tray that is known, even if the reply says nothing usable about it and its texts
        // stay empty.
        LONG value;
    } expected[] = {
        {"A4", "MediaTypeList_Portrait", "Color", "NoSettingW", 1},
        {"", "", "PlainPaper2nd", "NoSettingW", 1},
        {"8half11W", "MediaTypeList_Landscape", "Thick3", "NoSettingW", 1},
        {"", "", "", "NoSettingW", 1},
        {"MediaTypeList_Size_Unknown", "MediaTypeList_Orient_Unknown", "MediaTypeList_Type_Unknown",
         "MediaTypeList_Weight_Unknown", 0},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(trays[i].szPaperSize, expected[i].size) << names[i];
        EXPECT_STREQ(trays[i].szDirection, expected[i].direction) << names[i];
        EXPECT_STREQ(trays[i].szMediaType, expected[i].media) << names[i];
        EXPECT_STREQ(trays[i].szWeight, expected[i].weight) << names[i];
        EXPECT_EQ(trays[i].nValue, expected[i].value) << names[i];
    }
    // TRAY1PAPERCOLOR went into the media type, so the colour field still says that none is set.
    EXPECT_STREQ(trays[0].szColor, "ColorNoSet");
    EXPECT_STREQ(trays[0].szHole, "Punch_OFF");
    EXPECT_STREQ(trays[0].szTrayName, "InTray1");
}

class UsbRequest : public zt::MachineTest {
protected:
    // The configuration decides the reply: its KEY=value lines come back as entries, and the word
    // silent makes the component give no answer. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value. The caller closes the handle.
    HANDLE Install(const char16_t* configuration) {
        // The port comes first, since the component is attached to it by name and the printer is
        // installed on it.
        EXPECT_TRUE(PlatAddPort(u"USB001", u"USB Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
        const std::u16string lib = Wide(std::string(USBPORT_STANDIN));
        EXPECT_TRUE(PlatSetPortComponent(u"USB001", lib.c_str(), configuration));
        const std::u16string folder = Wide(zt::BinDir());
        EXPECT_TRUE(PlatInstallPrinter(u"USB TL8810", u"ZELTOR TL8810 PCL XL", folder.c_str(), u"USB001", nullptr));
        HANDLE h = nullptr;
        // A writable array, because OpenPrinterW takes a pointer to non-const characters.
        WCHAR name[] = u"USB TL8810";
        EXPECT_TRUE(OpenPrinterW(name, &h, nullptr));
        return h;
    }
    // Widens char by char, which is right for ASCII text only.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    std::vector<std::filesystem::path> Files(const char* extension) {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path()))
            if (e.is_regular_file() && e.path().extension() == extension) out.push_back(e.path());
        return out;
    }
};

TEST_F(UsbRequest, ThePortComponentAnswersTheStatusJob) {
    HANDLE h = Install(u"MODEL=8810\nPFUNIT=PF-B1x2\nTRAY1PAPERSIZE=A3");
    UsbStatusBlock* block = DDProc_GetPrinterStatus_USB(h);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->nCount, 3u);
    // The entries begin 16 bytes into the block itself, so pEntries must not be freed on its own.
    EXPECT_EQ(reinterpret_cast<BYTE*>(block->pEntries), reinterpret_cast<BYTE*>(block) + 16);
    EXPECT_STREQ(block->pEntries[1].szKey, "PFUNIT");
    EXPECT_STREQ(block->pEntries[1].szValue, "PF-B1x2");
    MibOptionItem item{};
    std::strcpy(item.szOptionName, "OpInTrayUnit");
    EXPECT_TRUE(DDProc_OptionRequest_USB(h, block, 1, &item));
    EXPECT_STREQ(item.szValueName, "OpInTrayUnit4");
    DDProc_DeletePrinterStatus_USB(block);

    // The job went to the spooler as it is, and the reply file is gone.
    const auto spooled = Files(".spl");
    ASSERT_EQ(spooled.size(), 1u);
    std::ifstream in(spooled[0], std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The file name after the quote differs from run to run.
    EXPECT_EQ(job.rfind("\x1B%-12345X@PJL \r\n@PJL INFO QZOPTSTATUS\r\n@PJL COMMENT = \"", 0), 0u) << job;
    // The reply file's path is the text between the first two quotes. With quotes at 50 and 70 the
    // path starts at 51 and has 70 - 50 - 1 = 19 characters.
    const size_t open = job.find('"'), close = job.find('"', open + 1);
    EXPECT_FALSE(std::filesystem::exists(job.substr(open + 1, close - open - 1)));
    EXPECT_TRUE(Files(".tmp").empty());
    ClosePrinter(h);
}

TEST_F(UsbRequest, ADeviceThatNeverAnswersCostsFiveTriesThenNull) {
    HANDLE h = Install(u"silent");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DDProc_GetPrinterStatus_USB(h), nullptr);
    const auto spent = std::chrono::steady_clock::now() - start;
    // Four pauses make 4000 ms; the bound is 100 ms lower to allow for timer inaccuracy. There is
    // no upper bound, so a slow machine cannot fail the test.
    EXPECT_GE(spent, std::chrono::milliseconds(3900)) << "four pauses of a second between five tries";
    EXPECT_TRUE(Files(".tmp").empty()) << "the reply file is removed";
    ClosePrinter(h);
    // A printer handle that is not one: the job cannot start.
    EXPECT_EQ(DDProc_GetPrinterStatus_USB(nullptr), nullptr);
}

}  // namespace

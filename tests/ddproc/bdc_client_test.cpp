// The device-communication client over the stand-in ZELTOR_B: all-or-none binding, options from the
// accessory, finisher and family tables, trays, the wait with its polls and Cancel, and the paper and
// colour lists with their caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bdc/bdc_client.h"
#include "dd_module.h"
#include "device_list_records.h"
#include "mib/mib_records.h"
#include "test_root.h"
#include "wait_probe.h"

namespace {

namespace fs = std::filesystem;

// Ends with a newline so that tests can append further lines. The device is recognised by this
// object identifier: the tests below expect 88 and 89 to be known and 90 to belong to another
// family.
const char kFamily88[] = "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n";

class BdcClient : public zt::MachineTest {
protected:
    // A driver folder with the stand-in of that variant (none: no library) and the wait library.
    void Folder(const char* variant) {
        // Every variant gets its own folder. The wait library is copied even for "none", so only
        // ZELTOR_B.DLL is absent there.
        folder_ = zt::ScratchDir(std::string("driver_") + variant);
        if (std::string(variant) != "none")
            fs::copy_file(std::string(BDC_STANDIN_DIR) + "/" + variant + "/ZELTOR_B.DLL", folder_ + "/ZELTOR_B.DLL");
        fs::copy_file(std::string(FAKE_WAIT_DIR) + "/ZELTOR_U.DLL", folder_ + "/ZELTOR_U.DLL");
        const std::u16string wide(folder_.begin(), folder_.end());
        DdSetFolderForTest(wide.c_str());
    }
    void SetUp() override { Folder("complete"); }
    // The folder is a setting outside the fixture, so it is reset to keep one test's library from
    // reaching the next.
    void TearDown() override { DdSetFolderForTest(nullptr); }
    // Writing to an address again replaces the earlier description. The temporary stream closes at
    // the end of the statement, so the file is complete before any query reads it.
    void Device(const std::string& address, const std::string& lines) {
        fs::create_directories(root_.path() + "/bdc");
        std::ofstream(root_.path() + "/bdc/" + address + ".txt") << lines;
    }
    // Asks one device for the named options and returns the value names in the same order. It
    // expects the call to return TRUE, so it suits only devices that answer; `supported` is handed
    // back for the caller to check.
    std::vector<std::string> Options(const std::string& lines, const std::vector<std::string>& names, LONG* supported,
                                     DWORD flags = 0x3FF, DWORD familyOverride = 0) {
        Device("10.0.0.5", lines);
        std::vector<MibOptionItem> items(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            // The items start as zeros, so a value that the call does not fill comes back as an
            // empty string.
            std::memset(&items[i], 0, sizeof items[i]);
            std::strcpy(items[i].szOptionName, names[i].c_str());
        }
        EXPECT_TRUE(DDProc_GetPrinterInfo_MIB2(flags, familyOverride, "10.0.0.5", supported,
                                               static_cast<LONG>(items.size()), items.data(), 0, nullptr, "public",
                                               nullptr));
        std::vector<std::string> out;
        for (const auto& item : items) out.emplace_back(item.szValueName);
        return out;
    }
    std::string folder_;
};

// Wide text fields of the device's records: cut to the smaller size less one, ended, never past either.
TEST(DeviceRecordText, WideFieldsAreCutAndEnded) {
    const char16_t text[] = u"Tray 12";
    // Sixteen bytes are eight UTF-16 units, and the text with its NUL fills them exactly.
    BYTE field[16] = {};
    std::memcpy(field, text, sizeof text);
    struct Case {
        size_t outChars, fieldChars;
        std::u16string expected;
    } cases[] = {
        {8, 8, u"Tray 12"}, {4, 8, u"Tra"}, {8, 3, u"Tr"}, {1, 8, u""}, {0, 8, u""}, {8, 0, u""},
    };
    // The copy takes the smaller of the two sizes less one for the NUL: room 4 with field 8 gives
    // "Tra", room 8 with field 3 gives "Tr". A field of 0 gives an empty string.
    for (const Case& c : cases) {
        // One unit more than the largest room, so that a guard character remains even when all 8
        // are used.
        WCHAR out[9];
        std::fill(std::begin(out), std::end(out), u'#');
        CopyWide(out, c.outChars, field, c.fieldChars);
        // Without room not even a NUL may be written, so there is no string to compare; the guard
        // check below then looks at the first unit.
        if (c.outChars) {
            EXPECT_EQ(std::u16string(out), c.expected) << c.outChars << "/" << c.fieldChars;
        }
        EXPECT_EQ(out[c.outChars], u'#') << c.outChars << "/" << c.fieldChars << ": nothing past the buffer";
    }
}

TEST_F(BdcClient, TheLibraryBindsAllOrNone) {
    EXPECT_TRUE(DDProc_IsEnableBdcLib());
    // The folder changes in the middle of the test, so the client has to bind again and must not
    // keep answering from the complete library.
    Folder("incomplete");
    EXPECT_FALSE(DDProc_IsEnableBdcLib());
    Device("10.0.0.5", kFamily88);
    // Starts as 7 to show that a call that fails for lack of the library still sets the value to
    // 0.
    LONG supported = 7;
    EXPECT_FALSE(DDProc_GetPrinterInfo_MIB2(7, 0, "10.0.0.5", &supported, 0, nullptr, 0, nullptr, "public", nullptr));
    EXPECT_EQ(supported, 0);
    Folder("none");
    EXPECT_FALSE(DDProc_IsEnableBdcLib());
    LONG count = 5;
    EntryPaperItem items[1];
    // The paper export depends on the same binding, so it fails as well when there is no library.
    EXPECT_FALSE(DDProc_EntryPaperNameStatus("10.0.0.5", &count, items, "public"));
}

// The case names give the bits that the accessory lines add up to: PF-A1 with PF-B1 is 0x3, PF-B1
// twice is 0x6, and PF-C1 on top of that is 0xE. The whole combination has to match: 0x7 contains
// both 0x3 and 0x6 and still gets the "Dis" value. Codes match without regard to case, as "pf-b1"
// shows. Finisher values are decimal in the device file, so 64 is 0x40 and 80 is 0x50.
TEST_F(BdcClient, AccessoryFinisherAndFamilyBitsChooseTheOptions) {
    const struct {
        const char* what;
        std::string lines;
        const char* option;
        const char* value;
    } cases[] = {
        {"feed units 0x3", "option|1|3|PF-A1\noption|2|3|PF-B1\n", "OpInTrayUnit", "OpInTrayUnit3"},
        {"feed units 0x6", "option|2|3|PF-B1\noption|3|3|pf-b1\n", "OpInTrayUnit", "OpInTrayUnit4"},
        {"feed units 0xE", "option|2|3|PF-B1\noption|3|3|PF-B1\noption|24|3|PF-C1\n", "OpInTrayUnit", "OpInTrayUnit5"},
        {"feed units 0x7 match no candidate", "option|1|3|PF-A1\noption|2|3|PF-B1\noption|3|3|PF-B1\n", "OpInTrayUnit",
         "DisOpInTrayUnit"},
        {"a code seen twice is not the one expected once", "option|1|3|PF-A1\noption|1|3|PF-A1\n", "OpInTrayUnit",
         "DisOpInTrayUnit"},
        {"stacker 0x400 + 0x800", "option|6|5|LS-30\noption|7|5|LS-30\n", "OpStacker", "OpStacker3"},
        {"folding with finisher 0x40", "option|5|5|FD-60\nfinisher|64\n", "OpMultiFoldUnit", "OpMultiFoldUnit2"},
        {"folding with finisher 0x20", "option|5|5|FD-60\nfinisher|32\n", "OpMultiFoldUnit", "OpMultiFoldUnit1"},
        {"punch with finisher 0x50", "option|15|6|RU-71\nfinisher|80\n", "OpPunchKit", "OpPunchKit3"},
        {"envelope fuser", "option|23|1|EF-10\n", "OpEnvelopeFusingUnit", "EnaOpEnvelopeFusingUnit"},
        {"relay units", "option|13|6|RU-70\noption|15|6|RU-71\n", "OpRelayUnit", "OpRelayUnit3"},
        {"nothing installed", "", "OpStaplerUnit", "DisOpStaplerUnit"},
        {"an option not in the table", "", "OpNothing", ""},
    };
    for (const auto& c : cases) {
        LONG supported = 0;
        // An option missing from the tables does not fail the call: its value stays empty and the
        // device still counts as supported.
        EXPECT_EQ(Options(kFamily88 + c.lines, {c.option}, &supported), std::vector<std::string>{c.value}) << c.what;
        EXPECT_EQ(supported, 1) << c.what;
    }
    LONG supported = 0;
    // Here the family alone decides: no accessory is installed, and a device with 89 in its
    // identifier is OpMachine2.
    EXPECT_EQ(Options("oid|1.3.6.1.4.1.40977.1.1.1.2.1.89.2.2\n", {"OpMachine"}, &supported),
              std::vector<std::string>{"OpMachine2"});
}

TEST_F(BdcClient, ADeviceOfAnotherFamily) {
    // Starts as 9, so the 0 expected below must have been written by the call.
    LONG supported = 9;
    // No family bit: TRUE, supported 0, nothing filled; the override reads it anyway.
    EXPECT_EQ(Options("oid|1.3.6.1.4.1.40977.1.1.1.2.1.90.1.1\noption|1|3|PF-A1\n", {"OpInTrayUnit"}, &supported),
              std::vector<std::string>{""});
    EXPECT_EQ(supported, 0);
    // The override of 1 takes the place of the family that the identifier does not give, so the
    // accessory is evaluated as usual and the machine option becomes OpMachine1.
    EXPECT_EQ(Options("oid|1.3.6.1.4.1.40977.1.1.1.2.1.90.1.1\noption|1|3|PF-A1\n", {"OpInTrayUnit", "OpMachine"},
                      &supported, 0x3FF, 1),
              (std::vector<std::string>{"OpInTrayUnit1", "OpMachine1"}));
    EXPECT_EQ(supported, 1);
    // A device that does not answer, and a missing address.
    MibOptionItem item{};
    // Unlike the foreign family above, which gives TRUE with supported 0, no answer and no address
    // both give FALSE.
    EXPECT_FALSE(DDProc_GetPrinterInfo_MIB2(7, 0, "10.9.9.9", &supported, 1, &item, 0, nullptr, "public", nullptr));
    EXPECT_FALSE(DDProc_GetPrinterInfo_MIB2(7, 0, nullptr, &supported, 1, &item, 0, nullptr, "public", nullptr));
}

TEST_F(BdcClient, TraysOfRecordVersion2) {
    // After the tray number come size, media, a plain value, direction, weight, colour and hole.
    // For tray 1 that reads 260 as OutA4, 1 as Plain, 5 as it is, 2 as portrait, 34 as
    // Weight92_130, 1 as White and 0 as Punch_OFF.
    Device("10.0.0.6", std::string(kFamily88) +
                           "tray|1|260|1|5|2|34|1|0|Tray One|CustomA\n"
                           "tray|3|9999|0|0|3|-1|3|1|Tray Three\n"
                           "tray|3|261|24|0|2|0|0|0|Second record of tray 3\n");
    InputTrayStatus trays[3] = {};
    // The caller's names choose the trays, without regard to case, and the results stay in the
    // caller's order. InTray2 is asked for although the device does not report it.
    std::strcpy(trays[0].szTrayName, "InTray1");
    std::strcpy(trays[1].szTrayName, "intray3");
    std::strcpy(trays[2].szTrayName, "InTray2");
    LONG supported = 0;
    ASSERT_TRUE(DDProc_GetPrinterInfo_MIB2(0x47, 0, "10.0.0.6", &supported, 0, nullptr, 3, trays, "public", nullptr));
    EXPECT_STREQ(trays[0].szPaperSize, "OutA4");
    EXPECT_STREQ(trays[0].szDirection, "MediaTypeList_Portrait");
    EXPECT_STREQ(trays[0].szMediaType, "Plain");
    EXPECT_STREQ(trays[0].szWeight, "Weight92_130");
    EXPECT_STREQ(trays[0].szColor, "White");
    EXPECT_STREQ(trays[0].szHole, "Punch_OFF");
    EXPECT_EQ(trays[0].nValue, 5);
    EXPECT_EQ(std::u16string(trays[0].szName), u"Tray One");
    EXPECT_STREQ(trays[0].szCustomPaper, "CustomA");
    // The first record of a tray counts; unknown codes give empty names; colour code 3 with media 0.
    EXPECT_STREQ(trays[1].szPaperSize, "");
    EXPECT_STREQ(trays[1].szMediaType, "Yellow");
    EXPECT_STREQ(trays[1].szWeight, "");
    EXPECT_STREQ(trays[1].szHole, "Punch_ON");
    // A tray without a record gets the "Unknown" names, while a reported tray with an unknown code
    // gets an empty one, so the two cases can be told apart.
    EXPECT_STREQ(trays[2].szPaperSize, "MediaTypeList_Size_Unknown");
    EXPECT_STREQ(trays[2].szHole, "MediaTypeList_Hole_Unknown");
}

TEST_F(BdcClient, TraysOfRecordVersion3ForAModelWithPaperProfiles) {
    // The default model enables paper profiles in its media: the device is asked for version 3 records.
    const std::string zpd = zt::BinDir() + "/ZELTOR_D.ZPD";
    const std::u16string wideZpd(zpd.begin(), zpd.end());
    // The record version follows from the attached model, so the model has to be in place before
    // the device is queried.
    DdAttachForTest(nullptr, wideZpd.c_str());
    ASSERT_NE(DdModel(), nullptr);
    Device("10.0.0.7", std::string(kFamily88) +
                           "tray|2|260|1|7|3|34|1|1|Tray Two|CustomB|5|12|Glossy Coated 2\n"
                           "tray|4|261|1|0|2|0|0|0|||-1|0|\n");
    InputTrayStatus trays[3] = {};
    // Asks for trays 2, 3 and 4 while the device reports only 2 and 4, which puts the missing tray
    // in the middle of the array.
    for (int i = 0; i < 3; ++i) std::snprintf(trays[i].szTrayName, sizeof trays[i].szTrayName, "InTray%d", i + 2);
    LONG supported = 0;
    ASSERT_TRUE(DDProc_GetPrinterInfo_MIB2(0x47, 0, "10.0.0.7", &supported, 0, nullptr, 3, trays, "public", nullptr));
    EXPECT_EQ(supported, 1);
    EXPECT_STREQ(trays[0].szPaperSize, "OutA4");
    EXPECT_STREQ(trays[0].szDirection, "MediaTypeList_Landscape");
    EXPECT_STREQ(trays[0].szWeight, "Weight92_130");
    EXPECT_STREQ(trays[0].szHole, "Punch_ON");
    EXPECT_EQ(trays[0].nValue, 7);
    // The profile number and its name come from the fields added at the end of the line, 12 and
    // "Glossy Coated 2"; tray 4 carries 0 and no name there.
    EXPECT_EQ(trays[0].nPaperProfile, 12);
    EXPECT_EQ(std::u16string(trays[0].szPaperProfile), u"Glossy Coated 2");
    EXPECT_STREQ(trays[0].szWeightUnit, "") << "the one-row weight-unit table names no unit";
    // The version 2 fields are not in these records: the tray's name and custom paper stay empty.
    EXPECT_EQ(std::u16string(trays[0].szName), u"");
    EXPECT_STREQ(trays[0].szCustomPaper, "");
    EXPECT_EQ(trays[2].nPaperProfile, 0);
    EXPECT_STREQ(trays[2].szPaperSize, "OutA5");
    EXPECT_STREQ(trays[1].szPaperSize, "MediaTypeList_Size_Unknown") << "a tray the device does not report";
    // The model outlives the test object, and tests such as ColourConfiguration rely on none being
    // attached.
    DdDetachForTest();
}

TEST_F(BdcClient, TheWaitPollsAndRepeatsOrStopsAtCancel) {
    // The device does not answer: with the check-only flag the query waits, then asks once more.
    DeviceQueryWaitInfo wait{};
    WaitProbe probe;
    // One second at 200 ms leaves time for about five polls. The test asks for only three, so that
    // a slow machine does not make it fail.
    wait.nWaitSeconds = 1;
    wait.bCheckOnly = 1;
    wait.pWaitDialog = &probe;
    wait.nPollMs = 200;
    wait.nMessage = 290;
    LONG supported = 0;
    EXPECT_FALSE(DDProc_GetPrinterInfo_MIB2(7, 0, "10.9.9.9", &supported, 0, nullptr, 0, nullptr, "public", &wait));
    // The status after a wait that ran its full time and a repeated query that got no answer
    // either; Cancel leaves 16 instead.
    EXPECT_EQ(wait.nStatus, 48);
    // The checks below read the first two operations and the last two, so there must be enough of
    // them for the two groups not to overlap.
    ASSERT_GE(probe.count, 5);
    // The probe keeps each dialog call as an operation and its argument. The order matters: first
    // the message from nMessage, then Cancel enabled, and only then the polling.
    EXPECT_EQ(probe.ops[0][0], 1);
    EXPECT_EQ(probe.ops[0][1], 290);
    EXPECT_EQ(probe.ops[1][0], 3);
    EXPECT_EQ(probe.ops[1][1], 1);
    EXPECT_GE(probe.polls, 3);
    EXPECT_EQ(probe.ops[probe.count - 2][0], 3) << "Cancel disabled before the repeat";
    EXPECT_EQ(probe.ops[probe.count - 2][1], 0);
    EXPECT_EQ(probe.ops[probe.count - 1][0], 2) << "the default message restored";

    WaitProbe cancel;
    // Two polls pass and the third reports Cancel, hence the count of 3 below. The wait is set to
    // 30 seconds, so the test ends quickly only if Cancel really stops it.
    cancel.cancelAfterPolls = 2;
    // The whole structure is cleared so that the status 48 and the message of the first wait do
    // not carry over.
    wait = {};
    wait.nWaitSeconds = 30;
    wait.bCheckOnly = 1;
    wait.pWaitDialog = &cancel;
    wait.nPollMs = 10;
    EXPECT_FALSE(DDProc_GetPrinterInfo_MIB2(7, 0, "10.9.9.9", &supported, 0, nullptr, 0, nullptr, "public", &wait));
    EXPECT_EQ(wait.nStatus, 16);
    EXPECT_EQ(cancel.polls, 3);
    EXPECT_EQ(cancel.ops[cancel.count - 1][0], 5) << "no repeat after Cancel";

    // A device that answers at once: no wait at all, TRUE with supported 0 (check only).
    Device("10.0.0.7", kFamily88);
    WaitProbe none;
    wait = {};
    wait.nWaitSeconds = 30;
    wait.bCheckOnly = 1;
    wait.pWaitDialog = &none;
    supported = 5;
    EXPECT_TRUE(DDProc_GetPrinterInfo_MIB2(7, 0, "10.0.0.7", &supported, 0, nullptr, 0, nullptr, "public", &wait));
    EXPECT_EQ(supported, 0);
    // The probe saw no operation at all: the dialog is touched only after the first query has gone
    // unanswered.
    EXPECT_EQ(none.count, 0);
}

TEST_F(BdcClient, EntryPaperNamesAreDistinctAndCappedAt256) {
    std::string lines = kFamily88;
    // The lines read 24 as Fine, 34 as Weight92_130, 2 as Clear and 1 as Punch_ON, with item
    // numbers that start at 1 while the names start at 0.
    for (int i = 0; i < 150; ++i)
        lines += "entry|" + std::to_string(i + 1) + "|24|34|2|1|Paper " + std::to_string(i) + "\n";
    lines += "entrycopies|300\n";  // 150 names, then 150 more: "Paper n m" on the second round
    Device("10.0.0.8", lines);
    std::vector<EntryPaperItem> items(256);
    LONG count = 0;
    ASSERT_TRUE(DDProc_EntryPaperNameStatus("10.0.0.8", &count, items.data(), "public"));
    // The device offers 300 different names and the list stops at 256. The count goes in as 0, so
    // here it is only a result: the room is not passed, and the caller has to bring space for 256
    // items.
    EXPECT_EQ(count, 256);
    EXPECT_STREQ(items[0].szNumber, "1");
    EXPECT_EQ(std::u16string(items[0].szName), u"Paper 0");
    EXPECT_STREQ(items[0].szMedia, "Fine");
    EXPECT_STREQ(items[0].szWeight, "Weight92_130");
    EXPECT_STREQ(items[0].szColor, "Clear");
    EXPECT_STREQ(items[0].szHole, "Punch_ON");

    Device("10.0.0.9",
           std::string(kFamily88) + "entry|1|1|0|0|0|Same\nentry|2|1|0|0|0|Same\nentry|3|-1|-1|-1|-1|Other\n");
    ASSERT_TRUE(DDProc_EntryPaperNameStatus("10.0.0.9", &count, items.data(), "public"));
    // Names decide what is distinct, not numbers: entries 1 and 2 are both "Same" and become one
    // item. "Other" moves up to the second place, and its codes of -1 give empty strings.
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(items[1].szMedia, "");
    // A device that does not answer once the query is open: TRUE with nothing.
    ASSERT_TRUE(DDProc_EntryPaperNameStatus("10.9.9.9", &count, items.data(), "public"));
    // The count still held 2 from the call before, so it is reset even when the device stays
    // silent.
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(DDProc_EntryPaperNameStatus("10.0.0.9", &count, items.data(), nullptr));
}

TEST_F(BdcClient, ProfilesCustomPapersAndFullBleed) {
    Device("10.0.0.10", std::string(kFamily88) +
                            "profile|1|Gloss 128|2|-1|35|-1|0|260|11|22\nprofilecopies|600\n"
                            "custom|7|Banner 1|3300|2100\ncustom|8|Banner 2|4000|2970\nfullbleed|2\n");
    std::vector<PaperProfileItem> profiles(500);
    LONG count = 0;
    ASSERT_TRUE(DDProc_PaperProFileStatus("10.0.0.10", &count, profiles.data(), "public"));
    // The device has 600 profiles and the list stops at 500, which is exactly the size of the
    // vector.
    EXPECT_EQ(count, 500);
    EXPECT_EQ(profiles[499].nNumber, 500);
    EXPECT_EQ(std::u16string(profiles[0].szName), u"Gloss 128");
    EXPECT_STREQ(profiles[0].szColor, "Clear");
    EXPECT_STREQ(profiles[0].szWeight, "Weight131_161");
    EXPECT_STREQ(profiles[0].szPaperSize, "OutA4");
    EXPECT_EQ(profiles[0].nValue160, 11);
    EXPECT_EQ(profiles[0].nValue164, 22);

    InfinitePaperItem papers[20] = {};
    // For custom papers the count goes in as the room and comes back as the number filled, unlike
    // the two lists above. The device has two papers and only the first may be written, although
    // the array has space for more.
    count = 1;
    ASSERT_TRUE(DDProc_InfinitePaperStatus("10.0.0.10", &count, papers, "public"));
    EXPECT_EQ(count, 1) << "no more than the room given";
    EXPECT_STREQ(papers[0].szName, "Banner 1");
    EXPECT_EQ(papers[0].nValue136, 3300);
    EXPECT_EQ(papers[0].nValue140, 2100);
    EXPECT_EQ(papers[0].nValue4, 7);

    // The answer is TRUE for the device value 2 and FALSE for 1. No answer gives FALSE too, so the
    // caller cannot tell a silent device from one without the feature.
    EXPECT_TRUE(DDProc_FBPostCardStatus("10.0.0.10", "public"));
    Device("10.0.0.11", std::string(kFamily88) + "fullbleed|1\n");
    EXPECT_FALSE(DDProc_FBPostCardStatus("10.0.0.11", "public"));
    EXPECT_FALSE(DDProc_FBPostCardStatus("10.9.9.9", "public"));
}

TEST_F(BdcClient, ColourConfiguration) {
    // Of the five cmprofile lines three are kept, one in each list. The number after the name is
    // the kind and the last one the class: kind 3 is accepted with class 0, whereas kind 1 with
    // class 0 is dropped.
    const std::string device = std::string(kFamily88) +
                               "tonecurvedef|Standard curve\nccdefault|3|4\nrgbdef|sRGB Device|1|2|3|4\ndestdef|Press\n"
                               "configdef|Config A\ncmprofile|RGB A|1|6\ncmprofile|Link B|4|6\ncmprofile|Sim C|3|0\n"
                               "cmprofile|Kind two|2|6\ncmprofile|Class zero|1|0\ntonecurve|5|Curve five\n"
                               "config|1|Config A\nscreens|1|2|3|4|5|6|7|8\n";
    Device("10.0.0.12", device);
    auto config = std::make_unique<DeviceColorConfig>();
    // Cleared first, so that a part the export never wrote can be recognised by its zeros.
    std::memset(config.get(), 0, sizeof *config);
    ASSERT_TRUE(DDProc_ColorConfigStatus("10.0.0.12", config.get(), "public"));
    EXPECT_EQ(std::u16string(config->szToneCurveDefault), u"Standard curve");
    EXPECT_EQ(config->nColorConversionDefaults[1], 4);
    EXPECT_EQ(std::u16string(config->szRgbDefaultProfile), u"sRGB Device");
    EXPECT_EQ(config->nRgbDefaultValues[3], 4);
    EXPECT_EQ(std::u16string(config->szDestinationProfile), u"Press");
    for (int l = 0; l < 3; ++l) EXPECT_EQ(config->profiles[l].nCount, 1) << "kind 2 and class 0 go to no list";
    EXPECT_EQ(std::u16string(config->profiles[1].szNames[0]), u"Link B");
    EXPECT_EQ(config->nToneCurveCount, 1);
    EXPECT_EQ(config->nEngineScreens[7], 8);
    // Without the model's EntryColorConf the configuration default and list stay unwritten.
    EXPECT_EQ(config->szColorConfigDefault[0], 0);
    EXPECT_EQ(config->nConfigCount, 0);

    // The first part that fails ends the export; what came before stays.
    Device("10.0.0.13", device + "fail|BdcGetDevCPDestProfileInfo2\n");
    std::memset(config.get(), 0, sizeof *config);
    EXPECT_FALSE(DDProc_ColorConfigStatus("10.0.0.13", config.get(), "public"));
    EXPECT_EQ(std::u16string(config->szRgbDefaultProfile), u"sRGB Device");
    EXPECT_EQ(config->szDestinationProfile[0], 0);
    EXPECT_EQ(config->nEngineScreens[7], 0);
}

TEST_F(BdcClient, ColourConfigurationWithTheModelsDeviceLinksAndConfigurations) {
    // The default model enables both: the device links and the colour configurations are asked too.
    const std::string zpd = zt::BinDir() + "/ZELTOR_D.ZPD";
    const std::u16string wideZpd(zpd.begin(), zpd.end());
    // The same kind of device as in the test before, now with a model attached, so that the calls
    // which depend on the model take part.
    DdAttachForTest(nullptr, wideZpd.c_str());
    ASSERT_NE(DdModel(), nullptr);
    const std::string device =
        std::string(kFamily88) +
        "tonecurvedef|Standard curve\nccdefault|3|4\ndevlink|Link text|Link image|Link graphics\n"
        "rgbdef|sRGB Device|1|2|3|4\ndestdef|Press\nconfigdef|Config A\ncmprofile|RGB A|1|6\n"
        "tonecurve|5|Curve five\nconfig|1|Config A\nconfig|2|Config B\nscreens|1|2|3|4|5|6|7|8\n";
    Device("10.0.0.14", device);
    auto config = std::make_unique<DeviceColorConfig>();
    std::memset(config.get(), 0, sizeof *config);
    ASSERT_TRUE(DDProc_ColorConfigStatus("10.0.0.14", config.get(), "public"));
    EXPECT_EQ(std::u16string(config->szDeviceLinks[0]), u"Link text");
    EXPECT_EQ(std::u16string(config->szDeviceLinks[2]), u"Link graphics");
    EXPECT_EQ(std::u16string(config->szColorConfigDefault), u"Config A");
    // Both config lines arrive now, where the test without a model got none.
    ASSERT_EQ(config->nConfigCount, 2);
    EXPECT_EQ(config->configs[1].nNumber, 2);
    EXPECT_EQ(std::u16string(config->configs[1].szName), u"Config B");
    EXPECT_EQ(config->nEngineScreens[7], 8);

    // A gated part that fails now ends the export, with the parts before it kept.
    const struct {
        const char* entry;
        bool destinationKept, screensRead;
    } failures[] = {
        {"BdcGetCPDevLinkInfo2", false, false},
        {"BdcGetDevColorConfigDefInfo2", true, false},
        {"BdcGetDevColorConfigInfo2", true, false},
    };
    for (const auto& f : failures) {
        Device("10.0.0.15", device + "fail|" + f.entry + "\n");
        // The structure is used again for each failure, so values from the round before have to
        // go, or they would look like parts that were kept.
        std::memset(config.get(), 0, sizeof *config);
        EXPECT_FALSE(DDProc_ColorConfigStatus("10.0.0.15", config.get(), "public")) << f.entry;
        EXPECT_EQ(config->nColorConversionDefaults[1], 4) << f.entry;
        EXPECT_EQ(config->szDestinationProfile[0] != 0, f.destinationKept) << f.entry;
        EXPECT_EQ(config->nEngineScreens[7] == 8, f.screensRead) << f.entry;
    }
    // Takes the model away again so that later tests start without one.
    DdDetachForTest();
}

}  // namespace

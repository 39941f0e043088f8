// The SNMP queries against a real agent: Debian's snmpd serving a TL8810 on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mib/mib_exports.h"
#include "run_program.h"
#include "snmp/snmp_engine.h"
#include "snmpd_peer.h"
#include "test_root.h"

namespace {

// The peer outlives TearDown, so the client is unbound while the agent still runs; the agent is
// stopped when the fixture is destroyed.
class SnmpdDevice : public zt::MachineTest {
protected:
    void SetUp() override {
        peer_ = std::make_unique<ddt::SnmpdPeer>(zdevice::AgentConfig("tl8810-read"));
        // A skip here keeps the test body from running, but TearDown still runs, so unbinding must
        // also work when nothing was bound.
        if (!peer_->running()) GTEST_SKIP() << peer_->why() << ": not checked against a real agent";
        // The peer has already bound the functions for its readiness poll, so this call must
        // succeed on a repeated bind as well.
        ASSERT_TRUE(BindSnmpFunctions());
    }
    void TearDown() override { UnbindSnmpFunctions(); }
    std::unique_ptr<ddt::SnmpdPeer> peer_;
};

TEST_F(SnmpdDevice, InstalledOptions) {
    EXPECT_TRUE(MIB_IsAccessOK("127.0.0.1", "tl8810-read"));
    const char* names[] = {"OpMachine", "OpMemory",  "OpMemoryCard1", "OpHDD",      "OpInTray2", "OpInTray3",
                           "OpInTray4", "OpInTray5", "OpDuplex",      "OpOutTray1", "OpOutTray3"};
    const char* expected[] = {"OpMachine1",   "512MB",         "DisOpMemoryCard1", "EnaOpHDD",
                              "EnaOpInTray2", "EnaOpInTray3",  "DisOpInTray4",     "DisOpInTray5",
                              "EnaOpDuplex",  "EnaOpOutTray1", "DisOpOutTray3"};
    MibOptionItem items[11] = {};
    // Each item carries the question and the answer: the name goes in, and the request fills
    // szValueName of the same item. A missing option reads "Dis" plus its name, as OpInTray4 gives
    // DisOpInTray4, and a fitted one "Ena"; OpMachine and OpMemory give a model and a size
    // instead.
    for (int i = 0; i < 11; ++i) std::strcpy(items[i].szOptionName, names[i]);
    ASSERT_TRUE(MIB_OptionRequest("127.0.0.1", 11, items, "tl8810-read"));
    for (int i = 0; i < 11; ++i) EXPECT_STREQ(items[i].szValueName, expected[i]) << names[i];
}

TEST_F(SnmpdDevice, SuppliesOverlaysAndProfiles) {
    MrkSupStatus supplies[6] = {};
    const char* names[] = {"Consumable2", "Consumable3", "Consumable4", "Consumable5", "Consumable11", "Consumable12"};
    for (int i = 0; i < 6; ++i) std::strcpy(supplies[i].szName, names[i]);
    ASSERT_TRUE(MIB_MrkSupRequest("127.0.0.1", 6, supplies, "tl8810-read"));
    // The level is read according to the kind. Consumable2 has kind 1 and level 50, which zquery
    // prints as 50% in the last test; Consumable11 has kind 2 and level 3, printed there as "near
    // full".
    const LONG kinds[] = {1, 1, 1, 1, 2, 3}, levels[] = {50, 25, 100, 0, 3, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(supplies[i].nKind, kinds[i]) << names[i];
        EXPECT_EQ(supplies[i].nLevel, levels[i]) << names[i];
    }

    OverlayInfo* overlays = MIB_OverlayRequest("127.0.0.1", 1, "tl8810-read");
    ASSERT_NE(overlays, nullptr);
    // The count is asserted, not just expected, because the lines below read entry 0.
    ASSERT_EQ(overlays->nCount, 1);
    EXPECT_STREQ(overlays->pEntries[0].szColumn3, "Stamp");
    EXPECT_STREQ(overlays->pEntries[0].szColumn4, "ST0002");
    // The result belongs to the caller and goes back through its own free function, after the last
    // read of its entries.
    MIB_FreeOverlayInfo(overlays);

    ProfileInfo* profiles = MIB_ProfileRequest("127.0.0.1", "tl8810-read");
    ASSERT_NE(profiles, nullptr);
    ASSERT_EQ(profiles->lists[0].nCount, 1);
    EXPECT_STREQ(profiles->lists[0].pEntries[0].szColumn3, "Office RGB");
    EXPECT_STREQ(profiles->lists[0].pEntries[0].szLocation, "Prof_HDD");
    // The entry checked here is the one zquery lists under "[profiles 2]" in the last test.
    ASSERT_EQ(profiles->lists[2].nCount, 1);
    EXPECT_STREQ(profiles->lists[2].pEntries[0].szColumn4, "press.icc");
    EXPECT_STREQ(profiles->lists[2].pEntries[0].szLocation, "internalROM");
    EXPECT_EQ(profiles->lists[2].pEntries[0].nColorSpace, 10);
    MIB_FreeProfileInfo(profiles);
}

TEST_F(SnmpdDevice, ZqueryPrintsWhatTheDriverLearned) {
    // zquery is a process of its own and is given no port, so it relies on the port setting the
    // peer made for 161.
    const auto r = zt::RunProgram({zt::BinDir() + "/zquery", "--address", "127.0.0.1", "--community", "tl8810-read"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Each text is searched for on its own, so the order of the output is free. Those spanning two
    // lines tie an entry to the heading directly above it.
    for (const char* line : {"OpMachine = OpMachine1\n", "OpMemory = 512MB\n", "OpInTray4 = DisOpInTray4\n",
                             "Consumable2 = 50% (colour FFFF00)\n", "Consumable11 = near full\n",
                             "[overlays 0]\nLetterhead (LH0001, OvlForm_HDD)\n",
                             "[profiles 2]\nPress CMYK (press.icc, internalROM, CMYK)\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find("tl8810-read"), std::string::npos) << "the community is never printed";

    // A community the device refuses: zquery says which one it asked, never printing one a person gave.
    const struct {
        std::vector<std::string> community;
        const char* told;
    } refused[] = {{{"--community", "nobody"}, "does not answer the read community given with --community"},
                   {{}, "does not answer the default read community \"public\"; give the printer's with --community"}};
    // The second case passes no community at all, so zquery falls back to "public", which this
    // agent does not accept either. The message may name that default, but not "nobody", which
    // came from the command line.
    for (const auto& c : refused) {
        std::vector<std::string> args = {zt::BinDir() + "/zquery", "--address", "127.0.0.1", "--what", "options"};
        args.insert(args.end(), c.community.begin(), c.community.end());
        const auto wrong = zt::RunProgram(args);
        EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
        EXPECT_NE(wrong.output.find(c.told), std::string::npos) << wrong.output;
        EXPECT_EQ(wrong.output.find("nobody"), std::string::npos) << wrong.output;
    }
    // An unknown option exits with 2, apart from the 1 for a device that does not answer, so a
    // script can tell the two.
    EXPECT_EQ(zt::RunProgram({zt::BinDir() + "/zquery", "--bogus"}).exitCode, 2);
}

}  // namespace

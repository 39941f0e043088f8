// The MIB queries against a table-driven agent on loopback: option detection, supply levels, the
// overlay and profile walks with their filters, and the argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_agent.h"
#include "mib/mib_exports.h"
#include "snmp/snmp_engine.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"

namespace {

using ddt::FakeAgent;
using ddt::Int;
using ddt::MibMap;
using ddt::ObjectId;
using ddt::Text;

// The SNMP functions are bound before each test and released after it. The last test releases them
// itself, so TearDown also has to work when nothing is bound.
class MibQueries : public zt::MachineTest {
protected:
    void SetUp() override { ASSERT_TRUE(BindSnmpFunctions()); }
    void TearDown() override { UnbindSnmpFunctions(); }

    // The value each option name gets from an agent serving `values`.
    std::vector<std::string> Options(const MibMap& values, const std::vector<std::string>& names) {
        FakeAgent agent(values);
        // The requests name only an address and go to the SNMP port 161; the redirection sends
        // them to this agent's port. It has to be in place before the request.
        agent.Redirect161();
        std::vector<MibOptionItem> items(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            std::memset(&items[i], 0, sizeof items[i]);
            std::strcpy(items[i].szOptionName, names[i].c_str());
            // With old text in the buffer, an empty result proves that the request cleared the
            // value and didn't merely skip the item.
            std::strcpy(items[i].szValueName, "stale");
        }
        // The request succeeds even when an option gets no value; such an option shows only as an
        // empty string in the result.
        EXPECT_TRUE(MIB_OptionRequest("127.0.0.1", static_cast<LONG>(items.size()), items.data(), "public"));
        std::vector<std::string> out;
        for (const auto& item : items) out.emplace_back(item.szValueName);
        return out;
    }
};

// This ends in a dot because the row index is appended: with "2" it is the storage type of row 2
// in the Host Resources MIB. kRemovable is a complete identifier and serves as a value.
const char kHrType[] = "1.3.6.1.2.1.25.2.3.1.2.";
const char kRemovable[] = "1.3.6.1.2.1.25.2.1.5";

TEST_F(MibQueries, OptionsFollowTheTableInOrder) {
    const struct {
        const char* what;
        MibMap values;
        // expected[i] is the value for names[i]. In the first case 512 becomes "512MB"; tray 2 has
        // a row and is enabled, while tray 3 has none and is disabled. "OpStapler" gets an empty
        // value, and so does a memory size of 500, which is not in the list.
        std::vector<std::string> names, expected;
    } cases[] = {
        {"machine 1, memory, disk, trays, duplex, output tray",
         {{"1.3.6.1.2.1.1.2.0", ObjectId("1.3.6.1.4.1.40977.1.1.1.1.1.10.1.1")},
          {"1.3.6.1.2.1.25.2.3.1.5.1", Int(512)},
          {std::string(kHrType) + "2", ObjectId("1.3.6.1.2.1.25.2.1.4")},
          {"1.3.6.1.2.1.43.8.2.1.2.1.2", Int(4)},
          {"1.3.6.1.2.1.43.13.4.1.2.1.2", Int(1)},
          {"1.3.6.1.4.1.40977.1.1.1.5.6.3.1.5.1", Int(11)}},
         {"OpMachine", "opmemory", "OpMemoryCard1", "OpHDD", "OpInTray2", "OpInTray3", "OpDuplex", "OpOutTray1",
          "OpOutTray2", "OpOutTray4", "OpStapler"},
         {"OpMachine1", "512MB", "DisOpMemoryCard1", "EnaOpHDD", "EnaOpInTray2", "DisOpInTray3", "EnaOpDuplex",
          "EnaOpOutTray1", "DisOpOutTray2", "DisOpOutTray4", ""}},
        {"machine 2, memory not in the list, output tray with another code",
         {{"1.3.6.1.2.1.1.2.0", ObjectId("1.3.6.1.4.1.40977.1.1.1.1.1.11.1.1")},
          {"1.3.6.1.2.1.25.2.3.1.5.1", Int(500)},
          {"1.3.6.1.4.1.40977.1.1.1.5.6.3.1.5.1", Int(12)}},
         {"OpMachine", "OpMemory", "OpOutTray1"},
         {"OpMachine2", "", "DisOpOutTray1"}},
        {"another machine; a card at index 3 reads COK, at 2 only CNG",
         {{"1.3.6.1.2.1.1.2.0", ObjectId("1.3.6.1.4.1.8072.3.2.10")},
          {std::string(kHrType) + "3", ObjectId(kRemovable)}},
         {"OpMachine", "OpMemoryCard1"},
         {"", "EnaOpMemoryCard1COK"}},
        {"card at index 2",
         {{std::string(kHrType) + "2", ObjectId(kRemovable)}},
         {"OpMemoryCard1", "OpHDD"},
         {"EnaOpMemoryCard1CNG", "DisOpHDD"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Options(c.values, c.names), c.expected) << c.what;
}

TEST_F(MibQueries, SupplyLevelsAndStates) {
    // These are the maximum capacity and the current level of a supply in the Printer MIB. The
    // same row index is appended to both.
    const char cap[] = "1.3.6.1.2.1.43.11.1.1.8.1.", lvl[] = "1.3.6.1.2.1.43.11.1.1.9.1.";
    auto at = [](const char* base, int i) { return std::string(base) + std::to_string(i); };
    const struct {
        const char* what;
        LONG capacity, level;
        const char* supply;
        int index;
        // Kind 1 gives a percentage, kind 2 a state and kind 0 a failed item. 200 of 300 is 66.7
        // and becomes 67. With capacity -2 there is nothing to divide by, so level -3 counts as 0
        // and level 5 as 100.
        LONG kind, value;
        DWORD colour;
    } cases[] = {
        {"half", 500, 250, "Consumable2", 1, 1, 50, 0xFFFF00},
        {"rounded to nearest", 300, 200, "Consumable3", 2, 1, 67, 0xFF00FF},
        {"no capacity, empty", -2, -3, "Consumable4", 3, 1, 0, 0x00FFFF},
        {"no capacity, some", -2, 5, "Consumable5", 4, 1, 100, 0},
        {"level above capacity fails the item", 100, 150, "Consumable2", 1, 0, 0, 0},
        {"inverted state 0 is full", 1, 0, "Consumable11", 8, 2, 4, 0},
        {"inverted state 1 is near full", 1, 1, "Consumable11", 8, 2, 3, 0},
        {"-3 is ready", 1, -3, "Consumable11", 8, 2, 5, 0},
        {"-2 is nothing", 1, -2, "Consumable11", 8, 2, 0, 0},
        {"above 1 is ready", 1, 7, "Consumable11", 8, 2, 5, 0},
    };
    for (const auto& c : cases) {
        FakeAgent agent(MibMap{{at(cap, c.index), Int(c.capacity)}, {at(lvl, c.index), Int(c.level)}});
        // Each case has its own agent, which lives to the end of the loop body, so no values carry
        // over to the next case.
        agent.Redirect161();
        MrkSupStatus items[3] = {};
        std::strcpy(items[0].szName, c.supply);
        std::strcpy(items[1].szName, "Consumable7");  // never read
        std::strcpy(items[2].szName, "consumable1");  // not available
        // The 9 is a marker: the item has to come back with kind 0, so the request must write the
        // kind even for a supply that isn't available.
        items[2].nKind = 9;
        ASSERT_TRUE(MIB_MrkSupRequest("127.0.0.1", 3, items, "public")) << c.what;
        EXPECT_EQ(items[0].nKind, c.kind) << c.what;
        EXPECT_EQ(items[0].nLevel, c.value) << c.what;
        EXPECT_EQ(items[0].crColor, c.colour) << c.what;
        EXPECT_EQ(items[1].nKind, 3) << c.what;
        EXPECT_EQ(items[2].nKind, 0) << c.what;
    }
    // A name without a row ends the request; the items before it keep their results.
    FakeAgent agent(MibMap{{at(cap, 1), Int(100)}, {at(lvl, 1), Int(100)}});
    agent.Redirect161();
    MrkSupStatus items[2] = {};
    std::strcpy(items[0].szName, "Consumable2");
    std::strcpy(items[1].szName, "Consumable13");
    // The request returns false although the first item already holds its result, so a caller
    // can't take false to mean that nothing was written.
    EXPECT_FALSE(MIB_MrkSupRequest("127.0.0.1", 2, items, "public"));
    EXPECT_EQ(items[0].nLevel, 100);
    // The 13th row of the supply table, where "Consumable13" would belong, carries the end mark
    // 999, so the search stops there.
    EXPECT_EQ(GET_MrkSupItemList()[12].nKind, 999);
}

const std::string kOvl = "1.3.6.1.4.1.40977.1.1.1.1.6.12.1.1.";
// The column comes before the row, as usual in an SNMP table: Ovl(3, 2) is the name of the second
// overlay.
std::string Ovl(int column, int i) { return kOvl + std::to_string(column) + ".1." + std::to_string(i); }

TEST_F(MibQueries, OverlayWalkFiltersByKindAndEndsAtAnEmptyName) {
    MibMap values;
    // The empty fourth name ends the walk although its kind would pass the filter, so the fifth
    // row added below must not be returned.
    const char* names[] = {"Letterhead", "Invoice", "Memo", ""};
    const LONG kinds[] = {1, 2, 1, 1};
    for (int i = 1; i <= 4; ++i) {
        values[Ovl(3, i)] = Text(names[i - 1]);
        values[Ovl(2, i)] = Int(kinds[i - 1]);
        values[Ovl(4, i)] = Text(std::string("file") + std::to_string(i));
    }
    values[Ovl(3, 5)] = Text("after the end");
    FakeAgent agent(values);
    agent.Redirect161();
    OverlayInfo* zero = MIB_OverlayRequest("127.0.0.1", 0, "public");
    ASSERT_NE(zero, nullptr);
    // Request 0 keeps the rows of kind 1, "Letterhead" and "Memo", and request 1 keeps those of
    // kind 2, only "Invoice". Any other request is an invalid parameter, as 2 shows further down.
    ASSERT_EQ(zero->nCount, 2);
    // The entries follow the 16-byte head in the same block, so a single call frees both and an
    // entry pointer must not be used after it.
    EXPECT_EQ(reinterpret_cast<BYTE*>(zero->pEntries), reinterpret_cast<BYTE*>(zero) + 16);
    EXPECT_STREQ(zero->pEntries[0].szColumn3, "Letterhead");
    EXPECT_STREQ(zero->pEntries[0].szColumn4, "file1");
    EXPECT_STREQ(zero->pEntries[0].szLocation, "OvlForm_HDD");
    EXPECT_STREQ(zero->pEntries[1].szColumn3, "Memo");
    MIB_FreeOverlayInfo(zero);
    OverlayInfo* one = MIB_OverlayRequest("127.0.0.1", 1, "public");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->nCount, 1);
    EXPECT_STREQ(one->pEntries[0].szColumn3, "Invoice");
    MIB_FreeOverlayInfo(one);
    // The error code is cleared first, so the value read afterwards comes from this call.
    SetLastError(0);
    EXPECT_EQ(MIB_OverlayRequest("127.0.0.1", 2, "public"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    MIB_FreeOverlayInfo(nullptr);
}

TEST_F(MibQueries, AnEmptyOverlayTableGivesCountZero) {
    FakeAgent agent(MibMap{});
    agent.Redirect161();
    OverlayInfo* none = MIB_OverlayRequest("127.0.0.1", 0, "public");
    // An empty table is a successful answer with count 0 that still has to be freed. A null result
    // is reserved for failures, such as a silent device in the last test.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->nCount, 0);
    MIB_FreeOverlayInfo(none);
}

const std::string kProf = "1.3.6.1.4.1.40977.1.1.1.1.6.13.1.1.";
std::string Prof(int column, int i) { return kProf + std::to_string(column) + ".1." + std::to_string(i); }

TEST_F(MibQueries, ProfileWalkSortsEntriesIntoTheThreeLists) {
    struct Row {
        const char *c3, *c4;
        // The members are named after their table columns: 2 is the location, 5 selects the lists
        // and 6 is the colour space. Location 4 reads back as "Prof_HDD" and 5 as
        // "Prof_MemoryCard1".
        LONG c5, c2, c6;
    };
    const Row rows[] = {
        {"RGB One", "rgb1.icc", 1, 4, 6},  // list 0
        {"Both", "both.icc", 4, 3, 10},    // lists 0 and 1, but a device link (5 = 4) without the model's flag
        {"Dest", "dest.icc", 3, 5, 10},    // lists 1 and 2
        {"Nowhere", "x.icc", 7, 3, 6},     // no list
        {"Bad place", "y.icc", 1, 9, 6},   // unknown location
        {"Bad space", "z.icc", 2, 1, 7},   // unknown colour space
    };
    MibMap values;
    for (int i = 1; i <= 6; ++i) {
        const Row& r = rows[i - 1];
        values[Prof(3, i)] = Text(r.c3);
        values[Prof(4, i)] = Text(r.c4);
        values[Prof(5, i)] = Int(r.c5);
        values[Prof(2, i)] = Int(r.c2);
        values[Prof(6, i)] = Int(r.c6);
    }
    FakeAgent agent(values);
    agent.Redirect161();
    ProfileInfo* info = MIB_ProfileRequest("127.0.0.1", "public");
    ASSERT_NE(info, nullptr);
    // Of the six rows only "RGB One" and "Dest" remain. "Dest" has 3 in column 5 and goes into two
    // lists, so each of the three lists ends up with one entry.
    ASSERT_EQ(info->lists[0].nCount, 1);
    ASSERT_EQ(info->lists[1].nCount, 1);
    ASSERT_EQ(info->lists[2].nCount, 1);
    EXPECT_STREQ(info->lists[0].pEntries[0].szColumn3, "RGB One");
    EXPECT_STREQ(info->lists[0].pEntries[0].szColumn4, "rgb1.icc");
    EXPECT_STREQ(info->lists[0].pEntries[0].szLocation, "Prof_HDD");
    EXPECT_EQ(info->lists[0].pEntries[0].nColorSpace, 6);
    EXPECT_STREQ(info->lists[1].pEntries[0].szColumn3, "Dest");
    EXPECT_STREQ(info->lists[1].pEntries[0].szLocation, "Prof_MemoryCard1");
    // The second list has one entry, so the third begins exactly one entry after it.
    EXPECT_EQ(info->lists[2].pEntries, info->lists[1].pEntries + 1) << "the lists follow each other";
    // The three list heads take 48 bytes, and the entries of the first list follow directly in the
    // same block.
    EXPECT_EQ(reinterpret_cast<BYTE*>(info->lists[0].pEntries), reinterpret_cast<BYTE*>(info) + 48);
    MIB_FreeProfileInfo(info);
}

TEST_F(MibQueries, ArgumentsAndSilentDevices) {
    MibOptionItem item{};
    std::strcpy(item.szOptionName, "OpMachine");
    SetLastError(0);
    EXPECT_FALSE(MIB_OptionRequest(nullptr, 1, &item, "public"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(MIB_OptionRequest("127.0.0.1", 1, nullptr, "public"));
    EXPECT_FALSE(MIB_MrkSupRequest("127.0.0.1", 1, nullptr, "public"));
    EXPECT_FALSE(MIB_IsAccessOK("", "public"));
    EXPECT_TRUE(MIB_IsModelOK(&item));
    EXPECT_FALSE(MIB_IsModelOK(nullptr));

    // Nobody at the device's port: no access, the walks fail, the option keeps an empty value.
    HKEY key = nullptr;
    // The value "161" under this key maps the SNMP port to another one. Here it is set to a port
    // on which nobody listens, so the requests go out and get no answer.
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZeltorPlatform\\UdpPorts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    const DWORD closed = ddt::FreeUdpPort();
    RegSetValueExW(key, u"161", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&closed), sizeof closed);
    RegCloseKey(key);
    EXPECT_FALSE(MIB_IsAccessOK("127.0.0.1", "public"));
    EXPECT_EQ(MIB_OverlayRequest("127.0.0.1", 0, "public"), nullptr);
    std::strcpy(item.szValueName, "stale");
    // A silent device is not an error for this request: it returns true and clears the old value,
    // while the overlay walk above returns null.
    EXPECT_TRUE(MIB_OptionRequest("127.0.0.1", 1, &item, "public"));
    EXPECT_STREQ(item.szValueName, "");

    UnbindSnmpFunctions();
    // The same item passed this check at the start of the test, so the change in the answer comes
    // from the released SNMP functions alone.
    EXPECT_FALSE(MIB_IsModelOK(&item));
    EXPECT_FALSE(MIB_IsAccessOK("127.0.0.1", "public"));
}

}  // namespace

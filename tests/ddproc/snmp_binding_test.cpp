// The binding of the SNMP entry points: the system's pair of libraries (stand-ins in the system folder)
// when both are there and complete, the built-in client when either is missing, nothing at all for an
// incomplete pair; and the queries then going through the system set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mib/mib_exports.h"
#include "snmp/snmp_engine.h"
#include "test_root.h"
#include "win/kernel.h"
#include "win/modules.h"

namespace {

namespace fs = std::filesystem;

enum class Pair { None, UtilityOnly, Complete, NoRequest };

class SnmpBinding : public zt::MachineTest {
protected:
    void TearDown() override {
        UnbindSnmpFunctions();
        PlatSetVersion(6, 1, 7601);  // the platform's own again
    }
    // The system folder with the given libraries, then a fresh binding.
    static void Install(Pair pair) {
        const std::string system = root_path() + "/drive_c/Windows/System32";
        fs::create_directories(system);
        const std::string standins = SNMP_STANDIN_DIR;
        if (pair != Pair::None) fs::copy_file(standins + "/SNMPAPI.DLL", system + "/SNMPAPI.DLL");
        if (pair == Pair::Complete || pair == Pair::NoRequest)
            fs::copy_file(standins + (pair == Pair::Complete ? "/complete" : "/incomplete") + "/MGMTAPI.DLL",
                          system + "/MGMTAPI.DLL");
    }
    static std::string root_path() { return std::getenv("ZELTOR_ROOT"); }
    static void Agent(const std::string& address, const std::string& lines) {
        fs::create_directories(root_path() + "/snmp");
        std::ofstream(root_path() + "/snmp/" + address + ".txt") << lines;
    }
    static bool Loaded(const char16_t* name) {
        const std::u16string path = u"C:\\Windows\\System32\\" + std::u16string(name);
        return GetModuleHandleW(path.c_str()) != nullptr;
    }
};

TEST_F(SnmpBinding, TheSystemPairWhenCompleteTheBuiltInWhenMissingNothingWhenIncomplete) {
    const struct {
        Pair pair;
        BOOL bound, builtin;
    } cases[] = {
        {Pair::None, TRUE, TRUE},
        {Pair::UtilityOnly, TRUE, TRUE},
        {Pair::Complete, TRUE, FALSE},
        {Pair::NoRequest, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        zt::ScopedRoot root;
        Install(c.pair);
        UnbindSnmpFunctions();
        EXPECT_EQ(BindSnmpFunctions(), c.bound) << static_cast<int>(c.pair);
        EXPECT_EQ(IsSnmpBound(), c.bound);
        EXPECT_EQ(IsSnmpBuiltin(), c.builtin);
        // The libraries stay loaded only while their set is the one in use.
        EXPECT_EQ(Loaded(u"MGMTAPI.DLL"), c.pair == Pair::Complete);
        EXPECT_EQ(Loaded(u"SNMPAPI.DLL"), c.pair == Pair::Complete);
        if (!c.bound) {
            // An incomplete system set binds nothing: every query fails at once.
            EXPECT_FALSE(MIB_IsAccessOK("127.0.0.1", "public"));
            MibOptionItem item{};
            EXPECT_FALSE(MIB_OptionRequest("127.0.0.1", 1, &item, "public"));
            EXPECT_EQ(MIB_ProfileRequest("127.0.0.1", "public"), nullptr);
        }
        UnbindSnmpFunctions();
        EXPECT_FALSE(Loaded(u"MGMTAPI.DLL")) << "freed when unbound";
    }
}

TEST_F(SnmpBinding, QueriesGoThroughTheSystemSet) {
    Install(Pair::Complete);
    // An address no built-in client could reach: only the system set's agent answers.
    Agent("192.0.2.7",
          "community office\n"
          "1.3.6.1.2.1.1.2.0 oid 1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
          "1.3.6.1.2.1.1.1.0 str TL8810 stand-in\n"
          "1.3.6.1.2.1.1.7.0 int 72\n");
    UnbindSnmpFunctions();
    ASSERT_TRUE(BindSnmpFunctions());
    ASSERT_FALSE(IsSnmpBuiltin());
    EXPECT_TRUE(MIB_IsAccessOK("192.0.2.7", "office"));
    EXPECT_FALSE(MIB_IsAccessOK("192.0.2.7", "public")) << "another community is not answered";
    EXPECT_FALSE(MIB_IsAccessOK("192.0.2.8", "office")) << "no agent there";

    const SnmpFunctionTable& t = SnmpTable();
    LPSNMP_MGR_SESSION s = t.Open(const_cast<LPSTR>("192.0.2.7"), const_cast<LPSTR>("office"), 1000, 1);
    ASSERT_NE(s, nullptr);
    SnmpVarBindList list{};
    ASSERT_TRUE(AllocOneBindingList(&list));
    char text[128];
    EXPECT_TRUE(SnmpGetString(s, ".1.3.6.1.2.1.1.1", ".0", text, &list));
    EXPECT_STREQ(text, "TL8810 stand-in");
    ASSERT_TRUE(AllocOneBindingList(&list));
    LONG value = 0;
    BOOL valid = FALSE;
    EXPECT_TRUE(SnmpGetInteger(s, ".1.3.6.1.2.1.1.7", ".0", &value, &valid, &list));
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 72);
    ASSERT_TRUE(AllocOneBindingList(&list));
    EXPECT_TRUE(SnmpGetInteger(s, ".1.3.6.1.2.1.1.9", ".0", &value, &valid, &list)) << "answered with noSuchName";
    EXPECT_FALSE(valid);
    EXPECT_EQ(value, -1);
    t.Close(s);
}

TEST_F(SnmpBinding, BeforeVersionFiveTheTextToOidIsBuiltIn) {
    Install(Pair::Complete);
    Agent("192.0.2.7", "1.3.6.1.2.1.1.2.0 oid 1.3.6.1.4.1.40977\n");
    for (DWORD major : {4u, 5u}) {
        PlatSetVersion(major, 0, 1381);
        UnbindSnmpFunctions();
        ASSERT_TRUE(BindSnmpFunctions());
        EXPECT_FALSE(IsSnmpBuiltin());
        EXPECT_EQ(SnmpTable().StrToOid == &BuiltinSnmpStrToOid, major == 4) << major;
        EXPECT_TRUE(MIB_IsAccessOK("192.0.2.7", "public")) << major;
    }
}

}  // namespace

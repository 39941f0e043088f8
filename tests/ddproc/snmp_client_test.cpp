// The built-in SNMP client against a scripted agent on loopback: request ids, the community check,
// foreign replies, silence with its retries, malformed replies, and the GET helpers over the answers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fake_agent.h"
#include "snmp/snmp_engine.h"
#include "test_root.h"
#include "win/errors.h"

namespace {

using ddt::Bytes;
using ddt::FakeAgent;
using ddt::Request;

const std::vector<UINT> kSysObjectId = {1, 3, 6, 1, 2, 1, 1, 2, 0};

// The tests reach the client through SnmpTable() and the GET helpers, while each FakeAgent is
// given a function that turns a received request into the datagrams to send back. An empty vector
// means silence, and several entries go out as several replies to one request.
class SnmpClient : public zt::MachineTest {
protected:
    void SetUp() override { ASSERT_TRUE(BindSnmpFunctions()); }
    void TearDown() override { UnbindSnmpFunctions(); }

    LPSNMP_MGR_SESSION Open(const FakeAgent& agent, const char* community = "public", INT timeout = 300,
                            INT retries = 1) {
        // The session is opened by address alone, with no port, so the agent has to stand in for
        // port 161 before the open.
        agent.Redirect161();
        // Open takes a writable char pointer, so the text is copied into the fixture, where the
        // buffer outlives this call. A later Open in the same test overwrites it.
        community_ = community;
        return SnmpTable().Open(const_cast<LPSTR>("127.0.0.1"), community_.data(), timeout, retries);
    }

    // One GET of sysObjectID.0 through the table; the value's type, or 0 when the request failed.
    BYTE Get(LPSNMP_MGR_SESSION s, LONG* status, DWORD* error) {
        SnmpVarBindList list{};
        EXPECT_TRUE(AllocOneBindingList(&list));
        EXPECT_TRUE(SetVarBindOid(&list.list[0], ".1.3.6.1.2.1.1.2.0"));
        // -7 is a start value that none of the scripted replies carries, so a status the request
        // never wrote would show up in the caller's check.
        AsnInteger32 st = -7, index = -7;
        // Cleared first because a request can succeed and still leave an error behind, as the
        // community test below expects; an error from an earlier call would otherwise be taken for
        // this one's.
        SetLastError(0);
        const INT ok = SnmpTable().Request(s, SNMP_PDU_GET, &list, &st, &index);
        *error = GetLastError();
        *status = st;
        // The type is copied out before the free, since it lives in the list's own memory. A
        // failed request gives 0 whatever the list holds.
        const BYTE type = ok ? list.list[0].value.asnType : 0;
        SnmpTable().VarBindListFree(&list);
        return type;
    }

    std::string community_;
};

TEST_F(SnmpClient, RequestIdsStartAt257AndTheValueIsRead) {
    // Declared before the agent so that it is destroyed after it: the agent's function writes to
    // it by reference.
    std::vector<LONG> ids;
    FakeAgent agent([&](const Request& r, int) {
        ids.push_back(r.id);
        return std::vector<Bytes>{ddt::Response(r.community, r.id, 0, 0, r.oid, ASN_OBJECTIDENTIFIER,
                                                ddt::OidContent({1, 3, 6, 1, 4, 1, 40977, 1, 1, 1, 1, 1, 10, 1, 1}))};
    });
    LPSNMP_MGR_SESSION s = Open(agent);
    ASSERT_NE(s, nullptr);
    LONG status = -1;
    DWORD error = 0;
    EXPECT_EQ(Get(s, &status, &error), ASN_OBJECTIDENTIFIER);
    EXPECT_EQ(Get(s, &status, &error), ASN_OBJECTIDENTIFIER);
    EXPECT_EQ(status, 0);
    // The ids are those the agent saw, in order of arrival, so two GETs on one session step by
    // one. The check has to stand before the third request below, which would add another id.
    EXPECT_EQ(ids, (std::vector<LONG>{257, 258}));

    SnmpVarBindList list{};
    ASSERT_TRUE(AllocOneBindingList(&list));
    ASSERT_TRUE(SetVarBindOid(&list.list[0], ".1.3.6.1.2.1.1.2.0"));
    AsnInteger32 st, ix;
    ASSERT_TRUE(SnmpTable().Request(s, SNMP_PDU_GET, &list, &st, &ix));
    // With 3 as first argument the value is compared as a whole OID: the leading dot is optional,
    // but a text one part shorter or longer does not match, so a prefix is not enough. With 1 the
    // OID value is refused because it is no integer, and the unknown 9 matches nothing.
    EXPECT_EQ(MatchVarBindValue(3, ".1.3.6.1.4.1.40977.1.1.1.1.1.10.1.1", &list.list[0], st, ix), 1);
    EXPECT_EQ(MatchVarBindValue(3, "1.3.6.1.4.1.40977.1.1.1.1.1.10.1.1", &list.list[0], st, ix), 1);
    EXPECT_EQ(MatchVarBindValue(3, ".1.3.6.1.4.1.40977.1.1.1.1.1.10.1", &list.list[0], st, ix), 0) << "shorter";
    EXPECT_EQ(MatchVarBindValue(3, ".1.3.6.1.4.1.40977.1.1.1.1.1.10.1.1.0", &list.list[0], st, ix), 0) << "longer";
    EXPECT_EQ(MatchVarBindValue(3, ".1.3.6.1.4.1.40977.1.1.1.1.1.11.1.1", &list.list[0], st, ix), 0);
    EXPECT_EQ(MatchVarBindValue(0, "", &list.list[0], st, ix), 1);
    EXPECT_EQ(MatchVarBindValue(1, "1", &list.list[0], st, ix), 0) << "not an integer";
    EXPECT_EQ(MatchVarBindValue(9, "", &list.list[0], st, ix), 0);
    SnmpTable().VarBindListFree(&list);
    EXPECT_TRUE(SnmpTable().Close(s));
}

TEST_F(SnmpClient, AnotherCommunityStillGivesTheValueWithError5) {
    // The reply has the right id but says "private" where the request said "public". The request
    // still succeeds and hands over the value; only the last error, 5, tells the difference, so a
    // caller looking at the return value alone does not notice it.
    FakeAgent agent([](const Request& r, int) {
        return std::vector<Bytes>{ddt::Response("private", r.id, 0, 0, r.oid, ASN_INTEGER, ddt::IntegerContent(5))};
    });
    LPSNMP_MGR_SESSION s = Open(agent);
    ASSERT_NE(s, nullptr);
    LONG status;
    DWORD error;
    EXPECT_EQ(Get(s, &status, &error), ASN_INTEGER);
    EXPECT_EQ(error, 5u);
    SnmpTable().Close(s);
}

TEST_F(SnmpClient, RepliesWithAnotherIdAreDropped) {
    // Four foreign replies before the right one are skipped; five end the request with error 3.
    for (int foreign : {4, 5}) {
        // One request reads at most five replies. With four foreign ones the right reply is the
        // fifth and is taken; with five the limit is used up before the sixth, the right one, is
        // looked at.
        FakeAgent agent([foreign](const Request& r, int) {
            std::vector<Bytes> out;
            // The foreign ids lie 100 and more above the real one, so for request 257 they are
            // 357, 358 and so on, and none can equal the id being waited for.
            for (int i = 0; i < foreign; ++i)
                out.push_back(
                    ddt::Response(r.community, r.id + 100 + i, 0, 0, r.oid, ASN_INTEGER, ddt::IntegerContent(1)));
            out.push_back(ddt::Response(r.community, r.id, 0, 0, r.oid, ASN_INTEGER, ddt::IntegerContent(2)));
            return out;
        });
        LPSNMP_MGR_SESSION s = Open(agent);
        ASSERT_NE(s, nullptr);
        LONG status;
        DWORD error;
        const BYTE type = Get(s, &status, &error);
        if (foreign == 4) {
            EXPECT_EQ(type, ASN_INTEGER);
        } else {
            EXPECT_EQ(type, 0);
            EXPECT_EQ(error, 3u);
        }
        SnmpTable().Close(s);
    }
}

TEST_F(SnmpClient, SilenceCostsTheRetriesThenError4102) {
    FakeAgent agent([](const Request&, int) { return std::vector<Bytes>{}; });
    // A timeout of 100 and two retries make three sends in all, each left unanswered, before the
    // request gives up.
    LPSNMP_MGR_SESSION s = Open(agent, "public", 100, 2);
    ASSERT_NE(s, nullptr);
    LONG status;
    DWORD error;
    EXPECT_EQ(Get(s, &status, &error), 0);
    EXPECT_EQ(error, 4102u);
    // The agent's thread may still be reading the last datagram.
    for (int i = 0; i < 200 && agent.requests() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above ends as soon as three requests are counted, or after 200 rounds of 10 ms,
    // about two seconds. Without it the count could be read while the last datagram is still
    // unread.
    EXPECT_EQ(agent.requests(), 3) << "one send and two retries";
    SnmpTable().Close(s);
}

TEST_F(SnmpClient, AnAnswerOnTheSecondSendIsTaken) {
    FakeAgent agent([](const Request& r, int number) {
        // The agent numbers its requests from 1, so only the first send is met with silence. The
        // reply copies its id from the datagram being answered, which is the second one.
        if (number == 1) return std::vector<Bytes>{};
        return std::vector<Bytes>{ddt::Response(r.community, r.id, 0, 0, r.oid, ASN_INTEGER, ddt::IntegerContent(7))};
    });
    LPSNMP_MGR_SESSION s = Open(agent, "public", 100, 3);
    ASSERT_NE(s, nullptr);
    LONG status;
    DWORD error;
    EXPECT_EQ(Get(s, &status, &error), ASN_INTEGER);
    // Three retries would allow four sends; the count of 2 shows that sending stops once an answer
    // is taken.
    EXPECT_EQ(agent.requests(), 2);
    SnmpTable().Close(s);
}

TEST_F(SnmpClient, MalformedRepliesFailWithError11) {
    const std::vector<Bytes> replies = {
        {0x30, 0x03, 0x02, 0x01},                    // cut inside
        {0x04, 0x02, 'h', 'i'},                      // not a message
        {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x00},  // a length past the datagram
    };
    // A malformed reply ends the request at once with its own error. If it were dropped like a
    // foreign id, the agent's further silence would end in 4102 instead. Each case gets a new
    // agent and session, so no reply is left over from the one before.
    for (const Bytes& bad : replies) {
        FakeAgent agent([&](const Request&, int) { return std::vector<Bytes>{bad}; });
        LPSNMP_MGR_SESSION s = Open(agent);
        ASSERT_NE(s, nullptr);
        LONG status;
        DWORD error;
        EXPECT_EQ(Get(s, &status, &error), 0);
        EXPECT_EQ(error, 11u);
        SnmpTable().Close(s);
    }
}

TEST_F(SnmpClient, GetHelpersOverAnswersAndNoSuchName) {
    // .1 answers a text, .2 an integer, .3 noSuchName (status 2, NULL value).
    FakeAgent agent([](const Request& r, int) {
        // Calling back() on an empty vector is undefined, so an OID that came out empty counts as
        // 0 and falls through to the noSuchName reply.
        const UINT last = r.oid.empty() ? 0 : r.oid.back();
        if (last == 1) {
            // 300 bytes are more than the caller's 128-byte buffer holds, so the helper has to cut
            // the text and still leave room for the closing zero.
            const std::string text(300, 'x');
            return std::vector<Bytes>{
                ddt::Response(r.community, r.id, 0, 0, r.oid, ASN_OCTETSTRING, Bytes(text.begin(), text.end()))};
        }
        if (last == 2)
            return std::vector<Bytes>{
                ddt::Response(r.community, r.id, 0, 0, r.oid, ASN_GAUGE32, ddt::IntegerContent(512))};
        return std::vector<Bytes>{ddt::Response(r.community, r.id, 2, 1, r.oid, ASN_NULL, {})};
    });
    LPSNMP_MGR_SESSION s = Open(agent);
    ASSERT_NE(s, nullptr);
    SnmpVarBindList list{};
    char text[128];
    // A list serves one helper call only: the helper frees it, so a new one is allocated before
    // each call.
    ASSERT_TRUE(AllocOneBindingList(&list));
    ASSERT_TRUE(SnmpGetString(s, ".1.3.6.1.4.1.40977.9", ".1", text, &list));
    EXPECT_EQ(std::string(text), std::string(127, 'x')) << "cut to 127 bytes";
    const SnmpVarBind* freed = list.list;  // a packed member: read by value
    EXPECT_EQ(freed, nullptr) << "the list is freed";

    LONG value = 0;
    BOOL valid = FALSE;
    ASSERT_TRUE(AllocOneBindingList(&list));
    // The agent answers with a Gauge32, not a plain INTEGER, and the helper takes it as a valid
    // number all the same.
    ASSERT_TRUE(SnmpGetInteger(s, ".1.3.6.1.4.1.40977.9", ".2", &value, &valid, &list));
    EXPECT_EQ(value, 512);
    EXPECT_TRUE(valid);

    ASSERT_TRUE(AllocOneBindingList(&list));
    // TRUE from a helper means that the agent answered, not that there is a value. For noSuchName
    // the text comes back empty, and the integer helper below gives -1 with valid set to FALSE, so
    // callers must look at those too.
    ASSERT_TRUE(SnmpGetString(s, ".1.3.6.1.4.1.40977.9", ".3", text, &list));
    EXPECT_EQ(text[0], 0);
    ASSERT_TRUE(AllocOneBindingList(&list));
    ASSERT_TRUE(SnmpGetInteger(s, ".1.3.6.1.4.1.40977.9", ".3", &value, &valid, &list));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(valid);

    ASSERT_TRUE(AllocOneBindingList(&list));
    ASSERT_TRUE(SetVarBindOid(&list.list[0], ".1.3.6.1.4.1.40977.9.3"));
    AsnInteger32 st, ix;
    // The raw request also succeeds on noSuchName and passes the agent's status 2 on in st. Unlike
    // the helpers it leaves the list to the caller, who frees it below.
    ASSERT_TRUE(SnmpTable().Request(s, SNMP_PDU_GET, &list, &st, &ix));
    EXPECT_EQ(st, 2);
    // The status decides here: the same first argument 0 matched the answered OID in the first
    // test, with status 0.
    EXPECT_EQ(MatchVarBindValue(0, "", &list.list[0], st, ix), 0);
    SnmpTable().VarBindListFree(&list);

    // An OID text past its limit is refused without a request; the list is still freed.
    ASSERT_TRUE(AllocOneBindingList(&list));
    // The two parts together make 250 + 10 = 260 characters.
    EXPECT_FALSE(SnmpGetString(s, std::string(250, '1').c_str(), ".1.1.1.1.1", text, &list));
    freed = list.list;
    EXPECT_EQ(freed, nullptr);
    SnmpTable().Close(s);
}

TEST_F(SnmpClient, OpenRefusesWhatItCannotReach) {
    std::string community = "public";
    // Names under .invalid are reserved and never resolve, so this fails without depending on the
    // network.
    EXPECT_EQ(SnmpTable().Open(const_cast<LPSTR>("no-such-host.invalid"), community.data(), 100, 0), nullptr);
    EXPECT_EQ(SnmpTable().Open(const_cast<LPSTR>(""), community.data(), 100, 0), nullptr);
    EXPECT_EQ(SnmpTable().Open(nullptr, community.data(), 100, 0), nullptr);
    // Closing a null session reports success, so clean-up after a failed open needs no check of
    // its own.
    EXPECT_TRUE(SnmpTable().Close(nullptr));
}

}  // namespace

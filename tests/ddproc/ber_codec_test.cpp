// The BER codec of the built-in SNMP client: integer and length encodings, OID texts, the GetRequest
// message (also read back by openssl asn1parse) and replies cut or bent out of shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "snmp/snmp_engine.h"
#include "test_root.h"

namespace {

using Bytes = std::vector<BYTE>;

// An empty SEQUENCE is two octets, 30 00, and BerAppendInteger adds its item behind them. Skipping
// two octets therefore leaves just the tag, length and content of the integer.
Bytes IntegerItem(LONG v) {
    BerItem seq;
    BerEncodeTlv(seq, 0x30, 0, nullptr);
    BerAppendInteger(seq, v);
    return Bytes(seq.bytes.begin() + 2, seq.bytes.end());
}

// The top bit of the first content octet is the sign, which decides the octet count: 128 would
// read as -128 in one octet, so it becomes 00 80, while -129 no longer fits one octet and becomes
// FF 7F.
TEST(BerCodec, IntegersUseTheFewestOctets) {
    const struct {
        LONG value;
        Bytes bytes;
    } cases[] = {
        {0, {0x02, 0x01, 0x00}},
        {127, {0x02, 0x01, 0x7F}},
        {128, {0x02, 0x02, 0x00, 0x80}},
        {257, {0x02, 0x02, 0x01, 0x01}},
        {-1, {0x02, 0x01, 0xFF}},
        {-128, {0x02, 0x01, 0x80}},
        {-129, {0x02, 0x02, 0xFF, 0x7F}},
        {0x7FFFFFFF, {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
        {static_cast<LONG>(0x80000000u), {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerItem(c.value), c.bytes) << c.value;
        // The decoder takes content octets alone, so the tag and the one-octet length are stepped
        // over.
        EXPECT_EQ(BerDecodeInteger(c.bytes.data() + 2, c.bytes.size() - 2), c.value) << c.value;
    }
    // More than four octets: the low 32 bits.
    const BYTE wide[] = {0x01, 0x00, 0x00, 0x00, 0x05};
    EXPECT_EQ(BerDecodeInteger(wide, sizeof wide), 5);
}

TEST(BerCodec, LengthsAndTheirDecoding) {
    const struct {
        size_t length;
        Bytes octets;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x82, 0x00, 0x80}},
        {200, {0x82, 0x00, 0xC8}},
        {65535, {0x82, 0xFF, 0xFF}},
        {65536, {0x83, 0x01, 0x00, 0x00}},
        {16777216, {0x84, 0x01, 0x00, 0x00, 0x00}},
    };
    // Up to 127 the length is a single octet. From 128 on the encoder goes straight to two length
    // octets, so 200 is 82 00 C8 and not the shorter 81 C8. A third octet appears at 65536 and a
    // fourth at 16777216.
    for (const auto& c : cases) {
        Bytes out;
        BerEncodeLength(out, c.length);
        EXPECT_EQ(out, c.octets) << c.length;
    }
    // A one-octet long form reads as well, and nothing may run past the bytes.
    Bytes item = {0x04, 0x81, 0xC8};
    // C8 is 200, so the three header octets and the content make 203 bytes, exactly the buffer.
    // That is why used must equal item.size() below.
    item.resize(3 + 200, 'x');
    BYTE tag = 0;
    size_t length = 0, used = 0;
    const BYTE* content = nullptr;
    ASSERT_TRUE(BerDecodeTlv(item.data(), item.size(), &tag, &length, &content, &used));
    EXPECT_EQ(tag, 0x04);
    EXPECT_EQ(length, 200u);
    EXPECT_EQ(content, item.data() + 3);
    EXPECT_EQ(used, item.size());
    // With 202 bytes at hand the header still claims 203, so the item must be refused rather than
    // shortened.
    EXPECT_FALSE(BerDecodeTlv(item.data(), item.size() - 1, &tag, &length, &content, &used));
    // The five length octets spell 1, and one content byte does follow, so the item would fit. It
    // is refused for the number of its length octets, not for running past the end.
    const BYTE fiveOctets[] = {0x04, 0x85, 0, 0, 0, 0, 1, 0};
    EXPECT_FALSE(BerDecodeTlv(fiveOctets, sizeof fiveOctets, &tag, &length, &content, &used));
    // 82 announces two length octets and just one is there.
    const BYTE cutHeader[] = {0x04, 0x82, 0x00};
    EXPECT_FALSE(BerDecodeTlv(cutHeader, sizeof cutHeader, &tag, &length, &content, &used));
}

// Parses a writable copy of the text and returns the components as a vector, so the parser's own
// array can be freed here. The identifier starts zeroed: a refused text is expected to leave
// idLength at 0, which gives the empty vector the failing cases compare with.
std::vector<UINT> Oid(const char* text, bool* ok) {
    AsnObjectIdentifier oid{};
    std::string copy = text;
    *ok = BuiltinSnmpStrToOid(copy.data(), &oid) != FALSE;
    std::vector<UINT> out(oid.ids, oid.ids + oid.idLength);
    BuiltinSnmpOidFree(&oid);
    return out;
}

// One leading dot is skipped, and a missing component counts as 0, so "1.3..6" gives 1.3.0.6. The
// first two components share one encoded octet, hence the refusal of 3.1, of 1.40 and of a lone 1.
// 4294967295 is the largest 32-bit component; one more is refused.
TEST(BerCodec, OidTexts) {
    const struct {
        const char* text;
        bool ok;
        std::vector<UINT> ids;
    } cases[] = {
        {"1.3.6", true, {1, 3, 6}},
        {".1.3.6", true, {1, 3, 6}},
        {"1.3.", true, {1, 3, 0}},
        {"1.3..6", true, {1, 3, 0, 6}},
        {"2.39", true, {2, 39}},
        {"1.3.6.1.4.1.40977.1", true, {1, 3, 6, 1, 4, 1, 40977, 1}},
        {"1.3.6.1.4294967295", true, {1, 3, 6, 1, 4294967295u}},
        {"3.1", false, {}},
        {"1", false, {}},
        {"1.40", false, {}},
        {"", false, {}},
        {"1.3.6a", false, {}},
        {"1.3.-6", false, {}},
        {"1.3.6.1.4294967296", false, {}},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const auto ids = Oid(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(ids, c.ids) << c.text;
    }
    // Two components and 130 more make 132, past the limit of 128.
    std::string many = "1.3";
    for (int i = 0; i < 130; ++i) many += ".1";
    bool ok = true;
    Oid(many.c_str(), &ok);
    EXPECT_FALSE(ok) << "more than 128 components";
}

TEST(BerCodec, OidValuesRoundTripAndLimits) {
    // Sixteen components, among them one that needs three base 128 octets and the largest 32-bit
    // value, which needs five.
    const UINT ids[] = {1, 3, 6, 1, 4, 1, 40977, 1, 1, 1, 1, 1, 10, 1, 1, 0xFFFFFFFFu};
    BerItem item;
    ASSERT_TRUE(BerEncodeOid(item, ids, 16));
    EXPECT_EQ(item.bytes[0], 0x06);
    EXPECT_EQ(item.bytes[2], 0x2B);                                                              // 40 * 1 + 3
    EXPECT_EQ((Bytes{item.bytes[7], item.bytes[8], item.bytes[9]}), (Bytes{0x82, 0xC0, 0x11}));  // 40977 in base 128
    AsnObjectIdentifier back{};
    ASSERT_TRUE(BerDecodeOid(&back, item.bytes.data() + 2, item.bytes.size() - 2));
    EXPECT_EQ(std::vector<UINT>(back.ids, back.ids + back.idLength), std::vector<UINT>(ids, ids + 16));
    // The decoder allocates the component array, so it is released before back is used again for
    // the refusals.
    BuiltinSnmpOidFree(&back);

    const UINT badFirst[] = {3, 1};
    EXPECT_FALSE(BerEncodeOid(item, badFirst, 2));
    // The top bit of 86 promises another octet, and none follows.
    const BYTE unended[] = {0x2B, 0x86};
    EXPECT_FALSE(BerDecodeOid(&back, unended, sizeof unended));
    EXPECT_FALSE(BerDecodeOid(&back, unended, 0)) << "a zero-length value is malformed";
    Bytes long33(33, 0x01);  // 2 + 32 components
    EXPECT_FALSE(BerDecodeOid(&back, long33.data(), long33.size()));
    // The groups 10 00 00 00 00 in base 128 are 16 * 2^28 = 2^32, one more than a UINT can hold.
    Bytes tooBig = {0x2B, 0x90, 0x80, 0x80, 0x80, 0x00};  // a component above 32 bits
    EXPECT_FALSE(BerDecodeOid(&back, tooBig.data(), tooBig.size()));
    // The array was freed above, and the four refused decodes since then must not leave a new one
    // behind, as nobody here would release it.
    const UINT* left = back.ids;  // a packed member: read by value
    EXPECT_EQ(left, nullptr);
}

// The message of a GET of sysObjectID.0 with id 257.
Bytes SysObjectIdRequest(const char* community) {
    SnmpVarBind vb{};
    std::string text = ".1.3.6.1.2.1.1.2.0";
    EXPECT_TRUE(BuiltinSnmpStrToOid(text.data(), &vb.name));
    // A GET carries no value, so the binding goes out with a NULL, the closing 05 00 of the
    // message.
    vb.value.asnType = ASN_NULL;
    SnmpVarBindList list{&vb, 1};
    Bytes out;
    EXPECT_TRUE(BerEncodeMessage(out, community, SNMP_PDU_GET, 257, &list));
    // The message is complete in out by now, so the parsed name can go before the bytes are
    // returned.
    BuiltinSnmpOidFree(&vb.name);
    return out;
}

TEST(BerCodec, GetRequestMessage) {
    // The lengths nest: 27 is 39 octets, made of 3 for the version, 8 for the community and 28 for
    // the PDU. The PDU's 1A is 26: 4 for the id 02 02 01 01 (257), 3 each for error status and
    // index, 16 for the binding list.
    const Bytes expected = {0x30, 0x27, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
                            0x1A, 0x02, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30,
                            0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00, 0x05, 0x00};
    EXPECT_EQ(SysObjectIdRequest("public"), expected);
}

TEST(BerCodec, OpensslReadsTheMessage) {
    zt::ScopedRoot root;
    const std::string file = zt::ScratchDir("ber") + "/get.der";
    const Bytes message = SysObjectIdRequest("public");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before openssl opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(message.data()), static_cast<long>(message.size()));
    if (!std::filesystem::exists("/usr/bin/openssl")) GTEST_SKIP() << "/usr/bin/openssl is absent: not checked";
    const auto r = zt::RunProgram({"/usr/bin/openssl", "asn1parse", "-inform", "DER", "-in", file});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The PDU tag A0 is context-specific constructed [0]; the request id 257, the OID, the NULL.
    EXPECT_NE(r.output.find("OCTET STRING      :public"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cont [ 0 ]"), std::string::npos) << r.output;
    // asn1parse prints integers in hexadecimal, so the id 257 shows as 0101.
    EXPECT_NE(r.output.find("INTEGER           :0101"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("OBJECT            :1.3.6.1.2.1.1.2.0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("NULL"), std::string::npos) << r.output;
}

// A GetResponse with id 300, error status 0 and an OCTET STRING "TL8810".
Bytes Reply() {
    // The tests below bend this reply by index: octet 13 is the PDU tag, 39 the tag of the value
    // and 40 its length. Adding or removing an octet before them moves these places and also
    // changes the enclosing lengths 2D, 20, 14 and 12.
    return {0x30, 0x2D, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA2, 0x20, 0x02,
            0x02, 0x01, 0x2C, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x14, 0x30, 0x12, 0x06, 0x08, 0x2B,
            0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x04, 0x06, 'T',  'L',  '8',  '8',  '1',  '0'};
}

TEST(BerCodec, RepliesAreReadWithinTheirBytes) {
    const Bytes good = Reply();
    BerReply reply;
    ASSERT_TRUE(BerDecodeReply(good.data(), good.size(), &reply));
    EXPECT_EQ(reply.requestId, 300);
    // Community and value come as pointer and length, so the strings are built from both and no
    // terminator is relied on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.community), reply.communityLength), "public");
    EXPECT_EQ(reply.valueTag, ASN_OCTETSTRING);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.value), reply.valueLength), "TL8810");
    AsnAny value{};
    // The stored string is marked dynamic, which makes the caller its owner: it has to be released
    // with BuiltinSnmpMemFree.
    ASSERT_TRUE(BerStoreValue(reply, &value));
    EXPECT_EQ(value.asnValue.string.length, 6u);
    EXPECT_TRUE(value.asnValue.string.dynamic);
    BuiltinSnmpMemFree(value.asnValue.string.stream);

    // Every shorter prefix is refused, and so is a request PDU in place of the response.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(BerDecodeReply(good.data(), n, &reply)) << n;
    Bytes request = good;
    request[13] = 0xA0;
    EXPECT_FALSE(BerDecodeReply(request.data(), request.size(), &reply));
    // An inner length that claims more than its parent holds.
    Bytes inflated = good;
    // The value now claims 127 bytes where 6 are left.
    inflated[40] = 0x7F;
    EXPECT_FALSE(BerDecodeReply(inflated.data(), inflated.size(), &reply));
    // A NULL that carries bytes keeps none of them (nothing would free them).
    Bytes null = good;
    // The length octet stays 6, so this is a NULL with six content bytes. Decoding accepts it, and
    // storing drops the bytes.
    null[39] = ASN_NULL;
    ASSERT_TRUE(BerDecodeReply(null.data(), null.size(), &reply));
    AsnAny nothing{};
    ASSERT_TRUE(BerStoreValue(reply, &nothing));
    EXPECT_EQ(nothing.asnType, ASN_NULL);
    EXPECT_EQ(nothing.asnValue.string.length, 0u);
    EXPECT_FALSE(nothing.asnValue.string.dynamic);
    // A value of a type the client does not read.
    Bytes counter64 = good;
    // Decoding does not judge the type of the value; the refusal comes from BerStoreValue. The
    // target is set to ASN_NULL beforehand to show that a refusal leaves it alone.
    counter64[39] = 0x46;
    ASSERT_TRUE(BerDecodeReply(counter64.data(), counter64.size(), &reply));
    AsnAny untouched{};
    untouched.asnType = ASN_NULL;
    EXPECT_FALSE(BerStoreValue(reply, &untouched));
    EXPECT_EQ(untouched.asnType, ASN_NULL);
}

}  // namespace

// Feeds arbitrary datagrams to the built-in SNMP client's reply reader as the client reads a reply:
// the message, the first binding's value into a binding, its comparison with expected values; and the
// same bytes as an OID value and as dotted OID text.
#include <cstdint>
#include <cstring>
#include <string>

#include "snmp/snmp_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = BindSnmpFunctions() != FALSE;
    (void)bound;
    BerReply reply;
    if (BerDecodeReply(data, size, &reply)) {
        SnmpVarBind vb{};
        vb.value.asnType = ASN_NULL;
        if (BerStoreValue(reply, &vb.value)) {
            for (int kind = 0; kind < 4; ++kind)
                MatchVarBindValue(kind, ".1.3.6.1.4.1.40977.1", &vb, reply.errorStatus, reply.errorIndex);
            MatchVarBindValue(2, "TL8810", &vb, 0, 0);
            BuiltinSnmpVarBindFree(&vb);
        }
    }
    AsnObjectIdentifier oid{};
    if (BerDecodeOid(&oid, data, size)) {
        BerItem again;
        BerEncodeOid(again, oid.ids, oid.idLength);
        BuiltinSnmpOidFree(&oid);
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    if (BuiltinSnmpStrToOid(text.data(), &oid)) BuiltinSnmpOidFree(&oid);
    BYTE tag;
    size_t length, used;
    const BYTE* content;
    BerDecodeTlv(data, size, &tag, &length, &content, &used);
    return 0;
}

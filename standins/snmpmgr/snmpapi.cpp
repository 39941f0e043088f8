// Stand-in of the system's SNMP utility library: zero-filled memory from the C heap, which the manager
// stand-in uses too, and the frees of OIDs, bindings and binding lists.
#include <cstdlib>

#include "win/snmp.h"

#define SNMP_API extern "C" __attribute__((visibility("default")))

SNMP_API LPVOID WINAPI SnmpUtilMemAlloc(UINT nBytes) { return std::calloc(1, nBytes ? nBytes : 1); }

SNMP_API void WINAPI SnmpUtilMemFree(LPVOID pMem) { std::free(pMem); }

SNMP_API void WINAPI SnmpUtilOidFree(AsnObjectIdentifier* oid) {
    if (!oid) return;
    std::free(oid->ids);
    oid->ids = nullptr;
    oid->idLength = 0;
}

SNMP_API void WINAPI SnmpUtilVarBindFree(SnmpVarBind* vb) {
    if (!vb) return;
    SnmpUtilOidFree(&vb->name);
    switch (vb->value.asnType) {
        case ASN_OBJECTIDENTIFIER: SnmpUtilOidFree(&vb->value.asnValue.object); break;
        case ASN_OCTETSTRING:
        case ASN_BITS:
        case ASN_SEQUENCE:
        case ASN_IPADDRESS:
        case ASN_OPAQUE:
            if (vb->value.asnValue.string.dynamic) std::free(vb->value.asnValue.string.stream);
            vb->value.asnValue.string = {};
            break;
        default: break;
    }
    vb->value.asnType = ASN_NULL;
}

SNMP_API void WINAPI SnmpUtilVarBindListFree(SnmpVarBindList* vbl) {
    if (!vbl) return;
    for (UINT i = 0; vbl->list && i < vbl->len; ++i) SnmpUtilVarBindFree(&vbl->list[i]);
    std::free(vbl->list);
    vbl->list = nullptr;
    vbl->len = 0;
}

// The SNMP engine of the device-dependent library: nine entry points (the system's SNMP libraries or
// the built-in SNMPv1 client), the BER codec of the built-in client and the GET helpers every MIB query
// uses.
#pragma once
#include <cstddef>
#include <vector>

#include "win/snmp.h"
#include "win/types.h"

typedef LPVOID(WINAPI* PFN_SnmpUtilMemAlloc)(UINT nBytes);
typedef void(WINAPI* PFN_SnmpUtilMemFree)(LPVOID pMem);
typedef void(WINAPI* PFN_SnmpUtilOidFree)(AsnObjectIdentifier* pOid);
typedef void(WINAPI* PFN_SnmpUtilVarBindFree)(SnmpVarBind* pVb);
typedef void(WINAPI* PFN_SnmpUtilVarBindListFree)(SnmpVarBindList* pVbl);
typedef LPSNMP_MGR_SESSION(WINAPI* PFN_SnmpMgrOpen)(LPSTR agent, LPSTR community, INT timeout, INT retries);
typedef BOOL(WINAPI* PFN_SnmpMgrClose)(LPSNMP_MGR_SESSION session);
typedef INT(WINAPI* PFN_SnmpMgrRequest)(LPSNMP_MGR_SESSION session, BYTE requestType, SnmpVarBindList* variableBindings,
                                        AsnInteger32* errorStatus, AsnInteger32* errorIndex);
typedef BOOL(WINAPI* PFN_SnmpMgrStrToOid)(LPSTR string, AsnObjectIdentifier* oid);

struct SnmpFunctionTable {
    PFN_SnmpUtilMemAlloc MemAlloc;
    PFN_SnmpUtilMemFree MemFree;
    PFN_SnmpUtilOidFree OidFree;
    PFN_SnmpUtilVarBindFree VarBindFree;
    PFN_SnmpUtilVarBindListFree VarBindListFree;
    PFN_SnmpMgrOpen Open;
    PFN_SnmpMgrClose Close;
    PFN_SnmpMgrRequest Request;
    PFN_SnmpMgrStrToOid StrToOid;
};

// The table as filled at attach (read-only afterwards).
const SnmpFunctionTable& SnmpTable();
BOOL BindSnmpFunctions();
void UnbindSnmpFunctions();
BOOL IsSnmpBound();
// True when the bound set is the built-in client.
BOOL IsSnmpBuiltin();

// The built-in set.
LPVOID WINAPI BuiltinSnmpMemAlloc(UINT nBytes);
void WINAPI BuiltinSnmpMemFree(LPVOID pMem);
void WINAPI BuiltinSnmpOidFree(AsnObjectIdentifier* pOid);
void WINAPI BuiltinSnmpVarBindFree(SnmpVarBind* pVb);
void WINAPI BuiltinSnmpVarBindListFree(SnmpVarBindList* pVbl);
LPSNMP_MGR_SESSION WINAPI BuiltinSnmpOpen(LPSTR agent, LPSTR community, INT timeout, INT retries);
BOOL WINAPI BuiltinSnmpClose(LPSNMP_MGR_SESSION session);
INT WINAPI BuiltinSnmpRequest(LPSNMP_MGR_SESSION session, BYTE requestType, SnmpVarBindList* list,
                              AsnInteger32* errorStatus, AsnInteger32* errorIndex);
BOOL WINAPI BuiltinSnmpStrToOid(LPSTR string, AsnObjectIdentifier* oid);

// The request id the built-in session sent last (its counter starts at 256).
DWORD BuiltinSnmpLastRequestId(LPSNMP_MGR_SESSION session);

// GET helpers over whichever set is bound.
BOOL SetVarBindOid(SnmpVarBind* binding, LPCSTR text);
BOOL SnmpGetString(LPSNMP_MGR_SESSION session, LPCSTR base, LPCSTR suffix, char (&text)[128], SnmpVarBindList* list);
BOOL SnmpGetInteger(LPSNMP_MGR_SESSION session, LPCSTR base, LPCSTR suffix, LONG* value, BOOL* valid,
                    SnmpVarBindList* list);
// 1 when the answer matches the expected text by kind (0 answered, 1 integer, 2 text, 3 OID), else 0.
int MatchVarBindValue(int kind, LPCSTR expected, const SnmpVarBind* binding, LONG errorStatus, LONG errorIndex);
// A one-binding list from the table's allocator (null when memory is short).
BOOL AllocOneBindingList(SnmpVarBindList* list);

// ---- BER codec of the built-in client ----
struct BerItem {
    std::vector<BYTE> bytes;  // tag, length octets, content
};
constexpr UINT kBerMaxOidComponents = 32;  // in a decoded OID value
constexpr size_t kBerMaxOidContent = 128;  // octets of an encoded OID

// The length octets of a content length.
void BerEncodeLength(std::vector<BYTE>& out, size_t length);
void BerEncodeTlv(BerItem& item, BYTE tag, size_t length, const BYTE* content);
// Reads one item at the front of [data, data + size): its tag, content length and content. FALSE when
// the header or the content runs past the bytes, or the length uses more than four octets.
BOOL BerDecodeTlv(const BYTE* data, size_t size, BYTE* tag, size_t* length, const BYTE** content, size_t* used);
void BerAppend(BerItem& constructed, const BerItem& item);
void BerAppendInteger(BerItem& constructed, LONG value);
LONG BerDecodeInteger(const BYTE* content, size_t length);
BOOL BerEncodeOid(BerItem& item, const UINT* ids, UINT count);
// Components into a new block of the table's allocator; FALSE for an empty or malformed value or one of
// more than kBerMaxOidComponents components.
BOOL BerDecodeOid(AsnObjectIdentifier* oid, const BYTE* content, size_t length);
BOOL BerEncodeVarBind(BerItem& item, const SnmpVarBind* binding);
// The whole GetRequest message.
BOOL BerEncodeMessage(std::vector<BYTE>& out, LPCSTR community, BYTE pduType, LONG requestId,
                      const SnmpVarBindList* list);

// One reply read apart: the community's bytes, the request id, error status and index, and the first
// binding's value (its bytes inside the message).
struct BerReply {
    const BYTE* community;
    size_t communityLength;
    LONG requestId;
    LONG errorStatus;
    LONG errorIndex;
    BYTE valueTag;
    const BYTE* value;
    size_t valueLength;
};
// FALSE when the message is not a GetResponse of that shape or an element runs past the bytes.
BOOL BerDecodeReply(const BYTE* data, size_t size, BerReply* reply);
// The value of a decoded reply into a binding (owned blocks from the built-in allocator); FALSE for an
// unsupported type or a malformed value.
BOOL BerStoreValue(const BerReply& reply, AsnAny* value);

// The records of the SNMP utility and manager interfaces (4-byte packing), for clients that fill them
// themselves; the system's SNMP libraries are not part of this platform.
#pragma once
#include "win/types.h"

// Supplies the tags, status codes and record layouts with which a client describes SNMP variables.
// A binding list points to name and value pairs; each value carries a type tag that selects the
// union member to read. The records hold bare pointers and counts and have no destructors, so
// whoever fills them manages the memory behind them.
#define ASN_INTEGER 0x02
#define ASN_BITS 0x03
#define ASN_OCTETSTRING 0x04
#define ASN_NULL 0x05
#define ASN_OBJECTIDENTIFIER 0x06
#define ASN_SEQUENCE 0x30
#define ASN_IPADDRESS 0x40
#define ASN_COUNTER32 0x41
#define ASN_GAUGE32 0x42
#define ASN_TIMETICKS 0x43
#define ASN_OPAQUE 0x44
#define ASN_UNSIGNED32 0x47
#define ASN_INTEGER32 ASN_INTEGER

// BER tags: context class 0x80 plus constructed bit 0x20 plus the PDU number, so a response is
// 0xA0 + 2 = 0xA2.
#define SNMP_PDU_GET 0xA0
#define SNMP_PDU_GETNEXT 0xA1
#define SNMP_PDU_RESPONSE 0xA2

#define SNMP_ERRORSTATUS_NOERROR 0
#define SNMP_ERRORSTATUS_TOOBIG 1
#define SNMP_ERRORSTATUS_NOSUCHNAME 2
#define SNMP_ERRORSTATUS_BADVALUE 3
#define SNMP_ERRORSTATUS_READONLY 4
#define SNMP_ERRORSTATUS_GENERR 5

// Last errors of the manager calls.
#define SNMP_MGMTAPI_TIMEOUT 40
#define SNMP_MGMTAPI_SELECT_FDERRORS 41
#define SNMP_MGMTAPI_TRAP_ERRORS 42
#define SNMP_MGMTAPI_TRAP_DUPINIT 43
#define SNMP_MGMTAPI_NOTRAPS 44
#define SNMP_MGMTAPI_AGAIN 45
#define SNMP_MGMTAPI_INVALID_CTL 46
#define SNMP_MGMTAPI_INVALID_SESSION 47
#define SNMP_MGMTAPI_INVALID_BUFFER 48

#pragma pack(push, 4)
// Bytes with an explicit length and no implied terminator; copying the record copies only the
// pointer.
struct AsnOctetString {
    BYTE* stream;
    UINT length;
    BOOL dynamic;
};
struct AsnObjectIdentifier {
    // Counts UINT components in ids, not bytes.
    UINT idLength;
    UINT* ids;
};
typedef LONG AsnInteger32;
typedef ULONG AsnUnsigned32;
typedef ULONG AsnCounter32;
typedef ULONG AsnGauge32;
typedef ULONG AsnTimeticks;
typedef AsnOctetString AsnBits;
typedef AsnOctetString AsnSequence;
typedef AsnOctetString AsnIPAddress;
typedef AsnOctetString AsnOpaque;
typedef AsnObjectIdentifier AsnObjectName;
// Counter, gauge and ticks share the same ULONG storage, so only asnType tells them apart.
struct AsnAny {
    BYTE asnType;
    union {
        AsnInteger32 number;
        AsnUnsigned32 unsigned32;
        AsnOctetString string;
        AsnObjectIdentifier object;
        AsnSequence sequence;
        AsnIPAddress address;
        AsnCounter32 counter;
        AsnGauge32 gauge;
        AsnTimeticks ticks;
        AsnOpaque arbitrary;
    } asnValue;
};
typedef AsnAny AsnObjectSyntax;
struct SnmpVarBind {
    AsnObjectName name;
    AsnObjectSyntax value;
};
struct SnmpVarBindList {
    SnmpVarBind* list;
    UINT len;
};
#pragma pack(pop)
typedef SnmpVarBindList RFC1157VarBindList;
// Being void*, it accepts any object pointer without a compiler complaint.
typedef void* LPSNMP_MGR_SESSION;

#if defined(__LP64__) || defined(_WIN64)
// Packing drops the padding before 8-byte pointers: the identifier is 4 + 8 = 12 bytes instead of
// 16, and a binding is 12 + 20 = 32.
static_assert(sizeof(AsnOctetString) == 16 && sizeof(AsnObjectIdentifier) == 12 && sizeof(AsnAny) == 20 &&
              sizeof(SnmpVarBind) == 32 && sizeof(SnmpVarBindList) == 12);
#else
static_assert(sizeof(AsnOctetString) == 12 && sizeof(AsnObjectIdentifier) == 8 && sizeof(AsnAny) == 16 &&
              sizeof(SnmpVarBind) == 24 && sizeof(SnmpVarBindList) == 8);
#endif

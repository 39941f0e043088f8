// The GET helpers above the SNMP table: a binding from dotted text, a text or integer GET, and the
// comparison of an answer with an expected value.
#include <cstdlib>
#include <cstring>

#include "snmp_engine.h"
#include "win/strings.h"

namespace {

// A GET joins base and suffix into dotted text, turns it into the binding's name and sends it
// through the bound table, then copies the answer out for the caller. The text and integer GETs
// release the list before returning, so a list must be filled again with AllocOneBindingList
// before the next one. Their result says whether a reply came, not whether it held a usable value.
// MatchVarBindValue works apart from this path, on a binding that its caller still holds.
constexpr size_t kMaxOidText = 254;
constexpr size_t kMaxBaseText = 255;

bool IsTextType(BYTE t) {
    return t == ASN_BITS || t == ASN_OCTETSTRING || t == ASN_SEQUENCE || t == ASN_IPADDRESS || t == ASN_OPAQUE;
}
bool IsIntegerType(BYTE t) {
    return t == ASN_INTEGER || t == ASN_COUNTER32 || t == ASN_GAUGE32 || t == ASN_TIMETICKS || t == ASN_UNSIGNED32;
}

// The first 255 bytes of a text value, terminated; the scratch copy belongs to the call.
void CopyTextValue(const AsnAny& v, char (&out)[256]) {
    std::memset(out, 0, sizeof out);
    // At most 255 bytes are taken, so the last byte of the cleared buffer stays zero. A zero byte
    // inside the value ends the text early for readers of C strings.
    const size_t n = v.asnValue.string.length < 255 ? v.asnValue.string.length : 255;
    if (n && v.asnValue.string.stream) std::memcpy(out, v.asnValue.string.stream, n);
}

// The request of one GET on the list's single binding; FALSE when unanswered or the OID is refused.
BOOL GetOne(LPSNMP_MGR_SESSION session, LPCSTR base, LPCSTR suffix, SnmpVarBindList* list, LONG* status, LONG* index) {
    const SnmpFunctionTable& t = SnmpTable();
    if (!IsSnmpBound() || !session || !list || !list->list || list->len < 1 || !base) return FALSE;
    const size_t baseLength = std::strlen(base);
    const size_t suffixLength = suffix ? std::strlen(suffix) : 0;
    // The joined text must leave room for its terminator: 250 plus 4 characters fit the 255-byte
    // buffer, 250 plus 5 do not.
    if (baseLength > kMaxBaseText || baseLength + suffixLength > kMaxOidText) return FALSE;
    char oid[kMaxOidText + 1];
    std::memcpy(oid, base, baseLength);
    if (suffixLength) std::memcpy(oid + baseLength, suffix, suffixLength);
    oid[baseLength + suffixLength] = 0;
    if (!SetVarBindOid(&list->list[0], oid)) return FALSE;
    // The caller's status and index are written only after a successful request, and TRUE can
    // still come with a nonzero error status.
    AsnInteger32 s = 0, i = 0;
    if (!t.Request(session, SNMP_PDU_GET, list, &s, &i)) return FALSE;
    *status = s;
    *index = i;
    return TRUE;
}

}  // namespace

BOOL AllocOneBindingList(SnmpVarBindList* list) {
    if (!list || !IsSnmpBound()) return FALSE;
    // The length stays 0 until the array exists, so a failed allocation never leaves a list that
    // claims a binding.
    list->len = 0;
    list->list = static_cast<SnmpVarBind*>(SnmpTable().MemAlloc(sizeof(SnmpVarBind)));
    if (!list->list) return FALSE;
    list->len = 1;
    return TRUE;
}

BOOL SetVarBindOid(SnmpVarBind* binding, LPCSTR text) {
    const SnmpFunctionTable& t = SnmpTable();
    if (!binding || !text || !IsSnmpBound()) return FALSE;
    AsnObjectIdentifier converted{};
    if (!t.StrToOid(const_cast<LPSTR>(text), &converted)) return FALSE;
    auto* ids = static_cast<UINT*>(t.MemAlloc(converted.idLength * sizeof(UINT)));
    if (!ids) {
        t.OidFree(&converted);
        return FALSE;
    }
    std::memcpy(ids, converted.ids, converted.idLength * sizeof(UINT));
    // The old name is freed only once its replacement is ready, so refused text or short memory
    // leaves the binding unchanged.
    t.OidFree(&binding->name);
    binding->name.ids = ids;
    binding->name.idLength = converted.idLength;
    t.OidFree(&converted);
    binding->value.asnType = ASN_NULL;
    return TRUE;
}

BOOL SnmpGetString(LPSNMP_MGR_SESSION session, LPCSTR base, LPCSTR suffix, char (&text)[128], SnmpVarBindList* list) {
    LONG status = 0, index = 0;
    const BOOL answered = GetOne(session, base, suffix, list, &status, &index);
    // Cleared whatever the outcome: a device error or a value of another type returns TRUE with
    // empty text.
    std::memset(text, 0, sizeof text);
    if (answered && status == 0 && index == 0 && IsTextType(list->list[0].value.asnType)) {
        char scratch[256];
        CopyTextValue(list->list[0].value, scratch);
        // Copies 127 of the scratch bytes, so the zero in the last place of the caller's buffer
        // remains as terminator.
        std::memcpy(text, scratch, 127);
    }
    // The list is released on failure too, and only after the text has been copied out of it.
    if (list && IsSnmpBound()) SnmpTable().VarBindListFree(list);
    return answered;
}

BOOL SnmpGetInteger(LPSNMP_MGR_SESSION session, LPCSTR base, LPCSTR suffix, LONG* value, BOOL* valid,
                    SnmpVarBindList* list) {
    LONG status = 0, index = 0;
    const BOOL answered = GetOne(session, base, suffix, list, &status, &index);
    LONG v = -1;
    BOOL ok = FALSE;
    if (answered && status == 0 && index == 0 && IsIntegerType(list->list[0].value.asnType)) {
        // Counters and gauges are read as signed, so 4294967295 arrives as -1, the same number a
        // failed GET reports. Only the valid flag tells them apart.
        v = list->list[0].value.asnValue.number;
        ok = TRUE;
    }
    if (value) *value = v;
    if (valid) *valid = ok;
    if (list && IsSnmpBound()) SnmpTable().VarBindListFree(list);
    return answered;
}

int MatchVarBindValue(int kind, LPCSTR expected, const SnmpVarBind* binding, LONG errorStatus, LONG errorIndex) {
    if (!binding) return 0;
    const AsnAny& v = binding->value;
    switch (kind) {
        case 0: return errorStatus == 0;
        case 1:
            // atol stops at the first character that is not a digit, so "12 pages" matches 12 and
            // text without a number matches 0.
            return errorStatus == 0 && errorIndex == 0 && IsIntegerType(v.asnType) && expected &&
                   v.asnValue.number == std::atol(expected);
        case 2: {
            if (errorStatus != 0 || !IsTextType(v.asnType) || !expected) return 0;
            // Only the first 255 bytes of the value are compared, so a longer expected text cannot
            // match. The error index is not looked at for this kind.
            char scratch[256];
            CopyTextValue(v, scratch);
            return lstrcmpA(scratch, expected) == 0;
        }
        case 3: {
            if (errorStatus != 0 || errorIndex != 0 || v.asnType != ASN_OBJECTIDENTIFIER || !expected) return 0;
            const char* p = expected;
            if (*p == '.') ++p;
            for (UINT i = 0; i < v.asnValue.object.idLength; ++i) {
                if (*p < '0' || *p > '9') return 0;
                uint64_t c = 0;
                while (*p >= '0' && *p <= '9') {
                    c = c * 10 + static_cast<uint64_t>(*p++ - '0');
                    if (c > 0xFFFFFFFFu) return 0;
                }
                if (c != v.asnValue.object.ids[i]) return 0;
                if (i + 1 < v.asnValue.object.idLength) {
                    if (*p != '.') return 0;
                    ++p;
                }
            }
            return *p == 0;
        }
        default: return 0;
    }
}

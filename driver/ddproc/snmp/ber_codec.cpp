// BER (basic encoding rules) of the built-in SNMPv1 client: definite lengths, INTEGER, OCTET STRING,
// NULL, OBJECT IDENTIFIER, SEQUENCE and the GetRequest/GetResponse message.
#include <cstring>

#include "snmp_engine.h"

// Builds SNMP requests as BER bytes and takes replies apart again. Encoding works from the inside
// out: a BerItem always holds one complete element, and BerAppend adds a child and rewrites the
// parent's header, until BerEncodeMessage has the whole message. Decoding moves a cursor inwards
// through BerDecodeTlv, and BerDecodeReply leaves pointers into the received buffer. BerStoreValue
// then copies the value into memory of its own, so it must run while that buffer still exists.
void BerEncodeLength(std::vector<BYTE>& out, size_t length) {
    if (length < 128) {
        out.push_back(static_cast<BYTE>(length));
    } else if (length <= 0xFFFF) {  // two octets also for 128 to 255
        // Big-endian after the count octet: length 200 becomes 82 00 C8.
        out.push_back(0x82);
        out.push_back(static_cast<BYTE>(length >> 8));
        out.push_back(static_cast<BYTE>(length));
    } else if (length <= 0xFFFFFF) {
        out.push_back(0x83);
        out.push_back(static_cast<BYTE>(length >> 16));
        out.push_back(static_cast<BYTE>(length >> 8));
        out.push_back(static_cast<BYTE>(length));
    } else {
        out.push_back(0x84);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<BYTE>(static_cast<uint64_t>(length) >> shift));
    }
}

// Replaces whatever the item held. The item is cleared before the content is copied, so content
// must not point into item.bytes. Null content with length 0 makes an empty element such as 05 00.
void BerEncodeTlv(BerItem& item, BYTE tag, size_t length, const BYTE* content) {
    item.bytes.clear();
    item.bytes.push_back(tag);
    BerEncodeLength(item.bytes, length);
    if (content && length) item.bytes.insert(item.bytes.end(), content, content + length);
}

// Reads the header of one element and checks that its content lies fully inside size. The outputs
// are optional and written only on success; content points into data, and used covers header plus
// content. For 30 82 00 05 the length is 5 and used is 9.
BOOL BerDecodeTlv(const BYTE* data, size_t size, BYTE* tag, size_t* length, const BYTE** content, size_t* used) {
    if (!data || size < 2) return FALSE;
    size_t at = 1;
    size_t len = data[at++];
    if (len & 0x80) {
        const size_t n = len & 0x7F;
        // n == 0 is the indefinite form, which is refused like lengths of more than four octets.
        // The last test keeps the loop below inside the data.
        if (n == 0 || n > 4 || at + n > size) return FALSE;
        len = 0;
        for (size_t i = 0; i < n; ++i) len = len << 8 | data[at++];
    }
    // Compared by subtraction because at + len could wrap with a huge announced length; at never
    // exceeds size here.
    if (len > size - at) return FALSE;
    if (tag) *tag = data[0];
    if (length) *length = len;
    if (content) *content = data + at;
    if (used) *used = at + len;
    return TRUE;
}

// Adds one finished element to the end of a constructed one, keeping its tag; an item without
// bytes becomes a SEQUENCE. Appending 05 00 to 30 00 gives 30 02 05 00.
void BerAppend(BerItem& constructed, const BerItem& item) {
    // The header is written anew for the combined content.
    BYTE tag = constructed.bytes.empty() ? 0x30 : constructed.bytes[0];
    size_t length = 0;
    const BYTE* content = nullptr;
    // The copy is needed because content points into constructed.bytes, which BerEncodeTlv clears
    // before writing.
    std::vector<BYTE> old;
    if (!constructed.bytes.empty() &&
        BerDecodeTlv(constructed.bytes.data(), constructed.bytes.size(), &tag, &length, &content, nullptr))
        old.assign(content, content + length);
    old.insert(old.end(), item.bytes.begin(), item.bytes.end());
    BerEncodeTlv(constructed, tag, old.size(), old.data());
}

void BerAppendInteger(BerItem& constructed, LONG value) {
    BYTE octets[4];
    for (int i = 0; i < 4; ++i) octets[i] = static_cast<BYTE>(static_cast<ULONG>(value) >> (24 - 8 * i));
    // Value 128 is 00 00 00 80: two octets are dropped and 00 80 stays, since 80 alone would read
    // as -128. -1 shrinks to FF, and the limit of 3 keeps one octet for 0.
    int first = 0;
    // Fewest octets: drop a leading 00 before a clear top bit and a leading FF before a set one.
    while (first < 3 && ((octets[first] == 0x00 && !(octets[first + 1] & 0x80)) ||
                         (octets[first] == 0xFF && (octets[first + 1] & 0x80))))
        ++first;
    BerItem item;
    BerEncodeTlv(item, ASN_INTEGER, static_cast<size_t>(4 - first), octets + first);
    BerAppend(constructed, item);
}

// Reads big-endian two's complement; empty content gives 0.
LONG BerDecodeInteger(const BYTE* content, size_t length) {
    if (!content || length == 0) return 0;
    // An unsigned 32-bit value may come with a leading 00 as a fifth octet. 00 FF FF FF FF keeps
    // its bits this way but reads as -1 in a LONG.
    if (length > 4) {  // the low 32 bits
        content += length - 4;
        length = 4;
    }
    // Starting with all ones extends the sign of short values: the single octet 80 becomes
    // FFFFFF80, which is -128.
    ULONG v = (content[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < length; ++i) v = v << 8 | content[i];
    return static_cast<LONG>(v);
}

// Packs the first two numbers into one octet, so 1.3 becomes 2B, and writes the rest in groups of
// seven bits. Returns FALSE without touching the item if the start is out of range or the result
// is too long.
BOOL BerEncodeOid(BerItem& item, const UINT* ids, UINT count) {
    if (!ids || count < 2 || ids[0] > 2 || ids[1] > 39) return FALSE;
    std::vector<BYTE> content;
    content.push_back(static_cast<BYTE>(ids[0] * 40 + ids[1]));
    for (UINT i = 2; i < count; ++i) {
        BYTE groups[5];
        int n = 0;
        UINT v = ids[i];
        // Collects the groups lowest first, at most five for 32 bits, and runs once even for 0.
        // The loop below writes them in reverse, with the top bit set on all but the last: 40977
        // becomes 82 C0 11.
        do {
            groups[n++] = static_cast<BYTE>(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n > 0) {
            --n;
            content.push_back(static_cast<BYTE>(groups[n] | (n ? 0x80 : 0)));
        }
    }
    if (content.size() > kBerMaxOidContent) return FALSE;
    BerEncodeTlv(item, ASN_OBJECTIDENTIFIER, content.size(), content.data());
    return TRUE;
}

// Reverses BerEncodeOid into a block from BuiltinSnmpMemAlloc that belongs to the receiver of oid.
// The output is emptied first, so on FALSE it holds no pointer.
BOOL BerDecodeOid(AsnObjectIdentifier* oid, const BYTE* content, size_t length) {
    if (!oid) return FALSE;
    oid->idLength = 0;
    oid->ids = nullptr;
    if (!content || length == 0) return FALSE;
    UINT ids[kBerMaxOidComponents];
    UINT count = 0;
    ids[count++] = content[0] / 40;
    ids[count++] = content[0] % 40;
    uint64_t v = 0;
    bool open = false;
    for (size_t i = 1; i < length; ++i) {
        v = v << 7 | (content[i] & 0x7F);
        open = true;
        // Tested after each octet, so v is below 2^32 before every shift and the 64-bit value
        // cannot overflow.
        if (v > 0xFFFFFFFFu) return FALSE;
        if (!(content[i] & 0x80)) {
            if (count == kBerMaxOidComponents) return FALSE;
            ids[count++] = static_cast<UINT>(v);
            v = 0;
            open = false;
        }
    }
    if (open) return FALSE;  // the last component never ended
    // Allocated only once the whole OID has been decoded, so the failures above have nothing to
    // release.
    auto* block = static_cast<UINT*>(BuiltinSnmpMemAlloc(count * sizeof(UINT)));
    if (!block) return FALSE;
    std::memcpy(block, ids, count * sizeof(UINT));
    oid->ids = block;
    oid->idLength = count;
    return TRUE;
}

// Writes the name followed by a NULL; a value already stored in the binding is ignored.
BOOL BerEncodeVarBind(BerItem& item, const SnmpVarBind* binding) {
    if (!binding) return FALSE;
    BerItem name, null;
    if (!BerEncodeOid(name, binding->name.ids, binding->name.idLength)) return FALSE;
    BerEncodeTlv(null, ASN_NULL, 0, nullptr);  // every request is a GET
    BerEncodeTlv(item, ASN_SEQUENCE, 0, nullptr);
    BerAppend(item, name);
    BerAppend(item, null);
    return TRUE;
}

// Nests the bindings in the PDU and the PDU in the message, each finished before it is appended,
// because a parent's length depends on its children. out changes only on success.
BOOL BerEncodeMessage(std::vector<BYTE>& out, LPCSTR community, BYTE pduType, LONG requestId,
                      const SnmpVarBindList* list) {
    if (!community || !list || (list->len && !list->list)) return FALSE;
    BerItem bindings;
    BerEncodeTlv(bindings, ASN_SEQUENCE, 0, nullptr);
    for (UINT i = 0; i < list->len; ++i) {
        BerItem vb;
        if (!BerEncodeVarBind(vb, &list->list[i])) return FALSE;
        BerAppend(bindings, vb);
    }
    BerItem pdu;
    BerEncodeTlv(pdu, pduType, 0, nullptr);
    BerAppendInteger(pdu, requestId);
    // Error status and error index, both zero in a request.
    BerAppendInteger(pdu, 0);
    BerAppendInteger(pdu, 0);
    BerAppend(pdu, bindings);
    BerItem message, text;
    BerEncodeTlv(message, ASN_SEQUENCE, 0, nullptr);
    // Version 0 stands for SNMPv1.
    BerAppendInteger(message, 0);
    BerEncodeTlv(text, ASN_OCTETSTRING, std::strlen(community), reinterpret_cast<const BYTE*>(community));
    BerAppend(message, text);
    BerAppend(message, pdu);
    out = std::move(message.bytes);
    return TRUE;
}

namespace {

// One element of the expected tag at the cursor; the cursor moves past it (or into it for `enter`).
bool Take(const BYTE*& at, const BYTE* end, BYTE want, const BYTE** content, size_t* length, bool enter) {
    BYTE tag;
    size_t len, used;
    const BYTE* c;
    // On a mismatch the cursor stays where it was.
    if (at >= end || !BerDecodeTlv(at, static_cast<size_t>(end - at), &tag, &len, &c, &used) || tag != want)
        return false;
    if (content) *content = c;
    if (length) *length = len;
    // Entering puts the cursor on the first child; the caller then has to pull end in to the end
    // of that element.
    at = enter ? c : at + used;
    return true;
}

}  // namespace

// Walks message, PDU, binding list and first binding in fixed order and fails at the first element
// that does not fit. The community and value pointers refer to data. Whether the request id and
// community belong to the request is not compared here.
BOOL BerDecodeReply(const BYTE* data, size_t size, BerReply* reply) {
    if (!data || !reply) return FALSE;
    std::memset(reply, 0, sizeof *reply);
    const BYTE* at = data;
    const BYTE* end = data + size;
    const BYTE* c;
    size_t len;
    if (!Take(at, end, ASN_SEQUENCE, &c, &len, true)) return FALSE;
    // Narrowing end at each level keeps children from reaching past their parent, even when more
    // data follows.
    end = c + len;
    if (!Take(at, end, ASN_INTEGER, nullptr, nullptr, false)) return FALSE;  // version, not examined
    if (!Take(at, end, ASN_OCTETSTRING, &reply->community, &reply->communityLength, false)) return FALSE;
    if (!Take(at, end, SNMP_PDU_RESPONSE, &c, &len, true)) return FALSE;
    end = c + len;
    if (!Take(at, end, ASN_INTEGER, &c, &len, false)) return FALSE;
    reply->requestId = BerDecodeInteger(c, len);
    if (!Take(at, end, ASN_INTEGER, &c, &len, false)) return FALSE;
    reply->errorStatus = BerDecodeInteger(c, len);
    if (!Take(at, end, ASN_INTEGER, &c, &len, false)) return FALSE;
    reply->errorIndex = BerDecodeInteger(c, len);
    if (!Take(at, end, ASN_SEQUENCE, &c, &len, true)) return FALSE;
    end = c + len;
    // Only the first binding is read; an empty list fails here.
    if (!Take(at, end, ASN_SEQUENCE, &c, &len, true)) return FALSE;
    end = c + len;
    if (!Take(at, end, ASN_OBJECTIDENTIFIER, nullptr, nullptr, false)) return FALSE;  // the name is not compared
    BYTE tag;
    size_t used;
    // Accepts any tag, leaving BerStoreValue to decide which types can be kept.
    if (at >= end || !BerDecodeTlv(at, static_cast<size_t>(end - at), &tag, &len, &c, &used)) return FALSE;
    reply->valueTag = tag;
    reply->value = c;
    reply->valueLength = len;
    return TRUE;
}

// Converts the decoded value into an AsnAny with its own copy of strings and OIDs. What out held
// before is overwritten, not freed.
BOOL BerStoreValue(const BerReply& reply, AsnAny* out) {
    if (!out) return FALSE;
    AsnAny v{};
    AsnAny* value = &v;  // the caller's binding changes only on success
    switch (reply.valueTag) {
        case ASN_INTEGER:
        case ASN_COUNTER32:
        case ASN_GAUGE32:
        case ASN_TIMETICKS:
        // The unsigned types share the signed decoder and keep their low 32 bits.
        case ASN_UNSIGNED32: value->asnValue.number = BerDecodeInteger(reply.value, reply.valueLength); break;
        case ASN_OCTETSTRING:
        case ASN_NULL:
        case ASN_SEQUENCE:
        case ASN_IPADDRESS:
        case ASN_OPAQUE:
        case ASN_BITS: {
            BYTE* block = nullptr;
            // A NULL carries nothing: content after its tag is not kept (its block would never be freed).
            if (reply.valueLength && reply.valueTag != ASN_NULL) {
                block = static_cast<BYTE*>(BuiltinSnmpMemAlloc(static_cast<UINT>(reply.valueLength)));
                if (!block) return FALSE;
                std::memcpy(block, reply.value, reply.valueLength);
            }
            value->asnValue.string.stream = block;
            value->asnValue.string.length = block ? static_cast<UINT>(reply.valueLength) : 0;
            // Marks the stream as allocated; an empty string has a null stream, length 0 and no
            // block to free.
            value->asnValue.string.dynamic = block != nullptr;
            break;
        }
        case ASN_OBJECTIDENTIFIER:
            if (!BerDecodeOid(&value->asnValue.object, reply.value, reply.valueLength)) return FALSE;
            break;
        // Other tags, a Counter64 for example, are refused and leave the caller's binding as it
        // was.
        default: return FALSE;
    }
    value->asnType = reply.valueTag;
    *out = v;
    return TRUE;
}

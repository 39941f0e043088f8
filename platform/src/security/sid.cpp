// SID records and their text form. SIDs come from callers and may sit at any alignment: fields are read
// with memcpy.
#include <cstring>

#include "identity.h"
#include "internal.h"
#include "win/memory.h"
#include "win/security.h"

namespace plat::sec {
namespace {

// Reads a decimal or 0x number no greater than limit. out is written only on success.
bool ParseNumber(std::u16string_view s, uint64_t limit, uint64_t& out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    // Needs at least one digit after the prefix; a bare "0x" goes to the decimal branch and fails
    // on the x.
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        s.remove_prefix(2);
        // Twelve hex digits are 48 bits, so v cannot overflow and the limit can wait until after
        // the loop. Leading zeros count towards the twelve.
        if (s.size() > 12) return false;
        for (char16_t c : s) {
            int d = (c >= u'0' && c <= u'9')   ? c - u'0'
                    : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                    : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                               : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
        }
    } else {
        for (char16_t c : s) {
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + static_cast<uint64_t>(c - u'0');
            // Tested at each digit, so a long number is refused before v can wrap; the limits used
            // here are 48 bits at most.
            if (v > limit) return false;
        }
    }
    if (v > limit) return false;
    out = v;
    return true;
}

// The second byte of a SID holds its number of sub-authorities. Callers check the SID with
// IsValidSid first.
BYTE CountOf(const void* sid) { return static_cast<const BYTE*>(sid)[1]; }

}  // namespace

// Builds the binary record from text. out may already be resized and partly filled when a bad
// sub-authority makes it fail, so use it only when the result is true.
bool SidFromText(std::u16string_view text, std::vector<BYTE>& out) {
    if (text.size() < 2 || (text[0] != u'S' && text[0] != u's') || text[1] != u'-') return false;
    std::vector<std::u16string_view> parts;
    size_t start = 2;
    // Splits at each dash: "S-1-5-18" gives "1", "5" and "18". A doubled or trailing dash gives an
    // empty part, which ParseNumber refuses.
    for (;;) {
        size_t end = text.find(u'-', start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    // Revision, authority, then up to 15 sub-authorities.
    if (parts.size() < 2 || parts.size() > 2 + SID_MAX_SUB_AUTHORITIES) return false;
    uint64_t revision = 0, authority = 0;
    if (!ParseNumber(parts[0], 255, revision) || revision != SID_REVISION) return false;
    if (!ParseNumber(parts[1], 0xFFFFFFFFFFFFull, authority)) return false;
    size_t count = parts.size() - 2;
    // 8 bytes hold the revision, count and authority, and each sub-authority adds 4; S-1-5-18
    // takes 12.
    out.assign(8 + 4 * count, 0);
    out[0] = SID_REVISION;
    out[1] = static_cast<BYTE>(count);
    // The authority is stored with the high byte first: 5 becomes 0, 0, 0, 0, 0, 5.
    for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
    for (size_t i = 0; i < count; ++i) {
        uint64_t sub = 0;
        if (!ParseNumber(parts[2 + i], 0xFFFFFFFFu, sub)) return false;
        DWORD v = static_cast<DWORD>(sub);
        // Sub-authorities, unlike the authority, are stored in the machine's own byte order.
        std::memcpy(out.data() + 8 + 4 * i, &v, 4);
    }
    return true;
}

// Reads as many sub-authorities as the second byte states, so the caller must pass a complete SID.
std::u16string SidToText(const BYTE* sid) {
    std::string s = "S-" + std::to_string(sid[0]) + "-";
    const BYTE* a = sid + 2;
    // An authority of 2^32 or more is written as 0x and twelve hex digits, which is just what
    // ParseNumber accepts; smaller ones are written in decimal.
    if (a[0] || a[1]) {
        static const char kHex[] = "0123456789abcdef";
        s += "0x";
        for (int i = 0; i < 6; ++i) {
            s += kHex[a[i] >> 4];
            s += kHex[a[i] & 15];
        }
    } else {
        // Widened to unsigned before the shift, since a high byte of 128 or more would not fit a
        // signed int.
        uint32_t v = (uint32_t{a[2]} << 24) | (uint32_t{a[3]} << 16) | (uint32_t{a[4]} << 8) | a[5];
        s += std::to_string(v);
    }
    for (BYTE i = 0; i < sid[1]; ++i) {
        DWORD v;
        std::memcpy(&v, sid + 8 + 4 * i, 4);
        s += '-';
        s += std::to_string(v);
    }
    return FromUtf8(s);
}

}  // namespace plat::sec

// Looks only at the first two bytes. It cannot tell whether the memory really holds all the
// sub-authorities counted.
WINPLAT_API BOOL WINAPI IsValidSid(PSID pSid) {
    if (!pSid) return FALSE;
    const BYTE* p = static_cast<const BYTE*>(pSid);
    return p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

WINPLAT_API DWORD WINAPI GetLengthSid(PSID pSid) {
    if (!IsValidSid(pSid)) {
        SetLastError(ERROR_INVALID_SID);
        return 0;
    }
    // The length follows from the count alone: 2 sub-authorities give 16 bytes, and the maximum of
    // 15 gives 68.
    return 8 + 4 * DWORD{plat::sec::CountOf(pSid)};
}

WINPLAT_API BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
    if (!IsValidSid(pSid1) || !IsValidSid(pSid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    // Lets the caller tell FALSE for two different SIDs, with no error, from FALSE for an invalid
    // one.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetLengthSid(pSid1);
    // Lengths are compared first, so memcmp does not read past the shorter SID.
    return n == GetLengthSid(pSid2) && std::memcmp(pSid1, pSid2, n) == 0;
}

WINPLAT_API PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid) {
    if (!IsValidSid(pSid)) {
        SetLastError(ERROR_INVALID_SID);
        return nullptr;
    }
    // Points into the caller's SID, not to a copy: it lives as long as the SID, and writing
    // through it changes the SID.
    return reinterpret_cast<PSID_IDENTIFIER_AUTHORITY>(static_cast<BYTE*>(pSid) + 2);
}

WINPLAT_API PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid) {
    if (!IsValidSid(pSid)) {
        SetLastError(ERROR_INVALID_SID);
        return nullptr;
    }
    // This too points into the SID, at the byte from which its length is computed.
    return static_cast<BYTE*>(pSid) + 1;
}

WINPLAT_API PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
    // Windows does not check the index; an index past the count would read beyond the SID.
    if (!IsValidSid(pSid) || nSubAuthority >= plat::sec::CountOf(pSid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Sub-authorities start at byte 8, so index 1 lies at byte 12.
    return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + 8 + 4 * nSubAuthority);
}

WINPLAT_API BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid) {
    if (!StringSid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *StringSid = nullptr;
    // Must come before SidToText, which follows the count without checking it.
    if (!IsValidSid(Sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    std::u16string text = plat::sec::SidToText(static_cast<const BYTE*>(Sid));
    // Room for the closing zero is included. The caller owns the text and releases it with
    // LocalFree.
    auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *StringSid = out;
    return TRUE;
}

WINPLAT_API BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid) {
    if (!StringSid || !Sid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *Sid = nullptr;
    std::vector<BYTE> bytes;
    if (!plat::sec::SidFromText(StringSid, bytes)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    // The record moves from the vector to memory the caller owns and releases with LocalFree. The
    // output pointer stays null on failure.
    void* out = LocalAlloc(LMEM_FIXED, bytes.size());
    if (!out) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    *Sid = out;
    return TRUE;
}

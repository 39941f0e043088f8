// The MIB queries: installed options, supply levels, the overlay and profile walks. Each export opens
// its own session, does its GETs one by one and closes the session before it returns.
#include <cstring>
#include <new>
#include <vector>

#include "dd_module.h"
#include "mib_exports.h"
#include "model_data.h"
#include "snmp/snmp_engine.h"
#include "win/errors.h"
#include "win/memory.h"
#include "win/strings.h"

namespace {

// Turns SNMP answers from a device into option names, supply levels and lists of overlays and
// profiles. The query exports check their arguments, put a Session on the stack and let the
// request tables decide which OIDs to read and which values count. DetectOptionValue and
// GetMarkerSupplyLevel interpret the answers for one item, while the two walks count a table index
// upwards until a name comes back empty. Option and supply results go into the caller's items,
// walk results into one LocalAlloc block that the caller frees. Nothing touches SnmpTable before
// IsSnmpBound has said yes.
constexpr INT kAccessTimeout = 1000, kAccessRetries = 1;
constexpr INT kQueryTimeout = 2000, kQueryRetries = 3;
// Bounds both walks: a device that never returns an empty name still stops them after 32767 rows.
constexpr LONG kMaxWalk = 32767;

// Clears the whole field first, so no old bytes stay behind the text; null text leaves it empty.
// lstrcpynA counts the terminator in its size, so a 40-character name keeps 31 characters in a
// 32-byte field.
void CopyName(CHAR* out, size_t size, LPCSTR text) {
    std::memset(out, 0, size);
    if (text) lstrcpynA(out, text, static_cast<int>(size));
}

// An open session for one query, closed at the end of the scope.
class Session {
public:
    // Keeps the caller's community pointer, not a copy, so that string has to outlive the session.
    // A failed Open shows only as a null get(), which each export tests before its first GET.
    Session(LPCSTR address, LPCSTR community, INT timeout, INT retries) {
        community_ = community ? community : "";
        session_ = SnmpTable().Open(const_cast<LPSTR>(address), const_cast<LPSTR>(community_), timeout, retries);
    }
    ~Session() {
        if (session_) SnmpTable().Close(session_);
    }
    // A copy would close the same session a second time in its destructor.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    LPSNMP_MGR_SESSION get() const { return session_; }

private:
    LPCSTR community_;
    LPSNMP_MGR_SESSION session_ = nullptr;
};

// The array reference fixes the buffer at 128 bytes at compile time. When no binding can be
// allocated the text is emptied, so it is a valid string on that path too.
BOOL GetText(LPSNMP_MGR_SESSION s, LPCSTR base, LPCSTR suffix, char (&text)[128]) {
    SnmpVarBindList list{};
    if (!AllocOneBindingList(&list)) {
        std::memset(text, 0, sizeof text);
        return FALSE;
    }
    return SnmpGetString(s, base, suffix, text, &list);
}

// Leaves value and valid untouched when no binding can be allocated, so callers initialise both.
// The walks treat a FALSE return as the end of the whole query, but a FALSE valid only as a row
// without a usable number.
BOOL GetInteger(LPSNMP_MGR_SESSION s, LPCSTR base, LPCSTR suffix, LONG* value, BOOL* valid) {
    SnmpVarBindList list{};
    if (!AllocOneBindingList(&list)) return FALSE;
    return SnmpGetInteger(s, base, suffix, value, valid, &list);
}

// ".%d" after a base text.
void IndexSuffix(LONG i, char (&out)[16]) { wsprintfA(out, ".%d", i); }

// pRows carries no type, so the table passed in must hold MibCodeName rows. The first row with the
// code wins, and null means the code has no name here.
const MibCodeName* FindCode(const MibTableHeader& table, LONG code) {
    const auto* rows = static_cast<const MibCodeName*>(table.pRows);
    for (LONG i = 0; i < table.nCount; ++i)
        if (rows[i].nCode == code) return &rows[i];
    return nullptr;
}

bool InFilter(const MibValueFilter& f, LONG value) {
    for (LONG i = 0; i < f.nCount; ++i)
        if (f.pValues[i] == value) return true;
    return false;
}

}  // namespace

// Tries the candidates top down with one GET each and takes the name of the first that matches, so
// row order is priority. If the fourth row of OpMemory is the first to match, four GETs are sent
// and the value is "512MB". On FALSE the value is empty.
BOOL DetectOptionValue(LPSNMP_MGR_SESSION s, const MibOptionDef& def, CHAR (&value)[32]) {
    std::memset(value, 0, sizeof value);
    for (LONG i = 0; i < def.nCount; ++i) {
        const MibOptionCandidate& c = def.pCandidates[i];
        // A candidate without a base OID matches without asking the device, so rows after it are
        // not reached.
        if (!c.szBaseOid[0]) {
            CopyName(value, sizeof value, c.szValueName);
            return TRUE;
        }
        if (!c.szSuffix[0]) return FALSE;
        SnmpVarBindList list{};
        if (!AllocOneBindingList(&list)) return FALSE;
        char oid[256] = {};
        // 255 characters plus the terminator just fill oid; a longer pair is refused before
        // anything is copied.
        const bool fits = std::strlen(c.szBaseOid) + std::strlen(c.szSuffix) <= 255;
        if (fits) {
            lstrcpyA(oid, c.szBaseOid);
            lstrcatA(oid, c.szSuffix);
        }
        if (!fits || !SetVarBindOid(&list.list[0], oid)) {
            SnmpTable().VarBindListFree(&list);
            return FALSE;
        }
        AsnInteger32 status = 0, index = 0;
        const BOOL answered = SnmpTable().Request(s, SNMP_PDU_GET, &list, &status, &index);
        // The match reads the value inside the binding list, so it has to come before the list is
        // freed.
        const int match = answered ? MatchVarBindValue(c.nKind, c.szExpected, &list.list[0], status, index) : 0;
        SnmpTable().VarBindListFree(&list);
        // A request that fails ends the search instead of moving on to the default row. A silent
        // device thus yields no value, not a wrong "not installed".
        if (!answered) return FALSE;
        if (match) {
            CopyName(value, sizeof value, c.szValueName);
            return TRUE;
        }
    }
    return FALSE;
}

// Reads one supply and converts it by the row's nKind: 3 reports the kind without any GET, 1 gives
// a percentage with the row's colour, 2 gives a state from 0 to 5. The outputs are zeroed first
// and stay zero whenever FALSE is returned.
BOOL GetMarkerSupplyLevel(LPSNMP_MGR_SESSION s, LPCSTR capacityBase, LPCSTR levelBase, const MrkSupItem& row,
                          LONG* kind, LONG* level, DWORD* colour) {
    *kind = 0;
    *level = 0;
    *colour = 0;
    if (row.nKind == 3) {
        *kind = 3;
        return TRUE;
    }
    LONG capacity = 0, value = 0;
    BOOL capacityValid = FALSE, levelValid = FALSE;
    // Both numbers are required, also for kind 2, which then uses only the level.
    if (!GetInteger(s, capacityBase, row.szSuffix, &capacity, &capacityValid) || !capacityValid) return FALSE;
    if (!GetInteger(s, levelBase, row.szSuffix, &value, &levelValid) || !levelValid) return FALSE;
    if (row.nKind == 1) {
        LONG percent;
        if (capacity > 0) {
            // MulDiv works with a 64-bit product and rounds to nearest: level 1250 of capacity
            // 5000 gives 25. It returns -1 on overflow, so the range check below rejects that
            // along with negative levels and levels above the capacity.
            percent = MulDiv(value, 100, capacity);
            if (percent < 0 || percent > 100) return FALSE;
        } else {
            // Without a positive capacity no ratio exists, so the level only tells empty from not
            // empty: -3 or 0 gives 0, and 1 or more gives 100.
            percent = value < 1 ? 0 : 100;
        }
        *kind = 1;
        *level = percent;
        *colour = row.crColor;
        return TRUE;
    }
    if (row.nKind == 2) {
        // bInverted swaps the meaning of 0 and 1 and uses separate codes: level 0 gives state 1
        // normally and 4 inverted, level 1 gives 2 or 3. Larger levels and -3 give 5 either way;
        // other negative levels give 0, still with TRUE.
        LONG state;
        if (value == 0)
            state = row.bInverted ? 4 : 1;
        else if (value == 1)
            state = row.bInverted ? 3 : 2;
        else if (value == -3 || value > 1)
            state = 5;
        else
            state = 0;
        *kind = 2;
        *level = state;
        return TRUE;
    }
    return FALSE;
}

// Probes the device with a single GET of sysObjectID, using a shorter timeout and fewer retries
// than the other queries. An empty address is refused here, not just a null one.
DRVEXPORT BOOL WINAPI MIB_IsAccessOK(LPCSTR address, LPCSTR community) {
    if (!IsSnmpBound()) return FALSE;
    if (!address || !*address) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Session s(address, community, kAccessTimeout, kAccessRetries);
    if (!s.get()) return FALSE;
    SnmpVarBindList list{};
    if (!AllocOneBindingList(&list)) return FALSE;
    BOOL answered = FALSE;
    if (SetVarBindOid(&list.list[0], ".1.3.6.1.2.1.1.2.0")) {
        AsnInteger32 status = 0, index = 0;
        // Only the return of Request counts; status and the value received are not examined.
        answered = SnmpTable().Request(s.get(), SNMP_PDU_GET, &list, &status, &index) != FALSE;
    }
    SnmpTable().VarBindListFree(&list);
    return answered;
}

DRVEXPORT BOOL WINAPI MIB_IsModelOK(const void* pointer) { return IsSnmpBound() && pointer != nullptr; }

// Fills szValueName of each item and leaves it empty when the option is unknown or not detected.
// TRUE therefore means the items were processed, not that each one has a value.
DRVEXPORT BOOL WINAPI MIB_OptionRequest(LPCSTR address, LONG count, MibOptionItem* items, LPCSTR community) {
    if (!IsSnmpBound()) return FALSE;
    if (!address || !items || count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Session s(address, community, kQueryTimeout, kQueryRetries);
    if (!s.get()) return FALSE;
    const MibTableHeader& table = MibOptionTable();
    const auto* defs = static_cast<const MibOptionDef*>(table.pRows);
    for (LONG i = 0; i < count; ++i) {
        MibOptionItem& item = items[i];
        std::memset(item.szValueName, 0, sizeof item.szValueName);
        // An option name may fill all 32 bytes without a terminator; the 33rd byte supplies one
        // for the comparison.
        CHAR name[33] = {};
        std::memcpy(name, item.szOptionName, 32);
        for (LONG d = 0; d < table.nCount; ++d) {
            if (lstrcmpiA(defs[d].szOptionName, name) != 0) continue;
            CHAR value[32];
            if (DetectOptionValue(s.get(), defs[d], value)) CopyName(item.szValueName, sizeof item.szValueName, value);
            break;
        }
    }
    return TRUE;
}

// Fills kind, level and colour of each item, matching names without regard to case. An item whose
// reading fails stays zero and the loop goes on.
DRVEXPORT BOOL WINAPI MIB_MrkSupRequest(LPCSTR address, LONG count, MrkSupStatus* items, LPCSTR community) {
    if (!IsSnmpBound()) return FALSE;
    if (!address || !items || count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Session s(address, community, kQueryTimeout, kQueryRetries);
    if (!s.get()) return FALSE;
    const SupplyRequestInfo& info = MibSupplyInfo();
    const auto* rows = static_cast<const MrkSupItem*>(info.items.pRows);
    for (LONG i = 0; i < count; ++i) {
        MrkSupStatus& item = items[i];
        item.nKind = item.nLevel = 0;
        item.crColor = 0;
        CHAR name[33] = {};
        std::memcpy(name, item.szName, 32);
        const MrkSupItem* row = nullptr;
        for (LONG r = 0; r < info.items.nCount && !row; ++r)
            if (lstrcmpiA(rows[r].szName, name) == 0) row = &rows[r];
        // An unknown name ends the whole request: items before it keep their results, this one is
        // zeroed and later ones are untouched.
        if (!row) return FALSE;
        // Kind 0 rows have nothing to read, so the item stays zero and no GET is sent.
        if (row->nKind == 0) continue;
        LONG kind, level;
        DWORD colour;
        if (GetMarkerSupplyLevel(s.get(), info.szCapacityOid, info.szLevelOid, *row, &kind, &level, &colour)) {
            item.nKind = kind;
            item.nLevel = level;
            item.crColor = colour;
        }
    }
    return TRUE;
}

// Walks the overlay table from index 1 and returns the rows whose filter column fits the kind, 0
// or 1. Null means failure; a block with nCount 0 means that no row was accepted. A failed read
// midway discards what was found so far.
DRVEXPORT OverlayInfo* WINAPI MIB_OverlayRequest(LPCSTR address, LONG kind, LPCSTR community) {
    if (!IsSnmpBound()) return nullptr;
    if (!address) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Session s(address, community, kQueryTimeout, kQueryRetries);
    if (!s.get()) return nullptr;
    if (kind != 0 && kind != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const OverlayRequestInfo& info = MibOverlayInfo();
    const MibValueFilter& filter = info.filters[kind];
    std::vector<OverlayEntry> found;
    for (LONG i = 1; i <= kMaxWalk; ++i) {
        char suffix[16], name[128], column4[128];
        IndexSuffix(i, suffix);
        if (!GetText(s.get(), info.szColumn3, suffix, name)) return nullptr;
        if (!name[0]) break;
        bool accepted = false;
        // Asks for the filter column once per accepted value. The current tables hold one value
        // per kind, which makes one GET per row.
        for (LONG v = 0; v < filter.nCount; ++v) {
            LONG value = 0;
            BOOL valid = FALSE;
            if (!GetInteger(s.get(), filter.szBaseOid, suffix, &value, &valid)) return nullptr;
            if (valid && value == filter.pValues[v]) accepted = true;
        }
        if (!accepted) continue;
        if (!GetText(s.get(), info.szColumn4, suffix, column4)) return nullptr;
        OverlayEntry e{};
        std::memcpy(e.szColumn4, column4, sizeof column4);
        std::memcpy(e.szColumn3, name, sizeof name);
        CopyName(e.szLocation, sizeof e.szLocation, info.szLocation);
        // push_back can throw when memory runs out, and no exception may leave a C export.
        try {
            found.push_back(e);
        } catch (...) {
            return nullptr;
        }
    }
    // Header and entries share one fixed block, so a single LocalFree releases both. Two overlays
    // take 2 * 288 + 16 = 592 bytes.
    auto* block = static_cast<BYTE*>(
        LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, found.size() * sizeof(OverlayEntry) + sizeof(OverlayInfo)));
    if (!block) return nullptr;
    auto* head = reinterpret_cast<OverlayInfo*>(block);
    head->nCount = static_cast<LONG>(found.size());
    head->pEntries = reinterpret_cast<OverlayEntry*>(block + sizeof(OverlayInfo));
    if (!found.empty()) std::memcpy(head->pEntries, found.data(), found.size() * sizeof(OverlayEntry));
    return head;
}

// Walks the profile table and sorts its rows into three lists, one per filter; a row may land in
// several. Null means failure, three empty lists mean that no row qualified.
DRVEXPORT ProfileInfo* WINAPI MIB_ProfileRequest(LPCSTR address, LPCSTR community) {
    if (!IsSnmpBound()) return nullptr;
    if (!address) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Session s(address, community, kQueryTimeout, kQueryRetries);
    if (!s.get()) return nullptr;
    const ProfileRequestInfo& info = MibProfileInfo();
    const ModelData* model = DdModel();
    // Without model data, device link profiles count as switched off.
    const bool deviceLink = model && model->UseDeviceLinkProfile == 1;
    std::vector<ProfileEntry> lists[3];
    for (LONG i = 1; i <= kMaxWalk; ++i) {
        char suffix[16], column3[128], column4[128];
        IndexSuffix(i, suffix);
        if (!GetText(s.get(), info.szColumn4, suffix, column4)) return nullptr;
        if (!column4[0]) break;
        bool marked[3] = {};
        for (int f = 0; f < 3; ++f) {
            LONG value = 0;
            BOOL valid = FALSE;
            if (!GetInteger(s.get(), info.filters[f].szBaseOid, suffix, &value, &valid)) return nullptr;
            // With the current filters, value 1 or 2 marks list 0, value 3 marks lists 1 and 2,
            // and value 4 marks lists 0 and 1.
            marked[f] = valid && InFilter(info.filters[f], value);
        }
        if (!marked[0] && !marked[1] && !marked[2]) continue;
        LONG location = 0, space = 0;
        BOOL locationValid = FALSE, spaceValid = FALSE;
        if (!GetText(s.get(), info.szColumn3, suffix, column3) ||
            !GetInteger(s.get(), info.szColumn2, suffix, &location, &locationValid) ||
            !GetInteger(s.get(), info.szColumn6, suffix, &space, &spaceValid))
            return nullptr;
        // When device links are off, rows with 4 in column 5 are dropped even though two filters
        // accept that value.
        if (!deviceLink) {
            LONG value = 0;
            BOOL valid = FALSE;
            if (!GetInteger(s.get(), info.szColumn5, suffix, &value, &valid)) return nullptr;
            if (valid && value == 4) continue;
        }
        const MibCodeName* where = locationValid ? FindCode(info.locations, location) : nullptr;
        const MibCodeName* colour = spaceValid ? FindCode(info.colorSpaces, space) : nullptr;
        // A location or colour space that is missing or not in the tables skips just this row,
        // while a failed GET above ends the query.
        if (!where || !colour) continue;
        ProfileEntry e{};
        std::memcpy(e.szColumn3, column3, sizeof column3);
        std::memcpy(e.szColumn4, column4, sizeof column4);
        CopyName(e.szLocation, sizeof e.szLocation, where->szName);
        e.nColorSpace = colour->nCode;
        try {
            for (int f = 0; f < 3; ++f)
                if (marked[f]) lists[f].push_back(e);
        } catch (...) {
            return nullptr;
        }
    }
    // One block holds the 48-byte header and then the three lists back to back. With 2, 0 and 3
    // entries the lists start at bytes 48, 632 and 632, and the block ends at 1508.
    const size_t total = lists[0].size() + lists[1].size() + lists[2].size();
    auto* block =
        static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, total * sizeof(ProfileEntry) + sizeof(ProfileInfo)));
    if (!block) return nullptr;
    auto* head = reinterpret_cast<ProfileInfo*>(block);
    auto* at = reinterpret_cast<ProfileEntry*>(block + sizeof(ProfileInfo));
    for (int f = 0; f < 3; ++f) {
        head->lists[f].nCount = static_cast<LONG>(lists[f].size());
        // An empty list still gets a non-null pointer, to where the next list starts or the block
        // ends, so readers must go by nCount.
        head->lists[f].pEntries = at;
        if (!lists[f].empty()) std::memcpy(at, lists[f].data(), lists[f].size() * sizeof(ProfileEntry));
        at += lists[f].size();
    }
    return head;
}

// Releases the entries together with the header, so pointers into the block are dead afterwards;
// null is accepted.
DRVEXPORT void WINAPI MIB_FreeOverlayInfo(void* block) {
    if (block) LocalFree(block);
}
DRVEXPORT void WINAPI MIB_FreeProfileInfo(void* block) {
    if (block) LocalFree(block);
}

// Returns the rows without their count; that is in items.nCount of MIB_MrkSupReqInfo and includes
// the closing row.
DRVEXPORT const MrkSupItem* WINAPI GET_MrkSupItemList() {
    return static_cast<const MrkSupItem*>(MibSupplyInfo().items.pRows);
}
DRVEXPORT const MibTableHeader* WINAPI MIB_ModelCheckInfo() { return &MibModelCheckTable(); }
DRVEXPORT const MibTableHeader* WINAPI MIB_OptionReqInfo() { return &MibOptionTable(); }
DRVEXPORT const SupplyRequestInfo* WINAPI MIB_MrkSupReqInfo() { return &MibSupplyInfo(); }
DRVEXPORT const OverlayRequestInfo* WINAPI MIB_OvlReqInfo() { return &MibOverlayInfo(); }
DRVEXPORT const ProfileRequestInfo* WINAPI MIB_CMProfReqInfo() { return &MibProfileInfo(); }

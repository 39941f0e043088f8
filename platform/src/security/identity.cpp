// The process user, the per-thread impersonation, the machine name and who may administer printers.
#include "identity.h"

#include <mutex>
#include <optional>

#include "../registry/hive.h"
#include "internal.h"
#include "win/security.h"

namespace plat::sec {
namespace {

constexpr char16_t kDefaultName[] = u"zeltor";
constexpr char16_t kDefaultSid[] = u"S-1-5-21-1004336348-1177238915-682003330-1001";
// The well-known SID of the local system account, an administrator from the start.
constexpr char16_t kSystemSid[] = u"S-1-5-18";
constexpr char16_t kDefaultComputer[] = u"ZELTOR-HOST";

// What all threads share, read and changed under g_lock. The admins are kept in the canonical form
// that SidToText writes, so that one SID has one spelling.
struct State {
    Identity process{kDefaultName, kDefaultSid};
    std::u16string computer = kDefaultComputer;
    std::vector<std::u16string> admins{kDefaultSid, kSystemSid};
};

std::mutex g_lock;
State& St() {
    // Allocated once and never deleted, so it can still be used while other static objects are
    // being destroyed at exit.
    static auto* state = new State();
    return *state;
}

// Each thread has its own value, initially empty, so it needs no lock.
thread_local std::optional<Identity> t_impersonated;

// Checks and canonicalises a user given by a test or host tool.
bool MakeIdentity(const WCHAR* name, const WCHAR* sidText, Identity& out) {
    if (!name || !sidText) return false;
    size_t len = WideLength(name);
    if (len == 0 || len > UNLEN) return false;
    std::vector<BYTE> sid;
    if (!SidFromText(sidText, sid)) return false;
    out.name.assign(name, len);
    // Going through bytes and back gives a single spelling: "s-1-0x5-18" becomes "S-1-5-18".
    out.sid = SidToText(sid.data());
    return true;
}

// Text that is not a SID comes back unchanged, so a lookup with it simply goes on to compare it.
std::u16string Canonical(std::u16string_view sidText) {
    std::vector<BYTE> sid;
    return SidFromText(sidText, sid) ? SidToText(sid.data()) : std::u16string(sidText);
}

}  // namespace

Identity ProcessUser() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Returns a copy made under the lock, so a later change cannot alter what the caller holds.
    return St().process;
}

Identity EffectiveUser() { return t_impersonated ? *t_impersonated : ProcessUser(); }

bool IsImpersonating() { return t_impersonated.has_value(); }

bool IsAdministrator(std::u16string_view sidText) {
    // Done before the lock is taken, as it touches no shared state.
    std::u16string canon = Canonical(sidText);
    std::lock_guard<std::mutex> lock(g_lock);
    for (const auto& a : St().admins)
        if (reg::SameName(a, canon)) return true;
    return false;
}

// There is one slot and no nesting: a second call replaces the first user, and a single Revert
// goes back to the process user.
void Impersonate(const Identity& who) { t_impersonated = who; }
void Revert() { t_impersonated.reset(); }

std::u16string ComputerName() {
    std::lock_guard<std::mutex> lock(g_lock);
    return St().computer;
}

}  // namespace plat::sec

using plat::sec::Identity;

WINPLAT_API BOOL WINAPI PlatSetCurrentUser(const WCHAR* name, const WCHAR* sidText) {
    Identity who{plat::sec::kDefaultName, plat::sec::kDefaultSid};
    // Two nulls restore the default user. One null alone is an error, as MakeIdentity needs both.
    // Threads that are impersonating keep their user.
    if ((name || sidText) && !plat::sec::MakeIdentity(name, sidText, who)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(plat::sec::g_lock);
    plat::sec::St().process = who;
    return TRUE;
}

WINPLAT_API BOOL WINAPI PlatImpersonate(const WCHAR* name, const WCHAR* sidText) {
    Identity who;
    // Unlike PlatSetCurrentUser, there is no default here: two nulls fail and leave the thread's
    // user as it was.
    if (!plat::sec::MakeIdentity(name, sidText, who)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    plat::sec::Impersonate(who);
    return TRUE;
}

WINPLAT_API BOOL WINAPI PlatRevert(void) {
    plat::sec::Revert();
    // Succeeds even if the thread was not impersonating.
    return TRUE;
}

WINPLAT_API BOOL WINAPI PlatSetComputerName(const WCHAR* name) {
    std::u16string value = plat::sec::kDefaultComputer;
    // Null restores the default name.
    if (name) {
        value.assign(name, plat::WideLength(name));
        bool ok = !value.empty() && value.size() <= MAX_COMPUTERNAME_LENGTH;
        // Refuses control characters, spaces and both slashes; the old name stays in place on
        // failure.
        for (char16_t c : value)
            if (c < 0x21 || c == u'\\' || c == u'/') ok = false;
        if (!ok) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    std::lock_guard<std::mutex> lock(plat::sec::g_lock);
    plat::sec::St().computer = value;
    return TRUE;
}

WINPLAT_API BOOL WINAPI PlatSetAdministrator(const WCHAR* sidText, BOOL isAdministrator) {
    std::vector<BYTE> sid;
    if (!sidText || !plat::sec::SidFromText(sidText, sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    std::u16string canon = plat::sec::SidToText(sid.data());
    std::lock_guard<std::mutex> lock(plat::sec::g_lock);
    auto& admins = plat::sec::St().admins;
    // Removed first in both cases, so adding an administrator twice leaves one entry. The default
    // administrators can be removed this way as well.
    std::erase_if(admins, [&](const std::u16string& a) { return plat::reg::SameName(a, canon); });
    if (isAdministrator) admins.push_back(canon);
    return TRUE;
}

// Who is calling: the process user and the thread's impersonated user, for the registry (HKEY_CURRENT_USER,
// the loaded user hives) and the spooler (per-user defaults, administrator rights). Not part of the Windows
// surface.
#pragma once
#include <string>
#include <vector>

#include "win/types.h"

namespace plat::sec {

struct Identity {
    std::u16string name;
    std::u16string sid;  // text form, "S-1-..."
};

Identity ProcessUser();
// The impersonated user of the calling thread, else the process user.
Identity EffectiveUser();
bool IsImpersonating();
void Impersonate(const Identity& who);
void Revert();
std::u16string ComputerName();
// Whether the user with this SID may administer printers.
bool IsAdministrator(std::u16string_view sidText);

// SID bytes <-> text, shared by the token functions and the tests of the spooler.
bool SidFromText(std::u16string_view text, std::vector<BYTE>& out);
std::u16string SidToText(const BYTE* sid);

}  // namespace plat::sec

// zquery: asks a device what the printer-properties pages would show: the installed options, the
// supply levels, the overlays and colour profiles stored in it (SNMP, through ZELTOR_D of this
// program's folder). Exit codes: 0 done, 1 the device did not answer, 2 bad usage.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "mib/mib_records.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/modules.h"

namespace {

void Usage() {
  std::cout << "usage: zquery --address ADDRESS [--community NAME] [--what LIST]\n"
               "  Asks the device at ADDRESS (IPv4 or host name; SNMP port 161) and prints what the driver\n"
               "  learned. LIST is a comma list of: options, supplies, overlays, profiles (default: all).\n"
               "  The read community defaults to \"public\"; it is never printed.\n";
}

std::u16string Wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::u16string out(n > 0 ? n : 1, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

typedef BOOL (*PFN_Access)(LPCSTR, LPCSTR);
typedef BOOL (*PFN_Options)(LPCSTR, LONG, MibOptionItem*, LPCSTR);
typedef BOOL (*PFN_Supplies)(LPCSTR, LONG, MrkSupStatus*, LPCSTR);
typedef OverlayInfo* (*PFN_Overlays)(LPCSTR, LONG, LPCSTR);
typedef ProfileInfo* (*PFN_Profiles)(LPCSTR, LPCSTR);
typedef void (*PFN_Free)(void*);
typedef const MibTableHeader* (*PFN_Table)();
typedef const MrkSupItem* (*PFN_Items)();

template <typename T>
T Bind(HMODULE lib, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(lib, name));
}

const char* StateText(LONG state) {
  static const char* const texts[] = {"unknown", "empty", "near empty", "near full", "full", "ready"};
  return state >= 0 && state <= 5 ? texts[state] : "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  std::string address, community = "public", what = "options,supplies,overlays,profiles";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--address" || arg == "--community" || arg == "--what") && i + 1 < argc) {
      (arg == "--address" ? address : arg == "--community" ? community : what) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else {
      Usage();
      return 2;
    }
  }
  if (address.empty() || address.size() > 63 || community.size() > 63) {
    std::cerr << "zquery: --address is required; address and community have at most 63 characters\n";
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::cerr << "zquery: cannot find the driver folder\n";
    return 1;
  }
  const std::u16string path = Wide((self.parent_path() / "ZELTOR_D.DLL").string());
  HMODULE lib = LoadLibraryW(path.c_str());
  if (!lib) {
    std::cerr << "zquery: cannot load " << (self.parent_path() / "ZELTOR_D.DLL").string() << " (error " << GetLastError() << ")\n";
    return 1;
  }
  auto access = Bind<PFN_Access>(lib, "MIB_IsAccessOK");
  auto options = Bind<PFN_Options>(lib, "MIB_OptionRequest");
  auto supplies = Bind<PFN_Supplies>(lib, "MIB_MrkSupRequest");
  auto overlays = Bind<PFN_Overlays>(lib, "MIB_OverlayRequest");
  auto profiles = Bind<PFN_Profiles>(lib, "MIB_ProfileRequest");
  auto freeOverlays = Bind<PFN_Free>(lib, "MIB_FreeOverlayInfo");
  auto freeProfiles = Bind<PFN_Free>(lib, "MIB_FreeProfileInfo");
  auto optionTable = Bind<PFN_Table>(lib, "MIB_OptionReqInfo");
  auto supplyItems = Bind<PFN_Items>(lib, "GET_MrkSupItemList");
  if (!access || !options || !supplies || !overlays || !profiles || !freeOverlays || !freeProfiles || !optionTable ||
      !supplyItems) {
    std::cerr << "zquery: ZELTOR_D.DLL lacks the device-query exports\n";
    FreeLibrary(lib);
    return 1;
  }
  auto wants = [&](const char* part) { return ("," + what + ",").find(std::string(",") + part + ",") != std::string::npos; };
  int rc = 0;
  if (!access(address.c_str(), community.c_str())) {
    std::cerr << "zquery: the device at " << address << " does not answer (error " << GetLastError() << ")\n";
    FreeLibrary(lib);
    return 1;
  }
  std::cout << "device " << address << " answers\n";
  if (wants("options")) {
    const MibTableHeader* table = optionTable();
    const auto* defs = static_cast<const MibOptionDef*>(table->pRows);
    std::vector<MibOptionItem> items(static_cast<size_t>(table->nCount));
    for (LONG i = 0; i < table->nCount; ++i) {
      std::memset(&items[i], 0, sizeof items[i]);
      std::memcpy(items[i].szOptionName, defs[i].szOptionName, 32);
    }
    if (options(address.c_str(), table->nCount, items.data(), community.c_str())) {
      std::cout << "[options]\n";
      for (const auto& item : items)
        std::cout << item.szOptionName << " = " << (item.szValueName[0] ? item.szValueName : "(not detected)") << "\n";
    } else {
      rc = 1;
    }
  }
  if (wants("supplies")) {
    std::vector<MrkSupStatus> items;
    for (const MrkSupItem* row = supplyItems(); row->szName[0]; ++row) {
      MrkSupStatus s{};
      std::memcpy(s.szName, row->szName, 32);
      items.push_back(s);
    }
    if (supplies(address.c_str(), static_cast<LONG>(items.size()), items.data(), community.c_str())) {
      std::cout << "[supplies]\n";
      for (const auto& s : items) {
        if (s.nKind == 1) std::printf("%s = %d%% (colour %06X)\n", s.szName, s.nLevel, static_cast<unsigned>(s.crColor));
        else if (s.nKind == 2) std::printf("%s = %s\n", s.szName, StateText(s.nLevel));
        else if (s.nKind == 3) std::printf("%s = not read\n", s.szName);
        else std::printf("%s = not available\n", s.szName);
      }
      std::fflush(stdout);
    } else {
      rc = 1;
    }
  }
  if (wants("overlays")) {
    for (LONG kind : {0, 1}) {
      OverlayInfo* info = overlays(address.c_str(), kind, community.c_str());
      if (!info) {
        rc = 1;
        continue;
      }
      std::cout << "[overlays " << kind << "]\n";
      for (LONG i = 0; i < info->nCount; ++i)
        std::cout << info->pEntries[i].szColumn3 << " (" << info->pEntries[i].szColumn4 << ", "
                  << info->pEntries[i].szLocation << ")\n";
      freeOverlays(info);
    }
  }
  if (wants("profiles")) {
    ProfileInfo* info = profiles(address.c_str(), community.c_str());
    if (info) {
      for (int list = 0; list < 3; ++list) {
        std::cout << "[profiles " << list << "]\n";
        for (LONG i = 0; i < info->lists[list].nCount; ++i) {
          const ProfileEntry& e = info->lists[list].pEntries[i];
          std::cout << e.szColumn3 << " (" << e.szColumn4 << ", " << e.szLocation << ", "
                    << (e.nColorSpace == 6 ? "RGB" : e.nColorSpace == 10 ? "CMYK" : "?") << ")\n";
        }
      }
      freeProfiles(info);
    } else {
      rc = 1;
    }
  }
  FreeLibrary(lib);
  return rc;
}

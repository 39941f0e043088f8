// A scripted device of the stand-ins: a text file of the machine root,
// <ZELTOR_ROOT>/<kind>/<address>.txt, one record a line, fields separated by '|'; empty lines and
// lines starting with '#' are skipped.
#pragma once
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace standin {

using Fields = std::vector<std::string>;

struct ScriptedDevice {
    std::string address;
    std::vector<Fields> lines;
    std::vector<Fields> All(const char* kind) const {
        std::vector<Fields> out;
        for (const Fields& f : lines)
            if (!f.empty() && f[0] == kind) out.push_back(f);
        return out;
    }
    const Fields* First(const char* kind) const {
        for (const Fields& f : lines)
            if (!f.empty() && f[0] == kind) return &f;
        return nullptr;
    }
};

// The machine root as the platform finds it: $ZELTOR_ROOT, else the user's own data folder
// ($XDG_DATA_HOME/zeltor, else ~/.local/share/zeltor); "" without either.
inline std::string MachineRoot() {
    if (const char* root = std::getenv("ZELTOR_ROOT"); root && *root) return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return std::string(data) + "/zeltor";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share/zeltor";
    return std::string();
}

// The folder of the kind's device files under the machine root ("" when there is no root).
inline std::string DeviceFolder(const char* kind) {
    const std::string root = MachineRoot();
    return root.empty() ? std::string() : root + "/" + kind + "/";
}

// An address names a file of the folder and nothing outside it.
inline bool SafeAddress(const char* address) {
    return address && *address && !std::strchr(address, '/') && !std::strstr(address, "..");
}

// Reads the device of the address; false when there is no such file (a device that does not answer).
inline bool LoadDevice(const char* kind, const char* address, ScriptedDevice& d) {
    const std::string folder = DeviceFolder(kind);
    if (folder.empty() || !SafeAddress(address)) return false;
    std::ifstream in(folder + address + ".txt");
    if (!in) return false;
    d.address = address;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        Fields f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        d.lines.push_back(f);
    }
    return true;
}

}  // namespace standin

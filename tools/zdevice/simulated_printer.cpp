// The simulated printer's answers. The users, passwords and key are those README shows.
#include "simulated_printer.h"

#include <fstream>

namespace zdevice {

namespace {

// The one printer zdevice plays: every answer below (the SNMP agent's, the web service's and the
// device-communication library's) is drawn from this description, so that what zquery reads over
// SNMP and what the pages acquire through the libraries tell of the same printer.
struct TrayStock {
    int number;  // 1 to 5; the device-communication library's tray code
    int size, media, value20, direction, weight, colour, hole;
    const char* name;
};
struct StoredOverlay {
    int number;
    const char* name;
    const char* code;
    const char* paper;
    const char* orientation;
    const char* colour;
    const char* resolution;
};
struct ColourProfile {
    const char* file;
    int location, colourSpace;
    const char* name;
    int kind;
};
struct Device {
    const char* objectId;    // sysObjectID of the TL8810, machine 1
    const char* deviceName;  // the identifier the device-communication library gives
    int memoryMB;            // hrStorageSize of the RAM; the library reports no size, so it is stored with the printer
    bool hardDisk;
    TrayStock trays[3];  // installed input trays, tray 1 first; trays 4 and 5 are absent
    int supplyCapacity[4], supplyLevel[4];
    StoredOverlay overlays[2];
    ColourProfile profiles[2];
};

constexpr Device kDevice = {
    ".1.3.6.1.4.1.40977.1.1.1.1.1.10.1.1",
    "1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1",
    512,
    true,
    {{1, 260, 1, 0, 2, 34, 1, 0, "Plain A4"},
     {2, 259, 1, 0, 3, 34, 1, 1, "White A3"},
     {3, 1551, 88, 0, 2, 34, 3, 0, "Yellow Letter"}},
    {1000, 1000, 1000, 1000},
    {500, 254, 1000, 0},
    {{1, "Letterhead", "LH0001", "A4", "Lef", "FullColor", "Dpi600x600"},
     {2, "Stamp", "ST0002", "A4", "Sef", "Black", "Dpi600x600"}},
    {{"office.icc", 1, 6, "Office RGB", 4}, {"press.icc", 3, 10, "Press CMYK", 1}},
};

std::string Num(int n) { return std::to_string(n); }

}  // namespace

std::string AgentConfig(const std::string& community) {
    const Device& v = kDevice;
    const std::string ovl = ".1.3.6.1.4.1.40977.1.1.1.1.6.12.1.1.", prof = ".1.3.6.1.4.1.40977.1.1.1.1.6.13.1.1.";
    std::string c = "rocommunity " + community + " 127.0.0.0/8\n";
    c += std::string("override .1.3.6.1.2.1.1.2.0 object_id ") + v.objectId + "\n";
    c += "override .1.3.6.1.2.1.25.2.3.1.5.1 integer " + Num(v.memoryMB) + "\n";
    if (v.hardDisk) c += "override .1.3.6.1.2.1.25.2.3.1.2.2 object_id .1.3.6.1.2.1.25.2.1.4\n";
    for (int i : {3, 4, 5}) c += "override .1.3.6.1.2.1.25.2.3.1.2." + Num(i) + " object_id .1.3.6.1.2.1.25.2.1.3\n";
    // Tray 1 is always there; the others the device has are reported as input sub-units.
    for (const TrayStock& t : v.trays)
        if (t.number > 1) c += "override .1.3.6.1.2.1.43.8.2.1.2.1." + Num(t.number) + " integer 4\n";
    c += "override .1.3.6.1.2.1.43.13.4.1.2.1.2 integer 5\n";
    c += "override .1.3.6.1.4.1.40977.1.1.1.5.6.3.1.5.1 integer 11\n";
    for (int i = 0; i < 4; ++i) {
        c += "override .1.3.6.1.2.1.43.11.1.1.8.1." + Num(i + 1) + " integer " + Num(v.supplyCapacity[i]) + "\n";
        c += "override .1.3.6.1.2.1.43.11.1.1.9.1." + Num(i + 1) + " integer " + Num(v.supplyLevel[i]) + "\n";
    }
    c += "override .1.3.6.1.2.1.43.11.1.1.8.1.8 integer -2\n";
    c += "override .1.3.6.1.2.1.43.11.1.1.9.1.8 integer 1\n";
    for (const StoredOverlay& o : v.overlays) {
        const std::string row = Num(o.number);
        c += "override " + ovl + "3.1." + row + " octet_str \"" + o.name + "\"\noverride " + ovl + "2.1." + row +
             " integer " + row + "\n";
        c += "override " + ovl + "4.1." + row + " octet_str \"" + o.code + "\"\n";
    }
    for (int i = 0; i < 2; ++i) {
        const ColourProfile& p = v.profiles[i];
        const std::string row = Num(i + 1);
        c += "override " + prof + "4.1." + row + " octet_str \"" + p.file + "\"\noverride " + prof + "5.1." + row +
             " integer " + Num(p.location) + "\n";
        c += "override " + prof + "3.1." + row + " octet_str \"" + p.name + "\"\noverride " + prof + "2.1." + row +
             " integer " + Num(p.kind) + "\n";
        c += "override " + prof + "6.1." + row + " integer " + Num(p.colourSpace) + "\n";
    }
    return c;
}

namespace {
struct AuthRow {
    AuthMode mode;
    const char* word;
    const char* capability;  // the type text the web service reports
};
constexpr AuthRow kAuth[] = {{AuthMode::kInterim, "interim", "MiddleServer"},
                             {AuthMode::kDevice, "device", "Device"},
                             {AuthMode::kServer, "server", "Server"},
                             {AuthMode::kNone, "none", "None"}};
}  // namespace

const char* AuthWord(AuthMode mode) {
    for (const AuthRow& r : kAuth)
        if (r.mode == mode) return r.word;
    return "";
}

bool ParseAuth(const std::string& word, AuthMode& mode) {
    for (const AuthRow& r : kAuth)
        if (word == r.word) return mode = r.mode, true;
    return false;
}

std::string WebServiceDescription(AuthMode mode) {
    const char* type = "None";
    for (const AuthRow& r : kAuth)
        if (r.mode == mode) type = r.capability;
    std::string d = "# The web service of the printer zdevice plays.\n";
    d += "config|50001|0|0|0\n";
    // The device takes a login without credentials: a public user reads its lists too.
    d += std::string("auth|") + type + "|None|1|1\n";
    d += "server|1|Head office\nserver|2|Branch office\n";
    d += "user|alice|s3cret\nuser|bob|b0b-pass\n";
    d += "dept|Sales|1234\ndept|Design|5678\n";
    d += "key|UserDefined|K3Y0FTHEDEVICE000001\n";
    d += "hf|On|Draft stamp|Date1|Time1|Draft|On|Confidential|Off\n";
    d += "hf|On|Page footer|Date2|Time2|Page|On||Off\n";
    for (const StoredOverlay& o : kDevice.overlays)
        d += "overlay|" + Num(o.number) + "|" + o.name + "|" + o.paper + "|" + o.orientation + "|" + o.colour + "|" +
             o.resolution + "\n";
    d += "file|Letterhead\nfile|Invoice form\n";
    // The interim server's login form: a user name, a PIN, a department list and a yes/no question; a
    // login through it is taken with the user alice, her PIN 4321 and her department.
    d += "ms|Campus login|stamp-1\n";
    d += "msfield|1|user|User name|1|3|guest|1|2|1\n";
    d += "msfield|1|pin|PIN|1|3|0000|2|3|4\n";
    d += "msfield|6|dept|Department|1|3|sales|sales=Sales,dev=Development,hr=Human resources\n";
    d += "msfield|3|agree|Agree to the terms|1|1|1|Yes|No\n";
    d += "param|user|alice\nparam|pin|4321\n";
    return d;
}

std::string DeviceCommunicationDescription() {
    std::string d = "# The device-communication side of the printer zdevice plays.\n";
    const Device& v = kDevice;
    d += std::string("oid|") + v.deviceName + "\n";
    d += "option|11|5|ST-11\noption|9|5|SD-50\n";
    // One memory board (type 3): the library tells that the device has memory, not how much.
    d += "memory|3\n";
    for (const TrayStock& t : v.trays)
        d += "tray|" + Num(t.number) + "|" + Num(t.size) + "|" + Num(t.media) + "|" + Num(t.value20) + "|" +
             Num(t.direction) + "|" + Num(t.weight) + "|" + Num(t.colour) + "|" + Num(t.hole) + "|" + t.name + "\n";
    d += "entry|1|24|34|2|1|Gloss\nentry|2|1|0|1|0|Plain white\n";
    d += "profile|7|Coated 120|1|-1|34|-1|0|260|0|0\n";
    d += "profile|12|Heavy Matt|1|-1|38|1|0|260|297000|210000\n";
    d += "custom|1|Banner 450|4500|2100\n";
    d += "fullbleed|2\n";
    return d;
}

std::vector<OptionChoice> UnreportedOptionChoices() { return {{"OpMemory", Num(kDevice.memoryMB) + "MB"}}; }

bool ProcessGone(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace zdevice

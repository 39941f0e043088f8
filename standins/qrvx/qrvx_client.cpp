// A stand-in for the device web-service client: the nineteen entry points by name, answering from a
// device file of the machine root, <ZELTOR_ROOT>/qrvx/<address>.txt, one record a line (fields
// separated by '|'; texts UTF-8):
//   config|port|ssl|refuse|driveruser      the configuration (default 50001|0|0|0)
//   auth|type|track|anonymous|msnumber     the authentication capability ("Device", "None", ...)
//   server|number|name                     an authentication server of the capability
//   user|name|password   dept|name|password   driverpass|password   the credentials the device takes
//   key|kind|text                          the printer encryption setting ("UserDefined", key text)
//   hf|state|name|date|time|text1|switch1|text2|switch2   a header and footer entry (switches for all four)
//   hfcount|n                              the entry count the device reports (default: the hf lines)
//   overlay|number|name|paper|orientation|colour|resolution   an entry of the overlay list (kind 9;
//                                          the texts as the device reports them: A4, Lef, FullColor, ...)
//   file|name                              an entry of the file list (kind 6)
//   ms|name|stamp                          the middle-server setting's name and stamp
//   msfield|kind|key|name|display|input|a|b|c|d   a field of its login form, in order; by kind:
//     1 text: a default, b display mode, c character class, d minimum length;  2 number: a default,
//     b display mode, c minimum, d maximum;  3 yes/no: a default byte, b and c the choice labels;
//     4 date: a year, b "month,day,hour,minute,zone hours,zone minutes", c format, d zone mode;
//     5 fixed text: a;  6 list: a default key, b "key=text,key=text";  9 and 10: a default,
//     b character class, c minimum length
//   param|key|value                        a value a login through the middle server must carry
//   fail|Entry|code|detail                 that entry point answers code (detail text for code 4)
//   delay|Entry|ms                         that entry point answers after ms milliseconds
// An address without a file is a device that does not answer. Each call is appended to
// <ZELTOR_ROOT>/qrvx/<address>.log as "Entry|what"; passwords never reach the log, only whether they
// matched.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qrvx_entry_points.h"
#include "scripted_device.h"

#define QRVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using standin::Fields;
using Device = standin::ScriptedDevice;

// What an access handle holds: the device's address and the last detail text.
struct Access {
    char address[260];
    std::string detail;
    bool loggedIn;
};

std::string Field(const Fields& f, size_t i) { return i < f.size() ? f[i] : std::string(); }
long Number(const Fields& f, size_t i) { return std::atol(Field(f, i).c_str()); }

std::string Folder() { return standin::DeviceFolder("qrvx"); }
using standin::SafeAddress;

bool Load(const char* address, Device& d) { return standin::LoadDevice("qrvx", address, d); }

std::mutex g_logLock;

void Log(const char* address, const std::string& line) {
    if (Folder().empty() || !SafeAddress(address)) return;
    std::lock_guard<std::mutex> guard(g_logLock);
    std::ofstream out(Folder() + address + ".log", std::ios::app);
    out << line << "\n";
}

// The scripted delay and failure of an entry point: true when it fails, with the code.
bool Scripted(const Device& d, const char* entry, int* code, std::string* detail) {
    for (const Fields& f : d.All("delay"))
        if (Field(f, 1) == entry) std::this_thread::sleep_for(std::chrono::milliseconds(Number(f, 2)));
    for (const Fields& f : d.All("fail"))
        if (Field(f, 1) == entry) {
            *code = static_cast<int>(Number(f, 2));
            if (detail) *detail = *code == 4 ? Field(f, 3) : std::string();
            return true;
        }
    return false;
}

void PutText(unsigned char* rec, size_t at, size_t size, const std::string& s) {
    std::memset(rec + at, 0, size);
    std::memcpy(rec + at, s.data(), s.size() < size - 1 ? s.size() : size - 1);
}

std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

// One field record (9,028 bytes) of the middle-server setting from its msfield line.
void PutMiddleServerField(unsigned char* rec, const Fields& f) {
    const int kind = static_cast<int>(Number(f, 1));
    PutText(rec, 321, 32, Field(f, 2));
    PutText(rec, 1, 64, Field(f, 3));
    PutText(rec, 65, 256, Field(f, 3));
    rec[353] = static_cast<unsigned char>(Number(f, 4));
    rec[354] = static_cast<unsigned char>(Number(f, 5));
    rec[363] = static_cast<unsigned char>(kind);
    auto put32 = [&](size_t at, long v) {
        const int32_t n = static_cast<int32_t>(v);
        std::memcpy(rec + at, &n, 4);
    };
    switch (kind) {
        case 1:
            PutText(rec, 364, 256, Field(f, 6));
            rec[620] = static_cast<unsigned char>(Number(f, 7));
            rec[621] = static_cast<unsigned char>(Number(f, 8));
            rec[622] = static_cast<unsigned char>(Number(f, 9));
            break;
        case 2:
            put32(624, Number(f, 6));
            rec[628] = static_cast<unsigned char>(Number(f, 7));
            put32(632, Number(f, 8));
            put32(636, Number(f, 9));
            break;
        case 3:
            rec[640] = static_cast<unsigned char>(Number(f, 6));
            PutText(rec, 641, 32, Field(f, 7));
            PutText(rec, 673, 32, Field(f, 8));
            break;
        case 4: {
            const int16_t year = static_cast<int16_t>(Number(f, 6));
            std::memcpy(rec + 706, &year, 2);
            const std::vector<std::string> parts = Split(Field(f, 7), ',');
            for (size_t i = 0; i < 6 && i < parts.size(); ++i) PutText(rec, 708 + 8 * i, 8, parts[i]);
            rec[756] = static_cast<unsigned char>(Number(f, 8));
            rec[757] = static_cast<unsigned char>(Number(f, 9));
            break;
        }
        case 5: PutText(rec, 758, 256, Field(f, 6)); break;
        case 6: {
            PutText(rec, 1014, 32, Field(f, 6));
            const std::vector<std::string> items = Split(Field(f, 7), ',');
            unsigned char n = 0;
            for (const std::string& item : items) {
                if (n >= 20) break;
                const size_t eq = item.find('=');
                unsigned char* e = rec + 1048 + 168 * static_cast<size_t>(n++);
                PutText(e, 0, 32, item.substr(0, eq));
                PutText(e, 32, 128, eq == std::string::npos ? item : item.substr(eq + 1));
            }
            rec[1047] = n;
            break;
        }
        case 9:
        case 10: {
            unsigned char* part = rec + (kind == 9 ? 8411 : 8719);
            PutText(part, 0, 256, Field(f, 6));
            part[305] = static_cast<unsigned char>(Number(f, 7));
            part[306] = static_cast<unsigned char>(Number(f, 8));
            break;
        }
        default: break;
    }
}

// Runs one access call: loads the device of the handle, logs, applies the script; -1 when it goes on.
template <class F>
int WithDevice(void* handle, const char* entry, F body) {
    auto* a = static_cast<Access*>(handle);
    if (!a) return 1;
    Device d;
    if (!Load(a->address, d)) return 6;
    Log(a->address, entry);
    int code = 0;
    if (Scripted(d, entry, &code, &a->detail)) return code;
    a->detail.clear();
    return body(d, *a);
}

bool DriverPasswordMatches(const Device& d, const char* password) {
    const Fields* f = d.First("driverpass");
    return !f || (password && Field(*f, 1) == password);
}

int DriverRefusal(Access& a) {
    a.detail = "GeneralPasswordMismatch";
    return 4;
}

int EncryptionSetting(const Device& d, unsigned char* out) {
    if (!out) return 1;
    std::memset(out, 0, 64);
    const Fields* f = d.First("key");
    if (!f) return 1;
    PutText(out, 0, 32, Field(*f, 1));
    PutText(out, 32, 32, Field(*f, 2));
    return 0;
}

int HeaderFooter(const Device& d, int kind, unsigned char* out) {
    if (kind != 5 || !out) return 1;
    std::memset(out, 0, 20004);
    const std::vector<Fields> rows = d.All("hf");
    short count = static_cast<short>(rows.size());
    if (const Fields* c = d.First("hfcount")) count = static_cast<short>(Number(*c, 1));
    std::memcpy(out, &count, sizeof count);
    for (size_t i = 0; i < rows.size() && i < 20; ++i) {
        unsigned char* e = out + 4 + i * 1000;
        const Fields& f = rows[i];
        PutText(e, 0, 32, Field(f, 1));
        PutText(e, 34, 326, Field(f, 2));
        PutText(e, 360, 32, Field(f, 3));
        PutText(e, 392, 32, Field(f, 4));
        PutText(e, 424, 160, Field(f, 5));
        for (int k = 0; k < 4; ++k) PutText(e, 584 + 32 * k, 32, Field(f, 6));
        PutText(e, 712, 160, Field(f, 7));
        for (int k = 0; k < 4; ++k) PutText(e, 872 + 32 * k, 32, Field(f, 8));
    }
    return 0;
}

// Kind 6: 48-byte entries; kind 9: 184-byte entries; a 4-byte count first, the name at each entry's start.
int FileList(const Device& d, int kind, const void* request, unsigned char* out) {
    if (!out || !request || (kind != 6 && kind != 9)) return 1;
    int maximum = 0;
    std::memcpy(&maximum, static_cast<const unsigned char*>(request) + 8, sizeof maximum);
    const size_t entry = kind == 6 ? 48 : 184, room = kind == 6 ? 8 : 100;
    std::memset(out, 0, 4 + entry * room);
    const std::vector<Fields> rows = d.All(kind == 6 ? "file" : "overlay");
    int n = 0;
    for (const Fields& f : rows) {
        if (n >= maximum || static_cast<size_t>(n) >= room) break;
        unsigned char* e = out + 4 + entry * static_cast<size_t>(n);
        if (kind == 6) {
            PutText(e, 0, entry, Field(f, 1));
        } else {
            // An overlay: its number, registered, its name, paper, orientation, colour and resolution.
            const int32_t number = static_cast<int32_t>(Number(f, 1));
            std::memcpy(e, &number, 4);
            e[4] = 1;
            PutText(e, 5, 32, Field(f, 2));
            PutText(e, 37, 32, Field(f, 3));
            PutText(e, 69, 32, Field(f, 4));
            PutText(e, 101, 32, Field(f, 5));
            PutText(e, 151, 32, Field(f, 6));
        }
        ++n;
    }
    std::memcpy(out, &n, sizeof n);
    return 0;
}

std::string Utf8(const char* p) { return p ? std::string(p) : std::string(); }

// The parameter list of a middle-server login, as the driver builds it.
struct LoginParam {
    const char* key;
    short values;
    const char* value[20];
};
struct LoginParamList {
    const char* stamp;
    short count;
    LoginParam entries[10];
};

// The list's keys; refused when a value the device wants is missing or different.
std::string ListLogin(const Device& d, const LoginParamList& list, bool* accepted) {
    std::string keys = std::string("|") + (list.stamp ? list.stamp : "");
    const short count = list.count < 0 ? 0 : list.count > 10 ? 10 : list.count;
    for (short i = 0; i < count; ++i) keys += std::string("|") + (list.entries[i].key ? list.entries[i].key : "");
    *accepted = true;
    for (const Fields& want : d.All("param")) {
        bool found = false;
        for (short i = 0; i < count && !found; ++i) {
            const LoginParam& e = list.entries[i];
            found = e.key && Field(want, 1) == e.key && e.values == 1 && e.value[0] && Field(want, 2) == e.value[0];
        }
        *accepted = *accepted && found;
    }
    return keys;
}

bool Accepts(const Device& d, const char* kind, const std::string& name, const std::string& password) {
    for (const Fields& f : d.All(kind))
        if (Field(f, 1) == name && Field(f, 2) == password) return true;
    return false;
}

}  // namespace

QRVX_EXPORT int QRVXConfigurationCheck(double, double, const char* address, unsigned char* configuration) {
    Device d;
    if (!configuration || !Load(address, d)) return 1;
    Log(address, "QRVXConfigurationCheck");
    int code = 0;
    if (Scripted(d, "QRVXConfigurationCheck", &code, nullptr)) return code;
    std::memset(configuration, 0, 344);
    unsigned short port = 50001;
    unsigned char ssl = 0, refuse = 0;
    unsigned int driverUser = 0;
    if (const Fields* f = d.First("config")) {
        port = static_cast<unsigned short>(Number(*f, 1));
        ssl = static_cast<unsigned char>(Number(*f, 2));
        refuse = static_cast<unsigned char>(Number(*f, 3));
        driverUser = static_cast<unsigned int>(Number(*f, 4));
    }
    std::memcpy(configuration, &port, 2);
    configuration[2] = ssl;
    configuration[3] = refuse;
    std::memcpy(configuration + 16, &driverUser, 4);
    return 0;
}

QRVX_EXPORT void QRVXAccessWarmUp() {}

QRVX_EXPORT void* QRVXAccessInit(double, int, int, const char* address, unsigned short port, unsigned char) {
    Device d;
    if (!Load(address, d)) return nullptr;
    Log(address, "QRVXAccessInit|" + std::to_string(port));
    int code = 0;
    if (Scripted(d, "QRVXAccessInit", &code, nullptr)) return nullptr;
    auto* a = new Access();
    std::strncpy(a->address, address, sizeof a->address - 1);
    return a;
}

QRVX_EXPORT void QRVXAccessEnd(void* handle) {
    auto* a = static_cast<Access*>(handle);
    if (!a) return;
    Log(a->address, "QRVXAccessEnd");
    delete a;
}

QRVX_EXPORT const char* QRVXGetErrorDetail(void* handle) {
    auto* a = static_cast<Access*>(handle);
    return a ? a->detail.c_str() : "";
}

QRVX_EXPORT int QRVXGetAuthCapability(void* handle, unsigned char* capability) {
    return WithDevice(handle, "QRVXGetAuthCapability", [&](const Device& d, Access&) {
        if (!capability) return 1;
        std::memset(capability, 0, 808);
        const Fields* f = d.First("auth");
        PutText(capability, 16, 32, f ? Field(*f, 1) : "None");
        const std::vector<Fields> servers = d.All("server");
        const short count = static_cast<short>(servers.size() < 20 ? servers.size() : 20);
        std::memcpy(capability + 48, &count, 2);
        for (short i = 0; i < count; ++i) {
            const short number = static_cast<short>(Number(servers[static_cast<size_t>(i)], 1));
            std::memcpy(capability + 50 + 36 * i, &number, 2);
            PutText(capability, 52 + 36 * static_cast<size_t>(i), 34, Field(servers[static_cast<size_t>(i)], 2));
        }
        PutText(capability, 770, 32, f ? Field(*f, 2) : "None");
        capability[802] = static_cast<unsigned char>(f ? Number(*f, 3) : 0);
        const int number = f ? static_cast<int>(Number(*f, 4)) : 0;
        std::memcpy(capability + 804, &number, 4);
        return 0;
    });
}

QRVX_EXPORT LONG QRVXLogin(void* handle, const QrvxLoginRecord* record, const char* text, const void* list) {
    return WithDevice(handle, "QRVXLogin", [&](const Device& d, Access& a) {
        std::string what = record ? "record" : list ? "list" : "anonymous";
        int result = 0;
        if (record) {
            const std::string user = Utf8(record->pszUser), dept = Utf8(record->pszDepartment);
            what +=
                "|" + std::to_string(record->nType) + "|" + user + "|" + dept + "|" + std::to_string(record->nServer);
            const bool userOk = user.empty() || Accepts(d, "user", user, Utf8(record->pszPassword));
            const bool deptOk = dept.empty() || Accepts(d, "dept", dept, Utf8(record->pszDepartmentPassword));
            if (!userOk)
                a.detail = "AuthIllegalPassword";
            else if (!deptOk)
                a.detail = "AuthIllegalPasswordTrack";
            result = userOk && deptOk ? 0 : 4;
            what += userOk && deptOk ? "|accepted" : "|refused";
        } else if (list) {
            bool accepted = false;
            what += "|" + Utf8(text) + ListLogin(d, *static_cast<const LoginParamList*>(list), &accepted);
            if (!accepted) a.detail = "AuthIllegalPassword";
            result = accepted ? 0 : 4;
            what += accepted ? "|accepted" : "|refused";
        }
        Log(a.address, "QRVXLogin|" + what);
        if (result == 0) a.loggedIn = true;
        return result;
    });
}

QRVX_EXPORT void QRVXLogout(void* handle) {
    auto* a = static_cast<Access*>(handle);
    if (!a) return;
    Log(a->address, "QRVXLogout");
    a->loggedIn = false;
}

QRVX_EXPORT int QRVXGetDeviceInfo() { return 1; }
QRVX_EXPORT int QRVXGetDeviceInfoDetail() { return 1; }

QRVX_EXPORT int QRVXGetPrinterEncryptionSetting(void* handle, unsigned char* out) {
    return WithDevice(handle, "QRVXGetPrinterEncryptionSetting",
                      [&](const Device& d, Access&) { return EncryptionSetting(d, out); });
}

QRVX_EXPORT int QRVXGetDevicePermanentSetting(void* handle, int kind, unsigned char* out) {
    return WithDevice(handle, "QRVXGetDevicePermanentSetting",
                      [&](const Device& d, Access&) { return HeaderFooter(d, kind, out); });
}

QRVX_EXPORT LONG QRVXGetFileInfo(void* handle, LONG kind, const QrvxFileInfoRequest* request, BYTE* out) {
    return WithDevice(handle, "QRVXGetFileInfo",
                      [&](const Device& d, Access&) { return FileList(d, kind, request, out); });
}

QRVX_EXPORT int QRVXGetMiddleServerSetting(void* handle, const char* language, unsigned char* out) {
    return WithDevice(handle, "QRVXGetMiddleServerSetting", [&](const Device& d, Access& a) {
        if (!out) return 1;
        Log(a.address, "QRVXGetMiddleServerSetting|" + Utf8(language));
        std::memset(out, 0, 903772);
        const Fields* f = d.First("ms");
        if (!f) return 1;
        PutText(out, 0, 32, Field(*f, 1));
        PutText(out, 902836, 48, Field(*f, 2));
        short count = 0;
        for (const Fields& m : d.All("msfield")) {
            if (count >= 100) break;
            PutMiddleServerField(out + 36 + 9028 * static_cast<size_t>(count++), m);
        }
        std::memcpy(out + 32, &count, sizeof count);
        return 0;
    });
}

QRVX_EXPORT int QRVXGetAbbrConfiguration() { return 1; }
QRVX_EXPORT int QRVXGetAbbr() { return 1; }

QRVX_EXPORT int QRVXGetPrinterEncryptionSettingForDriver(void* handle, const char* password, unsigned char* out) {
    return WithDevice(handle, "QRVXGetPrinterEncryptionSettingForDriver", [&](const Device& d, Access& a) {
        return DriverPasswordMatches(d, password) ? EncryptionSetting(d, out) : DriverRefusal(a);
    });
}

QRVX_EXPORT int QRVXGetDevicePermanentSettingForDriver(void* handle, const char* password, int kind,
                                                       unsigned char* out) {
    return WithDevice(handle, "QRVXGetDevicePermanentSettingForDriver", [&](const Device& d, Access& a) {
        return DriverPasswordMatches(d, password) ? HeaderFooter(d, kind, out) : DriverRefusal(a);
    });
}

#ifndef QRVX_INCOMPLETE
QRVX_EXPORT LONG QRVXGetFileInfoForDriver(void* handle, const char* password, LONG kind,
                                          const QrvxFileInfoRequest* request, unsigned char* out) {
    return WithDevice(handle, "QRVXGetFileInfoForDriver", [&](const Device& d, Access& a) {
        return DriverPasswordMatches(d, password) ? FileList(d, kind, request, out) : DriverRefusal(a);
    });
}
#endif

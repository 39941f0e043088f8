/*
 * Finds a printer's key in the machine hive and runs a caller's function on it, turns stored
 * values into texts, numbers and DEVMODEs and back, and lays out variable-length results in a
 * caller's buffer. Reads and writes of a printer pass through ReadPrinterKey and WritePrinterKey,
 * which share one lookup and one error for a missing printer. A user's own DEVMODE is kept apart,
 * in the hive of the user in effect at the call. Packer holds a running offset, so its pieces must
 * be placed in the same order when measuring and when writing.
 */
#include "printer_store.h"

#include "../security/identity.h"
#include "internal.h"

namespace plat::spool {
namespace {

std::vector<std::u16string> PrintersPath() {
    std::vector<std::u16string> parts;
    reg::SplitPath(kPrintersPath, parts);
    return parts;
}

// Null when either the Printers path or the printer below it is missing. keyName is looked up as a
// single key, so it must already have the form KeyNameOf gives.
const reg::Key* FindPrinterKey(const reg::Hive& hive, std::u16string_view keyName) {
    const reg::Key* k = &hive.root;
    for (const auto& part : PrintersPath())
        if (!(k = k->Sub(part))) return nullptr;
    return k->Sub(keyName);
}

}  // namespace

// Checks the handle's kind, so a handle of another kind also gives null. The last error is set
// here, and callers that return codes name the error themselves.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h) {
    auto p = GetHandleAs<PrinterHandle>(h, HandleKind::Printer);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// "\\srv\Laser" becomes ",,srv,Laser". The change cannot be undone from the key, which is why the
// real name is stored as a value.
std::u16string KeyNameOf(std::u16string_view printerName) {
    std::u16string key(printerName);
    for (char16_t& c : key)
        if (c == u'\\') c = u',';
    return key;
}

bool ValidDevMode(const std::string& bytes) {
    // The bytes must reach through dmFields before the two sizes can be read from them.
    if (bytes.size() < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
    WORD size, extra;
    std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // The sizes must account for the whole string: dmSize 200 with dmDriverExtra 100 is valid for
    // exactly 300 bytes, neither more nor fewer.
    return size >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) && size <= sizeof(DEVMODEW) &&
           size_t{size} + extra == bytes.size();
}

// The length is taken from the structure itself, so the caller's memory must really hold dmSize +
// dmDriverExtra bytes. On false, out is unchanged.
bool CopyDevMode(const DEVMODEW* dm, std::string& out) {
    if (!dm) return false;
    WORD size, extra;
    std::memcpy(&size, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || size > sizeof(DEVMODEW)) return false;
    out.assign(reinterpret_cast<const char*>(dm), size_t{size} + extra);
    return true;
}

std::u16string TextOf(const reg::Value* v) {
    if (!v || !(v->type == REG_SZ || v->type == REG_EXPAND_SZ)) return {};
    // The stored size is in bytes and an odd last byte is dropped: 7 bytes give 3 characters. The
    // text then ends at its first NUL, and one stored without a NUL is taken whole.
    std::u16string s(v->data.size() / 2, u'\0');
    if (!s.empty()) std::memcpy(s.data(), v->data.data(), s.size() * 2);
    size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
    return s;
}

DWORD NumberOf(const reg::Value* v, DWORD fallback) {
    // A value of another type or size yields the fallback, just as a missing one does.
    if (!v || v->type != REG_DWORD || v->data.size() != sizeof(DWORD)) return fallback;
    DWORD n;
    std::memcpy(&n, v->data.data(), sizeof n);
    return n;
}

std::string TextBytes(std::u16string_view s) {
    // The string starts as zeros with room for one more character, so the last two bytes are the
    // NUL: "AB" gives 6 bytes.
    std::string out((s.size() + 1) * 2, '\0');
    if (!s.empty()) std::memcpy(out.data(), s.data(), s.size() * 2);
    return out;
}

std::string NumberBytes(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

std::u16string WindowsPath(std::u16string_view hostPath) {
    std::u16string p(hostPath);
    for (char16_t& c : p)
        if (c == u'/') c = u'\\';
    return p;
}

LONG ReadPrinterKey(std::u16string_view keyName, const std::function<LONG(const reg::Key&)>& fn) {
    return reg::ReadHive(reg::MachineHive(), false, [&](const reg::Hive& hive) -> LONG {
        const reg::Key* k = FindPrinterKey(hive, keyName);
        return k ? fn(*k) : ERROR_INVALID_PRINTER_NAME;
    });
}

LONG WritePrinterKey(std::u16string_view keyName, const std::function<LONG(reg::Hive&, reg::Key&)>& fn) {
    return reg::WriteHive(reg::MachineHive(), false, [&](reg::Hive& hive) -> LONG {
        const reg::Key* k = FindPrinterKey(hive, keyName);
        // The lookup is shared with the reading side and so gives a const key. The hive is
        // writable here, which makes casting that away valid.
        return k ? fn(hive, const_cast<reg::Key&>(*k)) : ERROR_INVALID_PRINTER_NAME;
    });
}

// Fills the whole record in one read of the hive. Missing texts become empty and missing numbers
// 0, so the one failure of its own is a printer that is not there.
LONG ReadPrinter(std::u16string_view keyName, PrinterRecord& r) {
    return ReadPrinterKey(keyName, [&](const reg::Key& k) -> LONG {
        r.name = TextOf(k.Find(kName));
        r.driver = TextOf(k.Find(kDriver));
        r.port = TextOf(k.Find(kPort));
        r.folder = TextOf(k.Find(kFolder));
        r.comment = TextOf(k.Find(kComment));
        r.location = TextOf(k.Find(kLocation));
        r.shareName = TextOf(k.Find(kShareName));
        r.sepFile = TextOf(k.Find(kSepFile));
        r.processor = TextOf(k.Find(kProcessor));
        r.datatype = TextOf(k.Find(kDatatype));
        r.parameters = TextOf(k.Find(kParameters));
        r.attributes = NumberOf(k.Find(kAttributes));
        r.priority = NumberOf(k.Find(kPriority));
        r.defaultPriority = NumberOf(k.Find(kDefaultPriority));
        r.startTime = NumberOf(k.Find(kStartTime));
        r.untilTime = NumberOf(k.Find(kUntilTime));
        r.status = NumberOf(k.Find(kStatus));
        r.dnsTimeout = NumberOf(k.Find(kDnsTimeout));
        r.txTimeout = NumberOf(k.Find(kTxTimeout));
        r.publishAction = NumberOf(k.Find(kPublishAction));
        const reg::Value* dm = k.Find(kDevMode);
        // A stored DEVMODE whose sizes do not describe it is no DEVMODE: never hand out a short record.
        r.devMode = dm && dm->type == REG_BINARY && ValidDevMode(dm->data) ? dm->data : std::string();
        // Without a "Name" value the key's name stands in, with its commas as they are.
        if (r.name.empty()) r.name = std::u16string(k.name);
        return ERROR_SUCCESS;
    });
}

// Having no DEVMODE is a success with an empty out, whether the path, the value or a valid content
// is lacking.
LONG ReadUserDevMode(const std::u16string& printerName, std::string& out) {
    out.clear();
    return reg::ReadHive(reg::UserHive(sec::EffectiveUser().sid), false, [&](const reg::Hive& hive) -> LONG {
        std::vector<std::u16string> parts;
        reg::SplitPath(kPerUserPath, parts);
        const reg::Key* k = &hive.root;
        for (const auto& p : parts)
            if (!(k = k->Sub(p))) return ERROR_SUCCESS;
        const reg::Value* v = k->Find(printerName);
        if (v && v->type == REG_BINARY && ValidDevMode(v->data)) out = v->data;
        return ERROR_SUCCESS;
    });
}

// A null devMode removes the user's entry; otherwise the entry is set and the keys leading to it
// are made as needed.
LONG WriteUserDevMode(const std::u16string& printerName, const std::string* devMode) {
    return reg::WriteHive(reg::UserHive(sec::EffectiveUser().sid), false, [&](reg::Hive& hive) -> LONG {
        std::vector<std::u16string> parts;
        reg::SplitPath(kPerUserPath, parts);
        reg::Key* k = &hive.root;
        for (const auto& p : parts) {
            reg::Key* next = k->Sub(p);
            if (!next) {
                // A removal creates no keys on the way: with the path missing there is nothing to
                // remove, and the hive is reported as unchanged.
                if (!devMode) return reg::kUnchanged;
                next = k->MakeSub(p, hive.NewId(), nullptr);
            }
            k = next;
        }
        if (!devMode) return k->Remove(printerName) ? ERROR_SUCCESS : reg::kUnchanged;
        k->Set(printerName, REG_BINARY, *devMode);
        return ERROR_SUCCESS;
    });
}

// Judges the user in effect, so the answer follows an impersonation.
bool IsAdmin() { return sec::IsAdministrator(sec::EffectiveUser().sid); }

void* Packer::Place(const void* data, size_t size, size_t align) {
    // Rounds the offset up to a multiple of align, counted from the start of the buffer: 13 with
    // align 8 becomes 16, and a 10-byte piece then ends at 26.
    used_ = (used_ + align - 1) / align * align;
    size_t at = used_;
    used_ += size;
    // The offset has already moved on, so Needed() gives the full size even when nothing fits.
    // With a null buffer this is the measuring pass, and every pointer is null.
    if (!Fits()) return nullptr;
    std::memcpy(buf_ + at, data, size);
    return buf_ + at;
}

LPWSTR Packer::Text(const std::u16string& s) {
    return static_cast<LPWSTR>(Place(s.c_str(), (s.size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
}

LPWSTR Packer::Raw(const std::u16string& s) {
    return static_cast<LPWSTR>(Place(s.data(), s.size() * sizeof(WCHAR), alignof(WCHAR)));
}

// An empty block takes no room and no padding, and its null pointer tells the reader there is
// none.
void* Packer::Block(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    return Place(bytes.data(), bytes.size(), 8);
}

}  // namespace plat::spool

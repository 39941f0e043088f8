/*
 * Holds a registry tree in memory and converts it to a checksummed byte string and back. Names are
 * compared through UpperOf, and subkeys stay sorted by their folded names, an order the reader
 * insists on. Serialize writes a header and lets PutKey walk the tree depth first; Parse checks
 * the header, length and checksum before ReadKey rebuilds the tree from the same layout, so both
 * sides must change together. Nothing here takes a lock, so callers must guard a hive they share.
 */
#include "hive.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace plat::reg {

namespace {

// Maps one unit to one unit, so folding keeps a name's length, which SameName relies on. The
// stored subkey order depends on this mapping: changing it can make ReadKey refuse files written
// earlier.
char16_t UpperOf(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // 0xF7 is the division sign, which sits among the letters but has no upper case.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    // 0x3C2, the final sigma, is left as it is because the position 0x20 below it holds no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

bool NameLess(const std::unique_ptr<Key>& a, std::u16string_view b) { return Fold(a->name) < Fold(b); }

constexpr char kMagic[4] = {'Z', 'R', 'H', 'V'};
constexpr uint32_t kVersion = 1;
// Magic and version take 4 bytes each; next id, payload size and checksum take 8 each, 32 in
// total.
constexpr size_t kHeaderSize = 4 + 4 + 8 + 8 + 8;

uint64_t Fnv1a(const char* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        // The byte must be widened as unsigned: a sign-extended char would change the hash on
        // platforms where char is signed.
        h ^= static_cast<unsigned char>(p[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Integers are written low byte first whatever the host's byte order, matching Reader::U32.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void PutName(std::string& out, const std::u16string& s) {
    // The count is in UTF-16 units, so the bytes that follow are twice as many.
    Put32(out, static_cast<uint32_t>(s.size()));
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xff);
        out += static_cast<char>(c >> 8);
    }
}

void PutKey(std::string& out, const Key& k) {
    PutName(out, k.name);
    Put64(out, k.id);
    Put64(out, k.writeTime);
    Put32(out, static_cast<uint32_t>(k.values.size()));
    for (const Value& v : k.values) {
        PutName(out, v.name);
        Put32(out, v.type);
        Put32(out, static_cast<uint32_t>(v.data.size()));
        out += v.data;
    }
    Put32(out, static_cast<uint32_t>(k.subkeys.size()));
    for (const auto& s : k.subkeys) PutKey(out, *s);
}

// Bounds-checked reader: every count and size is checked against the bytes left before it is used.
struct Reader {
    const std::string& s;
    size_t pos = 0;
    bool ok = true;

    bool Need(size_t n) {
        // Comparing against the bytes left avoids the overflow that pos + n could have. Once ok is
        // false it stays false, so a run of reads can be checked once at its end.
        if (!ok || s.size() - pos < n) ok = false;
        return ok;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
        pos += 4;
        return v;
    }
    uint64_t U64() {
        if (!Need(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
        pos += 8;
        return v;
    }
    bool Name(std::u16string& out, size_t limit) {
        uint32_t n = U32();
        if (!ok || n > limit || !Need(size_t{n} * 2)) return ok = false;
        out.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(s[pos + 2 * i]) |
                                           (static_cast<unsigned char>(s[pos + 2 * i + 1]) << 8));
        pos += size_t{n} * 2;
        return true;
    }
    bool Bytes(std::string& out, size_t n) {
        if (!Need(n)) return false;
        out.assign(s, pos, n);
        pos += n;
        return true;
    }
};

bool ReadKey(Reader& r, Key& k, size_t depth, bool isRoot) {
    // Bounds the recursion as well as the tree; the root is depth 0.
    if (depth > kMaxDepth) return false;
    if (!r.Name(k.name, kMaxKeyName)) return false;
    if (!isRoot && k.name.empty()) return false;
    // The backslash separates path components, so a key with one in its name could not be reached
    // by a path.
    if (k.name.find(u'\\') != std::u16string::npos) return false;
    k.id = r.U64();
    k.writeTime = r.U64();
    uint32_t nValues = r.U32();
    // Each value takes at least 12 bytes, each key at least 28: a count larger than the rest can hold is bad.
    if (!r.ok || nValues > (r.s.size() - r.pos) / 12) return false;
    k.values.reserve(nValues);
    for (uint32_t i = 0; i < nValues; ++i) {
        Value v;
        if (!r.Name(v.name, kMaxValueName)) return false;
        v.type = r.U32();
        uint32_t size = r.U32();
        if (!r.Bytes(v.data, size)) return false;
        for (const Value& seen : k.values)
            if (SameName(seen.name, v.name)) return false;
        k.values.push_back(std::move(v));
    }
    uint32_t nSub = r.U32();
    // The 28 bytes are the name length (4), id (8), write time (8) and the value and subkey counts
    // (4 each).
    if (!r.ok || nSub > (r.s.size() - r.pos) / 28) return false;
    k.subkeys.reserve(nSub);
    for (uint32_t i = 0; i < nSub; ++i) {
        auto sub = std::make_unique<Key>();
        if (!ReadKey(r, *sub, depth + 1, false)) return false;
        // Stored in order; out of order or repeated names mean the file was not written by us.
        if (!k.subkeys.empty() && !(Fold(k.subkeys.back()->name) < Fold(sub->name))) return false;
        k.subkeys.push_back(std::move(sub));
    }
    return r.ok;
}

}  // namespace

std::u16string Fold(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out) c = UpperOf(c);
    return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperOf(a[i]) != UpperOf(b[i])) return false;
    return true;
}

// The tree owns the returned key. Keys are held by unique_ptr, so the pointer survives changes to
// its siblings and ends when the key or an ancestor is removed.
Key* Key::Sub(std::u16string_view n) const {
    for (const auto& s : subkeys)
        if (SameName(s->name, n)) return s.get();
    return nullptr;
}

// When the subkey exists, newId goes unused and the key keeps its own id and spelling.
Key* Key::MakeSub(std::u16string_view n, uint64_t newId, bool* created) {
    if (Key* k = Sub(n)) {
        if (created) *created = false;
        return k;
    }
    auto k = std::make_unique<Key>();
    k->name = std::u16string(n);
    k->id = newId;
    k->Touch();
    // Inserting at the lower bound keeps the folded order that ReadKey demands when the file is
    // loaded.
    auto at = std::lower_bound(subkeys.begin(), subkeys.end(), n, NameLess);
    Key* made = subkeys.insert(at, std::move(k))->get();
    // A new child counts as a change to the parent too.
    Touch();
    if (created) *created = true;
    return made;
}

bool Key::RemoveSub(std::u16string_view n) {
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it)
        if (SameName((*it)->name, n)) {
            // Erasing the entry destroys the whole subtree below it.
            subkeys.erase(it);
            Touch();
            return true;
        }
    return false;
}

// The pointer refers into the values vector, so a later Set or Remove may invalidate it.
const Value* Key::Find(std::u16string_view n) const {
    for (const Value& v : values)
        if (SameName(v.name, n)) return &v;
    return nullptr;
}

void Key::Set(std::u16string_view n, DWORD type, std::string data) {
    Touch();
    for (Value& v : values)
        if (SameName(v.name, n)) {
            // Replacing keeps the value's position and the spelling of its name from when it was
            // first set.
            v.type = type;
            v.data = std::move(data);
            return;
        }
    values.push_back(Value{std::u16string(n), type, std::move(data)});
}

bool Key::Remove(std::u16string_view n) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (SameName(it->name, n)) {
            values.erase(it);
            Touch();
            return true;
        }
    return false;
}

void Key::Touch() { writeTime = NowFileTime(); }

bool SplitPath(std::u16string_view path, std::vector<std::u16string>& out) {
    out.clear();
    // One trailing backslash is dropped, so "A\" gives A and "\" gives the empty path, which
    // succeeds with no parts.
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    if (path.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t end = path.find(u'\\', start);
        std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? end : end - start);
        // An empty part comes from a leading or doubled backslash. On failure out may already hold
        // the earlier parts.
        if (part.empty() || part.size() > kMaxKeyName) return false;
        out.emplace_back(part);
        if (out.size() > kMaxDepth) return false;
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

std::string Serialize(const Hive& hive) {
    std::string payload;
    // The payload is built first because the header carries its size and checksum.
    PutKey(payload, hive.root);
    std::string out(kMagic, 4);
    Put32(out, kVersion);
    Put64(out, hive.nextId);
    Put64(out, payload.size());
    Put64(out, Fnv1a(payload.data(), payload.size()));
    out += payload;
    return out;
}

bool Parse(const std::string& bytes, Hive& out) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
    Reader r{bytes};
    r.pos = 4;
    if (r.U32() != kVersion) return false;
    uint64_t nextId = r.U64();
    uint64_t size = r.U64();
    uint64_t sum = r.U64();
    // The stored size must match exactly, so both a shortened file and one with extra bytes are
    // refused.
    if (!r.ok || size != bytes.size() - kHeaderSize) return false;
    if (Fnv1a(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize) != sum) return false;
    // Reading into a local hive leaves out untouched when the tree turns out to be malformed.
    Hive h;
    if (!ReadKey(r, h.root, 0, true) || r.pos != bytes.size()) return false;
    h.nextId = nextId;
    out = std::move(h);
    return true;
}

// Adds the 11644473600 seconds between 1601 and 1970 to the system clock, then scales to ticks;
// nanoseconds below a full tick are cut.
uint64_t NowFileTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // 100 ns ticks since 1601-01-01.
    return (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

HiveRef MachineHive() { return HiveRef{}; }

HiveRef UserHive(std::u16string_view name) { return HiveRef{false, std::u16string(name)}; }

bool ValidUserHiveName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxKeyName) return false;
    for (char16_t c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
              c == u'-' || c == u'_'))
            return false;
    // "." and ".." are plain file-name stems here ("..hive"), but refuse them to keep the folder obvious.
    return name != u"." && name != u"..";
}

}  // namespace plat::reg

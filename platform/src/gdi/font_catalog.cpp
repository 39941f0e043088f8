// The machine's fonts: the TrueType files of C:\Windows\Fonts in the machine root, then the fonts the
// host system has installed (its shared and the user's font folders), so that every program in any root
// draws text as on a machine with its fonts. Each face is described from its file's own tables (family and style names
// from 'name', weight and code pages from 'OS/2', metrics from 'head', 'hhea' and 'post'). A file is outside input:
// every offset and length is checked against the file before it is read. The list is kept until the folder's files
// change.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "../font/font_engine.h"
#include "display_objects.h"
#include "internal.h"

namespace plat::font {
using FontFace = Face;
namespace {

// Tables beyond these sizes are not described from (a name table of a real font is a few kilobytes).
constexpr uint32_t kMaxNameTable = 1u << 20;
constexpr uint32_t kMaxTables = 512;

uint16_t U16(const BYTE* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
int16_t S16(const BYTE* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const BYTE* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

class FileReader {
public:
    explicit FileReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~FileReader() {
        if (fd_ >= 0) close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool ok() const { return fd_ >= 0 && size_ > 0; }
    uint64_t size() const { return size_; }

    bool ReadInto(uint64_t offset, uint32_t count, void* out) const {
        if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
        size_t done = 0;
        while (done < count) {
            const ssize_t n =
                pread(fd_, static_cast<BYTE*>(out) + done, count - done, static_cast<off_t>(offset + done));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool Read(uint64_t offset, uint32_t count, std::vector<BYTE>& out) const {
        out.resize(count);
        return ReadInto(offset, count, out.data());
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

struct TableRef {
    uint32_t offset = 0, length = 0;
};

// The table directory of one face (TrueType outlines, or OpenType with CFF outlines) at its offset in
// the file (0, or a collection's face offset). Table offsets are from the start of the file.
bool ReadDirectory(const FileReader& file, uint32_t at, std::vector<std::pair<uint32_t, TableRef>>& tables) {
    std::vector<BYTE> head;
    if (!file.Read(at, 12, head)) return false;
    const uint32_t version = U32(head.data());
    if (version != 0x00010000u && version != 0x74727565u /* 'true' */ && version != 0x4F54544Fu /* 'OTTO' */)
        return false;
    const uint16_t count = U16(head.data() + 4);
    if (count == 0 || count > kMaxTables) return false;
    std::vector<BYTE> dir;
    if (!file.Read(static_cast<uint64_t>(at) + 12, 16u * count, dir)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const BYTE* e = dir.data() + 16 * i;
        tables.push_back({U32(e), {U32(e + 8), U32(e + 12)}});
    }
    return true;
}

bool ReadTable(const FileReader& file, const std::vector<std::pair<uint32_t, TableRef>>& tables, const char* tag,
               uint32_t minimum, std::vector<BYTE>& out) {
    const uint32_t want = U32(reinterpret_cast<const BYTE*>(tag));
    for (const auto& [t, ref] : tables)
        if (t == want)
            return ref.length >= minimum && ref.length <= kMaxNameTable && file.Read(ref.offset, ref.length, out);
    return false;
}

// A name of the Windows platform (UTF-16, big-endian): US English first, then the Unicode encodings.
std::u16string NameOf(const std::vector<BYTE>& name, uint16_t id) {
    if (name.size() < 6) return {};
    const uint16_t count = U16(name.data() + 2), storage = U16(name.data() + 4);
    int best = -1;
    std::u16string text;
    for (uint32_t i = 0; i < count && 6 + 12 * (i + 1) <= name.size(); ++i) {
        const BYTE* r = name.data() + 6 + 12 * i;
        const uint16_t platform = U16(r), encoding = U16(r + 2), language = U16(r + 4), nameId = U16(r + 6);
        const uint32_t length = U16(r + 8), offset = U16(r + 10);
        if (platform != 3 || nameId != id || length == 0 || (length & 1)) continue;
        if (static_cast<uint64_t>(storage) + offset + length > name.size()) continue;
        const int score = (language == 0x0409 ? 2 : 0) + (encoding == 1 || encoding == 10 ? 1 : 0);
        if (score <= best) continue;
        best = score;
        text.clear();
        const BYTE* s = name.data() + storage + offset;
        for (uint32_t k = 0; k + 1 < length; k += 2) text.push_back(static_cast<char16_t>(U16(s + k)));
    }
    return text;
}

// The face offsets of a collection ("ttcf"); empty for a single-face file.
std::vector<uint32_t> CollectionFaces(const FileReader& file) {
    std::vector<BYTE> head;
    std::vector<uint32_t> faces;
    if (!file.Read(0, 12, head) || U32(head.data()) != 0x74746366u /* 'ttcf' */) return faces;
    const uint32_t count = U32(head.data() + 8);
    std::vector<BYTE> offsets;
    if (count == 0 || count > kMaxTables || !file.Read(12, 4 * count, offsets)) return faces;
    for (uint32_t i = 0; i < count; ++i) faces.push_back(U32(offsets.data() + 4 * i));
    return faces;
}

bool Describe(const FileReader& file, const std::string& path, uint32_t at, FontFace& face) {
    std::vector<std::pair<uint32_t, TableRef>> tables;
    if (!ReadDirectory(file, at, tables)) return false;
    std::vector<BYTE> name, os2, head, hhea, post;
    if (!ReadTable(file, tables, "name", 6, name)) return false;
    face.path = path;
    face.offset = at;
    face.truetypeOutlines =
        std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.first == 0x676C7966u; });
    face.family = NameOf(name, 1);
    if (face.family.empty()) return false;
    face.style = NameOf(name, 2);
    face.fullName = NameOf(name, 4);
    if (face.fullName.empty()) face.fullName = face.family;

    if (ReadTable(file, tables, "head", 54, head)) {
        face.unitsPerEm = U16(head.data() + 18);
        face.xMin = S16(head.data() + 36);
        face.yMin = S16(head.data() + 38);
        face.xMax = S16(head.data() + 40);
        face.yMax = S16(head.data() + 42);
        const uint16_t macStyle = U16(head.data() + 44);
        face.bold = (macStyle & 1) != 0;
        face.italic = (macStyle & 2) != 0;
    }
    if (ReadTable(file, tables, "hhea", 36, hhea)) {
        face.ascent = face.hheaAscent = S16(hhea.data() + 4);
        face.descent = face.hheaDescent = -S16(hhea.data() + 6);
        face.lineGap = S16(hhea.data() + 8);
        face.maxWidth = U16(hhea.data() + 10);
        face.caretRise = S16(hhea.data() + 18);
        face.caretRun = S16(hhea.data() + 20);
    }
    if (ReadTable(file, tables, "OS/2", 68, os2)) {
        face.avgWidth = S16(os2.data() + 2);
        face.weight = U16(os2.data() + 4);
        face.fsType = U16(os2.data() + 8);
        for (int i = 0; i < 4; ++i) {
            face.subscript[i] = S16(os2.data() + 10 + 2 * i);
            face.superscript[i] = S16(os2.data() + 18 + 2 * i);
        }
        face.strikeoutSize = S16(os2.data() + 26);
        face.strikeoutPos = S16(os2.data() + 28);
        std::memcpy(face.panose, os2.data() + 32, 10);
        const uint16_t selection = U16(os2.data() + 62);
        face.italic = (selection & 1) != 0;
        face.bold = (selection & 0x20) != 0;
        for (int i = 0; i < 4; ++i) face.unicodeRanges[i] = U32(os2.data() + 42 + 4 * i);
        face.firstChar = U16(os2.data() + 64);
        face.lastChar = U16(os2.data() + 66);
        if (os2.size() >= 78) {
            face.ascent = U16(os2.data() + 74);   // usWinAscent
            face.descent = U16(os2.data() + 76);  // usWinDescent
        }
        if (U16(os2.data()) >= 1 && os2.size() >= 86) {
            face.codePages[0] = U32(os2.data() + 78);
            face.codePages[1] = U32(os2.data() + 82);
        }
    } else {
        face.weight = face.bold ? FW_BOLD : FW_NORMAL;
    }
    if (ReadTable(file, tables, "post", 16, post)) {
        face.italicAngle = static_cast<LONG>(U32(post.data() + 4));
        face.underlinePos = S16(post.data() + 8);
        face.underlineSize = S16(post.data() + 10);
        face.fixedPitch = U32(post.data() + 12) != 0;
    }
    if (face.unitsPerEm == 0) face.unitsPerEm = 2048;
    return true;
}

// What the folder held when the list was made: names, sizes and change times of its files.
struct Listing {
    std::string folder;
    std::vector<std::tuple<std::string, uint64_t, int64_t, uint64_t, uint64_t>> files;  // name, size, time, file
    bool operator==(const Listing& o) const { return folder == o.folder && files == o.files; }
};

Listing ListFolder(const std::string& folder) {
    Listing listing{folder, {}};
    DIR* dir = opendir(folder.c_str());
    if (!dir) return listing;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        const std::string path = folder + "/" + e->d_name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        listing.files.emplace_back(e->d_name, static_cast<uint64_t>(st.st_size),
                                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                                   static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    }
    closedir(dir);
    std::sort(listing.files.begin(), listing.files.end());
    return listing;
}

// Every face of one file (a collection has several).
void DescribeFile(const std::string& path, std::vector<FontFace>& faces) {
    FileReader file(path);
    if (!file.ok()) return;
    const std::vector<uint32_t> members = CollectionFaces(file);
    if (members.empty()) {
        FontFace face;
        if (Describe(file, path, 0, face)) faces.push_back(std::move(face));
        return;
    }
    for (size_t i = 0; i < members.size(); ++i) {
        FontFace face;
        face.index = static_cast<int>(i);
        face.collection = true;
        if (Describe(file, path, members[i], face)) faces.push_back(std::move(face));
    }
}

bool IsFontFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// The host's font folders, as its font configuration names them: the user's own, then the shared ones of
// $XDG_DATA_DIRS (by default /usr/local/share and /usr/share).
std::vector<std::string> HostFontFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        folders.push_back(std::string(data) + "/fonts");
    else if (home && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share/fonts");
    if (home && home[0] == '/') folders.push_back(std::string(home) + "/.fonts");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t colon = std::min(list.find(':', start), list.size());
        const std::string dir = list.substr(start, colon - start);
        if (!dir.empty() && dir[0] == '/') folders.push_back(dir + "/fonts");
        start = colon + 1;
    }
    return folders;
}

// ---- the host's faces, kept in the machine root ----

// A file by its device and inode: the same file under any of its names.
using FileId = std::pair<uint64_t, uint64_t>;
FileId IdOf(const struct stat& st) { return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}; }

// A folder of the walk and its change time: a font added, removed or renamed there changes it.
struct FolderTime {
    std::string path;
    int64_t time = -1;  // -1: the folder was not there
    bool operator==(const FolderTime& o) const { return path == o.path && time == o.time; }
};

int64_t FolderTimeOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The host's faces and what tells whether they are still the host's: every folder walked with its time.
struct HostList {
    std::vector<std::string> tops;    // the folders named
    std::vector<FolderTime> folders;  // they and every folder below them
    std::vector<FontFace> faces;
    std::vector<FileId> files;  // the file of each face
    int64_t made = 0;           // when the walk began
};

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The walk of the host's font folders: each file once, however many links name it, in name order per
// folder so that the same machine lists its faces the same way every time.
HostList WalkHostFolders(const std::vector<std::string>& tops) {
    namespace fs = std::filesystem;
    HostList list;
    list.tops = tops;
    list.made = Now();
    std::vector<FileId> seen;
    for (const std::string& folder : tops) {
        list.folders.push_back({folder, FolderTimeOf(folder)});
        if (list.folders.back().time < 0) continue;
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        std::vector<std::string> paths;
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind) && !it->is_symlink(kind)) {
                list.folders.push_back({it->path().string(), FolderTimeOf(it->path().string())});
                continue;
            }
            if (it->is_regular_file(kind) && IsFontFile(it->path())) paths.push_back(it->path().string());
        }
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            struct stat st;
            if (stat(path.c_str(), &st) != 0) continue;
            const FileId id = IdOf(st);
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
            seen.push_back(id);
            DescribeFile(path, list.faces);
            list.files.resize(list.faces.size(), id);
        }
    }
    return list;
}

// The list's file: "ZHF1", then the folders named, the folders walked (path, time) and the faces with
// their files, every number little-endian.
class ListWriter {
public:
    std::string bytes = "ZHF1";
    void Num(uint64_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void Text(const std::string& t) {
        Num(t.size(), 4);
        bytes += t;
    }
    void Text(const std::u16string& t) {
        Num(t.size(), 4);
        for (const char16_t c : t) Num(c, 2);
    }
};

class ListReader {
public:
    explicit ListReader(const std::string& bytes) : bytes_(bytes), ok_(bytes.compare(0, 4, "ZHF1") == 0) {}
    bool ok() const { return ok_ && at_ == bytes_.size(); }
    uint64_t Num(int size) {
        if (!ok_ || bytes_.size() - at_ < static_cast<size_t>(size)) return ok_ = false, 0;
        uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += static_cast<size_t>(size);
        return v;
    }
    // A count of records of at least `least` bytes each that the rest of the file can hold.
    uint32_t Count(size_t least) {
        const uint64_t n = Num(4);
        if (!ok_ || n * least > bytes_.size() - at_) return ok_ = false, 0;
        return static_cast<uint32_t>(n);
    }
    std::string Text() {
        const uint32_t n = Count(1);
        if (!ok_) return {};
        std::string t = bytes_.substr(at_, n);
        at_ += n;
        return t;
    }
    std::u16string Text16() {
        const uint32_t n = Count(2);
        std::u16string t;
        for (uint32_t i = 0; ok_ && i < n; ++i) t.push_back(static_cast<char16_t>(Num(2)));
        return t;
    }

private:
    const std::string& bytes_;
    size_t at_ = 4;
    bool ok_;
};

// Every field of a face, in one order for writing and reading.
template <class Field>
void FaceFields(FontFace& f, Field&& field) {
    field(f.index);
    field(f.offset);
    field(f.collection);
    field(f.italic);
    field(f.bold);
    field(f.weight);
    field(f.fixedPitch);
    field(f.unitsPerEm);
    for (LONG* v : {&f.ascent, &f.descent, &f.lineGap, &f.hheaAscent, &f.hheaDescent, &f.avgWidth, &f.maxWidth,
                    &f.underlinePos, &f.underlineSize, &f.strikeoutPos, &f.strikeoutSize, &f.xMin, &f.yMin, &f.xMax,
                    &f.yMax, &f.italicAngle, &f.caretRise, &f.caretRun})
        field(*v);
    for (LONG& v : f.subscript) field(v);
    for (LONG& v : f.superscript) field(v);
    field(f.fsType);
    field(f.firstChar);
    field(f.lastChar);
    for (DWORD& v : f.unicodeRanges) field(v);
    for (DWORD& v : f.codePages) field(v);
    for (BYTE& v : f.panose) field(v);
    field(f.truetypeOutlines);
}

std::string ListBytes(const HostList& list) {
    ListWriter w;
    w.Num(static_cast<uint64_t>(list.made), 8);
    w.Num(list.tops.size(), 4);
    for (const std::string& top : list.tops) w.Text(top);
    w.Num(list.folders.size(), 4);
    for (const FolderTime& f : list.folders) {
        w.Text(f.path);
        w.Num(static_cast<uint64_t>(f.time), 8);
    }
    w.Num(list.faces.size(), 4);
    for (size_t i = 0; i < list.faces.size(); ++i) {
        FontFace face = list.faces[i];
        w.Text(face.path);
        w.Text(face.family);
        w.Text(face.fullName);
        w.Text(face.style);
        FaceFields(face, [&w](auto& v) {
            uint64_t u = 0;
            std::memcpy(&u, &v, sizeof v);
            w.Num(u, sizeof v);
        });
        w.Num(list.files[i].first, 8);
        w.Num(list.files[i].second, 8);
    }
    return std::move(w.bytes);
}

bool ReadList(const std::string& bytes, HostList& list) {
    ListReader r(bytes);
    list.made = static_cast<int64_t>(r.Num(8));
    const uint32_t tops = r.Count(4);
    for (uint32_t i = 0; i < tops; ++i) list.tops.push_back(r.Text());
    const uint32_t folders = r.Count(12);
    for (uint32_t i = 0; i < folders; ++i) {
        FolderTime f;
        f.path = r.Text();
        f.time = static_cast<int64_t>(r.Num(8));
        list.folders.push_back(std::move(f));
    }
    const uint32_t faces = r.Count(16);
    for (uint32_t i = 0; i < faces; ++i) {
        FontFace face;
        face.path = r.Text();
        face.family = r.Text16();
        face.fullName = r.Text16();
        face.style = r.Text16();
        bool flagsRead = true;
        FaceFields(face, [&r, &flagsRead](auto& v) {
            const uint64_t u = r.Num(sizeof v);
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(v)>, bool>) {
                flagsRead = flagsRead && u <= 1;
                v = u != 0;
            } else {
                std::memcpy(&v, &u, sizeof v);
            }
        });
        list.files.emplace_back(r.Num(8), r.Num(8));
        if (!flagsRead) return false;
        list.faces.push_back(std::move(face));
    }
    return r.ok();
}

// The list kept in the machine root is the host's while every folder it walked has the time it had
// and the folders to walk are the same; else the folders are walked again and the list kept anew.
std::string HostListPath() {
    const std::string root = MachineRoot();
    return MachineRootUsable(root) ? root + "/fonts/host-faces" : std::string();
}

bool StillTheHosts(const HostList& list, const std::vector<std::string>& tops) {
    if (list.tops != tops) return false;
    // A folder's time has the clock's coarse steps: one changed within a second of the walk may have
    // changed again after it without another time, so such a list is not trusted.
    constexpr int64_t kClockStep = 1000000000;
    for (const FolderTime& f : list.folders)
        if (FolderTimeOf(f.path) != f.time || f.time > list.made - kClockStep) return false;
    return true;
}

HostList HostFontList() {
    const std::vector<std::string> tops = HostFontFolders();
    const std::string path = HostListPath();
    const std::string folder = path.substr(0, path.find_last_of('/'));
    // Only a list nobody else could have written is believed.
    const auto ours = [&] {
        return WhyNotTrusted(folder, true, false).empty() && WhyNotTrusted(path, false, false).empty();
    };
    std::string bytes;
    HostList kept;
    if (!path.empty() && ours() && ReadWholeFile(path, bytes) && ReadList(bytes, kept) && StillTheHosts(kept, tops))
        return kept;
    HostList walked = WalkHostFolders(tops);
    if (!path.empty()) {
        MakeDirs(folder);
        const std::string list = ListBytes(walked);
        if (WhyNotTrusted(folder, true, false).empty()) WriteFileAtomic(path, list.data(), list.size());
    }
    return walked;
}

// The host's faces, found once a process: a host installs fonts rarely, and a walk of its folders on
// every font realised would cost more than the drawing.
const HostList& HostFaces() {
    static const HostList* faces = new HostList(HostFontList());
    return *faces;
}

std::mutex g_lock;
Listing* g_listing = nullptr;
std::shared_ptr<const std::vector<FontFace>> g_faces;
int g_holds = 0;       // jobs under way: the list stands as it is
bool g_stale = false;  // a font installed by this process since the list was made

}  // namespace

std::string FontsFolder() { return HostPath(u"C:\\Windows\\Fonts"); }

FacesHold::FacesHold() {
    MachineFaces();
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_holds;
}

FacesHold::~FacesHold() {
    std::lock_guard<std::mutex> lock(g_lock);
    --g_holds;
}

std::shared_ptr<const std::vector<FontFace>> MachineFaces() {
    const std::string folder = FontsFolder();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_holds > 0 && !g_stale && g_listing && g_listing->folder == folder && g_faces) return g_faces;
    }
    Listing now = ListFolder(folder);
    std::lock_guard<std::mutex> lock(g_lock);
    g_stale = false;
    if (g_listing && *g_listing == now && g_faces) return g_faces;
    // The root's own fonts come first: a font installed into the machine is the one its name finds.
    std::vector<FontFace> faces;
    std::vector<std::pair<uint64_t, uint64_t>> rootFiles;
    for (const auto& entry : now.files) {
        rootFiles.emplace_back(std::get<3>(entry), std::get<4>(entry));
        DescribeFile(now.folder + "/" + std::get<0>(entry), faces);
    }
    const HostList& host = HostFaces();
    for (size_t i = 0; i < host.faces.size(); ++i)
        if (std::find(rootFiles.begin(), rootFiles.end(), host.files[i]) == rootFiles.end())
            faces.push_back(host.faces[i]);
    // Kept for the process's life: fonts may be asked for while it exits.
    if (!g_listing) g_listing = new Listing();
    *g_listing = std::move(now);
    g_faces = std::make_shared<const std::vector<FontFace>>(std::move(faces));
    return g_faces;
}

void ListingStale() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_stale = true;
}

std::shared_ptr<const std::string> FontFileBytes(const std::string& path) {
    // Files are told apart by what stat says of them; the last few used stay read.
    struct Known {
        FileStamp stamp;
        std::weak_ptr<const std::string> bytes;
    };
    constexpr size_t kKept = 8;
    static std::mutex lock;
    static auto* known = new std::map<std::string, Known>();
    static auto* kept = new std::vector<std::shared_ptr<const std::string>>();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto it = known->find(path);
        if (it != known->end() && it->second.stamp == StampOf(st))
            if (auto bytes = it->second.bytes.lock()) return bytes;
    }
    FileReader file(path);
    if (!file.ok() || file.size() > 0xFFFFFFFFu) return nullptr;
    auto bytes = std::make_shared<std::string>(static_cast<size_t>(file.size()), '\0');
    if (!file.ReadInto(0, static_cast<uint32_t>(file.size()), bytes->data())) return nullptr;
    std::shared_ptr<const std::string> result = std::move(bytes);
    std::lock_guard<std::mutex> hold(lock);
    (*known)[path] = Known{StampOf(st), result};
    kept->push_back(result);
    if (kept->size() > kKept) kept->erase(kept->begin());
    for (auto it = known->begin(); it != known->end();)
        it = it->second.bytes.expired() ? known->erase(it) : std::next(it);
    return result;
}

DWORD FaceData(const FontFace& face, DWORD table, DWORD offset, PVOID buffer, DWORD cb) {
    FileReader file(face.path);
    if (!file.ok()) return GDI_ERROR;
    uint64_t base = 0, length = file.size();
    if (table != 0) {
        std::vector<std::pair<uint32_t, TableRef>> tables;
        if (!ReadDirectory(file, face.offset, tables)) return GDI_ERROR;
        const uint32_t want = U32(reinterpret_cast<const BYTE*>(&table));
        const auto it = std::find_if(tables.begin(), tables.end(), [want](const auto& t) { return t.first == want; });
        if (it == tables.end() || static_cast<uint64_t>(it->second.offset) + it->second.length > file.size())
            return GDI_ERROR;
        base = it->second.offset;
        length = it->second.length;
    }
    if (length >= GDI_ERROR || offset > length) return GDI_ERROR;
    const DWORD available = static_cast<DWORD>(length - offset);
    if (!buffer || cb == 0) return available;
    const DWORD count = std::min(cb, available);
    return file.ReadInto(base + offset, count, buffer) ? count : GDI_ERROR;
}

}  // namespace plat::font

namespace plat::gdi {
std::vector<FontFace> MachineFonts() { return *font::MachineFaces(); }
DWORD FontFileData(const FontFace& face, DWORD table, DWORD offset, PVOID buffer, DWORD cb) {
    return font::FaceData(face, table, offset, buffer, cb);
}
}  // namespace plat::gdi

WINPLAT_API BOOL WINAPI PlatInstallFont(LPCWSTR sourcePath) {
    if (!sourcePath || !*sourcePath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string source = plat::HostPath(sourcePath);
    std::string bytes;
    if (!plat::ReadWholeFile(source, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string folder = plat::font::FontsFolder();
    const size_t slash = source.find_last_of('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (name.empty() || !plat::MakeDirs(folder) ||
        !plat::WriteFileAtomic(folder + "/" + name, bytes.data(), bytes.size())) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    plat::font::ListingStale();
    return TRUE;
}

WINPLAT_API DWORD WINAPI PlatInstallSystemFonts(LPCWSTR hostFolder) {
    if (!hostFolder || !*hostFolder) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<DWORD>(-1);
    }
    const std::string folder = plat::font::FontsFolder();
    if (!plat::MakeDirs(folder)) {
        SetLastError(ERROR_WRITE_FAULT);
        return static_cast<DWORD>(-1);
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    DWORD linked = 0;
    fs::recursive_directory_iterator it(plat::HostPath(hostFolder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || !plat::font::IsFontFile(it->path())) continue;
        const fs::path target = fs::path(folder) / it->path().filename();
        std::error_code exists;
        if (fs::exists(fs::symlink_status(target, exists))) continue;
        std::error_code made;
        fs::create_symlink(it->path(), target, made);
        if (!made) ++linked;
    }
    plat::font::ListingStale();
    return linked;
}

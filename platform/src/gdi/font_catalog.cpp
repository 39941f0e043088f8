// The machine's fonts: the TrueType files of C:\Windows\Fonts in the machine root, described from their
// own tables (family and style names from 'name', weight and code pages from 'OS/2', metrics from
// 'head', 'hhea' and 'post'). A file is outside input: every offset and length is checked against the
// file before it is read. The list is kept until the folder's files change.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
      const ssize_t n = pread(fd_, static_cast<BYTE*>(out) + done, count - done, static_cast<off_t>(offset + done));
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
    if (t == want) return ref.length >= minimum && ref.length <= kMaxNameTable && file.Read(ref.offset, ref.length, out);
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
  face.truetypeOutlines = std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.first == 0x676C7966u; });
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
  std::vector<std::tuple<std::string, uint64_t, int64_t>> files;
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
                               static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  }
  closedir(dir);
  std::sort(listing.files.begin(), listing.files.end());
  return listing;
}

std::mutex g_lock;
Listing* g_listing = nullptr;
std::shared_ptr<const std::vector<FontFace>> g_faces;
int g_holds = 0;      // jobs under way: the list stands as it is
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
  std::vector<FontFace> faces;
  for (const auto& entry : now.files) {
    const std::string path = now.folder + "/" + std::get<0>(entry);
    FileReader file(path);
    if (!file.ok()) continue;
    const std::vector<uint32_t> members = CollectionFaces(file);
    if (members.empty()) {
      FontFace face;
      if (Describe(file, path, 0, face)) faces.push_back(std::move(face));
      continue;
    }
    for (size_t i = 0; i < members.size(); ++i) {
      FontFace face;
      face.index = static_cast<int>(i);
      face.collection = true;
      if (Describe(file, path, members[i], face)) faces.push_back(std::move(face));
    }
  }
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
  for (auto it = known->begin(); it != known->end();) it = it->second.bytes.expired() ? known->erase(it) : std::next(it);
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
  if (name.empty() || !plat::MakeDirs(folder) || !plat::WriteFileAtomic(folder + "/" + name, bytes.data(), bytes.size())) {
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
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc") continue;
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

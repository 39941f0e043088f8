// Reading metafiles: from a file or from memory, every record checked against the file before any is
// used; the header and bits read back.
#include <algorithm>
#include <cstring>
#include <memory>

#include "emf.h"
#include "win/files.h"

namespace plat::emf {

namespace {
// ENHMETAHEADER without its later, optional fields; a header record or a caller's header buffer
// smaller than this is refused.
constexpr size_t kMinHeader = 88;
// No page needs more; a larger file is refused before it is read.
constexpr size_t kMaxFile = size_t(1) << 30;
}  // namespace

// Fills out only after the whole walk succeeds, so a failed parse leaves it untouched and puts the
// cause in why. On success each offset in out.records points at a record of at least 8 bytes that
// lies inside out.bytes, and the last one is the EOF record. The player reads record sizes
// straight from those bytes and relies on this.
bool Parse(const BYTE* data, size_t size, MetaFileObject& out, std::string& why) {
    if (!data || size < kMinHeader) {
        why = "shorter than a metafile header";
        return false;
    }
    DWORD type, headerSize;
    std::memcpy(&type, data, 4);
    std::memcpy(&headerSize, data + 4, 4);
    ENHMETAHEADER h{};
    // headerSize is still unchecked here, so the copy is bounded by the input and by the struct as
    // well. Whatever is not copied stays zero, and a header too short to hold the signature fails
    // the next test.
    std::memcpy(&h, data, std::min<size_t>(std::min<size_t>(headerSize, size), sizeof h));
    if (type != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE) {
        why = "not an enhanced metafile (no header record or signature)";
        return false;
    }
    if (headerSize < kMinHeader || headerSize % 4 || headerSize > size) {
        why = "header record of " + std::to_string(headerSize) + " bytes";
        return false;
    }
    if (headerSize < sizeof h) std::memset(reinterpret_cast<BYTE*>(&h) + headerSize, 0, sizeof h - headerSize);
    // The file may be longer than the metafile says, never shorter.
    if (h.nBytes < headerSize || h.nBytes > size) {
        why = "the header gives " + std::to_string(h.nBytes) + " bytes, the file has " + std::to_string(size);
        return false;
    }
    // Records are walked only within the size the header declares; bytes after it are ignored.
    const size_t total = h.nBytes;
    std::vector<size_t> records;
    size_t at = 0;
    bool ended = false;
    while (at < total) {
        if (total - at < 8) {
            why = "a record is cut off at byte " + std::to_string(at);
            return false;
        }
        DWORD rt, rs;
        std::memcpy(&rt, data + at, 4);
        std::memcpy(&rs, data + at + 4, 4);
        // The minimum of 8 keeps the walk moving, since a size of 0 would loop forever. Comparing
        // with what is left avoids overflow in at + rs: at byte 100 of 120, a record of 24 bytes
        // is refused because 20 remain.
        if (rs < 8 || rs % 4 || rs > total - at) {
            why = "record " + std::to_string(records.size()) + " (type " + std::to_string(rt) + ") of " +
                  std::to_string(rs) + " bytes at byte " + std::to_string(at) + " does not fit the file";
            return false;
        }
        if (rt == EMR_HEADER && at != 0) {
            why = "a second header record at byte " + std::to_string(at);
            return false;
        }
        records.push_back(at);
        at += rs;
        if (rt == EMR_EOF) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        why = "no end-of-file record";
        return false;
    }
    // The copy stops after the EOF record: if the header gives 900 bytes and that record ends at
    // 880, 880 are kept. Offsets still match because both count from byte 0.
    out.bytes.assign(data, data + at);
    out.header = h;
    out.header.nBytes = static_cast<DWORD>(at);
    out.records = std::move(records);
    return true;
}

}  // namespace plat::emf

using namespace plat::emf;
using plat::gdi::AddObject;
using plat::gdi::GetAs;
using plat::gdi::HandleOf;

namespace {

// The text in why is dropped here; callers see only ERROR_INVALID_DATA.
HENHMETAFILE Make(const BYTE* data, size_t size) {
    auto mf = std::make_shared<MetaFileObject>();
    std::string why;
    if (!Parse(data, size, *mf, why)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return HandleOf<HENHMETAFILE>(AddObject(mf));
}

// The returned pointer keeps the metafile alive while the caller works, even if its handle is
// deleted meanwhile.
std::shared_ptr<MetaFileObject> Of(HENHMETAFILE h) {
    auto mf = GetAs<MetaFileObject>(h);
    if (!mf) SetLastError(ERROR_INVALID_HANDLE);
    return mf;
}

}  // namespace

WINPLAT_API HENHMETAFILE WINAPI GetEnhMetaFileW(LPCWSTR lpName) {
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE f =
        CreateFileW(lpName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD size = GetFileSize(f, nullptr);
    if (size == INVALID_FILE_SIZE || size > kMaxFile) {
        CloseHandle(f);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<BYTE> data(size);
    // A read may return less than asked, so it repeats until the buffer is full; an error or a
    // read of 0 bytes ends it, and the short total then fails.
    DWORD got = 0, total = 0;
    while (total < size && ReadFile(f, data.data() + total, size - total, &got, nullptr) && got > 0) total += got;
    CloseHandle(f);
    if (total != size) {
        SetLastError(ERROR_READ_FAULT);
        return nullptr;
    }
    return Make(data.data(), data.size());
}

WINPLAT_API HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
    if (!pb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Make(pb, nSize);
}

WINPLAT_API UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader) {
    auto mf = Of(hemf);
    if (!mf) return 0;
    // A file with an 88-byte header reports 88, not the size of the full struct.
    const UINT full = std::min<UINT>(mf->header.nSize, sizeof(ENHMETAHEADER));
    if (!lpEnhMetaHeader) return full;
    if (nSize < kMinHeader) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A buffer between the minimum and the full size gets a cut header: 100 bytes offered for 108
    // receive 100.
    const UINT n = std::min(nSize, full);
    std::memcpy(lpEnhMetaHeader, &mf->header, n);
    return n;
}

WINPLAT_API UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData) {
    auto mf = Of(hEMF);
    if (!mf) return 0;
    if (!lpData) return static_cast<UINT>(mf->bytes.size());
    // Unlike the header, the bits are never cut: a buffer too small receives nothing.
    if (nSize < mf->bytes.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpData, mf->bytes.data(), mf->bytes.size());
    return static_cast<UINT>(mf->bytes.size());
}

WINPLAT_API BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf) {
    if (plat::gdi::RemoveObject(hmf, plat::gdi::ObjKind::EnhMetaFile)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// The counts come from the latest PlayEnhMetaFile of this handle; an enumeration does not change
// them.
WINPLAT_API BOOL WINAPI PlatEnhMetaFilePlayCounts(HENHMETAFILE hmf, UINT* played, UINT* skipped) {
    auto mf = Of(hmf);
    if (!mf) return FALSE;
    if (played) *played = mf->played;
    if (skipped) *skipped = mf->skipped;
    return TRUE;
}

// Entries are in play order, so a caller can count index up from 0 until FALSE. Running past the
// end sets no error, while a bad handle sets ERROR_INVALID_HANDLE.
WINPLAT_API BOOL WINAPI PlatEnhMetaFileLeftOut(HENHMETAFILE hmf, UINT index, DWORD* type, DWORD* error) {
    auto mf = Of(hmf);
    if (!mf || index >= mf->leftOut.size()) return FALSE;
    if (type) *type = mf->leftOut[index].first;
    if (error) *error = mf->leftOut[index].second;
    return TRUE;
}

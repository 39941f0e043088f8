// The text records of a metafile: fonts made from their LOGFONTW, runs of ExtTextOutW (16- and 8-bit
// strings, with their advances), several runs at once, the short run form, and the justification of the
// runs that follow. Every count and offset is checked against the record before it is read.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "../gdi/dc_state.h"
#include "emf.h"
#include "win/codepage.h"

namespace plat::emf {
namespace {

constexpr DWORD kExtCreateFontIndirectW = 82;
constexpr DWORD kExtTextOutA = 83;
constexpr DWORD kExtTextOutW = 84;
constexpr DWORD kPolyTextOutA = 96;
constexpr DWORD kPolyTextOutW = 97;
constexpr DWORD kSmallTextOut = 108;
constexpr DWORD kSetTextJustification = 120;

// Short-run options: no rectangle follows, the characters are 8-bit.
constexpr UINT kNoRect = 0x0100;
constexpr UINT kSmallChars = 0x0200;

// The size of one text part (EMRTEXT): reference point, count, string offset, options, rectangle, advances.
constexpr size_t kTextPart = 40;

class Fields {
public:
    Fields(const BYTE* p, size_t n) : p_(p), n_(n) {}
    template <class T>
    bool At(size_t off, T& v) const {
        if (off > n_ || n_ - off < sizeof(T)) return false;
        std::memcpy(&v, p_ + off, sizeof(T));
        return true;
    }
    // count elements of elem bytes at off, wholly inside the record.
    const BYTE* Array(size_t off, size_t count, size_t elem) const {
        if (off > n_ || (count && (n_ - off) / elem < count)) return nullptr;
        return p_ + off;
    }

private:
    const BYTE* p_;
    size_t n_;
};

// One run of a text part at `at`; wide strings of 16-bit units, else 8-bit characters of the ANSI page.
bool PlayPart(HDC dc, const Fields& r, size_t at, bool wide) {
    POINTL ref;
    DWORD count = 0, offString = 0, options = 0, offDx = 0;
    RECTL rcl;
    if (!r.At(at, ref) || !r.At(at + 8, count) || !r.At(at + 12, offString) || !r.At(at + 16, options) ||
        !r.At(at + 20, rcl) || !r.At(at + 36, offDx))
        return false;
    const BYTE* str = r.Array(offString, count, wide ? 2 : 1);
    if (count && !str) return false;
    std::vector<WCHAR> text;
    if (wide) {
        text.resize(count);
        if (count) std::memcpy(text.data(), str, size_t{count} * 2);
    } else if (count) {
        const int n =
            MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(str), static_cast<int>(count), nullptr, 0);
        if (n <= 0) return false;
        text.resize(static_cast<size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(str), static_cast<int>(count), text.data(), n);
    }
    // The advances: one a character (two with ETO_PDY); a file without them lets the font place the text.
    std::vector<INT> dx;
    const size_t perChar = (options & ETO_PDY) ? 2 : 1;
    if (offDx && count) {
        const BYTE* a = r.Array(offDx, size_t{count} * perChar, sizeof(INT));
        if (!a) return false;
        if (text.size() == count) {
            dx.resize(size_t{count} * perChar);
            std::memcpy(dx.data(), a, dx.size() * sizeof(INT));
        }
    }
    const RECT rect{rcl.left, rcl.top, rcl.right, rcl.bottom};
    const UINT opts = dx.empty() ? options & ~static_cast<UINT>(ETO_PDY) : options;
    return ExtTextOutW(dc, ref.x, ref.y, opts, &rect, text.data(), static_cast<UINT>(text.size()),
                       dx.empty() ? nullptr : dx.data()) != FALSE;
}

// A run recorded in the compatible mode is played in it, whatever mode the play is in: upright and left
// to right under the play's transform. The x and y scales beside the mode describe the recording's page
// units only (files write 0 there) and place nothing.
class RecordedTextMode {
public:
    RecordedTextMode(HDC hdc, DWORD mode) : dc_(plat::gdi::DcOf(hdc)) {
        if (!dc_) return;
        std::lock_guard<std::mutex> lock(plat::gdi::SelectionMutex());
        saved_ = dc_->state.recordTextMode;
        dc_->state.recordTextMode = mode == GM_COMPATIBLE ? GM_COMPATIBLE : GM_ADVANCED;
    }
    ~RecordedTextMode() {
        if (!dc_) return;
        std::lock_guard<std::mutex> lock(plat::gdi::SelectionMutex());
        dc_->state.recordTextMode = saved_;
    }
    RecordedTextMode(const RecordedTextMode&) = delete;
    RecordedTextMode& operator=(const RecordedTextMode&) = delete;

private:
    std::shared_ptr<plat::gdi::DcBase> dc_;
    int saved_ = 0;
};

}  // namespace

int PlayTextRecord(HDC dc, const BYTE* record, size_t size, DWORD& fontIndex, HGDIOBJ& font) {
    const Fields r(record, size);
    DWORD type = 0;
    if (!r.At(0, type)) return 0;
    switch (type) {
        case kExtCreateFontIndirectW: {
            LOGFONTW lf;
            if (!r.At(8, fontIndex) || !r.At(12, lf)) return 0;
            lf.lfFaceName[LF_FACESIZE - 1] = 0;
            font = CreateFontIndirectW(&lf);
            return font ? 1 : 0;
        }
        case kExtTextOutA:
        case kExtTextOutW: {
            // bounds, graphics mode and scales come first; the run's own part follows them.
            DWORD mode = 0;
            if (!r.At(24, mode)) return 0;
            const RecordedTextMode recorded(dc, mode);
            return PlayPart(dc, r, 36, type == kExtTextOutW) ? 1 : 0;
        }
        case kPolyTextOutA:
        case kPolyTextOutW: {
            DWORD strings = 0, mode = 0;
            if (!r.At(24, mode) || !r.At(36, strings) || !r.Array(40, strings, kTextPart)) return 0;
            const RecordedTextMode recorded(dc, mode);
            for (DWORD i = 0; i < strings; ++i)
                if (!PlayPart(dc, r, 40 + size_t{i} * kTextPart, type == kPolyTextOutW)) return 0;
            return 1;
        }
        case kSmallTextOut: {
            POINTL ref;
            DWORD count = 0, options = 0;
            if (!r.At(8, ref) || !r.At(16, count) || !r.At(20, options)) return 0;
            size_t at = 36;
            RECT rect{};
            if (!(options & kNoRect)) {
                RECTL rcl;
                if (!r.At(at, rcl)) return 0;
                rect = RECT{rcl.left, rcl.top, rcl.right, rcl.bottom};
                at += sizeof rcl;
            }
            const bool small = (options & kSmallChars) != 0;
            const BYTE* str = r.Array(at, count, small ? 1 : 2);
            if (count && !str) return 0;
            std::vector<WCHAR> text(count);
            for (DWORD i = 0; i < count; ++i) {
                if (small) {
                    text[i] = str[i];  // the short form's 8-bit characters are the first 256 code points
                } else {
                    std::memcpy(&text[i], str + 2 * size_t{i}, 2);
                }
            }
            const UINT opts = options & ~(kNoRect | kSmallChars);
            return ExtTextOutW(dc, ref.x, ref.y, opts, (options & kNoRect) ? nullptr : &rect, text.data(), count,
                               nullptr)
                       ? 1
                       : 0;
        }
        case kSetTextJustification: {
            INT extra = 0, breaks = 0;
            if (!r.At(8, extra) || !r.At(12, breaks)) return 0;
            return SetTextJustification(dc, extra, breaks) ? 1 : 0;
        }
        default: return -1;
    }
}

}  // namespace plat::emf

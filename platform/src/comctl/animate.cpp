// ANIMATE_CLASS: a clip from an "AVI" resource read by our own small RIFF reader (one video stream of
// uncompressed 8/16/24/32-bit or RLE8 frames; every size checked against the chunk that holds it), its
// first frame shown, played on the clock (ACM_PLAY with repeats and a frame range, ACN_START/ACN_STOP to
// the parent), centred or sized to the frame, transparent over the parent's background.
#include <algorithm>
#include <cstring>
#include <optional>

#include "comctl_internal.h"
#include "win/gdi.h"
#include "win/resources.h"

using namespace user;

namespace comctl {
namespace {

// Decodes a whole clip into 32-bit frames when it is opened, so playing it is just moving an index
// on a timer and repainting. ReadAvi checks the RIFF header and sends a Reader through the chunks,
// which must meet the stream header and format before any frame counts. AnimateProc then drives
// Open, Play, Stop and Paint on the Animate state of the window. Messages sent to the parent can
// run its code in the middle of these methods, so they fetch the state again afterwards.
constexpr UINT_PTR kFrameTimer = 1;
// Keeps width times height at or below 2^24, so the size arithmetic further on stays small.
constexpr int kMaxSide = 4096;
constexpr size_t kMaxFrames = 10000;
// At 320 by 240 a frame has 76800 pixels, so 436 frames fit and later ones are dropped. The clip
// still opens with what was read.
constexpr size_t kMaxPixels = size_t{1} << 25;  // all frames together: a clip beyond this is cut short

struct Clip {
    int width = 0, height = 0;
    // Stays at 100 when the file gives no usable frame time.
    UINT msPerFrame = 100;
    std::vector<std::vector<uint32_t>> frames;  // 0x00RRGGBB, top row first
};

// ---- The reader ----
class Bytes {
public:
    Bytes(const BYTE* p, size_t n) : p_(p), n_(n) {}
    // Written as a subtraction after at is known to be within n_, so a huge length from the file
    // cannot wrap the sum and pass.
    bool Has(size_t at, size_t len) const { return at <= n_ && len <= n_ - at; }
    // Reads little-endian whatever the alignment. Out of range gives 0, so callers that must tell
    // a missing field from a zero one test the length first.
    DWORD U32(size_t at) const {
        return Has(at, 4) ? static_cast<DWORD>(p_[at] | p_[at + 1] << 8 | p_[at + 2] << 16 |
                                               static_cast<DWORD>(p_[at + 3]) << 24)
                          : 0;
    }
    WORD U16(size_t at) const { return Has(at, 2) ? static_cast<WORD>(p_[at] | p_[at + 1] << 8) : 0; }
    bool Tag(size_t at, const char* t) const { return Has(at, 4) && std::memcmp(p_ + at, t, 4) == 0; }
    // Makes no range check: callers establish the range with Has first. The view does not own the
    // bytes, which must outlive it.
    const BYTE* At(size_t at) const { return p_ + at; }
    size_t size() const { return n_; }

private:
    const BYTE* p_;
    size_t n_;
};

struct Format {
    int width = 0, height = 0;  // height < 0: top-down rows
    int bits = 0;
    DWORD compression = 0;
    std::vector<uint32_t> palette;
};

// Reads a BITMAPINFOHEADER and, for 8-bit video, the palette after it. False means a size or
// encoding the decoders below do not handle, and the clip then has no format.
bool ReadFormat(const Bytes& b, size_t at, size_t len, Format& f) {
    if (len < 40 || b.U32(at) < 40 || b.U32(at) > len) return false;
    f.width = static_cast<int>(b.U32(at + 4));
    f.height = static_cast<int>(b.U32(at + 8));
    f.bits = b.U16(at + 14);
    f.compression = b.U32(at + 16);
    const DWORD used = b.U32(at + 32);
    if (f.width <= 0 || f.width > kMaxSide || f.height == 0 || std::abs(f.height) > kMaxSide) return false;
    if (f.bits == 8) {
        // A colour count of 0 means the full 256, and a count above 256 is treated the same way.
        const size_t colours = used && used <= 256 ? used : 256;
        // The palette starts after the header's own stated size, which may exceed 40.
        const size_t table = at + b.U32(at);
        for (size_t i = 0; i < colours && b.Has(table + i * 4, 4) && table + i * 4 + 4 <= at + len; ++i)
            f.palette.push_back(b.U32(table + i * 4) & 0xFFFFFFu);
        // Padding to 256 entries with black lets the decoders use any byte as an index without a
        // check.
        f.palette.resize(256, 0);
    }
    const bool rgb = f.compression == BI_RGB && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    // The RLE decoder works from the bottom row up, so top-down RLE is refused here.
    const bool rle = f.compression == BI_RLE8 && f.bits == 8 && f.height > 0;
    return rgb || rle;
}

void DecodeRgb(const Format& f, const BYTE* p, size_t n, std::vector<uint32_t>& out) {
    const int h = std::abs(f.height);
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4
    // gives 32 bytes for 30 bytes of colour.
    const size_t stride = (static_cast<size_t>(f.width) * static_cast<size_t>(f.bits) + 31) / 32 * 4;
    for (int row = 0; row < h; ++row) {
        // Output is top row first. With a positive height the file is bottom-up, so output row 0
        // comes from the last line.
        const size_t line = static_cast<size_t>(f.height > 0 ? h - 1 - row : row);
        if (stride * (line + 1) > n) continue;  // a short frame leaves what it lacks
        const BYTE* s = p + stride * line;
        for (int x = 0; x < f.width; ++x) {
            uint32_t v = 0;
            switch (f.bits) {
                case 8: v = f.palette[s[x]]; break;
                case 16: {
                    // Five bits per channel, red highest. Scaling by 255 / 31 makes 31 come out as
                    // 255, which a plain shift would not.
                    const int w = s[2 * x] | s[2 * x + 1] << 8;
                    v = static_cast<uint32_t>(((w >> 10) & 31) * 255 / 31) << 16 |
                        static_cast<uint32_t>(((w >> 5) & 31) * 255 / 31) << 8 |
                        static_cast<uint32_t>((w & 31) * 255 / 31);
                    break;
                }
                case 24:
                    v = static_cast<uint32_t>(s[3 * x + 2]) << 16 | static_cast<uint32_t>(s[3 * x + 1]) << 8 | s[3 * x];
                    break;
                default:
                    v = (static_cast<uint32_t>(s[4 * x + 2]) << 16 | static_cast<uint32_t>(s[4 * x + 1]) << 8 |
                         s[4 * x]);
                    break;
            }
            out[static_cast<size_t>(row) * static_cast<size_t>(f.width) + static_cast<size_t>(x)] = v;
        }
    }
}

// RLE8 onto the previous frame: pixels the codes skip keep their colour. Bottom-up rows.
void DecodeRle8(const Format& f, const BYTE* p, size_t n, std::vector<uint32_t>& out) {
    const int h = f.height;
    int x = 0, y = 0;
    auto put = [&](BYTE index) {
        // Pixels outside the frame are dropped, but x still advances, so a run that is too long is
        // clipped at the edge and does not wrap to the next row.
        if (x < f.width && y < h)
            out[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)] =
                f.palette[index];
        ++x;
    };
    size_t i = 0;
    while (i + 1 < n && y < h) {
        const BYTE count = p[i], value = p[i + 1];
        i += 2;
        // A non-zero count is a run: 03 05 paints three pixels with palette entry 5. A zero count
        // makes the second byte a command.
        if (count) {
            for (int k = 0; k < count; ++k) put(value);
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n) break;
            // A move right and up by two unsigned bytes. The pixels passed over keep the previous
            // frame's colour.
            x += p[i], y += p[i + 1];
            i += 2;
        } else {
            if (i + value > n) break;
            for (int k = 0; k < value; ++k) put(p[i + static_cast<size_t>(k)]);
            // Literal runs are padded to an even length: three indexes take four bytes.
            i += value + (value & 1u);
        }
    }
}

struct Reader {
    const Bytes& b;
    Clip clip;
    Format format;
    bool haveFormat = false;
    // Also true for a second video stream, so the format chunk is matched by stream number as
    // well.
    bool video = false;  // the stream header just read is the video's
    int streams = 0;
    // The first video stream wins and stays chosen; -1 until one is seen, and no chunk passes as a
    // frame before that.
    int videoStream = -1;
    UINT msFromHeader = 0;

    // "00db" / "00dc": a frame of the video stream (uncompressed / compressed).
    bool IsFrame(size_t at) const {
        if (videoStream < 0 || videoStream > 99 || !b.Has(at, 4)) return false;
        const BYTE* t = b.At(at);
        const bool kind = (t[2] == 'd' && (t[3] == 'b' || t[3] == 'c'));
        // The stream number is two decimal digits, so stream 1 is matched by "01dc" or "01db".
        return kind && t[0] == '0' + videoStream / 10 && t[1] == '0' + videoStream % 10;
    }

    void Frame(size_t at, size_t len) {
        const size_t frame = static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height);
        if (!haveFormat || clip.frames.size() >= kMaxFrames || (clip.frames.size() + 1) * frame > kMaxPixels) return;
        // Each frame starts as a copy of the one before, because RLE data may describe only the
        // changes. An empty chunk therefore repeats the previous picture, and the first frame
        // starts black.
        std::vector<uint32_t> px =
            clip.frames.empty()
                ? std::vector<uint32_t>(static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height), 0)
                : clip.frames.back();
        if (format.compression == BI_RLE8)
            DecodeRle8(format, b.At(at), len, px);
        else
            DecodeRgb(format, b.At(at), len, px);
        clip.frames.push_back(std::move(px));
    }

    // Walks the chunks of [at, end); lists are entered.
    void Walk(size_t at, size_t end, int depth) {
        // The depth limit bounds the recursion on nested lists.
        while (at + 8 <= end && depth < 8) {
            const DWORD len = b.U32(at + 4);
            const size_t body = at + 8;
            // A chunk reaching past its list ends the walk of that list, and frames already read
            // are kept.
            if (!b.Has(body, len) || body + len > end) return;
            if (b.Tag(at, "LIST") && len >= 4) {
                // The four bytes skipped are the list's type, which is not examined.
                Walk(body + 4, body + len, depth + 1);
            } else if (b.Tag(at, "avih") && len >= 40) {
                // The header holds microseconds: 66667 becomes 66 ms. Anything below 1000 becomes
                // 0 and leaves the default in force.
                msFromHeader = b.U32(body) / 1000;
            } else if (b.Tag(at, "strh") && len >= 4) {
                video = b.Tag(body, "vids");
                if (video && videoStream < 0) videoStream = streams;
                // Every stream counts, audio included, since frame tags number them all. The
                // format that follows a header thus belongs to streams - 1.
                ++streams;
            } else if (b.Tag(at, "strf") && video && streams - 1 == videoStream && !haveFormat) {
                haveFormat = ReadFormat(b, body, len, format);
                if (haveFormat) {
                    clip.width = format.width;
                    clip.height = std::abs(format.height);
                }
            } else if (IsFrame(at)) {
                Frame(body, len);
            }
            // Chunks start on even offsets, so a length of 5 is followed by one pad byte.
            at = body + len + (len & 1u);
        }
    }
};

std::optional<Clip> ReadAvi(const BYTE* p, size_t n) {
    Bytes b(p, n);
    if (!b.Tag(0, "RIFF") || !b.Tag(8, "AVI ")) return std::nullopt;
    // The RIFF size leaves out its own 8-byte header. The smaller of that and the real data is
    // used, so a wrong size cannot lead past the resource.
    const size_t end = std::min<size_t>(n, static_cast<size_t>(b.U32(4)) + 8);
    Reader r{b, {}, {}, false, false, 0};
    r.Walk(12, end, 0);
    if (!r.haveFormat || r.clip.frames.empty()) return std::nullopt;
    if (r.msFromHeader) r.clip.msPerFrame = r.msFromHeader;
    return std::move(r.clip);
}

// ---- The control ----
struct Animate : Control {
    std::optional<Clip> clip;
    int current = 0;
    // Both ends are included in the range played.
    int from = 0, to = 0;
    int repeat = 0;  // plays left, -1 for ever
    bool playing = false;
};

Animate* Of(HWND h) { return IsClass(h, ANIMATE_CLASSW) ? State<Animate>(h) : nullptr; }

// Sent, not posted: the parent handles it before this returns and may even destroy the control.
void Tell(HWND h, WORD code) {
    if (HWND parent = GetParent(h))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

void Stop(HWND h) {
    Animate* a = Of(h);
    if (!a || !a->playing) return;
    // Cleared before the parent is told, so a Stop made from its handler returns at once and does
    // not send a second ACN_STOP.
    a->playing = false;
    KillTimer(h, kFrameTimer);
    Tell(h, ACN_STOP);
}

BOOL Play(HWND h, UINT repeat, WORD from, WORD to) {
    Animate* a = Of(h);
    if (!a || !a->clip) return FALSE;
    const int last = static_cast<int>(a->clip->frames.size()) - 1;
    // 0xFFFF as the end means the last frame. A bad range is refused before Stop, so a clip
    // already playing carries on.
    const int f = from, t = to == 0xFFFF ? last : to;
    if (f > last || t > last || f > t) return FALSE;
    Stop(h);
    // Stop may have run the parent's code, so the old pointer cannot be relied on.
    if (!(a = Of(h))) return FALSE;
    a->current = f;
    InvalidateRect(h, nullptr, TRUE);
    if (f == t) return TRUE;  // one frame: shown, nothing played
    a->from = f;
    a->to = t;
    // A repeat of -1 plays for ever, and 0 is raised to one play.
    a->repeat = repeat == static_cast<UINT>(-1) ? -1 : static_cast<int>(std::max(1u, repeat));
    a->playing = true;
    SetTimer(h, kFrameTimer, std::max(1u, a->clip->msPerFrame), nullptr);
    Tell(h, ACN_START);
    return TRUE;
}

BOOL Open(HWND h, HINSTANCE module, LPCWSTR name) {
    // Has to come before the clip is dropped, so that the timer no longer runs over frames that
    // are gone.
    Stop(h);
    Animate* a = Of(h);
    if (!a) return FALSE;
    // The old clip goes first, so a failed open leaves the control empty.
    a->clip.reset();
    a->current = 0;
    InvalidateRect(h, nullptr, TRUE);
    if (!name) return TRUE;  // closes the clip
    HRSRC info = FindResourceW(module, name, u"AVI");
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    if (!bytes) return FALSE;
    // The frames are decoded into memory of their own, so the resource bytes are not needed after
    // this.
    std::optional<Clip> clip = ReadAvi(bytes, SizeofResource(module, info));
    if (!clip || !(a = Of(h))) return FALSE;
    a->clip = std::move(clip);
    // Without ACS_CENTER the window takes the clip's size; with it, the window keeps its size and
    // Paint centres the picture.
    if (!(Style(h) & ACS_CENTER))
        SetWindowPos(h, nullptr, 0, 0, a->clip->width, a->clip->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Style(h) & ACS_AUTOPLAY) Play(h, static_cast<UINT>(-1), 0, 0xFFFF);
    return TRUE;
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Animate* a = Of(h);
    if (!dc || !a) return;
    const RECT c = ClientRectOf(h);
    const bool transparent = Style(h) & ACS_TRANSPARENT;
    // The parent may supply the brush; without one, the button face colour is used.
    HBRUSH back = transparent ? ControlColor(h, dc, WM_CTLCOLORSTATIC) : nullptr;
    FillRect(dc, &c, back ? back : GetSysColorBrush(transparent ? COLOR_BTNFACE : COLOR_WINDOW));
    if (!(a = Of(h)) || !a->clip) return;
    const Clip& clip = *a->clip;
    const std::vector<uint32_t>& px =
        clip.frames[static_cast<size_t>(std::clamp(a->current, 0, static_cast<int>(clip.frames.size()) - 1))];
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = clip.width;
    // A negative height asks for top-down rows, matching the stored frames. At 32 bits the rows
    // have no padding, so one memcpy fills the bitmap.
    bi.bmiHeader.biHeight = -clip.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) return;
    std::memcpy(bits, px.data(), px.size() * sizeof(uint32_t));
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    int x = 0, y = 0;
    // A clip larger than the window gets negative offsets and is cropped equally on both sides.
    if (Style(h) & ACS_CENTER) x = (c.right - clip.width) / 2, y = (c.bottom - clip.height) / 2;
    // Transparent clips leave out the colour of their first frame's top-left pixel.
    if (transparent) {
        // The first frame's pixel is used for every frame, so the transparent colour does not
        // change during play. Stored pixels have red on top while RGB() puts it lowest, hence the
        // unpacking.
        const uint32_t key = clip.frames.front().front();
        TransparentBlt(dc, x, y, clip.width, clip.height, mem, 0, 0, clip.width, clip.height,
                       RGB((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF));
    } else {
        BitBlt(dc, x, y, clip.width, clip.height, mem, 0, 0, SRCCOPY);
    }
    // The bitmap must be out of the device context before it is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

}  // namespace

LRESULT CALLBACK AnimateProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: State<Animate>(h); return 0;
        // Ends the timer and sends ACN_STOP if the clip was still playing.
        case WM_DESTROY: Stop(h); return 0;
        case ACM_OPENW: return Open(h, reinterpret_cast<HINSTANCE>(wp), reinterpret_cast<LPCWSTR>(lp));
        case ACM_PLAY: return Play(h, static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
        case ACM_STOP: Stop(h); return TRUE;
        case ACM_ISPLAYING: {
            Animate* a = Of(h);
            return a && a->playing;
        }
        case WM_TIMER: {
            Animate* a = Of(h);
            if (wp != kFrameTimer || !a || !a->playing) return 0;
            // With frames 2 to 4 and repeat 2, the sequence is 2 3 4 2 3 4. The next tick brings
            // repeat to 0, puts current back to 4 and stops, so the last frame stays visible. A
            // repeat of -1 skips the count and loops.
            if (++a->current > a->to) {
                if (a->repeat > 0 && --a->repeat == 0) {
                    a->current = a->to;
                    Stop(h);
                    return 0;
                }
                a->current = a->from;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        // Lets the mouse through to the window underneath.
        case WM_NCHITTEST: return HTTRANSPARENT;
        // Paint fills the background itself, so erasing here as well would only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace comctl

/*
 * Makes the encoder's input, runs the encoder and judges its output with libjpeg as an independent
 * reference. MakePicture writes each pixel twice, once in the encoder's layout and once as the
 * decoder should return it; ParamsFor points a record at that picture without copying it, so the
 * picture must outlive the record. EncodeTwice turns the record into a file, which ParseSegments
 * takes apart and Decode turns back into pixels that Psnr can compare. Decoding and grey encoding
 * run in raw functions that leave libjpeg errors by longjmp, inside wrappers that own the C++
 * objects.
 */
#include "jpeg_test_util.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace jt {

namespace {

// Limits before rounding, so the result fits a BYTE: 300 gives 255, -3 gives 0, 99.6 gives 100.
BYTE Clamp(double v) { return static_cast<BYTE>(std::lround(std::min(255.0, std::max(0.0, v)))); }

// seed carries the generator's state from pixel to pixel, so a pixel's noise depends on how many
// were made before it; changing the loop order in MakePicture changes the picture.
void PhotoPixel(DWORD x, DWORD y, DWORD w, DWORD h, uint32_t* seed, BYTE rgb[3]) {
    *seed = *seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>((*seed >> 24) % 13) - 6.0;
    const double fx = static_cast<double>(x), fy = static_cast<double>(y);
    rgb[0] = Clamp(127.5 * (1.0 + std::sin(fx * 0.07) * std::cos(fy * 0.05)) + noise);
    rgb[1] = Clamp(fx * 150.0 / w + fy * 100.0 / h + noise);
    const bool square = ((x / 24) + (y / 24)) % 2 != 0;
    rgb[2] = Clamp((square ? 40.0 : 200.0) + fy * 40.0 / h - noise);
}

}  // namespace

Picture MakePicture(DWORD width, DWORD height, int bpp, BYTE order, Pattern pattern, const BYTE flat[3]) {
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.bpp = bpp;
    pic.order = order;
    const int channels = bpp == 8 ? 1 : 3;
    const DWORD rowLen = pic.rowLength();
    pic.input.assign(size_t(rowLen) * height, 0xA5);
    pic.expected.resize(size_t(width) * height * channels);
    uint32_t seed = 12345;
    for (DWORD y = 0; y < height; ++y) {
        BYTE* row = pic.input.data() + size_t(height - 1 - y) * rowLen;
        for (DWORD x = 0; x < width; ++x) {
            BYTE rgb[3];
            // kFlat reads three bytes through flat, whose default is null, so callers must pass a
            // colour with it.
            if (pattern == Pattern::kFlat)
                std::memcpy(rgb, flat, 3);
            else
                PhotoPixel(x, y, width, height, &seed, rgb);
            BYTE* want = pic.expected.data() + (size_t(y) * width + x) * channels;
            switch (bpp) {
                case 8: {
                    const BYTE g =
                        pattern == Pattern::kFlat ? rgb[0] : static_cast<BYTE>((rgb[0] + rgb[1] + rgb[2]) / 3);
                    row[x] = g;
                    want[0] = g;
                    break;
                }
                case 16: {
                    const unsigned r5 = rgb[0] >> 3, g5 = rgb[1] >> 3, b5 = rgb[2] >> 3;
                    // Bit 15 belongs to no channel and is set as junk. With order 1, R 200, G 100,
                    // B 50 become 25, 12, 6 and the word 0xE586, stored low byte first as 86 E5;
                    // the pixel to expect is 200, 96, 48.
                    const unsigned word =
                        0x8000u | (order == 1 ? (b5 | g5 << 5 | r5 << 10) : (r5 | g5 << 5 | b5 << 10));
                    row[2 * x] = static_cast<BYTE>(word);
                    row[2 * x + 1] = static_cast<BYTE>(word >> 8);
                    want[0] = static_cast<BYTE>(r5 << 3);
                    want[1] = static_cast<BYTE>(g5 << 3);
                    want[2] = static_cast<BYTE>(b5 << 3);
                    break;
                }
                default: {
                    BYTE* p = row + x * (bpp / 8);
                    p[0] = order == 1 ? rgb[2] : rgb[0];
                    p[1] = rgb[1];
                    p[2] = order == 1 ? rgb[0] : rgb[2];
                    if (bpp == 32) p[3] = 0x5A;
                    std::memcpy(want, rgb, 3);
                }
            }
        }
    }
    return pic;
}

JpegEncodeParams ParamsFor(const Picture& pic, BYTE quality, BYTE sampling) {
    JpegEncodeParams p{};
    p.pInput = pic.input.data();
    p.cbInput = static_cast<DWORD>(pic.input.size());
    p.nWidth = pic.width;
    p.nHeight = pic.height;
    // Negative because the rows are stored bottom-up. The cast comes first, as negating the
    // unsigned length would wrap.
    p.lPitch = -static_cast<LONG>(pic.rowLength());
    p.wBitsPerPixel = static_cast<WORD>(pic.bpp);
    p.bQuality = quality;
    p.bSampling = sampling;
    p.bChannelOrder = pic.order;
    return p;
}

Encoded EncodeTwice(JpegEncodeParams params) {
    Encoded e;
    params.pOutput = nullptr;
    params.cbOutput = 0;
    e.measureCode = Jpeg_EncodeStart(&params, JPEG_MODE_MEASURE);
    e.measured = params.cbOutput;
    // After a failed measurement file stays empty and encodeCode keeps its initial 0, so
    // measureCode is the one that tells.
    if (e.measureCode != 0) return e;
    e.file.assign(e.measured, 0);
    params.pOutput = e.file.data();
    // Capacity on the way in, bytes written on the way out; with exactly the measured size, an
    // encoding longer than its measurement cannot fit.
    params.cbOutput = e.measured;
    e.encodeCode = Jpeg_EncodeStart(&params, JPEG_MODE_ENCODE);
    e.written = params.cbOutput;
    return e;
}

// Stops without an error at the first byte that starts no marker or at a cut-off header, and
// returns what it has found. scanBegin and scanEnd may be null and are left untouched if there is
// no SOS, so callers set them beforehand.
std::vector<Segment> ParseSegments(const std::vector<BYTE>& f, size_t* scanBegin, size_t* scanEnd) {
    std::vector<Segment> out;
    size_t i = 0;
    while (i + 1 < f.size()) {
        if (f[i] != 0xFF) break;
        Segment s{f[i + 1], i, 0};
        if (s.marker == 0xD8 || s.marker == 0xD9) {
            out.push_back(s);
            i += 2;
            if (s.marker == 0xD9) break;
            continue;
        }
        if (i + 3 >= f.size()) break;
        s.length = size_t(f[i + 2]) << 8 | f[i + 3];
        out.push_back(s);
        // The length counts its own two bytes but not the marker: a segment at offset 2 with
        // length 16 is followed by one at 20.
        i += 2 + s.length;
        if (s.marker == 0xDA) {
            if (scanBegin) *scanBegin = i;
            // Entropy-coded data runs to the next marker that is not a stuffed zero.
            while (i + 1 < f.size() && !(f[i] == 0xFF && f[i + 1] != 0x00)) ++i;
            if (scanEnd) *scanEnd = i;
        }
    }
    return out;
}

std::vector<BYTE> ScanPart(const std::vector<BYTE>& file) {
    for (const Segment& s : ParseSegments(file, nullptr, nullptr))
        if (s.marker == 0xDA) return std::vector<BYTE>(file.begin() + static_cast<long>(s.offset), file.end());
    return {};
}

namespace {

// pub must stay the first member: libjpeg knows only a pointer to it, and the handlers cast that
// back to ErrorMgr.
struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings;
};

void OnError(j_common_ptr cinfo) {
    ErrorMgr* e = reinterpret_cast<ErrorMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    ErrorMgr* e = reinterpret_cast<ErrorMgr*>(cinfo->err);
    if (level < 0) {
        if (e->warnings++ == 0) (*cinfo->err->format_message)(cinfo, e->message);
    }
}

// Runs the decode in a frame without C++ objects, so that longjmp skips no destructor.
bool DecodeRaw(const BYTE* data, size_t size, DecodeAs as, Decoded* d, ErrorMgr* err) {
    jpeg_decompress_struct cinfo;
    // Fills in the default handlers, so the two replacements must be set after it.
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = OnError;
    err->pub.emit_message = OnMessage;
    err->warnings = 0;
    err->message[0] = 0;
    // Must come before the first call that can fail. longjmp brings control back here with 1; *d
    // then keeps whatever was stored so far.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (!cinfo.quant_tbl_ptrs[t]) continue;
        // Keeps the table number as the index: with tables 0 and 2 in the file, quant has three
        // entries and the middle one is empty.
        d->quant.resize(t + 1);
        d->quant[t].assign(cinfo.quant_tbl_ptrs[t]->quantval, cinfo.quant_tbl_ptrs[t]->quantval + 64);
    }
    cinfo.out_color_space = as == DecodeAs::kGrey ? JCS_GRAYSCALE : as == DecodeAs::kYcc ? JCS_YCbCr : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    d->width = static_cast<int>(cinfo.output_width);
    d->height = static_cast<int>(cinfo.output_height);
    d->components = cinfo.output_components;
    d->pixels.resize(size_t(d->width) * d->height * d->components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d->pixels.data() + size_t(cinfo.output_scanline) * d->width * d->components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return err->warnings == 0;
}

}  // namespace

Decoded Decode(const std::vector<BYTE>& file, DecodeAs as) {
    Decoded d;
    ErrorMgr err;
    d.ok = DecodeRaw(file.data(), file.size(), as, &d, &err);
    d.message = err.message;
    return d;
}

namespace {

bool EncodeGreyRaw(const BYTE* grey, int width, int height, int quality, unsigned char** out, unsigned long* size,
                   ErrorMgr* err) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = OnError;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // Needs the input colour space set above and resets the quality, so jpeg_set_quality comes
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<BYTE*>(grey) + size_t(cinfo.next_scanline) * width;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<BYTE> LibjpegEncodeGrey(const std::vector<BYTE>& grey, int width, int height, int quality) {
    // Null and 0 make jpeg_mem_dest allocate the buffer with malloc, hence the free below, which
    // also runs after a failure.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ErrorMgr err;
    std::vector<BYTE> file;
    if (EncodeGreyRaw(grey.data(), width, height, quality, &out, &size, &err)) file.assign(out, out + size);
    free(out);
    return file;
}

// jpeg_set_defaults alone installs the tables, so nothing is compressed. It fills index 0
// (luminance) and 1 (chrominance); pass no other.
StdHuff LibjpegHuffTable(bool ac, int index) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    const JHUFF_TBL* t = ac ? cinfo.ac_huff_tbl_ptrs[index] : cinfo.dc_huff_tbl_ptrs[index];
    StdHuff h;
    h.bits.assign(t->bits + 1, t->bits + 17);
    int count = 0;
    for (BYTE b : h.bits) count += b;
    h.values.assign(t->huffval, t->huffval + count);
    jpeg_destroy_compress(&cinfo);
    return h;
}

std::vector<uint16_t> LibjpegQuantTable(int quality, int index) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Copied before the destroy call, which frees the table. At quality 75 the scale is 50
    // percent, so a base entry of 16 becomes 8.
    std::vector<uint16_t> q(cinfo.quant_tbl_ptrs[index]->quantval, cinfo.quant_tbl_ptrs[index]->quantval + 64);
    jpeg_destroy_compress(&cinfo);
    return q;
}

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal data would divide by zero. For scale, an error of 1 in each byte gives about 48.1 dB.
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

GuardedBuffer::GuardedBuffer(const BYTE* data, size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages; one more follows as the guard. With 4096-byte pages, 575 bytes
    // take one page plus the guard, and the copy starts at 3521, so byte 575 would be the guard's
    // first. Size 0 maps the guard alone.
    const size_t pages = (size + page - 1) / page;
    mapped_ = (pages + 1) * page;
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        mapped_ = 0;
        return;
    }
    base_ = static_cast<BYTE*>(p);
    BYTE* start = base_ + pages * page - size;
    if (size) std::memcpy(start, data, size);
    mprotect(base_ + pages * page, page, PROT_NONE);
    // Only after the copy, which needs the pages writable; skipped for size 0, which has no data
    // page.
    if (pages) mprotect(base_, pages * page, PROT_READ);
    data_ = start;
}

GuardedBuffer::~GuardedBuffer() {
    if (base_) munmap(base_, mapped_);
}

}  // namespace jt

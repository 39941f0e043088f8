// PNG files of surfaces, through libpng.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster.h"

namespace plat::raster {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// libpng reports through longjmp; the jump buffer lives in the png struct, so no C++ object with a
// destructor may be created between setjmp and the calls that can fail.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Also runs after a failed creation; libpng skips pointers that are still null.
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Errors end the call through the jump buffer without printing; warnings are dropped.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Writes 8-bit RGB from one pointer per row. The caller keeps ownership of f and closes it on
// success and failure alike.
bool WriteRows(FILE* f, int width, int height, png_bytep* rows) {
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    // An error in one of the libpng calls below lands here; w was built earlier, so its destructor
    // frees both structs.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, f);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

// Writes the surface as RGB, converting palette and masked formats through ToRgb and storing no
// alpha. A failure before the rename leaves an existing file at path untouched.
bool WritePng(const Surface& src, const std::string& path, std::string* error) {
    if (!src.Valid()) return Fail(error, "no pixels to write");
    if (path.empty()) return Fail(error, "no file name");
    const size_t w = static_cast<size_t>(src.width());
    std::vector<png_byte> pixels(w * 3 * static_cast<size_t>(src.height()));
    std::vector<png_bytep> rows(static_cast<size_t>(src.height()));
    // The pixels are converted before any file is created, and rows points into that one buffer,
    // which must not be resized from here on.
    for (int y = 0; y < src.height(); ++y) {
        png_bytep row = pixels.data() + static_cast<size_t>(y) * w * 3;
        rows[static_cast<size_t>(y)] = row;
        for (int x = 0; x < src.width(); ++x) {
            const Rgb c = src.ToRgb(src.Get(x, y));
            row[3 * x] = static_cast<png_byte>(RedOf(c));
            row[3 * x + 1] = static_cast<png_byte>(GreenOf(c));
            row[3 * x + 2] = static_cast<png_byte>(BlueOf(c));
        }
    }
    // A new file beside the target, renamed over it once complete.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X characters in place, so temp then holds the real name. Being in the
    // same directory keeps the rename on one file system.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return Fail(error, "cannot create " + temp + ": " + std::strerror(errno));
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        // fdopen did not take over the descriptor, so it is closed by hand; after success fclose
        // does it.
        close(fd);
        unlink(temp.c_str());
        return Fail(error, "cannot open " + temp);
    }
    const bool written = WriteRows(f, src.width(), src.height(), rows.data());
    // fclose runs even if writing failed, so the handle is released. Its result counts because
    // buffered data may first hit a full disk here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        unlink(temp.c_str());
        return Fail(error, "cannot write " + path);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first because unlink can overwrite errno.
        const std::string why = std::strerror(errno);
        unlink(temp.c_str());
        return Fail(error, "cannot rename onto " + path + ": " + why);
    }
    return true;
}

namespace {

// A read position over borrowed bytes; at stays at or below size.
struct PngMemory {
    const uint8_t* data;
    size_t size, at;
};

void PngRead(png_structp png, png_bytep to, png_size_t n) {
    auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
    // Subtracting avoids the overflow that at + n could have. With size 100 and at 90, a request
    // for 20 exceeds the 10 left, and png_error jumps out before the copy.
    if (n > m->size - m->at) png_error(png, "truncated");
    std::memcpy(to, m->data + m->at, n);
    m->at += n;
}

}  // namespace

// Decodes to the same byte order as ReadJpeg, but with the picture's real alpha. As there, a
// failure can leave out partly filled.
bool ReadPngImage(const uint8_t* data, size_t size, int maxSide, std::vector<uint8_t>& out, int& width, int& height) {
    if (size < 8 || png_sig_cmp(data, 0, 8)) return false;
    PngReader r;
    // Declared before setjmp, and it has to outlive the reads because libpng keeps its address.
    PngMemory memory{data, size, 0};
    std::vector<png_bytep> rows;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r.png) return false;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return false;
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &memory, PngRead);
    // Set ahead of png_read_info, which then raises an error for an oversized header before memory
    // is reserved for the pixels.
    png_set_user_limits(r.png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
    png_read_info(r.png, r.info);
    const png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
    const int type = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    // The transformations from here on bring each colour type and depth to four 8-bit channels;
    // they must be requested before png_read_update_info.
    if (depth == 16) png_set_strip_16(r.png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if ((type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
    // Adds an opaque fourth byte to pictures without alpha; libpng leaves an existing alpha
    // channel alone.
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    // The row pointers below assume exactly four bytes per pixel; a longer row would run past its
    // place in out.
    if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(w) * 4) return false;
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    rows.resize(h);
    // libpng decodes straight into out through these pointers.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(r.png, rows.data());
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Loads a file into a 32 bpp surface with transparency flattened. out is assigned at the very end,
// so it keeps its old content on failure.
bool ReadPng(const std::string& path, Surface& out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    // ReadPngImage repeats this test, but checking here gives a file of another type its own
    // message.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8)) return Fail(error, path + " is not a PNG file");
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!ReadPngImage(bytes.data(), bytes.size(), 32768, pixels, width, height))
        return Fail(error, path + " is damaged");
    Surface s = Surface::Create(width, height, 32);
    if (!s.Valid()) return Fail(error, path + " is too large");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;  // blue, green, red, alpha
            const uint32_t a = p[3];
            // Onto white, so a transparent picture compares as it looks.
            const auto over = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            // Adding 127 rounds the division by 255: black at alpha 128 gives 32512 / 255 = 127,
            // and alpha 255 returns the colour unchanged.
            s.Set(x, y, over(p[2]) << 16 | over(p[1]) << 8 | over(p[0]));
        }
    out = std::move(s);
    return true;
}

}  // namespace plat::raster

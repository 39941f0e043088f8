// JPEG and PNG pictures held in memory (the bits of BI_JPEG and BI_PNG bitmaps), decoded to 32-bit
// pixels: JPEG through libjpeg here, PNG through png.cpp's reader.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "raster.h"

namespace plat::raster {

namespace {

// Returns false so that a caller can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// libjpeg reports through longjmp: no C++ object with a destructor is created between setjmp and the
// calls that can fail, and every buffer is declared before the jump point.
struct JpegErrors {
    // Must stay the first member: libjpeg holds a pointer to mgr, and JpegExit casts it back to
    // the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process; the jump goes back
// to ReadJpeg instead.
[[noreturn]] void JpegExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
void JpegMessage(j_common_ptr) {}

struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    // Volatile because it changes after setjmp and is read by the destructor after a jump. It
    // keeps a struct that was not yet created from being destroyed.
    volatile bool created = false;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Fills out with four bytes per pixel in the order blue, green, red, 255, top row first. After a
// failure out may be partly filled; DecodePicture clears it.
bool ReadJpeg(const uint8_t* data, size_t size, int maxSide, std::vector<uint8_t>& out, int& width, int& height) {
    JpegReader r;
    std::vector<uint8_t> row;
    // The error handlers go in before jpeg_create_decompress, which can itself report an error.
    r.info.err = jpeg_std_error(&r.errors.mgr);
    r.errors.mgr.error_exit = JpegExit;
    r.errors.mgr.output_message = JpegMessage;
    // A libjpeg error resumes here with a nonzero value, and the return runs the destructors of r
    // and row.
    if (setjmp(r.errors.jump)) return false;
    jpeg_create_decompress(&r.info);
    r.created = true;
    jpeg_mem_src(&r.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&r.info, TRUE) != JPEG_HEADER_OK) return false;
    // libjpeg turns YCCK into CMYK but not into RGB, so both kinds are requested as CMYK and
    // converted below.
    const bool cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
    r.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&r.info);
    // The size is checked before out is allocated, so a header cannot demand more than maxSide
    // squared pixels.
    if (r.info.output_width == 0 || r.info.output_height == 0 || r.info.output_width > unsigned(maxSide) ||
        r.info.output_height > unsigned(maxSide))
        return false;
    width = static_cast<int>(r.info.output_width);
    height = static_cast<int>(r.info.output_height);
    const int channels = r.info.output_components;
    if (channels != (cmyk ? 4 : 3)) return false;
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    row.resize(static_cast<size_t>(width) * static_cast<size_t>(channels));
    // Files that carry the Adobe marker store their ink inverted.
    const bool inverted = cmyk && r.info.saw_Adobe_marker;
    while (r.info.output_scanline < r.info.output_height) {
        // Taken before the read, which advances output_scanline.
        const size_t y = r.info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&r.info, rows, 1) != 1) return false;
        uint8_t* o = out.data() + y * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x, o += 4) {
            const uint8_t* p = row.data() + static_cast<size_t>(x) * static_cast<size_t>(channels);
            if (cmyk) {
                const unsigned c = inverted ? 255u - p[0] : p[0], m = inverted ? 255u - p[1] : p[1];
                const unsigned yy = inverted ? 255u - p[2] : p[2], k = inverted ? 255u - p[3] : p[3];
                // Ink darkens the channel and black scales the result: c = 55 with k = 0 gives
                // 200, and k = 255 gives 0.
                o[2] = static_cast<uint8_t>((255 - c) * (255 - k) / 255);
                o[1] = static_cast<uint8_t>((255 - m) * (255 - k) / 255);
                o[0] = static_cast<uint8_t>((255 - yy) * (255 - k) / 255);
            } else {
                o[0] = p[2];
                o[1] = p[1];
                o[2] = p[0];
            }
            o[3] = 255;
        }
    }
    jpeg_finish_decompress(&r.info);
    return true;
}

}  // namespace

bool DecodePicture(PictureKind kind, const uint8_t* data, size_t size, int maxSide, std::vector<uint8_t>& bgra,
                   int& width, int& height, std::string* error) {
    const char* name = kind == PictureKind::Jpeg ? "JPEG" : "PNG";
    if (!data || size == 0) return Fail(error, std::string("the ") + name + " picture is empty");
    // Zeroed so that the check after decoding does not see the caller's old values.
    width = height = 0;
    const bool ok = kind == PictureKind::Jpeg ? ReadJpeg(data, size, maxSide, bgra, width, height)
                                              : ReadPngImage(data, size, maxSide, bgra, width, height);
    if (!ok || width <= 0 || height <= 0) {
        // No half-decoded rows reach the caller.
        bgra.clear();
        return Fail(error, std::string("the ") + name + " picture is damaged or larger than " +
                               std::to_string(maxSide) + " pixels a side");
    }
    return true;
}

}  // namespace plat::raster

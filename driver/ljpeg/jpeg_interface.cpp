// Jpeg_EncodeStart: checks the parameters in their fixed order, then runs the encoder into a
// counting sink (mode 0) or the caller's buffer (mode 1). The error word lives in the call, so
// encodings on several threads never see each other's codes.
#include "jpeg_interface.h"

#include "jpeg_stream.h"
#include "jpeg_writer.h"

DRVEXPORT WORD WINAPI Jpeg_EncodeStart(JpegEncodeParams* params, INT mode) {
    if (params == nullptr) return JPEG_ERR_PARAM;
    JpegEncodeParams& p = *params;

    // Width and height also enter the frame header as 16-bit values.
    if (p.nWidth == 0 || p.nHeight == 0 || p.nWidth > 0xFFFF || p.nHeight > 0xFFFF) return JPEG_ERR_SIZE;
    if (p.bQuality == 0 || p.bQuality > 100) return JPEG_ERR_PARAM;
    if (p.bSampling > 2) return JPEG_ERR_PARAM;
    if (p.wBitsPerPixel != 8 && p.wBitsPerPixel != 16 && p.wBitsPerPixel != 24 && p.wBitsPerPixel != 32)
        return JPEG_ERR_DEPTH;
    const int m = mode & 0xFF;
    if (m != JPEG_MODE_MEASURE && m != JPEG_MODE_ENCODE) return JPEG_ERR_PARAM;

    WORD error = JPEG_ERR_BASE;
    JpegStream input, output;
    // The input stream is only ever read.
    JpegMemoryStream(&input, const_cast<BYTE*>(p.pInput), p.cbInput, &error);
    if (m == JPEG_MODE_MEASURE)
        JpegCountingSink(&output, &error);
    else
        JpegMemoryStream(&output, p.pOutput, p.cbOutput, &error);

    const ULONGLONG size = jpeg::Encode(p, &input, &output, &error);
    p.cbOutput = static_cast<DWORD>(size);
    return size != 0 ? JPEG_OK : error;
}

// ZELTOR_J: the one export and the parameter record the rendering core fills for it.
#pragma once
#include "win/types.h"

#include <cstddef>

// The record crosses two libraries of the same build; its layout is fixed field by field.
struct JpegEncodeParams {
    const BYTE* pInput;  // bottom-up rows: the first row in memory is the picture's bottom row
    DWORD cbInput;       // bytes that may be read from pInput; nothing at or past it is touched
    BYTE* pOutput;       // mode 1 writes the JPEG file here
    DWORD cbOutput;      // in: capacity (mode 1); out: bytes written or needed, 0 on failure
    DWORD nWidth;
    DWORD nHeight;
    LONG lPitch;         // the caller's pitch; the encoder always uses its own row length
    WORD wBitsPerPixel;  // 8, 16, 24 or 32
    BYTE bQuality;       // 1 to 100
    BYTE bSampling;      // 0: 4:2:0, 1: 4:2:2, 2: 4:4:4
    BYTE bChannelOrder;  // 1: blue first (blue in the low bits of a 16-bit pixel); else red first
    BYTE reserved[3];
};

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(JpegEncodeParams) == 48);
static_assert(offsetof(JpegEncodeParams, pInput) == 0);
static_assert(offsetof(JpegEncodeParams, cbInput) == 8);
static_assert(offsetof(JpegEncodeParams, pOutput) == 16);
static_assert(offsetof(JpegEncodeParams, cbOutput) == 24);
static_assert(offsetof(JpegEncodeParams, nWidth) == 28);
static_assert(offsetof(JpegEncodeParams, nHeight) == 32);
static_assert(offsetof(JpegEncodeParams, lPitch) == 36);
static_assert(offsetof(JpegEncodeParams, wBitsPerPixel) == 40);
static_assert(offsetof(JpegEncodeParams, bQuality) == 42);
static_assert(offsetof(JpegEncodeParams, bSampling) == 43);
static_assert(offsetof(JpegEncodeParams, bChannelOrder) == 44);
static_assert(offsetof(JpegEncodeParams, reserved) == 45);
#else
// 32-bit build: both pointers take 4 bytes and the alignment gap after cbInput disappears.
static_assert(sizeof(JpegEncodeParams) == 36);
static_assert(offsetof(JpegEncodeParams, pInput) == 0);
static_assert(offsetof(JpegEncodeParams, cbInput) == 4);
static_assert(offsetof(JpegEncodeParams, pOutput) == 8);
static_assert(offsetof(JpegEncodeParams, cbOutput) == 12);
static_assert(offsetof(JpegEncodeParams, nWidth) == 16);
static_assert(offsetof(JpegEncodeParams, nHeight) == 20);
static_assert(offsetof(JpegEncodeParams, lPitch) == 24);
static_assert(offsetof(JpegEncodeParams, wBitsPerPixel) == 28);
static_assert(offsetof(JpegEncodeParams, bQuality) == 30);
static_assert(offsetof(JpegEncodeParams, bSampling) == 31);
static_assert(offsetof(JpegEncodeParams, bChannelOrder) == 32);
static_assert(offsetof(JpegEncodeParams, reserved) == 33);
#endif

// Modes of Jpeg_EncodeStart (only the low 8 bits of the mode count).
#define JPEG_MODE_MEASURE 0
#define JPEG_MODE_ENCODE 1

// Result codes. A failure past the parameter checks is JPEG_ERR_BASE with stage and stream bits.
#define JPEG_OK 0x0000
#define JPEG_ERR_BASE 0x2000
#define JPEG_ERR_SIZE 0x2030    // width or height is 0 (or does not fit the frame header)
#define JPEG_ERR_PARAM 0x2F00   // quality, sampling or mode out of range
#define JPEG_ERR_DEPTH 0x21A0   // bits per pixel not 8, 16, 24 or 32
#define JPEG_ERR_STREAM 0x0005  // a stream read or write did not fit
#define JPEG_ERR_APP0 0x0090
#define JPEG_ERR_DHT 0x0040
#define JPEG_ERR_DQT 0x0050
#define JPEG_ERR_SOF0 0x0070
#define JPEG_ERR_SCAN 0x0080

typedef WORD(WINAPI* PFN_JPEG_ENCODESTART)(JpegEncodeParams* params, INT mode);

// Mode 0 measures the exact size of the file, mode 1 writes it into pOutput. Returns 0 on success,
// else the call's error code; cbOutput is 0 after any failure past the parameter checks.
DRVEXPORT WORD WINAPI Jpeg_EncodeStart(JpegEncodeParams* params, INT mode);

// The header of a w x h 24-bit bottom-up DIB, and its row pitch, for the pictures the print tests draw.
#pragma once
#include <cstddef>

#include "win/gdi.h"

namespace e2e {

inline BITMAPINFO Rgb24Info(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    return info;
}

inline size_t Rgb24Pitch(int w) { return (static_cast<size_t>(w) * 3 + 3) / 4 * 4; }

}  // namespace e2e

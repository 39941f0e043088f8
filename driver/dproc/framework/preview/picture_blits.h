// Pictures of the image resource library drawn into the preview: mask with SRCAND, then the image
// with SRCINVERT at the same place, at natural size. A recorder may watch every blit.
#pragma once
#include "win/types.h"

struct PreviewBlit {
    LONG id;  // bitmap id
    DWORD rop;
    int x, y, cx, cy;
};
typedef void (*PreviewBlitRecorder)(void* context, const PreviewBlit& blit);

// The module the pictures come from (null: the library's image resource module).
void SetPreviewImageModule(HMODULE module);
HMODULE PreviewImageModule();
void SetPreviewBlitRecorder(PreviewBlitRecorder recorder, void* context);

// Draws the pair at (x, y); its size goes to *cx, *cy (either may be null). 0, nothing drawn, when
// either bitmap does not load.
BOOL DrawPicturePair(HDC hdc, int x, int y, LONG imageId, LONG maskId);
// A plain picture (no mask) drawn alone with SRCAND.
BOOL DrawPictureAnd(HDC hdc, int x, int y, LONG imageId);
// A plain picture drawn alone with the given raster operation (the content picture: SRCCOPY).
BOOL DrawPictureRop(HDC hdc, int x, int y, LONG imageId, DWORD rop);
// Tiles the rectangle with a picture, row by row from its top-left corner, cutting the last column
// and row (SRCCOPY).
BOOL TilePicture(HDC hdc, LPCRECT rect, LONG imageId);
// The pair stretched from its full size onto the rectangle (mask SRCAND, then image SRCINVERT).
BOOL DrawPicturePairStretched(HDC hdc, LPCRECT to, LONG imageId, LONG maskId);
// Tells the recorder of a blit drawn by other means (device-independent pictures).
void NotePreviewBlit(const PreviewBlit& blit);
// The size of a picture; 0 when it does not load.
BOOL GetPictureSize(LONG imageId, int* cx, int* cy);

// The preview recolouring of the colour adjust dialog's matching panel and its balance swatches.
#pragma once
#include "win/types.h"
#include "win/user.h"

// A slider value of -9..9 as a percentage of -100..100.
LONG ColorSliderPercent(LONG value);
DWORD GetDibColorCount(const BYTE* dib);
// Header, colour table and pixels of a packed picture.
SIZE_T DibBytes(const BYTE* dib);
BOOL BuildLightnessHistogram(DWORD* counts, BYTE* dib);
// 768 bytes (red, green and blue maps), freed with delete[]; null without memory.
BYTE* BuildToneTable(LONG contrast, LONG brightness, BYTE* dib);
BOOL ApplyToneTable(const BYTE* table, BYTE* dib);
void RgbToHsvPalette(const BYTE* table, double* h, double* s, double* v, DWORD count);
void HsvToRgbPalette(BYTE* table, const double* h, const double* s, const double* v, DWORD count);
// Changes the saturation of an 8-bit picture's colour table by chroma percent.
void ChangeDibSaturation(BYTE* dib, LONG chroma);
void DrawColorPreview(const DRAWITEMSTRUCT* item, LONG pictureId, LONG maskId, LONG brightness, LONG contrast,
                      LONG chroma);
void DrawColorBar(const DRAWITEMSTRUCT* item, LONG bitmapId);

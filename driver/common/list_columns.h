// The columns of a report list view sized to what they show: each as wide as its heading or its
// widest cell, so no text is cut.
#pragma once
#include "win/types.h"

// pictureColumns: bit c set when column c draws a 16-pixel picture before its text. Answers the
// columns' total width in pixels.
int FitListColumnsToTexts(HWND list, DWORD pictureColumns);

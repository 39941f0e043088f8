// What the standard controls share: their procedures (registered as system classes), fonts, colours,
// painting helpers and the fixed text metrics they lay out with.
#pragma once
#include <string>

#include "screen_gdi.h"
#include "user_internal.h"

namespace user {

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboLBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
// The tab control (platform/src/comctl), registered with the system classes.
void RegisterTabControlClass();

// The font kept for a control (WM_SETFONT / WM_GETFONT), redrawn when asked.
LRESULT FontMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Height of a text line in the font (fixed metrics: 6/5 of the font's pixel height; 16 for the system font).
int LineHeight(HFONT font);
// Average character width in the font, the same way.
int CharWidth(HFONT font);
// Width of a text in the font with the fixed metrics.
int TextWidth(HFONT font, const std::u16string& text);

// A paint pass: BeginPaint, the control's font selected, EndPaint on scope exit.
class PaintScope {
public:
    explicit PaintScope(HWND h);
    ~PaintScope();
    HDC dc() const { return ps_.hdc; }
    const PAINTSTRUCT& ps() const { return ps_; }

private:
    HWND h_;
    PAINTSTRUCT ps_{};
    HGDIOBJ oldFont_ = nullptr;
};

// Draws a text with the DC's font, colour and the given format.
void DrawTextIn(HDC dc, const std::u16string& text, RECT r, UINT format);

// Sends WM_DRAWITEM to the control's parent (or to `owner`) and returns its answer.
LRESULT SendDrawItem(HWND owner, UINT type, HWND control, UINT itemId, UINT action, UINT state, HDC dc, const RECT& r,
                     ULONG_PTR data);

}  // namespace user

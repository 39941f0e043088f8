// The system classes and what the standard controls share.
#include "controls.h"

#include <cstdlib>

#include "win/strings.h"

namespace comctl {
// Registers the window classes behind dialogs and standard controls, once, and holds what those
// controls share: font storage, fixed text metrics, a paint scope, owner-draw requests and
// background brushes. The metrics build on each other, from a font's pixel size to line height,
// character width and text width, so they do not depend on real glyphs. Questions to a parent are
// sent synchronously, and a control without a parent still gets a result.
void RegisterClasses();  // the common controls, beside the system classes
}

namespace user {

LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcW(h, msg, wp, lp); }

void EnsureSystemClasses() {
    static std::once_flag once;
    // Concurrent callers wait here until the first run has finished, so nobody goes on with a
    // half-registered set.
    std::call_once(once, [] {
        HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
        HCURSOR beam = LoadCursorW(nullptr, IDC_IBEAM);
        auto brush = [](int color) { return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(color + 1)); };
        RegisterSystemClass(u"#32770", DialogClassProc, CS_SAVEBITS | CS_DBLCLKS, DLGWINDOWEXTRA, arrow, nullptr);
        RegisterSystemClass(u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow,
                            nullptr);
        RegisterSystemClass(u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, 0, arrow, nullptr);
        RegisterSystemClass(u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0, beam, nullptr);
        RegisterSystemClass(u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, arrow, nullptr);
        RegisterSystemClass(u"ComboLBox", ComboLBoxProc, CS_DBLCLKS | CS_SAVEBITS, 0, arrow, nullptr);
        RegisterSystemClass(u"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow,
                            nullptr);
        RegisterSystemClass(u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow,
                            nullptr);
        RegisterTabControlClass();
        (void)brush;
        comctl::RegisterClasses();
    });
}

LRESULT FontMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    std::unique_lock<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    if (!w) return 0;
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(w->font);
    // Any message other than WM_GETFONT lands here, so callers should pass only the font pair.
    w->font = reinterpret_cast<HFONT>(wp);
    // The lock is dropped first so that InvalidateRect does not run with it held.
    guard.unlock();
    if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
    return 0;
}

namespace {
// Zero means no usable font and makes the callers take their fixed system-font sizes; a font of
// height zero counts as 11 pixels.
int FontPixels(HFONT font) {
    if (!font) return 0;
    LOGFONTW lf{};
    if (GetObjectW(font, sizeof lf, &lf) != sizeof lf) return 0;
    return std::abs(lf.lfHeight) ? std::abs(static_cast<int>(lf.lfHeight)) : 11;
}
}  // namespace

int LineHeight(HFONT font) {
    // Rounds 1.2 times the pixel height: 11 pixels give (132 + 5) / 10 = 13.
    const int px = FontPixels(font);
    return px ? (px * 12 + 5) / 10 : 16;
}

int CharWidth(HFONT font) {
    // For 11 pixels the line is 13 high, so the width is (78 + 6) / 13 = 6.
    const int px = FontPixels(font);
    return px ? std::max(1, (LineHeight(font) * 6 + 6) / 13) : 8;
}

int TextWidth(HFONT font, const std::u16string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A & before another character is a mnemonic mark without width: "Save &As" counts 7
        // characters and "a&&b" counts 3.
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&') continue;
        ++n;
    }
    return n * CharWidth(font);
}

PaintScope::PaintScope(HWND h) : h_(h) {
    BeginPaint(h, &ps_);
    if (ps_.hdc) {
        if (HFONT f = FontOf(h)) oldFont_ = SelectObject(ps_.hdc, f);
    }
}

PaintScope::~PaintScope() {
    if (ps_.hdc && oldFont_) SelectObject(ps_.hdc, oldFont_);
    EndPaint(h_, &ps_);
}

void DrawTextIn(HDC dc, const std::u16string& text, RECT r, UINT format) {
    if (!dc || text.empty()) return;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

LRESULT SendDrawItem(HWND owner, UINT type, HWND control, UINT itemId, UINT action, UINT state, HDC dc, const RECT& r,
                     ULONG_PTR data) {
    if (!owner) owner = GetParent(control);
    if (!owner) return 0;
    DRAWITEMSTRUCT dis{type, static_cast<UINT>(Id(control)), itemId, action, state, control, dc, r, data};
    return SendMessageW(owner, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

HBRUSH ControlColor(HWND control, HDC dc, UINT message) {
    HWND parent = GetParent(control);
    HBRUSH brush = nullptr;
    if (parent && dc)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // Having no parent, or one that returns no brush, leaves the colours to the default procedure.
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    return brush;
}

}  // namespace user

// Fixtures of the USER suites: a window class that logs what it gets, and a builder of dialog templates
// in both binary layouts.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "win/automation.h"
#include "win/user.h"

namespace fixtures {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

inline LRESULT CALLBACK LoggingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({h, m, wp, lp});
    return DefWindowProcW(h, m, wp, lp);
}

// "Logger": a class whose windows log every message, then behave as default windows.
inline void RegisterLogger() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = u"Logger";
    RegisterClassExW(&wc);  // fails harmlessly when already there
}

// The messages of the log that are in `only`, in order, for window h (any when null).
inline std::vector<UINT> Messages(const std::vector<UINT>& only, HWND h = nullptr) {
    std::vector<UINT> out;
    for (const Logged& l : Log())
        if ((!h || l.hwnd == h) && std::find(only.begin(), only.end(), l.msg) != only.end()) out.push_back(l.msg);
    return out;
}

// WM_COMMAND notifications (code, id) a dialog procedure saw.
inline std::vector<std::pair<UINT, UINT>>& Commands() {
    static std::vector<std::pair<UINT, UINT>> c;
    return c;
}

// A template in the classic or the extended layout.
class Template {
public:
    explicit Template(bool extended) : ex_(extended) {}

    Template& Dialog(DWORD style, short x, short y, short cx, short cy, const std::u16string& title, WORD pointSize = 8,
                     const std::u16string& face = u"MS Shell Dlg") {
        style_ = style;
        x_ = x;
        y_ = y;
        cx_ = cx;
        cy_ = cy;
        title_ = title;
        point_ = pointSize;
        face_ = face;
        return *this;
    }
    // cls is an ordinal (0x80...) when className is empty. Items are visible, as resource compilers make them.
    Template& Item(DWORD style, short x, short y, short cx, short cy, DWORD id, WORD cls, const std::u16string& text,
                   const std::u16string& className = u"", std::vector<BYTE> data = {}) {
        items_.push_back(
            {static_cast<DWORD>(style | WS_VISIBLE), x, y, cx, cy, id, cls, text, className, std::move(data)});
        return *this;
    }

    std::vector<BYTE> Bytes() const {
        std::vector<BYTE> b;
        auto w16 = [&](WORD v) { b.push_back(static_cast<BYTE>(v)), b.push_back(static_cast<BYTE>(v >> 8)); };
        auto w32 = [&](DWORD v) { w16(static_cast<WORD>(v)), w16(static_cast<WORD>(v >> 16)); };
        auto str = [&](const std::u16string& s) {
            for (char16_t c : s) w16(c);
            w16(0);
        };
        auto align = [&] {
            while (b.size() % 4) b.push_back(0);
        };
        if (ex_) {
            w16(1), w16(0xFFFF), w32(0), w32(0), w32(style_);
        } else {
            w32(style_), w32(0);
        }
        w16(static_cast<WORD>(items_.size()));
        w16(static_cast<WORD>(x_)), w16(static_cast<WORD>(y_)), w16(static_cast<WORD>(cx_)),
            w16(static_cast<WORD>(cy_));
        w16(0);  // no menu
        w16(0);  // the dialog class
        str(title_);
        if (style_ & DS_SETFONT) {
            w16(point_);
            if (ex_) w16(400), b.push_back(0), b.push_back(1);
            str(face_);
        }
        for (const auto& it : items_) {
            align();
            if (ex_) {
                w32(0), w32(0), w32(it.style);
            } else {
                w32(it.style), w32(0);
            }
            w16(static_cast<WORD>(it.x)), w16(static_cast<WORD>(it.y)), w16(static_cast<WORD>(it.cx)),
                w16(static_cast<WORD>(it.cy));
            if (ex_)
                w32(it.id);
            else
                w16(static_cast<WORD>(it.id));
            if (it.className.empty()) {
                w16(0xFFFF), w16(it.cls);
            } else {
                str(it.className);
            }
            str(it.text);
            w16(static_cast<WORD>(it.data.size()));
            b.insert(b.end(), it.data.begin(), it.data.end());
        }
        return b;
    }

private:
    struct ItemT {
        DWORD style;
        short x, y, cx, cy;
        DWORD id;
        WORD cls;
        std::u16string text, className;
        std::vector<BYTE> data;
    };
    bool ex_;
    DWORD style_ = 0;
    short x_ = 0, y_ = 0, cx_ = 0, cy_ = 0;
    std::u16string title_, face_;
    WORD point_ = 8;
    std::vector<ItemT> items_;
};

// Templates passed by pointer must stay aligned like resources.
struct Aligned {
    explicit Aligned(const std::vector<BYTE>& b) : words((b.size() + 3) / 4 + 1, 0) {
        std::memcpy(words.data(), b.data(), b.size());
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }
    std::vector<DWORD> words;
};

inline RECT ClientRectIn(HWND control, HWND dlg) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

}  // namespace fixtures

// Fixtures of the common-control suites: a parent window that records what its controls tell it
// (WM_NOTIFY codes, scroll codes, WM_COMMAND) and answers as a test asks.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "win/automation.h"
#include "win/commctrl.h"

namespace comctl_fixtures {

struct Heard {
    UINT msg;   // WM_NOTIFY, WM_HSCROLL, WM_VSCROLL or WM_COMMAND
    UINT code;  // the notification or scroll code; WM_DRAWITEM: the item; WM_MEASUREITEM: the control type
    int value;  // the scroll position, or what the notification carries; WM_DRAWITEM: the item state
    HWND from;
};

inline std::vector<Heard>& Log() {
    static std::vector<Heard> log;
    return log;
}
// What the parent answers to a WM_NOTIFY (and may read of it meanwhile); 0 when unset.
inline std::function<LRESULT(NMHDR*)>& Answer() {
    static std::function<LRESULT(NMHDR*)> f;
    return f;
}

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            Log().push_back({m, hdr->code, 0, hdr->hwndFrom});
            return Answer() ? Answer()(hdr) : 0;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            Log().push_back({m, LOWORD(w), static_cast<short>(HIWORD(w)), reinterpret_cast<HWND>(l)});
            return 0;
        case WM_COMMAND: Log().push_back({m, HIWORD(w), LOWORD(w), reinterpret_cast<HWND>(l)}); return 0;
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
            Log().push_back({m, reinterpret_cast<MEASUREITEMSTRUCT*>(l)->CtlType, 20, nullptr});
            return TRUE;
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            Log().push_back({m, d->itemID, static_cast<int>(d->itemState), d->hwndItem});
            return TRUE;
        }
        default: return DefWindowProcW(h, m, w, l);
    }
}

// A visible top-level parent of 400 x 300 at (20, 20); the log and the answer start empty.
class ParentTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ComctlParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
        RegisterClassExW(&wc);
        parent_ = CreateWindowExW(0, u"ComctlParent", u"Parent", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        Log().clear();
        Answer() = nullptr;
    }
    void TearDown() override {
        Answer() = nullptr;
        DestroyWindow(parent_);
    }
    HWND Child(const char16_t* cls, DWORD style, int x, int y, int w, int h, int id, const char16_t* text = u"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // The codes heard of one kind of message, in order.
    static std::vector<UINT> Codes(UINT msg) {
        std::vector<UINT> out;
        for (const Heard& h : Log())
            if (h.msg == msg) out.push_back(h.code);
        return out;
    }
    HWND parent_ = nullptr;
};

inline std::u16string TextOf(HWND h) { return automation::TextOf(h); }

}  // namespace comctl_fixtures

// Headless windows: a process-wide table of window records keyed by their handle values. A handle is a
// number that is never reused in the process, so a stale handle fails instead of reaching a new window.
// Window procedures and messages can be added to the record later without changing the handle rules.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "win/user.h"

namespace {

struct Window {
  HWND handle = nullptr;
  std::u16string className;  // "#32770" for the dialog class
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  std::vector<HWND> children;  // in creation order
  std::vector<BYTE> extra;     // the window's extra bytes (the dialog longs)
};

std::mutex g_lock;
std::map<ULONG_PTR, std::unique_ptr<Window>> g_windows;
ULONG_PTR g_nextHandle = 0x10010;

struct MessageBoxNote {
  bool shown = false;
  std::u16string text, caption;
  UINT type = 0;
};
MessageBoxNote g_lastBox;

Window* Find(HWND h) {
  auto it = g_windows.find(reinterpret_cast<ULONG_PTR>(h));
  return it == g_windows.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND h) {
  Window* w = Find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s, plat::WideLength(s)) : std::u16string(); }

bool IsDialogClass(LPCWSTR name) {
  if (name == WC_DIALOG) return true;
  return !IS_INTRESOURCE(name) && Text(name) == u"#32770";
}

void DestroyTree(Window* w) {
  for (HWND child : std::vector<HWND>(w->children))
    if (Window* c = Find(child)) DestroyTree(c);
  g_windows.erase(reinterpret_cast<ULONG_PTR>(w->handle));
}

Window* ChildById(const Window& dlg, int id) {
  for (HWND child : dlg.children) {
    Window* c = Find(child);
    if (c && c->id == id) return c;
  }
  return nullptr;
}

int CopyText(const std::u16string& text, LPWSTR out, int cch) {
  if (!out || cch <= 0) return 0;
  const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(cch - 1)));
  std::copy(text.begin(), text.begin() + n, out);
  out[n] = 0;
  return n;
}

// The long at nIndex: a field of the record, or a word of the extra bytes.
bool GetLong(const Window& w, int index, LONG_PTR& out) {
  switch (index) {
    case GWL_STYLE: out = static_cast<LONG>(w.style); return true;
    case GWL_EXSTYLE: out = static_cast<LONG>(w.exStyle); return true;
    case GWLP_ID: out = w.id; return true;
    case GWLP_USERDATA: out = w.userData; return true;
    case GWLP_HINSTANCE: out = reinterpret_cast<LONG_PTR>(w.instance); return true;
    case GWLP_HWNDPARENT: out = reinterpret_cast<LONG_PTR>(w.parent); return true;
    default: break;
  }
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return false;
  std::memcpy(&out, w.extra.data() + index, sizeof out);
  return true;
}

bool SetLong(Window& w, int index, LONG_PTR value) {
  switch (index) {
    case GWL_STYLE: w.style = static_cast<DWORD>(value); return true;
    case GWL_EXSTYLE: w.exStyle = static_cast<DWORD>(value); return true;
    case GWLP_ID: w.id = value; return true;
    case GWLP_USERDATA: w.userData = value; return true;
    case GWLP_HINSTANCE: w.instance = reinterpret_cast<HINSTANCE>(value); return true;
    default: break;
  }
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return false;
  std::memcpy(w.extra.data() + index, &value, sizeof value);
  return true;
}

}  // namespace

WINPLAT_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                        int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                        HINSTANCE hInstance, LPVOID lpParam) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* parent = nullptr;
  if (hWndParent && !(parent = FindOrFail(hWndParent))) return nullptr;
  if ((dwStyle & WS_CHILD) && !parent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  try {
    auto w = std::make_unique<Window>();
    w->handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    if (IsDialogClass(lpClassName)) {
      w->className = u"#32770";
      w->extra.assign(DLGWINDOWEXTRA, 0);
    } else if (!IS_INTRESOURCE(lpClassName)) {
      w->className = Text(lpClassName);
    }
    w->text = Text(lpWindowName);
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    w->parent = hWndParent;
    if (dwStyle & WS_CHILD) w->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(hMenu));
    HWND h = w->handle;
    if (parent) parent->children.push_back(h);
    g_windows.emplace(reinterpret_cast<ULONG_PTR>(h), std::move(w));
    return h;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINPLAT_API BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  if (Window* parent = Find(w->parent)) std::erase(parent->children, hWnd);
  DestroyTree(w);
  return TRUE;
}

WINPLAT_API BOOL WINAPI IsWindow(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Find(hWnd) != nullptr;
}

WINPLAT_API HWND WINAPI GetParent(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  return w ? w->parent : nullptr;
}

WINPLAT_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  w->text = Text(lpString);
  return TRUE;
}

WINPLAT_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  if (!w) {
    if (lpString && nMaxCount > 0) lpString[0] = 0;
    return 0;
  }
  return CopyText(w->text, lpString, nMaxCount);
}

WINPLAT_API int WINAPI GetWindowTextLengthW(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  return w ? static_cast<int>(w->text.size()) : 0;
}

WINPLAT_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* dlg = FindOrFail(hDlg);
  if (!dlg) return nullptr;
  Window* c = ChildById(*dlg, nIDDlgItem);
  if (!c) {
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
  }
  return c->handle;
}

WINPLAT_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

WINPLAT_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) {
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

WINPLAT_API int WINAPI GetDlgCtrlID(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

WINPLAT_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  if (!w) return 0;
  LONG_PTR value = 0;
  if (!GetLong(*w, nIndex, value)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return value;
}

WINPLAT_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::lock_guard<std::mutex> guard(g_lock);
  Window* w = FindOrFail(hWnd);
  if (!w) return 0;
  LONG_PTR previous = 0;
  if (!GetLong(*w, nIndex, previous) || !SetLong(*w, nIndex, dwNewLong)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);  // so a previous value of 0 can be told from a failure
  return previous;
}

WINPLAT_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

WINPLAT_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

WINPLAT_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (hWnd && !Find(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  g_lastBox.shown = true;
  g_lastBox.text = Text(lpText);
  g_lastBox.caption = Text(lpCaption);
  g_lastBox.type = uType;
  switch (uType & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

WINPLAT_API BOOL WINAPI PlatLastMessageBox(LPWSTR text, int cchText, LPWSTR caption, int cchCaption, UINT* type) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_lastBox.shown) return FALSE;
  CopyText(g_lastBox.text, text, cchText);
  CopyText(g_lastBox.caption, caption, cchCaption);
  if (type) *type = g_lastBox.type;
  return TRUE;
}

WINPLAT_API void WINAPI PlatResetMessageBoxes(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_lastBox = MessageBoxNote();
}

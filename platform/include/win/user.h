// USER, headless: windows with a class name, a text, a style, a control id, a parent and window longs,
// and message boxes that nobody sees. Windows have no procedures or messages yet; a window is created
// from its class name alone (no class need be registered) and a dialog is a window of the dialog class
// "#32770" that carries the dialog longs (DWLP_*).
#pragma once
#include "win/errors.h"
#include "win/types.h"

#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

// Window longs.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// Dialog longs, in the dialog's extra bytes.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(void*)))
#define DLGWINDOWEXTRA (DWLP_USER + static_cast<int>(sizeof(LONG_PTR)))

// The dialog class.
#define WC_DIALOG (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x8002)))

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_TYPEMASK 0x0000000FL
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// A child (WS_CHILD) needs a parent and takes hMenu as its control id; a window of class WC_DIALOG (or
// "#32770") gets DLGWINDOWEXTRA extra bytes, any other window none. Position, size, instance and
// lpParam are kept as given. NULL with ERROR_INVALID_WINDOW_HANDLE for a bad parent,
// ERROR_TLW_WITH_WSCHILD for a child without one.
WINPLAT_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                        int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                        HINSTANCE hInstance, LPVOID lpParam);
// Destroys the window and all its children; their handles are invalid from then on.
WINPLAT_API BOOL WINAPI DestroyWindow(HWND hWnd);
WINPLAT_API BOOL WINAPI IsWindow(HWND hWnd);
WINPLAT_API HWND WINAPI GetParent(HWND hWnd);

WINPLAT_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// Copies at most nMaxCount - 1 characters and a NUL; returns the characters copied (0 for a bad window,
// with ERROR_INVALID_WINDOW_HANDLE).
WINPLAT_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
WINPLAT_API int WINAPI GetWindowTextLengthW(HWND hWnd);

// The first child of the dialog with the control id; NULL with ERROR_CONTROL_ID_NOT_FOUND.
WINPLAT_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
WINPLAT_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
WINPLAT_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
WINPLAT_API int WINAPI GetDlgCtrlID(HWND hWnd);

// The negative indexes above, or a byte offset into the window's extra bytes. Set returns the previous
// value; both return 0 with ERROR_INVALID_INDEX for an index the window does not have.
WINPLAT_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
WINPLAT_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINPLAT_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
WINPLAT_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);

// Nobody answers a box here: it returns what closing it would (IDOK for MB_OK, IDCANCEL when it has a
// Cancel button, IDNO for MB_YESNO, IDABORT for MB_ABORTRETRYIGNORE) and is noted for PlatLastMessageBox.
WINPLAT_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// Not Windows; for tests. The last message box of the process: its text and caption (cut to the
// buffers, NUL-terminated) and its type; FALSE when none was shown since the last PlatResetMessageBoxes.
WINPLAT_API BOOL WINAPI PlatLastMessageBox(LPWSTR text, int cchText, LPWSTR caption, int cchCaption, UINT* type);
WINPLAT_API void WINAPI PlatResetMessageBoxes(void);

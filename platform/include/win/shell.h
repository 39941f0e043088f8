// The shell, headless: ShellExecuteW starts nothing; it notes what it was asked and answers as a shell
// that opened it, so that a test or a host can see the request.
#pragma once
#include "win/types.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOW 5

// Results above 32 mean success; ERROR_FILE_NOT_FOUND (2) for an empty file.
WINPLAT_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                           LPCWSTR lpDirectory, INT nShowCmd);

// Not Windows; for tests. The last request: operation, file and folder (cut to the buffers, ended by a
// NUL) and the show command; FALSE when there was none.
WINPLAT_API BOOL WINAPI PlatLastShellExecute(LPWSTR operation, int cchOperation, LPWSTR file, int cchFile,
                                             LPWSTR directory, int cchDirectory, INT* showCmd);
// Not Windows; for hosts. Each request from now on is also handed to the watcher (operation, file,
// folder, show command, and the context given here), on the caller's thread; null stops watching.
typedef void(CALLBACK* PLAT_SHELL_WATCHER)(LPCWSTR operation, LPCWSTR file, LPCWSTR directory, INT showCmd,
                                           void* context);
WINPLAT_API void WINAPI PlatWatchShellExecute(PLAT_SHELL_WATCHER watcher, void* context);

// The folder browser, headless: a modal dialog with the instruction, the status text, the sub-folders
// of the folder shown (a double click opens one) and an edit with the chosen folder's path, which a
// person (or automation) may type. OK answers the folder of the edit.
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoW {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPWSTR pszDisplayName;  // MAX_PATH characters
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_STATUSTEXT 0x0004
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTW (0x0400 + 104)
#define BFFM_SETSELECTIONW (0x0400 + 103)

// The browser's controls.
#define PLAT_BFF_TITLE 0x3742
#define PLAT_BFF_STATUS 0x3743
#define PLAT_BFF_LIST 0x3741
#define PLAT_BFF_PATH 0x3744

// The chosen folder (free it with CoTaskMemFree), or null when the user cancelled.
WINPLAT_API LPITEMIDLIST WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
// The folder's path into pszPath (MAX_PATH characters); FALSE when the item is no file-system folder.
WINPLAT_API BOOL WINAPI SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR pszPath);
WINPLAT_API void WINAPI CoTaskMemFree(LPVOID pv);

// Page procedures and device-communication starts for the UI core's sheets. The pages note what
// reaches them (the session the thunk hands on, the notifications) and make one change each, as a user
// would: My Tab sets 3 copies and marks the printer-wide block and asks for the printer-wide store;
// the Configure page marks the block too. The starts answer as the test set them, with as many acquired values as it asked.
// The Paper page (templates in ui_templates) is a page as a person meets one: a preview pane drawn by
// the library's own preview code, controls in every state, a popup behind a button and a question in
// a message box, each leaving a visible trace on the page.
#include <cstring>
#include <string>

#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "udc_sheet.h"
#include "win/memory.h"
#include "win/user.h"

#define PAGES_EXPORT extern "C" __attribute__((visibility("default")))

struct PagesStandInLog {
  LONG initDialogs;          // WM_INITDIALOG calls
  LONG validSession;         // the page's lParam was a session with both self addresses
  LONG sheetMode;
  DWORD acquired, acquiredCount, firstValue, lastValue;
  LONG killActive, apply;    // PSN_KILLACTIVE and PSN_APPLY seen
  LONG documentStarts, deviceStarts;
  LONG startAnswer;          // what the starts answer (0 success)
  DWORD valuesToAcquire;     // values the starts hand back
  DWORD deviceChangeWord;    // the device start's second out word
  LONG printerStarts;        // Bidi_PrnterEvent_Initialize calls
  LONG blocksMade, blocksFreed;
};

namespace {

PagesStandInLog g_log = {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70, 1, 0, 0, 0};

constexpr BYTE kRowMark = 0xA5;
constexpr BYTE kMyTabMark = 0x5C, kConfigureMark = 0x5D;

UdcSheetSession* SessionOfPage(LPARAM lParam) {
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* s = page ? reinterpret_cast<UdcSheetSession*>(page->lParam) : nullptr;
  return s && s->pSelf == s && s->pSelf2 == s ? s : nullptr;
}

INT_PTR Page(HWND hwnd, UINT msg, LPARAM lParam, void (*change)(UdcSheetSession*)) {
  if (msg == WM_INITDIALOG) {
    ++g_log.initDialogs;
    UdcSheetSession* s = SessionOfPage(lParam);
    g_log.validSession = s != nullptr;
    if (!s) return TRUE;
    g_log.sheetMode = s->nSheetMode;
    g_log.acquired = s->dwAcquired;
    g_log.acquiredCount = s->dwAcquiredCount;
    g_log.firstValue = s->dwAcquiredValues[0];
    g_log.lastValue = s->dwAcquiredCount ? s->dwAcquiredValues[s->dwAcquiredCount - 1] : 0;
    change(s);
    // The page keeps data of its own in its user slot.
    SetWindowLongPtrW(hwnd, DWLP_USER, 0x5A5A);
    return TRUE;
  }
  if (msg == WM_NOTIFY && lParam) {
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == PSN_KILLACTIVE) ++g_log.killActive;
    if (code == PSN_APPLY) ++g_log.apply;
  }
  return FALSE;
}

void Acquire(DEVOPTION* option) {
  option->nOptionCount = static_cast<LONG>(g_log.valuesToAcquire);
  for (DWORD i = 0; i < g_log.valuesToAcquire && i < DEVOPTION_OPTION_MAX; ++i)
    option->nOptionValue[i] = static_cast<LONG>(1000 + i);
  reinterpret_cast<BYTE*>(option->TrayInfo)[0] = kRowMark;
}

constexpr LONG kPaperHookId = 100;

// Paper Details: the margin and mirroring chosen are written to the page's margin line on OK.
INT_PTR CALLBACK PaperDetailsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SetDlgItemTextW(dlg, 3001, u"5");
    return TRUE;
  }
  if (msg != WM_COMMAND || (LOWORD(wp) != IDOK && LOWORD(wp) != IDCANCEL)) return FALSE;
  if (LOWORD(wp) == IDOK) {
    WCHAR margin[16] = {};
    GetDlgItemTextW(dlg, 3001, margin, 16);
    std::u16string line = u"Margins: " + std::u16string(margin) + u" mm";
    if (IsDlgButtonChecked(dlg, 3002) == BST_CHECKED) line += u", mirrored";
    SetDlgItemTextW(reinterpret_cast<HWND>(GetWindowLongPtrW(dlg, DWLP_USER)), 1052, line.c_str());
  }
  EndDialog(dlg, LOWORD(wp));
  return TRUE;
}

}  // namespace

PAGES_EXPORT PagesStandInLog* PagesStandIn() { return &g_log; }

PAGES_EXPORT INT_PTR WINAPI Prc_DocPaper1Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lParam) {
  PreviewPaneCommonProc(kPaperHookId, hwnd, msg, wp, lParam);
  UdcSheetSession* s = SessionOfPage(msg == WM_INITDIALOG ? lParam : GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // The page parameter, where the preview finds the sheet.
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      for (const char16_t* size : {u"A4", u"A3", u"A5", u"Letter", u"Legal"})
        SendDlgItemMessageW(hwnd, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
      SendDlgItemMessageW(hwnd, 1000, CB_SETCURSEL, 0, 0);
      CheckDlgButton(hwnd, 1041, BST_CHECKED);
      const bool landscape = s && s->pWork->DevMode.OEMDev.nOrientation == 2;
      CheckRadioButton(hwnd, 1020, 1023, landscape ? 1023 : 1020);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case 1010:
          DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE)), MAKEINTRESOURCEW(3000),
                          hwnd, PaperDetailsProc, reinterpret_cast<LPARAM>(hwnd));
          return TRUE;
        case 1050: {
          const int answer = MessageBoxW(hwnd, u"Keep these settings for the next documents?", u"Paper",
                                         MB_YESNO | MB_ICONQUESTION);
          SetDlgItemTextW(hwnd, 1051, answer == IDYES ? u"Settings kept" : u"Settings not kept");
          return TRUE;
        }
        case 1020:
        case 1023:
          if (s && HIWORD(wp) == BN_CLICKED) {
            s->pWork->DevMode.OEMDev.nOrientation = LOWORD(wp) == 1023 ? 2 : 1;
            RefreshPreviewPane(hwnd);
          }
          return TRUE;
        default: return FALSE;
      }
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (d->CtlID == 1235)
        DrawPreviewPane(kPaperHookId, hwnd, d->hDC, &d->rcItem, reinterpret_cast<const void*>(GetWindowLongPtrW(hwnd, DWLP_USER)), 0);
      else if (d->CtlID == PREVIEW_FUNCTION_VIEW_ID)
        DrawFunctionView(d->hDC, &d->rcItem, hwnd, nullptr);
      else
        return FALSE;
      return TRUE;
    }
    default: return FALSE;
  }
}

PAGES_EXPORT INT_PTR WINAPI Prc_DocMyTabProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  return Page(hwnd, msg, lParam, [](UdcSheetSession* s) {
    s->pWork->DevMode.OEMDev.nCopies = 3;
    s->pWork->DevModeExt.byTail[0] = kMyTabMark;
    s->dwSheetFlags |= 1;
  });
}

PAGES_EXPORT INT_PTR WINAPI Prc_PrnDeviceOptionProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  return Page(hwnd, msg, lParam, [](UdcSheetSession* s) { s->pWork->DevModeExt.byTail[1] = kConfigureMark; });
}

PAGES_EXPORT INT_PTR WINAPI Prc_PrnSettingsProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  return Page(hwnd, msg, lParam, [](UdcSheetSession*) {});
}

PAGES_EXPORT LONG WINAPI Bidi_DocumentPropertySheets_Init(HANDLE, LPCWSTR, void*, DEVOPTION* option, BYTE*,
                                                          OEMDEV*) {
  ++g_log.documentStarts;
  if (g_log.startAnswer == 0 && option) Acquire(option);
  return g_log.startAnswer;
}

PAGES_EXPORT LONG WINAPI Bidi_DevicePropertySheets_Init(HANDLE, LPCWSTR, void*, DEVOPTION* option, BYTE*, OEMDEV*,
                                                        DWORD* a, DWORD* b, DWORD* c) {
  ++g_log.deviceStarts;
  if (g_log.startAnswer == 0 && option) Acquire(option);
  if (a) *a = 0;
  if (b) *b = g_log.startAnswer == 0 ? g_log.deviceChangeWord : 0;
  if (c) *c = 0;
  return g_log.startAnswer;
}

// The communication block the starts share, and the printer initialisation's device read: it reports a
// device key of its own.
PAGES_EXPORT void* WINAPI QRVXCom_Create() {
  ++g_log.blocksMade;
  return LocalAlloc(LMEM_ZEROINIT, 1200);
}

PAGES_EXPORT BOOL WINAPI QRVXCom_Delete(void* block) {
  ++g_log.blocksFreed;
  LocalFree(block);
  return TRUE;
}

PAGES_EXPORT LONG WINAPI Bidi_PrnterEvent_Initialize(HANDLE, LPCWSTR, void* block, OEMDEV*, DEVOPTION* option) {
  ++g_log.printerStarts;
  if (g_log.startAnswer == 0 && block && option) {
    option->nEncryptionKey = 1;
    option->byEncryptionKey[0] = 0x4B;
    option->nEncryptionKeyLen = 1;
  }
  return g_log.startAnswer;
}

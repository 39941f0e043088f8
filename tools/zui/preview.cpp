// zui preview: draws the preview pane's picture for given settings with the user-interface procedure
// library's own code (the model data beside zui, the pictures of ZELTOR_R) and saves it as a PNG.
#include "preview.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "dproc_internal.h"
#include "framework/preview/function_view.h"
#include "framework/preview/picture_blits.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "proc_state.h"
#include "raster.h"
#include "settings_fields.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/user.h"

namespace zui {
namespace {

std::u16string Beside(const char16_t* name) {
  WCHAR self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::u16string dir(self);
  const size_t slash = dir.find_last_of(u"/\\");
  return (slash == std::u16string::npos ? std::u16string() : dir.substr(0, slash + 1)) + name;
}

// One "name=value" of the settings: an integer member of OEMDEV by its settings-text name.
bool ApplySetting(OEMDEV& o, const std::string& item, std::string& error) {
  const size_t eq = item.find('=');
  if (eq == std::string::npos || eq == 0) return error = "\"" + item + "\" is not name=value", false;
  const std::string name = item.substr(0, eq), text = item.substr(eq + 1);
  const SettingsField* field = nullptr;
  for (const SettingsField& f : kOemDevFields)
    if (f.count == 1 && name == f.pszName) field = &f;
  if (!field) return error = "no setting \"" + name + "\"", false;
  long long lo = 0, hi = 0;
  switch (field->kind) {
  case SFK_U8: hi = 0xFF; break;
  case SFK_I8: lo = -128, hi = 127; break;
  case SFK_U16: hi = 0xFFFF; break;
  case SFK_I16: lo = -32768, hi = 32767; break;
  case SFK_U32: hi = 0xFFFFFFFFll; break;
  case SFK_I32: lo = -2147483648ll, hi = 2147483647ll; break;
  default: return error = "\"" + name + "\" is not a number", false;
  }
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end || v < lo || v > hi)
    return error = "\"" + text + "\" is not a value of " + name + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")", false;
  const unsigned long long u = static_cast<unsigned long long>(v);
  BYTE* at = reinterpret_cast<BYTE*>(&o) + field->offset;
  for (WORD i = 0; i < field->width; ++i) at[i] = static_cast<BYTE>(u >> (8 * i));
  return true;
}

// The settings: a file of name=value lines ('#' starts a comment), or the items themselves
// separated by commas or spaces.
bool ApplySettings(OEMDEV& o, const std::string& arg, std::string& error) {
  std::string text = arg;
  if (arg.find('=') == std::string::npos) {
    std::ifstream in(arg);
    if (!in) return error = "cannot read " + arg, false;
    std::ostringstream all;
    for (std::string line; std::getline(in, line);) all << line.substr(0, line.find('#')) << "\n";
    text = all.str();
  }
  for (char& c : text)
    if (c == ',' || c == '\n' || c == '\r' || c == '\t') c = ' ';
  std::istringstream items(text);
  for (std::string item; items >> item;)
    if (!ApplySetting(o, item, error)) return false;
  return true;
}

INT_PTR CALLBACK KeepSheet(HWND dlg, UINT message, WPARAM, LPARAM lp) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
  return message == WM_INITDIALOG;
}

int Usage(std::ostream& out, int code) {
  out << "usage:\n";
  PreviewUsage(out);
  return code;
}

}  // namespace

void PreviewUsage(std::ostream& out) {
  out << "       zui preview --png FILE [--settings FILE|NAME=VALUE,...] [--page ID] [--view paper|printer]\n"
         "                   [--size WxH]\n"
         "  preview draws the preview pane's picture of the default model for the settings (members of\n"
         "  the settings record by their settings-text names, e.g. nOrientation=2,bNup=1,nNup=1) as page ID\n"
         "  (100 Basics, 105 Quality, ...) shows it, 180x196 pixels unless --size says otherwise, with the\n"
         "  function view below it.\n";
}

int PreviewCommand(int argc, char** argv) {
  std::string png, settings, view = "paper";
  long page = 100, width = 180, height = 196;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return std::cerr << "zui: " << a << " needs a value\n", Usage(std::cerr, 2);
    const std::string v = argv[++i];
    char* end = nullptr;
    if (a == "--png") png = v;
    else if (a == "--settings") settings = v;
    else if (a == "--view" && (v == "paper" || v == "printer")) view = v;
    else if (a == "--page" && (page = std::strtol(v.c_str(), &end, 10), *end == 0 && page > 0)) continue;
    else if (a == "--size" && std::sscanf(v.c_str(), "%ldx%ld", &width, &height) == 2 && width >= 16 &&
             height >= 16 && width <= 2000 && height <= 2000)
      continue;
    else return std::cerr << "zui: bad argument " << a << " " << v << "\n", Usage(std::cerr, 2);
  }
  if (png.empty()) return Usage(std::cerr, 2);

  // What the library's start-up would hold, given back on every way out.
  struct Loaded {
    HMODULE images = nullptr;
    ~Loaded() {
      SetPreviewImageModule(nullptr);
      if (images) FreeLibrary(images);
      UnloadModelDataFile();
      FreeMessagePools();
    }
  } loaded;
  const std::u16string data = Beside(u"ZELTOR_D.ZPD");
  if (!AllocMessagePools()) return std::cerr << "zui: out of memory\n", 1;
  LoadModelDataFromPath(data.c_str(), nullptr);
  if (!ProcModel() || !ProcBuiltInOemDev()) return std::cerr << "zui: no model data beside zui\n", 1;
  loaded.images = LoadLibraryW(Beside(u"ZELTOR_R.DLL").c_str());
  if (!loaded.images) return std::cerr << "zui: cannot load ZELTOR_R.DLL\n", 1;
  SetPreviewImageModule(loaded.images);

  auto work = std::make_unique<DevModeWork>();
  std::memset(work.get(), 0, sizeof(DevModeWork));
  std::memcpy(&work->DevMode.OEMDev, ProcBuiltInOemDev(), sizeof(OEMDEV));
  if (ProcBuiltInDevOption()) std::memcpy(&work->DevModeExt.DevOption, ProcBuiltInDevOption(), sizeof(DEVOPTION));
  std::string error;
  if (!settings.empty() && !ApplySettings(work->DevMode.OEMDev, settings, error))
    return std::cerr << "zui: " << error << "\n", 2;
  std::unique_ptr<SheetSession> session(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
  std::memset(session.get(), 0, sizeof(SheetSession));
  session->pDevMode = &work->DevMode;
  BYTE pageParam[128] = {};
  SheetSession* s = session.get();
  std::memcpy(pageParam + PROPSHEETPAGE_LPARAM_OFFSET, &s, sizeof s);
  if (PreviewPaneState* p = PreviewState(pageParam)) p->bPrinterView = view == "printer";

  // A page window that holds the sheet, as a page keeps it, for the function view's drawer.
  alignas(4) WORD tmpl[12] = {};
  const DWORD style = WS_POPUP;
  std::memcpy(tmpl, &style, sizeof style);
  tmpl[6] = 100, tmpl[7] = 50;  // cx, cy: no item, no menu, class or title
  HWND pageWindow = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl), nullptr, KeepSheet,
                                               reinterpret_cast<LPARAM>(pageParam));
  const LONG band = 72;  // the function view below the picture

  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = static_cast<LONG>(width);
  bi.bmiHeader.biHeight = -static_cast<LONG>(height + band);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!bitmap) return std::cerr << "zui: cannot make the picture\n", 1;
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT item = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  const RECT all = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height + band)};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawPreviewPane(page, pageWindow, dc, &item, pageParam, 0);
  const RECT functions = {0, 0, static_cast<LONG>(width), band - 2};
  SetViewportOrgEx(dc, 0, static_cast<int>(height) + 2, nullptr);
  DrawFunctionView(dc, &functions, pageWindow, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  if (pageWindow) DestroyWindow(pageWindow);
  const plat::raster::Surface shown =
      plat::raster::Surface::View(bits, static_cast<int>(width), static_cast<int>(height + band), 32, width * 4);
  const bool written = plat::raster::WritePng(shown, png, &error);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (!written) return std::cerr << "zui: cannot write " << png << ": " << error << "\n", 1;
  std::cout << "preview " << view << " of page " << page << " " << width << "x" << height << " and its function view "
            << width << "x" << band - 2 << " " << png << "\n";
  return 0;
}

}  // namespace zui

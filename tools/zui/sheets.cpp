// zui's property sheets: a sheet built from page templates (and page procedures) of a library, and the
// document and printer properties of an installed printer, each driven as a person would: switch tabs,
// act on the page's controls, save pictures, then OK, Apply or Cancel.
#include "sheets.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "atomic_file.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/prsht.h"
#include "win/spooler.h"

namespace zui {
namespace {

using ztool::Narrow;
using ztool::Wide;

bool Number(const std::string& s, int& out) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(s);
  return true;
}

INT_PTR CALLBACK Accept(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void ListSheet(HWND sheet) {
  std::cout << "sheet \"" << Narrow(automation::TextOf(sheet)) << "\"\n";
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  const int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  const int cur = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR text[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    std::cout << (i == cur ? "* " : "  ") << "tab " << i << " \"" << Narrow(text) << "\"\n";
  }
  HWND page = automation::SheetPage(sheet);
  if (!page) return;
  std::cout << "page " << GetDlgCtrlID(page) << "\n";
  for (const auto& c : automation::ListControls(page)) {
    std::cout << std::string(static_cast<size_t>(c.depth + 1) * 2, ' ') << c.id << " " << Narrow(c.className)
              << " \"" << Narrow(c.text) << "\"\n";
  }
}

// Runs the steps on a shown sheet; false (with the reason told) when one cannot be done.
bool Drive(HWND sheet, const SheetSteps& steps) {
  for (const Step& step : steps.steps) {
    HWND page = automation::SheetPage(sheet);
    bool ok = false;
    int number = 0;
    if (step.kind == "tab") {
      ok = Number(step.value, number) ? automation::ChooseTab(sheet, number)
                                      : automation::ChooseTabText(sheet, Wide(step.value).c_str());
    } else if (step.kind == "click" || step.kind == "check" || step.kind == "choose" || step.kind == "type") {
      HWND control = page ? automation::FindControl(page, step.id) : nullptr;
      if (step.kind == "click") ok = control && automation::Click(control);
      else if (step.kind == "check") ok = control && automation::Check(control, step.value == "0" ? BST_UNCHECKED : BST_CHECKED);
      else if (step.kind == "choose") ok = control && automation::ChooseItemText(control, Wide(step.value).c_str());
      else ok = control && automation::Type(control, Wide(step.value).c_str());
    } else if (step.kind == "png" || step.kind == "page-png") {
      std::string error;
      HWND what = step.kind == "png" ? sheet : page;
      ok = what && automation::SavePng(what, step.value, &error);
      if (!ok) std::cerr << "zui: cannot save " << step.value << ": " << error << "\n";
    }
    automation::Pump();
    if (!ok) {
      std::cerr << "zui: cannot " << step.kind << (step.id ? " " + std::to_string(step.id) : "")
                << (step.value.empty() ? "" : " " + step.value) << "\n";
      return false;
    }
  }
  if (steps.list) ListSheet(sheet);
  return true;
}

// Ends the sheet as asked; Cancel is what a person leaving does.
void Finish(HWND sheet, const std::string& press) {
  const int button = press == "ok" ? PSBTN_OK : press == "apply" ? PSBTN_APPLYNOW : PSBTN_CANCEL;
  if (!automation::PressSheetButton(sheet, button) && button != PSBTN_CANCEL)
    std::cerr << "zui: cannot press " << press << "\n";
  if (button == PSBTN_APPLYNOW) automation::PressSheetButton(sheet, PSBTN_OK);
  automation::Pump();
}

}  // namespace

int RunSheet(HMODULE lib, const std::vector<std::string>& pages, const std::vector<std::string>& procs,
             const SheetSteps& steps) {
  std::vector<PROPSHEETPAGEW> records;
  std::vector<std::u16string> names;
  names.reserve(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.hInstance = lib;
    int id = 0;
    names.push_back(Wide(pages[i]));
    p.pszTemplate = Number(pages[i], id) ? MAKEINTRESOURCEW(id) : names.back().c_str();
    p.pfnDlgProc = Accept;
    if (i < procs.size() && !procs[i].empty()) {
      auto proc = reinterpret_cast<DLGPROC>(GetProcAddress(lib, procs[i].c_str()));
      if (!proc) {
        std::cerr << "zui: the library has no page procedure " << procs[i] << "\n";
        return 1;
      }
      p.pfnDlgProc = proc;
    }
    records.push_back(p);
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.pszCaption = u"Pages";
  header.nPages = static_cast<UINT>(records.size());
  header.ppsp = records.data();
  const INT_PTR made = PropertySheetW(&header);
  if (made == -1 || made == 0) {
    std::cerr << "zui: cannot open the pages (error " << GetLastError() << ")\n";
    return 1;
  }
  HWND sheet = reinterpret_cast<HWND>(made);
  const bool ok = Drive(sheet, steps);
  Finish(sheet, ok ? steps.press : "cancel");
  const INT_PTR result = SendMessageW(sheet, PSM_GETRESULT, 0, 0);
  DestroyWindow(sheet);
  if (ok) std::cout << "result " << (result > 0 ? "applied" : "cancelled") << "\n";
  return ok ? 0 : 1;
}

int RunPrinterSheet(const std::string& printer, bool document, const SheetSteps& steps) {
  std::u16string name = Wide(printer);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // The printer's own sheet may change the printer when this user may administer it.
  if (!(!document && OpenPrinterW(name.data(), &h, &admin)) && !OpenPrinterW(name.data(), &h, nullptr)) {
    std::cerr << "zui: no printer " << printer << " (error " << GetLastError() << ")\n";
    return 1;
  }
  bool driven = true, shown = false;
  automation::AnswerNextDialog([&](HWND sheet) {
    shown = true;
    driven = Drive(sheet, steps);
    Finish(sheet, driven ? steps.press : "cancel");
  });
  int status = 0;
  if (document) {
    const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
    if (size <= 0) {
      std::cerr << "zui: the printer's driver gives no document properties (error " << GetLastError() << ")\n";
      status = 1;
    } else {
      std::vector<BYTE> out(static_cast<size_t>(size));
      const LONG r = DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                         DM_OUT_BUFFER | DM_PROMPT);
      if (r < 0) {
        std::cerr << "zui: the document properties did not open (error " << GetLastError() << ")\n";
        status = 1;
      } else {
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        std::cout << "result " << (r == IDOK ? "ok" : "cancelled") << "\n";
        if (r == IDOK)
          std::cout << "orientation " << dm->dmOrientation << " paper " << dm->dmPaperSize << " copies "
                    << dm->dmCopies << "\n";
        // The DEVMODE as an application keeps it: its own sizes, within what the driver filled.
        if (r == IDOK && !steps.save.empty()) {
          const size_t bytes = std::min<size_t>(out.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
          std::string why;
          if (dm->dmSize < sizeof(DEVMODEW) || !ztool::WriteFileAtomic(steps.save, out.data(), bytes, &why)) {
            std::cerr << "zui: --save " << steps.save << ": " << (why.empty() ? "no DEVMODE to save" : why) << "\n";
            status = 1;
          }
        }
      }
    }
  } else if (!PrinterProperties(nullptr, h)) {
    std::cerr << "zui: the printer properties did not open (error " << GetLastError() << ")\n";
    status = 1;
  }
  automation::ClearAnswers();
  ClosePrinter(h);
  if (status == 0 && (!shown || !driven)) status = 1;
  return status;
}

}  // namespace zui

namespace zui {

int SheetCommand(int argc, char** argv, HMODULE (*load)(const std::string&)) {
  const std::string command = argv[1];
  std::string module, printer;
  std::vector<std::string> pages, procs;
  SheetSteps steps;
  auto split = [](const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = s.find(',', start)) != std::string::npos; start = comma + 1)
      out.push_back(s.substr(start, comma - start));
    out.push_back(s.substr(start));
    return out;
  };
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return SheetUsage(std::cout), 0;
    if (a.rfind("--", 0) != 0) {
      if (command == "sheet" || !printer.empty()) return SheetUsage(std::cerr), 2;
      printer = a;
      continue;
    }
    if (i + 1 >= argc) return SheetUsage(std::cerr), 2;
    const std::string v = argv[++i];
    if (a == "--module") module = v;
    else if (a == "--pages") pages = split(v);
    else if (a == "--procs") procs = split(v);
    else if (a == "--press") {
      if (v != "ok" && v != "apply" && v != "cancel") return SheetUsage(std::cerr), 2;
      steps.press = v;
    } else if (a == "--save") {
      if (command != "docprops") return SheetUsage(std::cerr), 2;
      steps.save = v;
    } else if (a == "--tab" || a == "--png" || a == "--page-png") {
      steps.steps.push_back({a.substr(2), 0, v});
    } else if (a == "--click" || a == "--check" || a == "--choose" || a == "--type") {
      // ID, or ID=VALUE
      const size_t eq = v.find('=');
      int id = 0;
      if (!Number(v.substr(0, eq), id) || (a != "--click" && eq == std::string::npos))
        return SheetUsage(std::cerr), 2;
      steps.steps.push_back({a.substr(2), id, eq == std::string::npos ? "" : v.substr(eq + 1)});
    } else {
      std::cerr << "zui: unknown argument " << a << "\n";
      return SheetUsage(std::cerr), 2;
    }
  }
  if (command == "sheet") {
    if (module.empty() || pages.empty()) return SheetUsage(std::cerr), 2;
    HMODULE lib = load(module);
    if (!lib) {
      std::cerr << "zui: cannot load " << module << " (error " << GetLastError() << ")\n";
      return 1;
    }
    return RunSheet(lib, pages, procs, steps);
  }
  if (printer.empty() || !module.empty() || !pages.empty()) return SheetUsage(std::cerr), 2;
  return RunPrinterSheet(printer, command == "docprops", steps);
}

void SheetUsage(std::ostream& out) {
  out << "usage: zui sheet --module FILE --pages ID[,ID...] [--procs NAME[,NAME...]] [STEP...] [--press BUTTON]\n"
         "       zui docprops PRINTER [STEP...] [--press BUTTON] [--save FILE]\n"
         "       zui printerprops PRINTER [STEP...] [--press BUTTON]\n"
         "  sheet opens a property sheet of the library's page templates (each page's procedure is the\n"
         "  library's export of that name, with a page parameter of 0, or one that accepts everything);\n"
         "  docprops and printerprops open the installed printer's document and printer properties\n"
         "  through its driver. The steps run in order on the page shown:\n"
         "    --tab N|TEXT  --click ID  --check ID=0|1  --choose ID=TEXT  --type ID=TEXT\n"
         "    --png FILE (the sheet's picture)  --page-png FILE (the page's picture)\n"
         "  then the tabs and the page's controls are listed and BUTTON (ok, apply or cancel; cancel when\n"
         "  not given) ends the sheet; docprops --save writes the DEVMODE that OK returned to FILE (zprint\n"
         "  --devmode prints with it). Exit codes: 0 done, 1 failed, 2 bad usage.\n";
}

}  // namespace zui

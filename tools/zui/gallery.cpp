// zui gallery: every page of a printer's document and printer sheets and every popup that a page's
// buttons open, then every other template of the driver's dialog library opened on its own, each saved
// as a PNG picture, with an index page naming each picture's title, template and what opens it. Pages and popups are found as a person finds them: every tab is chosen, every push
// button of a page (and of the popups it opens) is pressed; a popup is pictured and cancelled. The
// message boxes that buttons show are listed with their texts.
#include "gallery.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "error_text.h"
#include "sheets.h"
#include "steps.h"
#include "template_view.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "win/spooler.h"

namespace zui {
namespace {

namespace fs = std::filesystem;
using ztool::Narrow;
using ztool::Wide;

// Popups opened from popups are followed this deep.
constexpr int kMaxDepth = 3;

struct Entry {
  std::string file;  // "" for a message box
  std::string kind;  // "document page", "printer page", "popup", "message"
  std::string title;
  UINT templateId = 0;
  std::string opener;
  std::string text;  // a message box's text
};

std::string Html(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out.push_back(c);
  }
  return out;
}

class Gallery {
 public:
  explicit Gallery(std::string dir) : dir_(std::move(dir)) {
    automation::WatchMessageBoxes(
        [this](const std::u16string& caption, const std::u16string& text, UINT, int, bool) {
          entries_.push_back({"", "message", Narrow(caption), 0, opener_, Narrow(text)});
          std::cout << "message \"" << Escape(caption) << "\" \"" << Escape(text) << "\" (" << opener_ << ")\n";
        });
  }
  ~Gallery() { automation::WatchMessageBoxes(nullptr); }
  Gallery(const Gallery&) = delete;
  Gallery& operator=(const Gallery&) = delete;

  // Every page of the sheet pictured first (as it opens), then each page's popups.
  void Sheet(HWND sheet, const std::string& which) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < count && automation::IsOpen(sheet); ++i) {
        const std::string title = Narrow(TabText(sheet, i));
        if (!automation::ChooseTab(sheet, i)) {
          std::cerr << "zui: the " << which << " sheet did not show its tab " << i << " \"" << title << "\"\n";
          failed_ = true;
          continue;
        }
        HWND page = automation::SheetPage(sheet);
        const UINT id = static_cast<UINT>(GetDlgCtrlID(page));
        if (pass == 0) {
          const std::string file = Save(sheet, which + "-page-" + std::to_string(id));
          entries_.push_back({file, which + " page", title, id, "tab " + std::to_string(i), ""});
          std::cout << which << " page \"" << title << "\" " << id << " -> " << file << "\n";
        } else {
          Popups(page, which + " page \"" + title + "\"", 0);
        }
      }
    }
  }

  // Every template of the dialog library that no page or popup showed, opened on its own.
  void Templates(HMODULE library) {
    std::set<UINT> shown;
    for (const Entry& e : entries_)
      if (!e.file.empty() && e.templateId) shown.insert(e.templateId);
    std::vector<UINT> ids;
    EnumResourceNamesW(library, RT_DIALOG, [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lp) -> BOOL {
      if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<UINT>*>(lp)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
      return TRUE;
    }, reinterpret_cast<LONG_PTR>(&ids));
    for (UINT id : ids) {
      if (shown.count(id)) continue;
      TemplateView view;
      if (!OpenTemplate(library, MAKEINTRESOURCEW(id), view)) {
        std::cerr << "zui: cannot open the template " << id << " (" << ztool::ErrorText(GetLastError()) << ")\n";
        failed_ = true;
        continue;
      }
      const std::string title = Narrow(automation::TextOf(view.dialog));
      const std::string file = Save(view.dialog, "template-" + std::to_string(id));
      entries_.push_back({file, "template", title, id, "the dialog library", ""});
      std::cout << "template \"" << Escape(automation::TextOf(view.dialog)) << "\" " << id << " -> " << file << "\n";
      view.Close();
    }
  }

  bool WriteIndex(const std::string& printer) const {
    std::ofstream out(fs::path(dir_) / "index.html");
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Pages and popups of " << Html(printer)
        << "</title>\n<style>body{font-family:sans-serif}td,th{border:1px solid #aaa;padding:4px;"
           "vertical-align:top;text-align:left}table{border-collapse:collapse}img{max-width:640px}</style>"
           "</head>\n<body><h1>Pages and popups of " << Html(printer) << "</h1>\n<table>\n"
        << "<tr><th>Picture</th><th>Title</th><th>Kind</th><th>Template</th><th>Opened by</th></tr>\n";
    for (const Entry& e : entries_) {
      out << "<tr><td>";
      if (e.file.empty()) out << Html(e.text);
      else out << "<a href=\"" << Html(e.file) << "\"><img src=\"" << Html(e.file) << "\" alt=\"" << Html(e.title) << "\"></a>";
      out << "</td><td>" << Html(e.title) << "</td><td>" << Html(e.kind) << "</td><td>"
          << (e.templateId ? std::to_string(e.templateId) : std::string("-")) << "</td><td>" << Html(e.opener)
          << "</td></tr>\n";
    }
    out << "</table>\n</body></html>\n";
    out.close();
    return static_cast<bool>(out);
  }

  size_t pictures() const {
    size_t n = 0;
    for (const Entry& e : entries_) n += !e.file.empty();
    return n;
  }
  bool failed() const { return failed_; }
  void Failed() { failed_ = true; }

 private:
  // Saves the window's picture as DIR/NN-stem.png; the file's name, or "" (told) when it cannot.
  std::string Save(HWND window, const std::string& stem) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++saved_);
    const std::string name = number + stem + ".png";
    std::string error;
    if (!automation::SavePng(window, (fs::path(dir_) / name).string(), &error)) {
      std::cerr << "zui: cannot save " << name << ": " << error << "\n";
      failed_ = true;
      return "";
    }
    return name;
  }

  // Presses every push button of the window that may open a popup; its popup is pictured and cancelled.
  void Popups(HWND window, const std::string& where, int depth) {
    if (depth >= kMaxDepth) return;
    std::vector<std::pair<HWND, int>> buttons;
    for (const auto& c : automation::ListControls(window)) {
      const DWORD type = c.style & 0xF;
      if (c.className != u"Button" || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW)) continue;
      if (c.id == IDOK || c.id == IDCANCEL || c.id == IDHELP || c.id == IDC_PROPSHEET_APPLY) continue;
      buttons.push_back({c.hwnd, c.id});
    }
    for (const auto& [button, id] : buttons) {
      if (!IsWindow(button) || !IsWindowVisible(button) || !IsWindowEnabled(button)) continue;
      const std::string opener = where + " button " + std::to_string(id) + " \"" + Escape(automation::TextOf(button)) + "\"";
      opener_ = opener;
      automation::AnswerNextDialog([this, opener, depth](HWND popup) { Popup(popup, opener, depth + 1); });
      automation::Click(button);
      automation::Pump();
      automation::DropDialogAnswers();
      if (!IsWindow(window)) return;
    }
  }

  void Popup(HWND popup, const std::string& opener, int depth) {
    const std::string title = Narrow(automation::TextOf(popup));
    const UINT id = automation::TemplateIdOf(popup);
    const std::string file = Save(popup, "popup-" + std::to_string(id));
    entries_.push_back({file, "popup", title, id, opener, ""});
    std::cout << "popup \"" << title << "\" " << id << " (" << opener << ") -> " << file << "\n";
    if (!automation::SheetPage(popup)) Popups(popup, "popup \"" + title + "\"", depth);
    opener_ = opener;
    // Cancel, as a person looking only; a popup without a usable Cancel is cancelled by its loop.
    HWND cancel = GetDlgItem(popup, IDCANCEL);
    if (automation::IsOpen(popup) && cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel)) automation::Click(cancel);
  }

  std::string dir_;
  std::vector<Entry> entries_;
  std::string opener_;
  int saved_ = 0;
  bool failed_ = false;
};

}  // namespace

int GalleryCommand(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return GalleryUsage(std::cout), 0;
    if (a.rfind("--", 0) == 0) {
      std::cerr << "zui: unknown argument " << a << "\n";
      return GalleryUsage(std::cerr), 2;
    }
    args.push_back(a);
  }
  if (args.empty() || args.size() > 2) {
    std::cerr << "zui: gallery needs a folder" << (args.size() > 2 ? " and at most one printer" : "") << "\n";
    return GalleryUsage(std::cerr), 2;
  }
  const std::string dir = args[0], printer = args.size() > 1 ? args[1] : kDefaultPrinter;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    std::cerr << "zui: cannot make the folder " << dir << (ec ? ": " + ec.message() : "") << "\n";
    return 1;
  }
  HANDLE h = OpenNamedPrinter(printer, true);
  if (!h) return 1;
  std::u16string name = Wide(printer);
  Gallery gallery(dir);
  bool documentShown = false, printerShown = false;

  automation::AnswerNextDialog([&](HWND sheet) {
    documentShown = true;
    gallery.Sheet(sheet, "document");
    automation::PressSheetButton(sheet, PSBTN_CANCEL);
  });
  SetLastError(0);
  const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
  if (size > 0) {
    std::vector<BYTE> out(static_cast<size_t>(size));
    DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                        DM_OUT_BUFFER | DM_PROMPT);
  }
  automation::ClearAnswers();
  if (!documentShown) {
    std::cerr << "zui: the document properties did not open (" << DriverFailure(h, GetLastError()) << ")\n";
    gallery.Failed();
  }

  automation::AnswerNextDialog([&](HWND sheet) {
    printerShown = true;
    gallery.Sheet(sheet, "printer");
    automation::PressSheetButton(sheet, PSBTN_CANCEL);
  });
  SetLastError(0);
  const BOOL opened = PrinterProperties(nullptr, h);
  automation::ClearAnswers();
  if (!printerShown) {
    std::cerr << "zui: the printer properties did not open ("
              << (opened ? std::string("the driver showed no sheet") : DriverFailure(h, GetLastError())) << ")\n";
    gallery.Failed();
  }
  // The templates no page or popup showed, from the dialog library of the printer's driver.
  const std::u16string folder = DriverFolder(h);
  ClosePrinter(h);
  HMODULE templates = folder.empty() ? nullptr : LoadLibraryW((folder + u"ZELTOR_S.DLL").c_str());
  if (templates) {
    gallery.Templates(templates);
    FreeLibrary(templates);
  } else {
    std::cerr << "zui: the driver's dialog library does not load (" << ztool::ErrorText(GetLastError()) << ")\n";
    gallery.Failed();
  }

  const std::string index = (fs::path(dir) / "index.html").string();
  if (!gallery.WriteIndex(printer)) {
    std::cerr << "zui: cannot write " << index << "\n";
    return 1;
  }
  std::cout << "index " << index << ": " << gallery.pictures() << " pictures\n";
  return gallery.failed() ? 1 : 0;
}

void GalleryUsage(std::ostream& out) {
  out << "usage: zui gallery DIR [PRINTER]\n"
         "  saves every page of the printer's document and printer sheets, every popup that a page's\n"
         "  buttons open (opened by its button, pictured, cancelled) and every other template of the\n"
         "  driver's dialog library (opened on its own) as PNG pictures in DIR, with DIR/index.html\n"
         "  listing each picture's title, template id and what opens it.\n"
         "  PRINTER defaults to \"" << kDefaultPrinter << "\", the printer zprint installs.\n";
}

}  // namespace zui

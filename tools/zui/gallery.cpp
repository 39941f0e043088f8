// zui gallery: every page of a printer's document and printer sheets and every popup that a page's
// buttons open, then every other template of the driver's dialog library opened on its own, each saved
// as a PNG picture, with an index page naming each picture's title, template and what opens it. Pages and popups are
// found as a person finds them: every tab is chosen, every push button of a page (and of the popups it opens) is
// pressed; a popup is pictured and cancelled. The message boxes that buttons show are listed with their texts.
#include "gallery.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "cliptest.h"
#include "error_text.h"
#include "layout_check.h"
#include "sheets.h"
#include "steps.h"
#include "template_view.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/kernel.h"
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
    std::string text;    // a message box's text
    std::string clip;    // what the clipped-text check reported
    std::string layout;  // what the layout check reported
};

std::string Html(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out.push_back(c);
    }
    return out;
}

// A dialog made from a copy of a resource template was made from the resource's bytes (the resource
// may end in a few bytes of padding after its last item); a copy of a classic template may have lost
// the caption's help button (MyDialogBox drops it on newer systems).
bool IsCopyOf(const std::vector<BYTE>& made, const BYTE* resource, DWORD size) {
    const size_t n = std::min<size_t>(made.size(), size);
    if (n < 18 || size - n >= 4) return false;
    DWORD style = 0, original = 0;
    std::memcpy(&style, made.data(), 4);
    std::memcpy(&original, resource, 4);
    const bool classic = !(made[2] == 0xFF && made[3] == 0xFF);
    if (classic ? (style | DS_CONTEXTHELP) != (original | DS_CONTEXTHELP) : style != original) return false;
    return std::memcmp(made.data() + 4, resource + 4, n - 4) == 0;
}

// The template a popup was made from: its resource id, or, for a popup made from a copy of a template
// in memory, the id of the dialog resource of the popup's module that it copies; 0 when none is.
UINT PopupTemplateId(HWND popup) {
    if (const UINT id = automation::TemplateIdOf(popup)) return id;
    struct Search {
        std::vector<BYTE> made;
        UINT found = 0;
    } search{automation::TemplateBytesOf(popup), 0};
    auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(popup, GWLP_HINSTANCE));
    if (search.made.size() >= 18 && module) {
        EnumResourceNamesW(
            module, RT_DIALOG,
            [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR lp) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                if (!IS_INTRESOURCE(name)) return TRUE;
                HRSRC info = FindResourceW(m, name, type);
                HGLOBAL data = info ? LoadResource(m, info) : nullptr;
                const auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
                if (!bytes || !IsCopyOf(s->made, bytes, SizeofResource(m, info))) return TRUE;
                s->found = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(&search));
        if (search.found) return search.found;
    }
    // A dialog of the system (a file dialog) with the driver's own part inside: that part's template.
    for (HWND h = GetWindow(popup, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (automation::ClassOf(h) == u"#32770")
            if (const UINT id = PopupTemplateId(h)) return id;
    return 0;
}

class Gallery {
public:
    Gallery(std::string dir, bool clipTest, bool layoutTest)
        : dir_(std::move(dir)), clipTest_(clipTest), layoutTest_(layoutTest) {
        automation::WatchMessageBoxes(
            [this](const std::u16string& caption, const std::u16string& text, UINT, int, bool) {
                entries_.push_back({"", "message", Narrow(caption), 0, opener_, Narrow(text), "", ""});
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
                    std::cerr << "zui: the " << which << " sheet did not show its tab " << i << " \"" << title
                              << "\"\n";
                    failed_ = true;
                    continue;
                }
                HWND page = automation::SheetPage(sheet);
                const UINT id = static_cast<UINT>(GetDlgCtrlID(page));
                if (pass == 0) {
                    const std::string file = Save(sheet, which + "-page-" + std::to_string(id));
                    entries_.push_back({file, which + " page", title, id, "tab " + std::to_string(i), "", "", ""});
                    std::cout << which << " page \"" << title << "\" " << id << " -> " << file << "\n";
                    ClipTest(sheet, which + " page \"" + title + "\" " + std::to_string(id));
                    LayoutTest(sheet, which + " page \"" + title + "\" " + std::to_string(id));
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
        EnumResourceNamesW(
            library, RT_DIALOG,
            [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lp) -> BOOL {
                if (IS_INTRESOURCE(name))
                    reinterpret_cast<std::vector<UINT>*>(lp)->push_back(
                        static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&ids));
        for (UINT id : ids) {
            if (shown.count(id)) continue;
            TemplateView view;
            if (!OpenTemplate(library, MAKEINTRESOURCEW(id), view)) {
                std::cerr << "zui: cannot open the template " << id << " (" << ztool::ErrorText(GetLastError())
                          << ")\n";
                failed_ = true;
                continue;
            }
            const std::string title = Narrow(automation::TextOf(view.dialog));
            const std::string file = Save(view.dialog, "template-" + std::to_string(id));
            entries_.push_back({file, "template", title, id, "the dialog library", "", "", ""});
            std::cout << "template \"" << Escape(automation::TextOf(view.dialog)) << "\" " << id << " -> " << file
                      << "\n";
            view.Close();
        }
    }

    bool WriteIndex(const std::string& printer) const {
        std::ofstream out(fs::path(dir_) / "index.html");
        out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Pages and popups of " << Html(printer)
            << "</title>\n<style>body{font-family:sans-serif}td,th{border:1px solid #aaa;padding:4px;"
               "vertical-align:top;text-align:left}table{border-collapse:collapse}img{max-width:640px}</style>"
               "</head>\n<body><h1>Pages and popups of "
            << Html(printer) << "</h1>\n<table>\n"
            << "<tr><th>Picture</th><th>Title</th><th>Kind</th><th>Template</th><th>Opened by</th>"
            << (clipTest_ ? "<th>Clipped texts</th>" : "") << (layoutTest_ ? "<th>Layout faults</th>" : "")
            << "</tr>\n";
        for (const Entry& e : entries_) {
            out << "<tr><td>";
            if (e.file.empty())
                out << Html(e.text);
            else
                out << "<a href=\"" << Html(e.file) << "\"><img src=\"" << Html(e.file) << "\" alt=\"" << Html(e.title)
                    << "\"></a>";
            out << "</td><td>" << Html(e.title) << "</td><td>" << Html(e.kind) << "</td><td>"
                << (e.templateId ? std::to_string(e.templateId) : std::string("-")) << "</td><td>" << Html(e.opener)
                << "</td>";
            if (clipTest_) out << "<td><pre>" << Html(e.clip) << "</pre></td>";
            if (layoutTest_) out << "<td><pre>" << Html(e.layout) << "</pre></td>";
            out << "</tr>\n";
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
    size_t clipped() const { return clipped_; }
    size_t checked() const { return checked_; }
    size_t layoutFaults() const { return layoutFaults_; }
    size_t layoutChecked() const { return layoutChecked_; }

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

    // The clipped-text check of the page or popup just pictured, told and kept with its index row.
    void ClipTest(HWND window, const std::string& what) {
        if (!clipTest_) return;
        const ClipTestResult r = RunClipTest(window);
        PrintClipTest(what, r);
        std::string& row = entries_.back().clip;
        if (!r.ran) {
            row = "no check" + (r.why.empty() ? std::string() : " (" + r.why + ")");
            return;
        }
        ++checked_;
        clipped_ += r.clipped.size();
        row = std::to_string(r.clipped.size()) + " clipped" + (r.byHost ? " (checked by zui)" : "");
        for (const std::string& line : r.clipped) row += "\n" + line;
    }

    // The layout check of the page, popup or template just pictured, told and kept with its index row.
    void LayoutTest(HWND window, const std::string& what) {
        if (!layoutTest_) return;
        const std::vector<std::string> faults = LayoutFaults(window);
        PrintLayoutTest(what, faults);
        ++layoutChecked_;
        layoutFaults_ += faults.size();
        std::string& row = entries_.back().layout;
        row = std::to_string(faults.size()) + " faults";
        for (const std::string& line : faults) row += "\n" + line;
    }

    // Presses every push button of the window that may open a popup; its popup is pictured and cancelled.
    void Popups(HWND window, const std::string& where, int depth) {
        if (depth >= kMaxDepth) return;
        PressButtons(window, where, depth, Buttons(window));
        if (depth > 0 || !IsWindow(window)) return;
        // A page's buttons that wait for a check box: each box ticked, the buttons it enabled pressed, the
        // box cleared again.
        for (const auto& c : automation::ListControls(window)) {
            const DWORD type = c.style & 0xF;
            if (c.className != u"Button" || (type != BS_AUTOCHECKBOX && type != BS_CHECKBOX)) continue;
            if (!IsWindow(c.hwnd) || !IsWindowVisible(c.hwnd) || !IsWindowEnabled(c.hwnd)) continue;
            if (SendMessageW(c.hwnd, BM_GETCHECK, 0, 0) != BST_UNCHECKED) continue;
            std::vector<std::pair<HWND, int>> waiting;
            for (const auto& b : Buttons(window))
                if (IsWindowVisible(b.first) && !IsWindowEnabled(b.first)) waiting.push_back(b);
            const std::string box = where + " with " + std::to_string(c.id) + " \"" + Escape(c.text) + "\" ticked";
            Toggle(c.hwnd, BST_CHECKED, box, depth);
            if (!IsWindow(window)) return;
            PressButtons(window, box, depth, waiting);
            if (!IsWindow(window)) return;
            if (IsWindow(c.hwnd) && IsWindowEnabled(c.hwnd)) Toggle(c.hwnd, BST_UNCHECKED, box, depth);
            if (!IsWindow(window)) return;
        }
    }

    // The push buttons of the window that may open a popup.
    static std::vector<std::pair<HWND, int>> Buttons(HWND window) {
        std::vector<std::pair<HWND, int>> buttons;
        for (const auto& c : automation::ListControls(window)) {
            const DWORD type = c.style & 0xF;
            if (c.className != u"Button" || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW))
                continue;
            if (c.id == IDOK || c.id == IDCANCEL || c.id == IDHELP || c.id == IDC_PROPSHEET_APPLY) continue;
            buttons.push_back({c.hwnd, c.id});
        }
        return buttons;
    }

    // A check box set as a person clicks it; a popup it opens is pictured and cancelled.
    void Toggle(HWND box, UINT state, const std::string& opener, int depth) {
        opener_ = opener;
        automation::AnswerNextDialog([this, opener, depth](HWND popup) { Popup(popup, opener, depth + 1); });
        automation::Check(box, state);
        automation::Pump();
        automation::DropDialogAnswers();
    }

    void PressButtons(HWND window, const std::string& where, int depth,
                      const std::vector<std::pair<HWND, int>>& buttons) {
        for (const auto& [button, id] : buttons) {
            if (!IsWindow(button) || !IsWindowVisible(button) || !IsWindowEnabled(button)) continue;
            const std::string opener =
                where + " button " + std::to_string(id) + " \"" + Escape(automation::TextOf(button)) + "\"";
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
        const UINT id = PopupTemplateId(popup);
        const std::string file = Save(popup, "popup-" + std::to_string(id));
        entries_.push_back({file, "popup", title, id, opener, "", "", ""});
        std::cout << "popup \"" << title << "\" " << id << " (" << opener << ") -> " << file << "\n";
        ClipTest(popup, "popup \"" + title + "\" " + std::to_string(id));
        LayoutTest(popup, "popup \"" + title + "\" " + std::to_string(id));
        if (!automation::SheetPage(popup)) Popups(popup, "popup \"" + title + "\"", depth);
        opener_ = opener;
        // Cancel, as a person looking only; a popup without a usable Cancel is cancelled by its loop.
        HWND cancel = GetDlgItem(popup, IDCANCEL);
        if (automation::IsOpen(popup) && cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel))
            automation::Click(cancel);
    }

    std::string dir_;
    std::vector<Entry> entries_;
    std::string opener_;
    bool clipTest_ = false, layoutTest_ = false;
    size_t clipped_ = 0, checked_ = 0, layoutFaults_ = 0, layoutChecked_ = 0;
    int saved_ = 0;
    bool failed_ = false;
};

// Pictures the pages and popups of one printer into DIR; with the check, runs it on each of them.
int PictureSheets(const std::string& dir, const std::string& printer, bool clipTest, bool layoutTest,
                  size_t* pictures = nullptr, size_t* clipped = nullptr) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        std::cerr << "zui: cannot make the folder " << dir << (ec ? ": " + ec.message() : "") << "\n";
        return 1;
    }
    SetClipTestPrinter(Wide(printer));
    HANDLE h = OpenNamedPrinter(printer, true);
    if (!h) return 1;
    std::u16string name = Wide(printer);
    Gallery gallery(dir, clipTest, layoutTest);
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
    if (clipTest) {
        std::cout << "cliptest: " << gallery.clipped() << " clipped texts on " << gallery.checked()
                  << " pages and popups checked\n";
        if (clipped) *clipped = gallery.clipped();
    }
    if (layoutTest)
        std::cout << "layouttest: " << gallery.layoutFaults() << " faults on " << gallery.layoutChecked()
                  << " pages and popups checked\n";
    if (pictures) *pictures = gallery.pictures();
    return gallery.failed() || (clipTest && gallery.clipped()) || (layoutTest && gallery.layoutFaults()) ? 1 : 0;
}

// The name of a model variant: its folder's for a file ZELTOR_D.ZPD (as the build lays variants out),
// else the file's own stem.
std::string VariantName(const fs::path& model) {
    return model.filename() == "ZELTOR_D.ZPD" && model.has_parent_path() ? model.parent_path().filename().string()
                                                                         : model.stem().string();
}

// A driver folder of the printer's driver with the given model data, installed as a printer of its
// own ("BASE (NAME)"); "" when it cannot be made (told).
std::string InstallVariant(const std::string& base, const fs::path& model) {
    std::error_code ec;
    if (!fs::is_regular_file(model, ec)) {
        std::cerr << "zui: no model-data file " << model.string() << "\n";
        return "";
    }
    HANDLE h = OpenNamedPrinter(base, false);
    if (!h) return "";
    std::string from = Narrow(DriverFolder(h));
    ClosePrinter(h);
    std::replace(from.begin(), from.end(), '\\', '/');
    WCHAR rootText[MAX_PATH] = {};
    // The variant's folder lies in the machine root, beside its printers.
    const DWORD n = GetEnvironmentVariableW(u"ZELTOR_ROOT", rootText, MAX_PATH);
    const fs::path root = n && n < MAX_PATH ? fs::path(Narrow(rootText)) : fs::temp_directory_path();
    const std::string name = VariantName(model);
    const fs::path folder = root / "variants" / name;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, ec);
    // The libraries are linked, not copied: only the model data differs.
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".DLL" && ext != ".ZPD" && ext != ".ZSF") continue;
        if (entry.path().filename() == "ZELTOR_D.ZPD") continue;
        fs::create_symlink(fs::absolute(entry.path()), folder / entry.path().filename(), ec);
        if (ec) fs::copy_file(entry.path(), folder / entry.path().filename(), ec);
    }
    fs::copy_file(model, folder / "ZELTOR_D.ZPD", fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::cerr << "zui: cannot make the driver folder " << folder.string() << ": " << ec.message() << "\n";
        return "";
    }
    const std::string printer = base + " (" + name + ")";
    const std::string f = folder.string() + "/";
    // Installed by an earlier run, the printer keeps this folder, whose model data was just put back.
    if (!PlatInstallPrinter(Wide(printer).c_str(), u"ZELTOR TL8810 PCL XL", Wide(f).c_str(), u"LPT1:", nullptr) &&
        GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
        std::cerr << "zui: cannot install the printer " << printer << " (" << ztool::ErrorText(GetLastError()) << ")\n";
        return "";
    }
    return printer;
}

// The model variants the build compiled beside zui: bin/variants/NAME/ZELTOR_D.ZPD, by name.
std::vector<fs::path> BuiltVariants() {
    WCHAR self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path dir = fs::path(Narrow(self)).parent_path() / "variants";
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (fs::is_regular_file(entry.path() / "ZELTOR_D.ZPD", ec)) found.push_back(entry.path() / "ZELTOR_D.ZPD");
    std::sort(found.begin(), found.end());
    return found;
}

// What a variant shows, from the first comment lines of its source beside the compiled file.
std::string VariantAbout(const fs::path& model) {
    std::ifstream in(model.parent_path() / "about.txt");
    std::string about, line;
    while (std::getline(in, line)) about += (about.empty() ? "" : " ") + line;
    return about;
}

// Every variant pictured in a child zui of its own (each loads its own driver folder afresh), with
// DIR/index.html naming each variant, what it shows and its pictures.
int PictureVariants(const std::string& dir, const std::string& printer, bool clipTest, bool layoutTest, char* self) {
    std::vector<std::pair<std::string, fs::path>> runs{{"default", {}}};
    for (const fs::path& model : BuiltVariants()) runs.push_back({VariantName(model), model});
    if (runs.size() == 1) std::cerr << "zui: no model variants beside zui (bin/variants/)\n";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ofstream index(fs::path(dir) / "index.html");
    index << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Model variants of " << Html(printer)
          << "</title></head>\n<body><h1>Model variants of " << Html(printer) << "</h1>\n<ul>\n";
    int status = 0;
    for (const auto& [name, model] : runs) {
        std::vector<std::string> args{self, "gallery", (fs::path(dir) / name).string(), printer};
        if (!model.empty()) args.insert(args.end(), {"--model", model.string()});
        if (clipTest) args.push_back("--cliptest");
        if (layoutTest) args.push_back("--layouttest");
        std::string command;
        for (const std::string& a : args) {
            std::string quoted = "'";
            for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            command += quoted + "' ";
        }
        std::cout << "variant " << name << "\n" << std::flush;
        const int rc = std::system(command.c_str());
        if (rc != 0) status = 1;
        index << "<li><a href=\"" << Html(name) << "/index.html\">" << Html(name)
              << "</a>: " << Html(model.empty() ? std::string("the default model") : VariantAbout(model))
              << (rc != 0 ? " <b>(" + std::string(clipTest || layoutTest ? "faults found or a failure" : "a failure") +
                                ")</b>"
                          : "")
              << "</li>\n";
    }
    index << "</ul>\n</body></html>\n";
    return status;
}

}  // namespace

int GalleryCommand(int argc, char** argv) {
    std::vector<std::string> args;
    bool clipTest = false, layoutTest = false, variants = false;
    std::string model;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return GalleryUsage(std::cout), 0;
        if (a == "--cliptest") {
            clipTest = true;
        } else if (a == "--layouttest") {
            layoutTest = true;
        } else if (a == "--variants") {
            variants = true;
        } else if (a == "--model") {
            if (i + 1 >= argc) {
                std::cerr << "zui: --model needs a model-data file\n";
                return GalleryUsage(std::cerr), 2;
            }
            model = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            std::cerr << "zui: unknown argument " << a << "\n";
            return GalleryUsage(std::cerr), 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.empty() || args.size() > 2) {
        std::cerr << "zui: gallery needs a folder" << (args.size() > 2 ? " and at most one printer" : "") << "\n";
        return GalleryUsage(std::cerr), 2;
    }
    if (variants && !model.empty()) {
        std::cerr << "zui: give --model or --variants, not both\n";
        return GalleryUsage(std::cerr), 2;
    }
    const std::string dir = args[0];
    std::string printer = args.size() > 1 ? args[1] : kDefaultPrinter;
    if (variants) return PictureVariants(dir, printer, clipTest, layoutTest, argv[0]);
    if (!model.empty()) {
        printer = InstallVariant(printer, model);
        if (printer.empty()) return 1;
    }
    return PictureSheets(dir, printer, clipTest, layoutTest);
}

void GalleryUsage(std::ostream& out) {
    out << "usage: zui gallery DIR [PRINTER] [--model FILE | --variants] [--cliptest] [--layouttest]\n"
           "  saves every page of the printer's document and printer sheets, every popup that a page's\n"
           "  buttons open (opened by its button, pictured, cancelled) and every other template of the\n"
           "  driver's dialog library (opened on its own) as PNG pictures in DIR, with DIR/index.html\n"
           "  listing each picture's title, template id and what opens it.\n"
           "  PRINTER defaults to \""
        << kDefaultPrinter
        << "\", the printer zprint installs.\n"
           "  --model FILE pictures a model variant: the printer's driver with the model-data file FILE\n"
           "  (such as build/bin/variants/NAME/ZELTOR_D.ZPD), installed as \"PRINTER (NAME)\".\n"
           "  --variants pictures the default model and every variant the build compiled, each in DIR/NAME,\n"
           "  with DIR/index.html naming each variant and what it shows.\n"
           "  --cliptest runs the driver's clipped-text check on every page and popup and prints each text\n"
           "  it finds clipped (its \"ClipTest\" value set, left Shift, Ctrl and Alt held, help asked; on a\n"
           "  popup whose help asks for no check zui runs the driver's check itself); any clipped text makes\n"
           "  the exit code 1.\n"
           "  --layouttest reports on every page and popup each list, list view, combo list or tab\n"
           "  row whose content overflows with no scroll bar or arrows to reach it, and each control that lies\n"
           "  outside its dialog or on top of another; any fault makes the exit code 1.\n";
}

}  // namespace zui

// zui: shows the dialog templates of a driver library as a person would see them. `show` opens one
// template as a modeless dialog (its procedure only accepts WM_INITDIALOG), lists each control with its
// id, class, text and rectangle in dialog client pixels, and saves the dialog with its controls as a PNG
// picture; `list` names the library's dialog templates; `sheet`, `docprops` and `printerprops` open and
// drive property sheets (the steps, shared with zprint, are tools/common/steps.cpp); `gallery` saves
// every page and popup of a printer's sheets; `preview` saves the preview pane's picture for given
// settings.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "error_text.h"
#include "gallery.h"
#include "preview.h"
#include "sheets.h"
#include "steps.h"
#include "template_view.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/codepage.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

using ztool::Narrow;
using ztool::Wide;

void Usage(std::ostream& out) {
    out << "usage: zui show --module FILE --dialog ID [--png FILE]\n"
           "       zui list --module FILE\n"
           "  FILE is a driver library (a bare name is looked for beside zui); ID is a template's\n"
           "  number or name. show lists the controls (id, class, text, rectangle in dialog pixels)\n"
           "  and with --png saves the dialog as a picture. Exit codes: 0 done, 1 failed, 2 bad usage.\n";
    zui::SheetUsage(out);
    zui::GalleryUsage(out);
    zui::PreviewUsage(out);
}

int Bad(const std::string& what) {
    std::cerr << "zui: " << what << "\n";
    Usage(std::cerr);
    return 2;
}

HMODULE Load(const std::string& module) {
    std::u16string path = Wide(module);
    if (module.find('/') == std::string::npos && module.find('\\') == std::string::npos) {
        WCHAR self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::u16string dir(self);
        const size_t slash = dir.find_last_of(u"/\\");
        if (slash != std::u16string::npos) path = dir.substr(0, slash + 1) + path;
    }
    return LoadLibraryW(path.c_str());
}

BOOL CALLBACK Name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR) {
    if (IS_INTRESOURCE(name))
        std::cout << reinterpret_cast<ULONG_PTR>(name) << "\n";
    else
        std::cout << Narrow(name) << "\n";
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "sheet" || std::string(argv[1]) == "docprops" ||
                     std::string(argv[1]) == "printerprops"))
        return zui::SheetCommand(argc, argv, Load);
    if (argc > 1 && std::string(argv[1]) == "preview") return zui::PreviewCommand(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "gallery") return zui::GalleryCommand(argc, argv);
    std::string command, module, dialog, png;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            Usage(std::cout);
            return 0;
        }
        if (a == "--module" || a == "--dialog" || a == "--png") {
            if (!value(a == "--module" ? module : a == "--dialog" ? dialog : png)) return Bad(a + " needs a value");
        } else if (command.empty() && (a == "show" || a == "list")) {
            command = a;
        } else {
            return Bad("unknown argument " + a);
        }
    }
    if (command.empty()) return Bad("give a command: show, list, sheet, docprops, printerprops, gallery or preview");
    if (module.empty()) return Bad(command + " needs --module");
    if (command == "show" && dialog.empty()) return Bad("show needs --dialog");
    // A template's number is a resource id: 1 to 65535 (a larger number would name another template).
    const bool numeric = !dialog.empty() && dialog.find_first_not_of("0123456789") == std::string::npos;
    int number = 0;
    if (numeric && (!zui::ParseId(dialog, number) || number == 0))
        return Bad("--dialog " + dialog + ": a template's number is 1 to 65535");
    HMODULE lib = Load(module);
    if (!lib) {
        std::cerr << "zui: cannot load " << module << " (" << ztool::ErrorText(GetLastError()) << ")\n";
        return 1;
    }
    if (command == "list") {
        if (!EnumResourceNamesW(lib, RT_DIALOG, Name, 0)) {
            std::cerr << "zui: " << module << " has no dialog templates\n";
            return 1;
        }
        return 0;
    }
    const std::u16string name = Wide(dialog);
    LPCWSTR id = numeric ? MAKEINTRESOURCEW(number) : name.c_str();
    zui::TemplateView view;
    if (!zui::OpenTemplate(lib, id, view)) {
        std::cerr << "zui: cannot open dialog " << dialog << " of " << module << " ("
                  << ztool::ErrorText(GetLastError()) << ")\n";
        return 1;
    }
    HWND dlg = view.dialog;
    RECT client{};
    GetClientRect(dlg, &client);
    std::cout << "dialog " << dialog << " \"" << zui::Escape(automation::TextOf(dlg)) << "\" " << client.right << "x"
              << client.bottom << "\n";
    for (const auto& c : automation::ListControls(dlg)) {
        std::cout << std::string(static_cast<size_t>(c.depth) * 2, ' ') << c.id << " " << Narrow(c.className) << " \""
                  << zui::Escape(c.text) << "\" " << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                  << c.rect.bottom << "\n";
    }
    int status = 0;
    if (!png.empty()) {
        std::string error;
        if (!automation::SavePng(dlg, png, &error)) {
            std::cerr << "zui: cannot save " << png << ": " << error << "\n";
            status = 1;
        }
    }
    view.Close();
    return status;
}

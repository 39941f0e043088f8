// zui's property sheets: a sheet built from page templates (and page procedures) of a library, and the
// document and printer properties of an installed printer, each driven as a person would (steps.cpp).
#include "sheets.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <vector>

#include "atomic_file.h"
#include "cliptest.h"
#include "option_item_host.h"
#include "error_text.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/files.h"
#include "win/modules.h"
#include "win/prsht.h"
#include "win/spooler.h"

namespace zui {
namespace {

using ztool::Narrow;
using ztool::Wide;

// The procedure for pages that name none. Returning TRUE for WM_INITDIALOG lets the dialog manager
// set the first focus, and FALSE for the rest leaves messages to its default handling.
INT_PTR CALLBACK Accept(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A whole file of the host's own file system; empty when it cannot be read.
std::string HostFile(const std::string& path) {
    // Binary mode keeps the bytes as they are, which matters because a saved DEVMODE is read
    // through here.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// What SheetCommand gathered from the arguments; the functions that run sheets only read it. pages
// and procs are matched by position, and procs may be shorter or hold empty entries. The meaning
// of module depends on the printer: without one it is the library itself, with one it is a file
// name inside the driver's folder.
struct Options {
    std::string module, printer;
    std::vector<std::string> pages, procs;
    std::vector<Step> steps;
    std::string save;     // docprops: where the DEVMODE that OK returned is written
    std::string devmode;  // docprops: the DEVMODE an application opens the sheet with
    int hostKind = 0;     // sheet with a printer: the pages on a context a host built (1 or 2)
};

// The pages (templates of `lib`, procedures of `procs`, each given `param`) in a sheet of their own.
int RunLibrarySheet(HMODULE lib, const Options& o, HMODULE procs = nullptr, LPARAM param = 0) {
    // Without a separate procedure library, the one that holds the templates supplies the
    // procedures too.
    if (!procs) procs = lib;
    std::vector<PROPSHEETPAGEW> records;
    std::vector<std::u16string> names;
    // Needed for correctness, not speed: the page records keep pointers to the characters of these
    // strings. If the vector grew by moving them, a short name stored inside its string object
    // would leave a dangling pointer.
    names.reserve(o.pages.size());
    for (size_t i = 0; i < o.pages.size(); ++i) {
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof p;
        p.hInstance = lib;
        int id = 0;
        names.push_back(Wide(o.pages[i]));
        // A page that parses as a number is used as a resource id, anything else as a template
        // name.
        p.pszTemplate = ParseId(o.pages[i], id) ? MAKEINTRESOURCEW(id) : names.back().c_str();
        p.pfnDlgProc = Accept;
        p.lParam = param;
        // A page past the end of the list, or with an empty entry, keeps Accept: for "A,,B" the
        // second page does.
        if (i < o.procs.size() && !o.procs[i].empty()) {
            auto proc = reinterpret_cast<DLGPROC>(GetProcAddress(procs, o.procs[i].c_str()));
            if (!proc) {
                std::cerr << "zui: the library has no page procedure " << o.procs[i] << "\n";
                return 1;
            }
            p.pfnDlgProc = proc;
        }
        records.push_back(p);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE says that the pages come as an array of records, not handles. PSH_MODELESS
    // makes PropertySheetW return the sheet's window at once, so the steps can be run on it from
    // here.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.pszCaption = u"Pages";
    header.nPages = static_cast<UINT>(records.size());
    header.ppsp = records.data();
    SetLastError(0);
    const INT_PTR made = PropertySheetW(&header);
    if (made == -1 || made == 0) {
        std::cerr << "zui: cannot open the pages (" << ztool::ErrorText(GetLastError()) << ")\n";
        return 1;
    }
    HWND sheet = reinterpret_cast<HWND>(made);
    bool ok = false;
    {
        // The inner block ends the runner's life before the sheet is asked for its result and
        // destroyed.
        Runner runner(o.steps, true);
        ok = runner.RunSheet(sheet);
    }
    // Has to be asked while the window still exists. A modeless sheet is not destroyed by its own
    // buttons, so that is done here on success and failure alike.
    const INT_PTR result = SendMessageW(sheet, PSM_GETRESULT, 0, 0);
    DestroyWindow(sheet);
    if (ok) std::cout << "result " << (result > 0 ? "applied" : "cancelled") << "\n";
    return ok ? 0 : 1;
}

// The sheet session the printer's own pages were made with: the page record a page keeps as its
// parameter carries it as its lParam, as the user-interface core's pages get it.
LPARAM SheetSession(HWND sheet) {
    // Walks the sheet's pages and returns the first page parameter that is not zero, or 0 when no
    // page has one.
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The result is null for a page whose window has not been created yet, and such pages are
        // passed over.
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(i), 0));
        // Relies on the driver's page procedures storing the address of their PROPSHEETPAGE under
        // DWLP_USER. The cast is not checked, so this may only be used on sheets whose pages do
        // so.
        const auto* record =
            page ? reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
        if (record && record->lParam) return record->lParam;
    }
    return 0;
}

// Declared ahead because RunSessionSheet calls it before its definition. prepare runs on the open
// sheet before the steps; if it returns false the steps are skipped and the run counts as failed.
int RunPrinterSheet(const Options& o, bool document, const std::function<bool(HWND)>& prepare = {});

// sheet with a printer and --host-context: the pages on a context a host of the common property
// sheet built from its option items, on the printer's default settings; each item the pages changed
// is listed after the steps.
int RunHostContextSheet(const Options& o, HMODULE templates, HMODULE procs) {
    HANDLE h = OpenNamedPrinter(o.printer, false);
    if (!h) return 1;
    std::u16string name = Wide(o.printer);
    DevModeWork work{};
    const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
    // The size must match exactly, because the driver fills work.DevMode in place and a larger
    // DEVMODE would run past it. The || makes sure the filling call happens only after the size
    // has matched.
    if (size != static_cast<LONG>(sizeof(DriverDevMode)) ||
        DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(&work.DevMode), nullptr,
                            DM_OUT_BUFFER) != IDOK) {
        std::cerr << "zui: the printer's driver gives no settings of its own kind for a host context\n";
        ClosePrinter(h);
        return 1;
    }
    work.DevModeExt.DevOption.nDisplayConstMsg = 1;
    // Has to live until the sheet has closed, since each page gets its context as a parameter, and
    // until the changed items have been listed below.
    ztool::OptionItemHost host(static_cast<BYTE>(o.hostKind), h, work, {u"Letter", u"A4", u"A3", u"Custom Size"},
                               {u"Auto Select", u"Tray 1", u"Tray 2"}, {u"Plain", u"Transparency"});
    // Returns once the steps are done and the sheet is destroyed, so the items read below are in
    // their final state.
    const int status = RunLibrarySheet(templates, o, procs, host.context());
    for (const OPTITEM& item : host.items())
        if (item.Flags & OPTIF_CHANGED)
            std::cout << "host item " << (item.DMPubID ? std::to_string(item.DMPubID) : std::string("464")) << " "
                      << Narrow(host.SelText(item)) << "\n";
    // Stops at the first apply, so the line is printed once however often the pages applied.
    for (const auto& heard : host.heard())
        if (heard.reason == CPSUICB_REASON_APPLYNOW) {
            std::cout << "host heard apply\n";
            break;
        }
    ClosePrinter(h);
    return status;
}

// sheet with a printer: the pages (templates of the printer's template library, procedures of its
// procedure library) open on the printer's document sheet, after its own pages, the first shown.
int RunSessionSheet(const Options& o) {
    SetClipTestPrinter(Wide(o.printer));
    // Opened only to learn the driver's folder; the functions that show the sheet open the printer
    // again for themselves.
    HANDLE h = OpenNamedPrinter(o.printer, false);
    if (!h) return 1;
    const std::u16string folder = DriverFolder(h);
    ClosePrinter(h);
    HMODULE templates = LoadLibraryW((folder + Wide(o.module.empty() ? "ZELTOR_S.DLL" : o.module)).c_str());
    HMODULE procs = LoadLibraryW((folder + u"ZELTOR_U.DLL").c_str());
    // Each return after the two loads goes through here. The libraries may be freed only once the
    // sheet has closed, because the page procedures and templates live in them.
    const auto done = [&](int status) {
        if (procs) FreeLibrary(procs);
        if (templates) FreeLibrary(templates);
        return status;
    };
    if (!templates || !procs) {
        std::cerr << "zui: cannot load the printer's " << (templates ? "ZELTOR_U.DLL" : "template library") << " from "
                  << Narrow(folder) << "\n";
        return done(1);
    }
    // All procedures are looked up before a sheet opens, so a wrong name fails with nothing on
    // screen. Accept is no fallback here: a page without a procedure is an error.
    std::vector<DLGPROC> pageProcs;
    for (size_t i = 0; i < o.pages.size(); ++i) {
        const std::string name = i < o.procs.size() ? o.procs[i] : "";
        auto proc = reinterpret_cast<DLGPROC>(name.empty() ? nullptr : GetProcAddress(procs, name.c_str()));
        if (!proc) {
            std::cerr << "zui: "
                      << (name.empty() ? "page " + o.pages[i] + " needs a procedure (--procs)"
                                       : "the printer's ZELTOR_U.DLL has no page procedure " + name)
                      << "\n";
            return done(1);
        }
        pageProcs.push_back(proc);
    }
    // The lookup above has then served only as a check, as RunLibrarySheet finds the procedures
    // again by name.
    if (o.hostKind) return done(RunHostContextSheet(o, templates, procs));
    // Given its full size here and never resized, because the page records point into these
    // strings. It also outlives the RunPrinterSheet call during which they are used.
    std::vector<std::u16string> names(o.pages.size());
    bool added = true;
    // Passed to RunPrinterSheet as its prepare function, so it runs on the printer's open sheet
    // before the first step.
    const auto addPages = [&](HWND sheet) {
        // Taken before any page is added, so it can come only from the driver's own pages.
        const LPARAM session = SheetSession(sheet);
        if (!session) {
            std::cerr << "zui: the printer's sheet has no session to open the pages on\n";
            // The assignment is also the value returned: it notes the failure for the final status
            // and tells the caller to skip the steps.
            return added = false;
        }
        HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        // The number of tabs before adding is the index of the first new page: with three pages of
        // the driver's own, at 0 to 2, the first added one is at 3.
        const int first = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
        for (size_t i = 0; i < o.pages.size() && added; ++i) {
            PROPSHEETPAGEW p{};
            p.dwSize = sizeof p;
            p.hInstance = templates;
            int id = 0;
            names[i] = Wide(o.pages[i]);
            p.pszTemplate = ParseId(o.pages[i], id) ? MAKEINTRESOURCEW(id) : names[i].c_str();
            p.pfnDlgProc = pageProcs[i];
            p.lParam = session;
            HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
            // Both creating the page and adding it must succeed; the first failure ends the loop.
            added = page && SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page));
            if (!added) std::cerr << "zui: the printer's sheet did not take page " << o.pages[i] << "\n";
        }
        // Shows the first added page, so the steps begin there and not on the driver's page.
        if (added) SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(first), 0);
        return added;
    };
    const int status = RunPrinterSheet(o, true, addPages);
    return done(added ? status : 1);
}

// Opens the document properties or the printer properties of an installed printer and runs the
// steps on them. Both calls block until their sheet closes, so the steps run in a handler
// registered before the call, and the captured variables carry the outcome back here.
int RunPrinterSheet(const Options& o, bool document, const std::function<bool(HWND)>& prepare) {
    SetClipTestPrinter(Wide(o.printer));
    // Full access is asked for only for the printer properties, as those change the printer
    // itself.
    HANDLE h = OpenNamedPrinter(o.printer, !document);
    if (!h) return 1;
    // A driver may open its sheets without a library it lacks, with less on them: say so.
    const std::string missing = MissingDriverFile(h);
    if (!missing.empty()) std::cerr << "zui: the driver's file " << missing << " is missing\n";
    std::u16string name = Wide(o.printer);
    // These tell two failures apart: shown stays false when no sheet appeared, and driven turns
    // false when the preparation or a step failed.
    bool driven = true, shown = false;
    std::string closedBy;
    // Watching from before the sheet opens: its first page may already show a message box.
    Runner runner(o.steps, true);
    automation::AnswerNextDialog([&](HWND sheet) {
        shown = true;
        if (prepare && !prepare(sheet)) {
            driven = false;
            return;
        }
        driven = runner.RunSheet(sheet);
        // Kept because PrinterProperties reports only whether the sheet could be opened, not which
        // button closed it.
        closedBy = runner.closedBy();
    });
    int status = 0;
    if (document) {
        SetLastError(0);
        // Asks only for the size. A driver that cannot give it would not open the sheet either, so
        // its failure is reported here.
        const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
        if (size <= 0) {
            std::cerr << "zui: the printer's driver gives no document properties (" << DriverFailure(h, GetLastError())
                      << ")\n";
            status = 1;
        } else {
            std::vector<BYTE> out(static_cast<size_t>(size));
            std::vector<BYTE> in;
            // Without a file the buffer stays empty, and below that means a null pointer and no
            // DM_IN_BUFFER: the sheet then opens on the printer's own settings. SheetCommand has
            // already checked that a given file is at least as long as a DEVMODEW.
            if (!o.devmode.empty()) {
                const std::string bytes = HostFile(o.devmode);
                in.assign(bytes.begin(), bytes.end());
            }
            SetLastError(0);
            const LONG r = DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                               in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                                               DM_OUT_BUFFER | DM_PROMPT | (in.empty() ? 0 : DM_IN_BUFFER));
            // Negative means an error. Otherwise the value is the button, IDOK or IDCANCEL, and
            // the output buffer is read only after IDOK.
            if (r < 0) {
                std::cerr << "zui: the document properties did not open (" << DriverFailure(h, GetLastError()) << ")\n";
                status = 1;
            } else if (shown && driven) {
                const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
                std::cout << "result " << (r == IDOK ? "ok" : "cancelled") << "\n";
                if (r == IDOK)
                    std::cout << "orientation " << dm->dmOrientation << " paper " << dm->dmPaperSize << " copies "
                              << dm->dmCopies << "\n";
                // The steps may include OK and the sheet still end otherwise, for example when it
                // was cancelled first. That counts as bad usage, code 2, and leaves the file
                // alone.
                if (!o.save.empty() && r != IDOK) {
                    std::cerr << "zui: --save " << o.save << ": nothing written, the sheet was not closed with OK\n";
                    status = 2;
                } else if (!o.save.empty()) {
                    // The DEVMODE as an application keeps it: its own sizes, within what the driver filled.
                    const size_t bytes =
                        std::min<size_t>(out.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
                    std::string why;
                    // A dmSize below the standard structure is refused before anything is written;
                    // why is then still empty, and that selects the message below.
                    if (dm->dmSize < sizeof(DEVMODEW) || !ztool::WriteFileAtomic(o.save, out.data(), bytes, &why)) {
                        std::cerr << "zui: --save " << o.save << ": " << (why.empty() ? "no DEVMODE to save" : why)
                                  << "\n";
                        status = 1;
                    }
                }
            }
        }
    } else {
        SetLastError(0);
        if (!PrinterProperties(nullptr, h)) {
            std::cerr << "zui: the printer properties did not open (" << DriverFailure(h, GetLastError()) << ")\n";
            status = 1;
        } else if (shown && driven) {
            std::cout << "result " << (closedBy == "ok" ? "ok" : "cancelled") << "\n";
        }
    }
    // The handler refers to locals of this function, so it must not stay registered if no sheet
    // appeared to use it.
    automation::ClearAnswers();
    ClosePrinter(h);
    if (status == 0 && (!shown || !driven)) status = 1;
    if (status == 0 && !shown) std::cerr << "zui: the printer's driver showed no sheet\n";
    return status;
}

// Empty entries are kept so that positions still match between --pages and --procs: "a,,b" gives
// three entries and "a," gives two. An empty string gives one empty entry.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = s.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(s.substr(start, comma - start));
    out.push_back(s.substr(start));
    return out;
}

// Returns the exit code for bad usage, so a caller can report and leave in one statement.
int Bad(const std::string& what) {
    std::cerr << "zui: " << what << "\n";
    SheetUsage(std::cerr);
    return 2;
}

}  // namespace

// The caller closes the handle. When full access is refused, the printer is opened with default
// access instead, so a user without administration rights can still see the sheet. Null means that
// the error has already been printed.
HANDLE OpenNamedPrinter(const std::string& printer, bool administer) {
    std::u16string name = Wide(printer);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (administer && OpenPrinterW(name.data(), &h, &admin)) return h;
    // Clears the error left by the refused first attempt, so the message speaks of the second one.
    SetLastError(0);
    if (OpenPrinterW(name.data(), &h, nullptr)) return h;
    std::cerr << "zui: no printer " << printer << " (" << ztool::ErrorText(GetLastError()) << ")\n";
    return nullptr;
}

namespace {
// The printer's own driver files as its driver names them.
std::vector<std::u16string> DriverFiles(HANDLE printer) {
    DWORD needed = 0;
    // Called without a buffer to learn the size. The second call fills it, and a failure of either
    // gives an empty list.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    std::vector<std::u16string> files;
    // The order matters, because FolderOf takes the folder of the first entry. The pointers lead
    // into the local buffer, so the names are copied out before it goes.
    for (LPWSTR file : {info->pConfigFile, info->pDriverPath, info->pDataFile})
        if (file && *file) files.emplace_back(file);
    return files;
}

// The folder of the first of the driver's files, with its separator.
std::u16string FolderOf(const std::vector<std::u16string>& files) {
    // When the name has no separator, npos + 1 wraps to 0 and the folder is empty.
    return files.empty() ? u"" : files[0].substr(0, files[0].find_last_of(u"\\/") + 1);
}
}  // namespace

// Empty when the driver's files cannot be learned; a library name joined to it is then a bare
// name.
std::u16string DriverFolder(HANDLE printer) { return FolderOf(DriverFiles(printer)); }

std::string MissingDriverFile(HANDLE printer) {
    // The printer's own files, and the libraries its user-interface core loads from the same folder.
    std::vector<std::u16string> files = DriverFiles(printer);
    // Without the driver's own files there is no folder to look in, and nothing is reported
    // missing.
    if (!files.empty()) {
        const std::u16string folder = FolderOf(files);
        for (const char16_t* name : {u"ZELTOR_U.DLL", u"ZELTOR_S.DLL", u"ZELTOR_R.DLL"}) files.push_back(folder + name);
    }
    // Reports the first file whose attributes cannot be read, the driver's own files before the
    // added libraries; an empty result means that all were found.
    for (const std::u16string& file : files)
        if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return Narrow(file);
    return "";
}

// Takes the error as a value, read by the caller beforehand, because the search for a missing file
// makes system calls that can replace the last error.
std::string DriverFailure(HANDLE printer, DWORD error) {
    const std::string missing = MissingDriverFile(printer);
    return ztool::ErrorText(error) + (missing.empty() ? "" : "; the driver's file " + missing + " is missing");
}

// Reads the arguments, refuses combinations that cannot work, and only then opens anything. A
// sheet with a printer goes to RunSessionSheet, one without to RunLibrarySheet, and the other two
// commands to RunPrinterSheet. The load function is the caller's way of finding a library and is
// used only for a sheet without a printer.
int SheetCommand(int argc, char** argv, HMODULE (*load)(const std::string&)) {
    const std::string command = argv[1];
    Options o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return SheetUsage(std::cout), 0;
        if (a.rfind("--", 0) != 0) {
            if (!o.printer.empty()) return Bad("unexpected argument " + a + " (one printer only)");
            o.printer = a;
            continue;
        }
        bool takesValue = true;
        const bool step = StepTakesValue(a.substr(2), takesValue);
        // A step without a value has to be handled before the next argument is taken as one, or it
        // would swallow the option that follows.
        if (step && !takesValue) {
            std::string why;
            ParseStep(a.substr(2), "", a, o.steps, why);
            continue;
        }
        if (i + 1 >= argc) return Bad(a + " needs a value");
        const std::string v = argv[++i];
        std::string why;
        if (a == "--module")
            o.module = v;
        else if (a == "--host-context") {
            if (command != "sheet" || (v != "1" && v != "2"))
                return Bad("--host-context is 1 or 2, for sheet with a printer");
            // Only "1" or "2" gets this far, so the digit is the number itself; 0 remains the mark
            // for no host context.
            o.hostKind = v[0] - '0';
        } else if (a == "--pages")
            o.pages = Split(v);
        else if (a == "--procs")
            o.procs = Split(v);
        else if (a == "--save") {
            if (command != "docprops") return Bad("--save is for docprops only");
            o.save = v;
        } else if (a == "--devmode") {
            if (command != "docprops") return Bad("--devmode is for docprops only");
            // Checked while the arguments are read, so an unreadable or short file is bad usage
            // and no sheet opens. An unreadable file comes back empty and fails the same test.
            if (HostFile(v).size() < sizeof(DEVMODEW)) return Bad("--devmode " + v + ": no DEVMODE in that file");
            o.devmode = v;
        } else if (a == "--script") {
            if (!ReadScript(v, o.steps, why)) return Bad(why);
        } else if (!step) {
            // Reached only when no option name above matched, so a name that is not a step either
            // is unknown. The steps join one list in the order of the arguments, and that is the
            // order in which they run.
            return Bad("unknown argument " + a);
        } else if (!ParseStep(a.substr(2), v, a + " " + v, o.steps, why)) {
            return Bad(a + " " + v + ": " + why);
        }
    }
    // Only OK gives the settings back: a --save that no OK can serve is bad usage.
    if (!o.save.empty() && std::none_of(o.steps.begin(), o.steps.end(),
                                        [](const Step& s) { return s.kind == "press" && s.value == "ok"; }))
        return Bad("--save " + o.save + " needs --press ok: only OK gives the settings back");
    if (command == "sheet" && !o.printer.empty()) {
        if (o.pages.empty()) return Bad("sheet needs --pages");
        return RunSessionSheet(o);
    }
    // A sheet with a printer has already returned above, so this catches --host-context given
    // without one.
    if (o.hostKind && o.printer.empty()) return Bad("--host-context needs a printer");
    if (command == "sheet") {
        if (o.module.empty() || o.pages.empty()) return Bad("sheet needs --module and --pages (or a printer)");
        HMODULE lib = load(o.module);
        if (!lib) {
            std::cerr << "zui: cannot load " << o.module << " (" << ztool::ErrorText(GetLastError()) << ")\n";
            return 1;
        }
        return RunLibrarySheet(lib, o);
    }
    // Only docprops and printerprops remain from here on, and both need an installed printer.
    if (o.printer.empty()) return Bad(command + " needs a printer's name");
    if (!o.module.empty() || !o.pages.empty()) return Bad("--module and --pages are for sheet only");
    return RunPrinterSheet(o, command == "docprops");
}

void SheetUsage(std::ostream& out) {
    out << "usage: zui sheet --module FILE --pages ID[,ID...] [--procs NAME[,NAME...]] [STEP...]\n"
           "       zui sheet PRINTER --pages ID[,ID...] --procs NAME[,NAME...] [--module FILE] [--host-context 1|2]\n"
           "             [STEP...]\n"
           "       zui docprops PRINTER [STEP...] [--devmode FILE] [--save FILE]\n"
           "       zui printerprops PRINTER [STEP...]\n"
           "  sheet opens a property sheet of the library's page templates (each page's procedure is the\n"
           "  library's export of that name, with a page parameter of 0, or one that accepts everything);\n"
           "  with a PRINTER the pages (templates of the printer's ZELTOR_S.DLL or --module, procedures of\n"
           "  its ZELTOR_U.DLL) open on the printer's document sheet, on its session, the first one shown;\n"
           "  with --host-context they open in a sheet of their own on a context of that kind that a host\n"
           "  of the common property sheet built from its option items, and each host item they changed is\n"
           "  listed (\"host item DMPUB-NUMBER PARAMETER\") with \"host heard apply\" after an apply;\n"
           "  docprops and printerprops open the installed printer's document and printer properties\n"
           "  through its driver.\n";
    // The steps have their own help text, placed between the commands and the closing notes.
    StepsUsage(out);
    out << "  A sheet the steps leave open is listed (tabs and the page's controls) and cancelled; --press\n"
           "  apply presses Apply and keeps it open. docprops --devmode opens the sheet on FILE's DEVMODE, as\n"
           "  an application hands its own; --save writes the DEVMODE that OK returned to FILE (zprint\n"
           "  --devmode prints with it). Exit codes: 0 done, 1 failed, 2 bad usage.\n";
}

}  // namespace zui

// zui preview: the preview pane of a page as the printer's driver draws it. The printer's document
// properties open through its driver with the settings given (members of the settings record by their
// settings-text names, written into the DEVMODE through the user-interface library's FindOEMDevPtr and
// Prc_UpdateCmnDModeArea),
// the page is chosen, and its picture control and function view are saved as one PNG. All drawing is
// the driver's own, from the libraries of the printer's driver folder.
#include "preview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "error_text.h"
#include "oemdev.h"
#include "raster.h"
#include "settings_fields.h"
#include "sheets.h"
#include "steps.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/prsht.h"
#include "win/spooler.h"

// Declared at global scope, outside zui, because the type of the update function below names
// ::DEVMODEEXT. An incomplete type is enough, since only a null pointer is ever passed for it
// here.
struct DEVMODEEXT;

namespace zui {
namespace {

using ztool::Narrow;
using ztool::Wide;

// The pane's picture control on the document pages (1235, 1236 on the Quality pages) and the device
// pages (1104), and the function view below it.
constexpr int kPictureIds[] = {1235, 1236, 1104};
constexpr int kFunctionViewId = 1123;
// The control clicked for --view printer. With the default, paper, nothing is clicked and the page
// is captured in the view it opened with.
constexpr int kViewSwitchId = 1130;
// White rows between the picture and the function view, counted only when a function view was
// captured.
constexpr int kGap = 2;

// These two types must match the library's exports in parameters and calling convention. The
// functions are reached through GetProcAddress and a cast, so the compiler cannot notice a
// mismatch.
typedef OEMDEV*(WINAPI* PFN_FindOEMDevPtr)(DEVMODEW*);
typedef void(WINAPI* PFN_UpdateCmnDModeArea)(DEVMODEW*, OEMDEV*, ::DEVMODEEXT*, BOOL, LPCWSTR);

// A setting that passed its range check and waits to be written into the record. The field points
// into the kOemDevFields table and is not owned; long long holds both the negative kinds and the
// full unsigned 32-bit range.
struct Setting {
    const SettingsField* field;
    long long value;
};

// One "name=value" of the settings: an integer member of OEMDEV by its settings-text name.
bool ParseSetting(const std::string& item, std::vector<Setting>& out, std::string& error) {
    // The first '=' divides the item, so "a=1=2" gives the value "1=2", which the number check
    // below refuses. An item that starts with '=' has no name and is refused here.
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) return error = "\"" + item + "\" is not name=value", false;
    const std::string name = item.substr(0, eq), text = item.substr(eq + 1);
    const SettingsField* field = nullptr;
    // Only fields with a count of 1 can match, so an array member is reported as an unknown
    // setting.
    for (const SettingsField& f : kOemDevFields)
        if (f.count == 1 && name == f.pszName) field = &f;
    if (!field) return error = "no setting \"" + name + "\"", false;
    // The range follows the field's width and sign; lo stays 0 for the unsigned kinds. For SFK_U8,
    // 255 passes and 256 is refused. This matters because PreviewCommand later writes only the
    // field's own bytes and would drop the higher ones silently.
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
    // Base 0 accepts decimal, hexadecimal and octal: "16", "0x10" and "020" are all 16. Text after
    // the number leaves *end nonzero. Empty text needs its own test, because it converts to 0 with
    // nothing left over. A number too large for long long is clamped to its limit, which lies
    // outside all the ranges above.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end || v < lo || v > hi)
        return error = "\"" + text + "\" is not a value of " + name + " (" + std::to_string(lo) + " to " +
                       std::to_string(hi) + ")",
               false;
    out.push_back({field, v});
    return true;
}

// The settings: a file of name=value lines ('#' starts a comment), or the items themselves
// separated by commas or spaces.
bool ParseSettings(const std::string& arg, std::vector<Setting>& out, std::string& error) {
    std::string text = arg;
    // An argument without '=' is taken as a file name, so a path that contains '=' would be read
    // as settings instead.
    if (arg.find('=') == std::string::npos) {
        std::ifstream in(arg);
        if (!in) return error = "cannot read " + arg, false;
        std::ostringstream all;
        // Without a '#' find gives npos and substr keeps the whole line. Comments are cut only in
        // files; in items on the command line '#' is an ordinary character.
        for (std::string line; std::getline(in, line);) all << line.substr(0, line.find('#')) << "\n";
        text = all.str();
    }
    // With all separators turned into spaces the stream splits the items, and doubled commas or
    // blank lines produce nothing. Spaces around '=' are not allowed: "a = 1" becomes three items
    // and the first one fails.
    for (char& c : text)
        if (c == ',' || c == '\n' || c == '\r' || c == '\t') c = ' ';
    std::istringstream items(text);
    // Stops at the first bad item; the caller then gives up, so a partly filled list is not used.
    // A name given twice is kept twice, in order.
    for (std::string item; items >> item;)
        if (!ParseSetting(item, out, error)) return false;
    return true;
}

// Returns the code it is given, so a caller can print and leave in one statement: 0 on std::cout
// for help, 2 on std::cerr for bad usage.
int Usage(std::ostream& out, int code) {
    out << "usage:\n";
    PreviewUsage(out);
    return code;
}

// The printer's user-interface library, from its driver folder.
HMODULE LoadUiLibrary(HANDLE printer, std::string& why) {
    // The first call has no buffer and only reports the size needed; needed stays 0 when nothing
    // is reported, which the test below treats as failure.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return why = "the printer names no driver (" + ztool::ErrorText(GetLastError()) + ")", nullptr;
    const std::u16string config = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pConfigFile;
    // Keeps the folder with its separator: "C:\d\x.dll" gives "C:\d\". If there is no separator,
    // npos + 1 wraps to 0 and the bare library name is left.
    const std::u16string path = config.substr(0, config.find_last_of(u"\\/") + 1) + u"ZELTOR_U.DLL";
    SetLastError(0);
    HMODULE lib = LoadLibraryW(path.c_str());
    if (!lib) why = "cannot load " + Narrow(path) + " (" + ztool::ErrorText(GetLastError()) + ")";
    return lib;
}

// One captured control, its rows stored one after another with no padding, which is what the
// copying in PreviewCommand relies on. Both sizes stay 0 when nothing was captured.
struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

}  // namespace

// Prints no "usage:" heading, because the text also follows other commands' usage in the tool's
// full help; Usage above adds the heading when it stands alone.
void PreviewUsage(std::ostream& out) {
    out << "       zui preview --png FILE [--printer NAME] [--settings FILE|NAME=VALUE,...] [--page ID|TEXT]\n"
           "                   [--view paper|printer] [--size WxH]\n"
           "  preview opens the printer's document properties through its driver with the settings (members\n"
           "  of the settings record by their settings-text names, e.g. nOrientation=2,bNup=1,nNup=1), shows\n"
           "  the page (its template id or tab text; else the first page with a preview pane) and saves its\n"
           "  preview pane's picture, at its own size unless --size says otherwise, with the function view\n"
           "  below it. NAME defaults to \""
        << kDefaultPrinter << "\".\n";
}

// Checks all arguments first, then writes the settings into the printer's DEVMODE and opens the
// document sheet on it. A handler registered beforehand picks the page and captures its controls
// while the sheet is up, and the pictures are joined and saved after it has closed. Returns 0 when
// done, 1 on failure and 2 on bad usage.
int PreviewCommand(int argc, char** argv) {
    std::string png, settings, view = "paper", page, printer = kDefaultPrinter;
    long width = 0, height = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(std::cout, 0);
        // Each option except help takes a value, so a last argument standing alone is refused
        // before its name is looked at.
        if (i + 1 >= argc) return std::cerr << "zui: " << a << " needs a value\n", Usage(std::cerr, 2);
        const std::string v = argv[++i];
        if (a == "--png")
            png = v;
        else if (a == "--settings")
            settings = v;
        else if (a == "--printer")
            printer = v;
        else if (a == "--page")
            page = v;
        else if (a == "--view" && (v == "paper" || v == "printer"))
            view = v;
        else if (a == "--size" && std::sscanf(v.c_str(), "%ldx%ld", &width, &height) == 2 && width >= 16 &&
                 height >= 16 && width <= 2000 && height <= 2000)
            continue;
        else
            return std::cerr << "zui: bad argument " << a << " " << v << "\n", Usage(std::cerr, 2);
    }
    if (png.empty()) return std::cerr << "zui: preview needs --png\n", Usage(std::cerr, 2);
    std::vector<Setting> chosen;
    std::string error;
    // Parsed before the printer is opened, so a mistyped setting ends with code 2 and no driver is
    // touched.
    if (!settings.empty() && !ParseSettings(settings, chosen, error)) return std::cerr << "zui: " << error << "\n", 2;

    HANDLE h = OpenNamedPrinter(printer, false);
    if (!h) return 1;
    // Cleans up on each return below. The registered handler captures locals of this function by
    // reference, so it must not stay registered after the function ends.
    struct Closer {
        HANDLE printer;
        HMODULE lib = nullptr;
        ~Closer() {
            automation::ClearAnswers();
            if (lib) FreeLibrary(lib);
            ClosePrinter(printer);
        }
    } closer{h};
    std::u16string name = Wide(printer);
    closer.lib = LoadUiLibrary(h, error);
    if (!closer.lib) return std::cerr << "zui: " << error << "\n", 1;
    auto find = reinterpret_cast<PFN_FindOEMDevPtr>(GetProcAddress(closer.lib, "FindOEMDevPtr"));
    auto update = reinterpret_cast<PFN_UpdateCmnDModeArea>(GetProcAddress(closer.lib, "Prc_UpdateCmnDModeArea"));
    if (!find || !update)
        return std::cerr << "zui: the printer's ZELTOR_U.DLL lacks FindOEMDevPtr or Prc_UpdateCmnDModeArea\n", 1;

    SetLastError(0);
    // With mode 0 and no buffers the call returns the size in bytes of the whole DEVMODE, the
    // driver's private part included.
    const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
    if (size <= 0)
        return std::cerr << "zui: the printer's driver gives no document properties ("
                         << DriverFailure(h, GetLastError()) << ")\n",
               1;
    // The settings are edited in one buffer and handed to the sheet; the other only receives what
    // the sheet returns and is not read afterwards.
    std::vector<BYTE> in(static_cast<size_t>(size)), out(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(in.data()), nullptr, DM_OUT_BUFFER) <
        0)
        return std::cerr << "zui: the printer's driver gives no settings (" << DriverFailure(h, GetLastError())
                         << ")\n",
               1;
    OEMDEV* o = find(reinterpret_cast<DEVMODEW*>(in.data()));
    if (!o) return std::cerr << "zui: the printer's settings hold no settings record\n", 1;
    // Written in the order given, so the last value of a repeated name wins.
    for (const Setting& s : chosen) {
        // Through unsigned, a negative value becomes its two's complement, and the loop stores it
        // low byte first: -2 in a field two bytes wide is written as FE FF.
        const unsigned long long u = static_cast<unsigned long long>(s.value);
        BYTE* at = reinterpret_cast<BYTE*>(o) + s.field->offset;
        for (WORD k = 0; k < s.field->width; ++k) at[k] = static_cast<BYTE>(u >> (8 * k));
    }
    // Must follow the last byte written above, so that the stored checksum covers the changed
    // record, and come before the record is handed to the update.
    OEMDevStoreChecksum(o);
    // The standard fields follow the record, so the driver's merge keeps what was set.
    update(reinterpret_cast<DEVMODEW*>(in.data()), o, nullptr, FALSE, name.c_str());

    // On the sheet: the page, then its picture control and function view as the page draws them.
    std::string failure;
    Shot picture, functions;
    int shownPage = 0, pictureId = 0;
    // Only registered here; it runs inside the prompting DocumentPropertiesW call below. It cannot
    // return a result, so it reports through the captured variables: failure, the two shots and
    // the page number.
    automation::AnswerNextDialog([&](HWND sheet) {
        HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
        int wanted = 0;
        const bool byId = !page.empty() && ParseId(page, wanted);
        HWND shown = nullptr;
        // With a page text the first round chooses that tab and ends the loop. With an id the tabs
        // are shown in turn until the page's id matches. With neither, the first page that holds
        // one of the picture controls is taken.
        for (int i = 0; i < count && !shown; ++i) {
            if (!page.empty() && !byId) {
                if (!automation::ChooseTabText(sheet, Wide(page).c_str())) break;
            } else if (!automation::ChooseTab(sheet, i)) {
                continue;
            }
            // Asked for after the tab is chosen, because a property sheet creates a page's window
            // only when the page is first shown.
            HWND current = automation::SheetPage(sheet);
            if (byId && GetDlgCtrlID(current) != wanted) continue;
            // The list's order decides when a page has more than one of these controls. A page
            // asked for by name or id is accepted without any, and the missing pane is reported
            // below.
            for (int id : kPictureIds)
                if (!pictureId && automation::FindControl(current, id)) pictureId = id;
            if (pictureId || !page.empty()) shown = current;
        }
        if (!shown) {
            failure = page.empty() ? "no page of the printer's document sheet has a preview pane"
                                   : "the printer's document sheet has no page " + page;
            return;
        }
        shownPage = GetDlgCtrlID(shown);
        HWND control = pictureId ? automation::FindControl(shown, pictureId) : nullptr;
        if (!control) {
            failure = "page " + std::to_string(shownPage) + " has no preview pane (control 1235, 1236 or 1104)";
            return;
        }
        // Both are 0 unless --size was given. The resizing comes before the capture, so the page
        // draws itself at the new size.
        if (width && height) {
            SetWindowPos(control, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // A pane larger than its page would be cut at the page's and the sheet's edge: they grow with it.
            for (HWND child = control, parent = GetParent(control); parent;
                 child = parent, parent = GetParent(parent)) {
                RECT inner{}, outer{}, client{};
                GetWindowRect(child, &inner);
                GetWindowRect(parent, &outer);
                GetClientRect(parent, &client);
                // Window rectangles are in screen pixels, so the child's lower right corner is
                // converted to the parent's client pixels before the two are compared.
                POINT corner{inner.right, inner.bottom};
                ScreenToClient(parent, &corner);
                // Parents only grow, and by the overhang alone: a corner at x 520 in a client area
                // 400 wide adds 120 to the parent's outer width, which leaves its frame as it was.
                const LONG grow = corner.x > client.right ? corner.x - client.right : 0;
                const LONG deeper = corner.y > client.bottom ? corner.y - client.bottom : 0;
                if (grow || deeper)
                    SetWindowPos(parent, nullptr, 0, 0, static_cast<int>(outer.right - outer.left + grow),
                                 static_cast<int>(outer.bottom - outer.top + deeper),
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                // The first window that is not a child is the sheet itself. The walk must stop
                // there, because GetParent on a top-level window can return its owner.
                if (!(GetWindowLongW(parent, GWL_STYLE) & WS_CHILD)) break;
            }
        }
        if (view == "printer") {
            HWND toggle = automation::FindControl(shown, kViewSwitchId);
            if (!toggle || !automation::Click(toggle)) {
                failure = "page " + std::to_string(shownPage) + " has no usable view switch (control 1130)";
                return;
            }
            // Lets the messages the click left waiting be handled, so the page can change its view
            // before it is captured.
            automation::Pump();
        }
        if (!automation::Capture(control, picture.pixels, picture.width, picture.height)) {
            failure = "cannot take the preview's picture";
            return;
        }
        // The function view is optional: without it the saved picture is the preview pane alone.
        if (HWND f = automation::FindControl(shown, kFunctionViewId))
            automation::Capture(f, functions.pixels, functions.width, functions.height);
    });
    // The handler above runs during this call. Its return value is not examined; failure and the
    // captured pixels tell how it went.
    DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                        reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
    if (!failure.empty()) return std::cerr << "zui: " << failure << "\n", 1;
    // Neither a failure nor pixels means that the handler never ran.
    if (picture.pixels.empty()) return std::cerr << "zui: the printer's driver showed no document sheet\n", 1;

    // The picture, and the function view below it.
    const int w = std::max(picture.width, functions.width);
    // A picture 200 rows high with a function view of 30 gives 200 + 2 + 30 = 232 rows; without a
    // function view it stays 200.
    const int hgt = picture.height + (functions.height ? kGap + functions.height : 0);
    // Starts out white, so the gap and the space beside the narrower of the two need no drawing.
    std::vector<uint32_t> all(static_cast<size_t>(w) * static_cast<size_t>(hgt), 0x00FFFFFFu);
    // Copies row by row because the canvas can be wider than the shot. As w is the larger of the
    // two widths, a row never runs past its line.
    auto place = [&](const Shot& s, int top) {
        for (int y = 0; y < s.height; ++y)
            std::memcpy(&all[static_cast<size_t>(top + y) * static_cast<size_t>(w)],
                        &s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width)],
                        static_cast<size_t>(s.width) * sizeof(uint32_t));
    };
    place(picture, 0);
    if (functions.height) place(functions, picture.height + kGap);
    // The last argument is the length of a row in bytes, four for each 32-bit pixel.
    const plat::raster::Surface shown =
        plat::raster::Surface::View(all.data(), w, hgt, 32, static_cast<ptrdiff_t>(w) * 4);
    if (!plat::raster::WritePng(shown, png, &error))
        return std::cerr << "zui: cannot write " << png << ": " << error << "\n", 1;
    std::cout << "preview " << view << " of page " << shownPage << " " << picture.width << "x" << picture.height
              << " and its function view " << functions.width << "x" << functions.height << " " << png << "\n";
    return 0;
}

}  // namespace zui

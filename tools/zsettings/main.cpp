// zsettings: moves an installed printer's settings to and from a settings file, as an installer or an
// administration tool does, through ZELTOR_U of this program's folder. Exit codes: 0 done, 1 the
// driver refused or failed (its message is printed), 2 bad usage.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "stores/settings_exports.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "win/kernel.h"
#include "win/modules.h"

namespace {

// The stream is the caller's choice: asked-for help goes to standard output with exit code 0, a
// wrong argument count to standard error with 2.
void Usage(std::ostream& out) {
    out << "usage: zsettings COMMAND PRINTER FILE\n"
           "  export   writes the printer's current settings (the user's document defaults, the per-page\n"
           "           lists and the device settings) to FILE as a UTF-8 settings file\n"
           "  import   applies the settings file FILE to the printer (the printer's defaults as well when\n"
           "           you may administer it); a file of another driver, language or format is refused\n"
           "  default  stores the settings file FILE as the printer's default settings (administrators)\n"
           "  fix      fixes for all users the features named in the [FixSetting] section of the profile\n"
           "           file FILE (administrators)\n"
           "PRINTER is the name of an installed printer of this machine root.\n";
}

// Ties the word typed to the export that does the work and to the start of the success message, as
// in: exported the settings of "NAME" (FILE).
struct Command {
    const char* name;
    const char* exportName;
    const char* done;
};
// Main calls each export through the same function type, so a new row needs an export with that
// signature. The report of cut values goes by the export name, not by this table.
const Command kCommands[] = {
    {"export", "DUVUROZ_SettingExport", "exported the settings of"},
    {"import", "DUVUROZ_SettingImport", "imported the settings into"},
    {"default", "DUVUROZ_DefaultSetting", "stored the default settings of"},
    {"fix", "DUVUROZ_FixSetting", "fixed the settings of"},
};

// The driver takes ANSI texts: a name or path the ANSI code page cannot hold is refused here.
bool ToAnsi(const std::string& utf8, std::string* out) {
    const std::u16string wide = ztool::Wide(utf8);
    // The size counts UTF-16 units, so a character outside the basic plane counts as two.
    if (wide.empty() || wide.size() > 259) return false;
    // Four bytes for each of 259 units make 1036, and the terminator brings it to 1037, so an
    // accepted text fits.
    char buffer[1040] = {};
    BOOL lost = FALSE;
    // The length of -1 converts the terminator too, so buffer ends properly and n is at least 1 on
    // success. lost is set when a character had to be replaced; without that test a changed name
    // could reach the driver.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, &lost);
    if (n <= 0 || lost) return false;
    *out = buffer;
    return true;
}

}  // namespace

// Checks command, printer name and path before it loads the library, so mistakes in them give 2
// and leave the printer alone; later failures give 1.
int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        Usage(std::cout);
        return 0;
    }
    if (argc != 4) {
        Usage(std::cerr);
        return 2;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) command = &c;
    if (!command) {
        std::cerr << "zsettings: \"" << argv[1] << "\" is no command; give export, import, default or fix\n";
        return 2;
    }
    std::string printer, file;
    if (!ToAnsi(argv[2], &printer)) {
        std::cerr << "zsettings: the printer name must be 1 to 259 characters of the ANSI code page\n";
        return 2;
    }
    std::error_code ec;
    // The driver gets a full path, so its result does not hang on the current directory. The file
    // need not exist for this step, which export relies on.
    std::filesystem::path path = std::filesystem::absolute(argv[3], ec);
    if (ec || !ToAnsi(path.string(), &file)) {
        std::cerr << "zsettings: the file path must be 1 to 259 characters of the ANSI code page\n";
        return 2;
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "zsettings: cannot find the driver folder\n";
        return 1;
    }
    const std::filesystem::path library = self.parent_path() / "ZELTOR_U.DLL";
    HMODULE lib = LoadLibraryW(ztool::Wide(library.string()).c_str());
    if (!lib) {
        std::cerr << "zsettings: cannot load " << library.string() << " (error " << GetLastError() << ")\n";
        return 1;
    }
    auto run = reinterpret_cast<PFN_DUVUROZ_Settings>(GetProcAddress(lib, command->exportName));
    auto message = reinterpret_cast<PFN_DUVUROZ_GetErrorMsg>(GetProcAddress(lib, "DUVUROZ_GetErrorMsg"));
    // The message export is required along with the command's own, so a command is not run unless
    // its failure could be explained.
    if (!run || !message) {
        std::cerr << "zsettings: " << library.string() << " has no settings exports\n";
        FreeLibrary(lib);
        return 1;
    }
    const LONG rc = run(printer.c_str(), file.c_str());
    // The driver's messages are ANSI texts.
    const LPCSTR text = message(rc);
    // The limit of 299 leaves the last element of the zeroed array as a terminator. The text is
    // converted before the library is freed, as it may lie in the library's memory.
    WCHAR wide[300] = {};
    MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, wide, 299);
    const std::string shown = ztool::Narrow(wide);
    if (rc == 0) {
        std::cout << "zsettings: " << command->done << " \"" << argv[2] << "\" (" << path.string() << ")\n";
        // Values of the file that did not fit their settings were cut to fit: say which.
        auto cuts = reinterpret_cast<PFN_GetSettingsImportCuts>(GetProcAddress(lib, "GetSettingsImportCuts"));
        // exportName is compared as text, not as a pointer. The cuts are asked for only after
        // import and default, the commands that store values from a settings file; a library
        // without this export just reports none.
        const LPCSTR lines = cuts && (command->exportName == std::string("DUVUROZ_SettingImport") ||
                                      command->exportName == std::string("DUVUROZ_DefaultSetting"))
                                 ? cuts()
                                 : nullptr;
        // Walks lines split by newlines; the last needs none. For "a\nb" the first pass prints a
        // and moves past the newline, the second finds no newline, prints b and stops at the
        // terminator.
        for (const char* line = lines; line && *line;) {
            const char* end = std::strchr(line, '\n');
            const std::string one(line, end ? static_cast<size_t>(end - line) : std::strlen(line));
            std::cout << "zsettings: a value outside its setting's range was cut to the setting's size: " << one
                      << "\n";
            line = end ? end + 1 : line + one.size();
        }
    } else {
        std::cerr << "zsettings: " << command->name << " failed with code " << rc << ": "
                  << (shown.empty() ? std::string("no message for this code") : shown) << "\n";
    }
    FreeLibrary(lib);
    return rc == 0 ? 0 : 1;
}

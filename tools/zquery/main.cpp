// zquery: asks a device what the printer-properties pages would show: the installed options, the
// supply levels, the overlays and colour profiles stored in it (SNMP, through ZELTOR_D of this
// program's folder). Exit codes: 0 done, 1 the device did not answer, 2 bad usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bdc/device_records.h"
#include "devoption.h"
#include "device_list_records.h"
#include "mib/mib_records.h"
#include "usb/usb_status.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

using ztool::Narrow;
using ztool::Wide;

void Usage() {
    std::cout << "usage: zquery (--address ADDRESS | --printer NAME [--usb]) [--community NAME] [--what LIST]\n"
                 "  Asks a device and prints what the driver learned, as the printer-properties pages show it.\n"
                 "  --address: the device at ADDRESS (IPv4 or host name; SNMP port 161).\n"
                 "  --printer: the installed printer's device, its address found from the printer's port;\n"
                 "  with --usb, by the PJL status job through the printer's (USB) port instead.\n"
                 "  LIST is a comma list of: options, supplies, overlays, profiles (SNMP), and trays, lists\n"
                 "  (the device-communication library ZELTOR_B beside the driver); default: the SNMP ones.\n"
                 "  The read community defaults to \"public\"; it is never printed.\n";
}

// GetProcAddress returns an untyped address, so nothing checks these signatures against the
// library: a wrong parameter list here compiles and fails only when the call runs.
typedef UsbStatusBlock* (*PFN_UsbStatus)(HANDLE);
typedef void (*PFN_UsbDelete)(UsbStatusBlock*);
typedef BOOL (*PFN_UsbOptions)(HANDLE, UsbStatusBlock*, LONG, MibOptionItem*);
typedef BOOL (*PFN_UsbTrays)(HANDLE, UsbStatusBlock*, LONG, InputTrayStatus*);
typedef BOOL (*PFN_Address)(LPCWSTR, const DEVOPTION*, LPSTR, DWORD, DWORD*);
typedef DDProc_GetPrinterInfo_MIB2_fn* PFN_Mib2;
typedef BOOL (*PFN_EntryNames)(LPCSTR, LONG*, EntryPaperItem*, LPCSTR);
typedef BOOL (*PFN_PaperProfiles)(LPCSTR, LONG*, PaperProfileItem*, LPCSTR);
typedef BOOL (*PFN_CustomPapers)(LPCSTR, LONG*, InfinitePaperItem*, LPCSTR);
typedef BOOL (*PFN_FullBleed)(LPCSTR, LPCSTR);

// Copied into the tray records before a query, by AskUsb and by the trays section of main. Both
// use a literal 8 for their arrays and loops, so a change to this list must be made there too.
const char* const kTrayNames[] = {"InTray1", "InTray2", "InTray3",   "InTray4",
                                  "InTray5", "InTray6", "InTrayLCT", "InTrayManual"};
// AskUsb sends these in this order and counts them with a literal 15, which must stay the length
// of this list.
const char* const kUsbOptions[] = {
    "OpMachine",    "OpEnvelopeFusingUnit", "OpInTrayUnit",    "OpPunchKit",       "OpSaddleKit",
    "OpStacker",    "OpStaplerUnit",        "OpPerfectBinder", "OpCoverSheetUnit", "OpStreamPunch",
    "OpRingBinder", "OpSaddleUnit",         "OpMultiFoldUnit", "OpPIInTrayUnit",   "OpRelayUnit"};

// Shared by the USB and the SNMP path, so both print trays in the same form. Each line starts with
// the name the caller put into the record.
void PrintTrays(const InputTrayStatus* trays, size_t count) {
    std::cout << "[trays]\n";
    for (size_t i = 0; i < count; ++i)
        std::cout << trays[i].szTrayName << " = " << trays[i].szPaperSize << ", " << trays[i].szDirection << ", "
                  << trays[i].szMediaType << ", " << trays[i].szWeight << ", " << trays[i].szColor << ", "
                  << trays[i].szHole << "\n";
}

// The USB status by PJL job through the printer's port.
int AskUsb(HMODULE lib, const std::string& printer) {
    // All four exports are looked up before the printer is opened, so a library without them costs
    // no handle. The delete export counts as required because the status block can be given back
    // only through it.
    auto status = reinterpret_cast<PFN_UsbStatus>(GetProcAddress(lib, "DDProc_GetPrinterStatus_USB"));
    auto remove = reinterpret_cast<PFN_UsbDelete>(GetProcAddress(lib, "DDProc_DeletePrinterStatus_USB"));
    auto options = reinterpret_cast<PFN_UsbOptions>(GetProcAddress(lib, "DDProc_OptionRequest_USB"));
    auto trays = reinterpret_cast<PFN_UsbTrays>(GetProcAddress(lib, "DDProc_InputTrayStatus_USB"));
    if (!status || !remove || !options || !trays) {
        std::cerr << "zquery: ZELTOR_D.DLL lacks the USB status exports\n";
        return 1;
    }
    // Not const, because OpenPrinterW takes a writable pointer to the name.
    std::u16string name = Wide(printer);
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) {
        std::cerr << "zquery: no printer \"" << printer << "\" (error " << GetLastError() << ")\n";
        return 1;
    }
    // One status job yields one block, and both the option and the tray query below read from it.
    // From here on two things must be given back: the block to the library and the handle to the
    // spooler.
    UsbStatusBlock* block = status(h);
    if (!block) {
        std::cerr << "zquery: the device of \"" << printer << "\" did not answer the status job\n";
        ClosePrinter(h);
        return 1;
    }
    // Zeroed first, so every field apart from the name is empty until the library fills it.
    MibOptionItem items[15] = {};
    for (int i = 0; i < 15; ++i) std::strcpy(items[i].szOptionName, kUsbOptions[i]);
    InputTrayStatus tray[8] = {};
    for (int i = 0; i < 8; ++i) std::strcpy(tray[i].szTrayName, kTrayNames[i]);
    int rc = 0;
    // Both queries must succeed before anything is printed, so standard output never holds the
    // options without the trays. When the first fails, the second is not made.
    if (options(h, block, 15, items) && trays(h, block, 8, tray)) {
        std::cout << "[options]\n";
        for (const auto& item : items) std::cout << item.szOptionName << " = " << item.szValueName << "\n";
        PrintTrays(tray, 8);
    } else {
        std::cerr << "zquery: the device of \"" << printer << "\" is not a supported model\n";
        rc = 1;
    }
    // Reached on success and on an unsupported model alike. The block goes first, while the
    // printer handle it was obtained with is still open.
    remove(block);
    ClosePrinter(h);
    return rc;
}

typedef BOOL (*PFN_Access)(LPCSTR, LPCSTR);
typedef BOOL (*PFN_Options)(LPCSTR, LONG, MibOptionItem*, LPCSTR);
typedef BOOL (*PFN_Supplies)(LPCSTR, LONG, MrkSupStatus*, LPCSTR);
typedef OverlayInfo* (*PFN_Overlays)(LPCSTR, LONG, LPCSTR);
typedef ProfileInfo* (*PFN_Profiles)(LPCSTR, LPCSTR);
typedef void (*PFN_Free)(void*);
typedef const MibTableHeader* (*PFN_Table)();
typedef const MrkSupItem* (*PFN_Items)();

// Gives null for an export the library lacks, so each result must be tested before it is called. T
// is trusted as given.
template <typename T>
T Bind(HMODULE lib, const char* name) {
    return reinterpret_cast<T>(GetProcAddress(lib, name));
}

// The position in the list is the state's number, so 2 gives "near empty". Numbers outside 0 to 5
// read as "unknown", as 0 does.
const char* StateText(LONG state) {
    static const char* const texts[] = {"unknown", "empty", "near empty", "near full", "full", "ready"};
    return state >= 0 && state <= 5 ? texts[state] : "unknown";
}

// A section that could not be read says so on its own line; the others still print. Returns the exit code.
int SectionFailed(const std::string& section, const std::string& why) {
    // Read before any output, since writing to the stream may change the thread's last error.
    const DWORD error = GetLastError();
    std::cerr << "zquery: " << section << " not read: " << why;
    if (error != 0) std::cerr << " (error " << error << ")";
    std::cerr << "\n";
    // Cleared so that a later section that fails without setting an error does not show this one's
    // number.
    SetLastError(0);
    return 1;
}

}  // namespace

// Checks the whole command line before it loads the library, then settles on one device address,
// then runs the wanted sections in the fixed order of the code, not the order of --what. A section
// that fails sets rc to 1 and the next still runs; failures before the sections end the program at
// once.
int main(int argc, char** argv) {
    std::string address, printer, community = "public", what = "options,supplies,overlays,profiles";
    bool usb = false, communityGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last fails the i + 1 test and drops to the final
        // branch: usage and exit code 2.
        if ((arg == "--address" || arg == "--community" || arg == "--what" || arg == "--printer") && i + 1 < argc) {
            // Remembered so that the message about a device that does not answer can tell a given
            // community from the default without printing it.
            if (arg == "--community") communityGiven = true;
            (arg == "--address"     ? address
             : arg == "--community" ? community
             : arg == "--printer"   ? printer
                                    : what) = argv[++i];
        } else if (arg == "--usb") {
            usb = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    // The two empty() results are equal when both options are given or neither is, so this accepts
    // exactly one of them.
    if (address.empty() == printer.empty() || (usb && printer.empty()) || address.size() > 63 ||
        community.size() > 63) {
        std::cerr << "zquery: give --address or --printer (--usb only with --printer); address and community have at"
                     " most 63 characters\n";
        return 2;
    }
    // Every item of --what must be a query this program knows; an empty list asks for nothing.
    {
        static const char* const kQueries[] = {"options", "supplies", "overlays", "profiles", "trays", "lists"};
        std::string bad = what.empty() ? std::string("(empty)") : std::string();
        // The <= lets an empty item after a last comma be seen: in "options," the comma is at 7,
        // start becomes 8, which equals the size, and the item is empty and refused. In
        // "trays,lists" the second search finds no comma, min gives 11, start becomes 12 and the
        // loop ends.
        for (size_t start = 0; bad.empty() && start <= what.size();) {
            const size_t comma = std::min(what.find(',', start), what.size());
            const std::string item = what.substr(start, comma - start);
            if (std::find(std::begin(kQueries), std::end(kQueries), item) == std::end(kQueries))
                bad = item.empty() ? std::string("(empty)") : "\"" + item + "\"";
            start = comma + 1;
        }
        if (!bad.empty()) {
            std::cerr << "zquery: --what " << bad
                      << " is no query; give a comma list of options, supplies, overlays,"
                         " profiles, trays, lists\n";
            return 2;
        }
    }
    std::error_code ec;
    // The link names the running executable, so the library is taken from beside the program
    // whatever the current directory is.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::cerr << "zquery: cannot find the driver folder\n";
        return 1;
    }
    const std::u16string path = Wide((self.parent_path() / "ZELTOR_D.DLL").string());
    HMODULE lib = LoadLibraryW(path.c_str());
    if (!lib) {
        std::cerr << "zquery: cannot load " << (self.parent_path() / "ZELTOR_D.DLL").string() << " (error "
                  << GetLastError() << ")\n";
        return 1;
    }
    // The USB path needs no address or community and prints its options and trays whatever --what
    // lists.
    if (usb) {
        const int rc = AskUsb(lib, printer);
        FreeLibrary(lib);
        return rc;
    }
    if (!printer.empty()) {
        auto find = Bind<PFN_Address>(lib, "DDProc_GetPrinterIPAddress");
        DEVOPTION option{};
        // Room for 63 characters and the terminator, the same limit the command line puts on
        // --address.
        CHAR found[64] = {};
        DWORD needed = 0;
        const std::u16string name = Wide(printer);
        // A missing export, a failed call and an empty address all end here, so the sections below
        // have an address to ask.
        if (!find || !find(name.c_str(), &option, found, sizeof found, &needed) || !found[0]) {
            std::cerr << "zquery: no device address for the printer \"" << printer << "\"\n";
            FreeLibrary(lib);
            return 1;
        }
        address = found;
    }
    auto access = Bind<PFN_Access>(lib, "MIB_IsAccessOK");
    auto options = Bind<PFN_Options>(lib, "MIB_OptionRequest");
    auto supplies = Bind<PFN_Supplies>(lib, "MIB_MrkSupRequest");
    auto overlays = Bind<PFN_Overlays>(lib, "MIB_OverlayRequest");
    auto profiles = Bind<PFN_Profiles>(lib, "MIB_ProfileRequest");
    auto freeOverlays = Bind<PFN_Free>(lib, "MIB_FreeOverlayInfo");
    auto freeProfiles = Bind<PFN_Free>(lib, "MIB_FreeProfileInfo");
    auto optionTable = Bind<PFN_Table>(lib, "MIB_OptionReqInfo");
    auto supplyItems = Bind<PFN_Items>(lib, "GET_MrkSupItemList");
    // These exports are required even when --what names only trays or lists. Those two sections
    // look up their own exports later, and a missing one fails just that section.
    if (!access || !options || !supplies || !overlays || !profiles || !freeOverlays || !freeProfiles || !optionTable ||
        !supplyItems) {
        std::cerr << "zquery: ZELTOR_D.DLL lacks the device-query exports\n";
        FreeLibrary(lib);
        return 1;
    }
    // Commas around both the list and the word make it match whole items only: ",options,trays,"
    // contains ",trays," but would not contain ",tray,".
    auto wants = [&](const char* part) {
        return ("," + what + ",").find(std::string(",") + part + ",") != std::string::npos;
    };
    int rc = 0;
    // The access check is made only for these four queries. With trays or lists alone it is
    // skipped, and each section reports its own failure.
    const bool snmp = wants("options") || wants("supplies") || wants("overlays") || wants("profiles");
    if (snmp && !access(address.c_str(), community.c_str())) {
        // Which community was asked, without printing one a person gave.
        std::cerr << "zquery: the device at " << address << " does not answer the "
                  << (communityGiven ? "read community given with --community"
                                     : "default read community \"public\"; give the printer's with --community")
                  << " (error " << GetLastError() << ")\n";
        FreeLibrary(lib);
        return 1;
    }
    if (snmp) std::cout << "device " << address << " answers\n";
    if (wants("trays")) {
        // Clears what earlier calls left behind, so that SectionFailed shows an error number only
        // if it was set from here on.
        SetLastError(0);
        auto mib2 = Bind<PFN_Mib2>(lib, "DDProc_GetPrinterInfo_MIB2");
        InputTrayStatus tray[8] = {};
        for (int i = 0; i < 8; ++i) std::strcpy(tray[i].szTrayName, kTrayNames[i]);
        LONG supported = 0;
        // The order matters: the export is tested before the call, and supported is read after the
        // call that sets it. A call that succeeds but leaves supported at 0 counts as a failed
        // section.
        if (mib2 && mib2(0x3FF, 0, address.c_str(), &supported, 0, nullptr, 8, tray, community.c_str(), nullptr) &&
            supported)
            PrintTrays(tray, 8);
        else
            rc = SectionFailed("trays", mib2 ? "the device did not report its trays"
                                             : "ZELTOR_D.DLL lacks DDProc_GetPrinterInfo_MIB2");
    }
    // The parts below are separate queries with their own failure messages, so one the device does
    // not send does not hide the others.
    if (wants("lists")) {
        auto names = Bind<PFN_EntryNames>(lib, "DDProc_EntryPaperNameStatus");
        auto profiles = Bind<PFN_PaperProfiles>(lib, "DDProc_PaperProFileStatus");
        auto custom = Bind<PFN_CustomPapers>(lib, "DDProc_InfinitePaperStatus");
        auto bleed = Bind<PFN_FullBleed>(lib, "DDProc_FBPostCardStatus");
        // Sized for the largest list of each kind, since the calls below are given no separate
        // buffer size; n tells how many records to print.
        std::vector<EntryPaperItem> entries(kMaxEntryPaperNames);
        std::vector<PaperProfileItem> papers(kMaxPaperProfiles);
        InfinitePaperItem customs[20] = {};
        LONG n = 0;
        if (names && names(address.c_str(), &n, entries.data(), community.c_str())) {
            std::cout << "[entry paper names]\n";
            for (LONG i = 0; i < n; ++i)
                std::cout << entries[i].szNumber << " " << Narrow(entries[i].szName) << " (" << entries[i].szMedia
                          << ", " << entries[i].szWeight << ", " << entries[i].szColor << ", " << entries[i].szHole
                          << ")\n";
        } else {
            rc = SectionFailed("entry paper names", names ? "the device did not send them"
                                                          : "ZELTOR_D.DLL lacks DDProc_EntryPaperNameStatus");
        }
        if (profiles && profiles(address.c_str(), &n, papers.data(), community.c_str())) {
            std::cout << "[paper profiles]\n";
            for (LONG i = 0; i < n; ++i)
                std::cout << papers[i].nNumber << " " << Narrow(papers[i].szName) << " (" << papers[i].szPaperSize
                          << ", " << papers[i].szWeight << ")\n";
        } else {
            rc = SectionFailed("paper profiles", profiles ? "the device did not send them"
                                                          : "ZELTOR_D.DLL lacks DDProc_PaperProFileStatus");
        }
        // Goes in as 20, the number of records in customs, and is read back as the number to
        // print, so the two must change together.
        n = 20;
        if (custom && custom(address.c_str(), &n, customs, community.c_str())) {
            std::cout << "[custom papers]\n";
            for (LONG i = 0; i < n; ++i)
                std::cout << customs[i].szName << " (" << customs[i].nValue136 << " x " << customs[i].nValue140
                          << ")\n";
        } else {
            rc = SectionFailed("custom papers", custom ? "the device did not send them"
                                                       : "ZELTOR_D.DLL lacks DDProc_InfinitePaperStatus");
        }
        // The call's result is itself the yes or no that is printed, so only a missing export
        // makes this part fail.
        if (!bleed) rc = SectionFailed("full-bleed postcards", "ZELTOR_D.DLL lacks DDProc_FBPostCardStatus");
        if (bleed)
            std::cout << "full-bleed postcards = " << (bleed(address.c_str(), community.c_str()) ? "yes" : "no")
                      << "\n";
    }
    if (wants("options")) {
        // The library's own table sets how many options are asked for and their names, so a new
        // row there shows up here without a change. The table belongs to the library and is not
        // freed here.
        const MibTableHeader* table = optionTable();
        const auto* defs = static_cast<const MibOptionDef*>(table->pRows);
        std::vector<MibOptionItem> items(static_cast<size_t>(table->nCount));
        for (LONG i = 0; i < table->nCount; ++i) {
            std::memset(&items[i], 0, sizeof items[i]);
            // Copies the whole 32-byte name field, not just the text up to its terminator.
            std::memcpy(items[i].szOptionName, defs[i].szOptionName, 32);
        }
        if (options(address.c_str(), table->nCount, items.data(), community.c_str())) {
            std::cout << "[options]\n";
            // An option whose value is still empty after a successful call is printed as "(not
            // detected)", not left out.
            for (const auto& item : items)
                std::cout << item.szOptionName << " = " << (item.szValueName[0] ? item.szValueName : "(not detected)")
                          << "\n";
        } else {
            rc = SectionFailed("options", "the device did not report its options");
        }
    }
    if (wants("supplies")) {
        std::vector<MrkSupStatus> items;
        // The list has no count: a row with an empty name ends it. Each other row becomes a zeroed
        // record that carries only its name into the query.
        for (const MrkSupItem* row = supplyItems(); row->szName[0]; ++row) {
            MrkSupStatus s{};
            std::memcpy(s.szName, row->szName, 32);
            items.push_back(s);
        }
        if (supplies(address.c_str(), static_cast<LONG>(items.size()), items.data(), community.c_str())) {
            std::cout << "[supplies]\n";
            for (const auto& s : items) {
                // nKind decides how nLevel is read: for 1 it is a percentage, for 2 a state
                // number, so a level of 2 prints as "2%" or as "near empty". A record the query
                // leaves at kind 0 prints as "not available".
                if (s.nKind == 1)
                    std::printf("%s = %d%% (colour %06X)\n", s.szName, s.nLevel, static_cast<unsigned>(s.crColor));
                else if (s.nKind == 2)
                    std::printf("%s = %s\n", s.szName, StateText(s.nLevel));
                else if (s.nKind == 3)
                    std::printf("%s = not read\n", s.szName);
                else
                    std::printf("%s = not available\n", s.szName);
            }
            // std::cout is synchronised with stdio by default, so the printf lines keep their
            // place after the heading; the flush sends the section out before the next query.
            std::fflush(stdout);
        } else {
            rc = SectionFailed("supplies", "the device did not report its supplies");
        }
    }
    if (wants("overlays")) {
        // The two kinds are asked for separately, and a failed one skips only itself. An empty
        // list still prints its heading.
        for (LONG kind : {0, 1}) {
            OverlayInfo* info = overlays(address.c_str(), kind, community.c_str());
            if (!info) {
                rc = SectionFailed("overlays " + std::to_string(kind), "the device did not send the list");
                continue;
            }
            std::cout << "[overlays " << kind << "]\n";
            for (LONG i = 0; i < info->nCount; ++i)
                std::cout << info->pEntries[i].szColumn3 << " (" << info->pEntries[i].szColumn4 << ", "
                          << info->pEntries[i].szLocation << ")\n";
            // The library allocated the list, so its own function must free it, once the entries
            // have been printed and while the library is still loaded.
            freeOverlays(info);
        }
    }
    if (wants("profiles")) {
        ProfileInfo* info = profiles(address.c_str(), community.c_str());
        if (info) {
            // One answer holds all three lists, so they are freed together after the loop and not
            // one by one.
            for (int list = 0; list < 3; ++list) {
                std::cout << "[profiles " << list << "]\n";
                for (LONG i = 0; i < info->lists[list].nCount; ++i) {
                    const ProfileEntry& e = info->lists[list].pEntries[i];
                    std::cout << e.szColumn3 << " (" << e.szColumn4 << ", " << e.szLocation << ", "
                              << (e.nColorSpace == 6    ? "RGB"
                                  : e.nColorSpace == 10 ? "CMYK"
                                                        : "?")
                              << ")\n";
                }
            }
            freeProfiles(info);
        } else {
            rc = SectionFailed("profiles", "the device did not send the lists");
        }
    }
    // Comes last because the bound functions, the option table and the supply list all lie in the
    // library and must not be used after this.
    FreeLibrary(lib);
    return rc;
}

// zprint: prints a document through this driver as an application would. It installs the printer
// (once per machine root) with its own folder as the driver folder, prints the document through a
// printer DC into the spooler's file (or, with --to-file, into that file of the machine root through
// the document's output name), copies the job to --output when asked, and reports the pages printed,
// the bytes spooled and the job name the PJL header carries. The popups the job opens run the steps
// given for them (popup_answers.cpp).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "popup_answers.h"
#include "script.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

constexpr char16_t kOwnPrinter[] = u"ZELTOR TL8810";
// The printer printed through: zprint's own, or the installed one --printer names (zdevice's).
const char16_t* kPrinter = kOwnPrinter;
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
constexpr char16_t kPort[] = u"LPT1:";

using ztool::Narrow;
using ztool::Wide;

// What the driver said of a job it stopped ("ZELTOR_X: ... the job is stopped"), for the failure message.
std::string g_driverReasons;

void KeepDriverReason(LPCWSTR text) {
    const std::string line = Narrow(text);
    if (line.rfind("ZELTOR_X: ", 0) == 0 && g_driverReasons.size() < 4096) g_driverReasons += line;
}

int Fail(const std::string& what) {
    std::cerr << "zprint: " << what << " (error " << GetLastError() << ")\n";
    if (!g_driverReasons.empty()) std::cerr << g_driverReasons;
    return 1;
}

// The value of the first "@PJL SET JOBNAME=" or "@PJL JOB NAME=" line, without its quotes.
std::string PjlJobName(const std::string& bytes) {
    for (const char* key : {"@PJL SET JOBNAME=", "@PJL JOB NAME="}) {
        const size_t at = bytes.find(key);
        if (at == std::string::npos) continue;
        size_t begin = at + std::strlen(key);
        const size_t end = bytes.find_first_of("\r\n", begin);
        std::string value = bytes.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

void Usage(std::ostream& out = std::cout) {
    out << "usage: zprint [--script FILE | --emf FILE...] [--devmode FILE] [--output FILE] [--to-file WINDOWS-PATH]\n"
           "              [--printer NAME] [--step STEP...] [--steps FILE] [--answer WORD]\n"
           "  prints the built-in three-page demo document, or the script's document\n"
           "  (lines: \"name <text>\", \"page\", \"# comment\", and after a page the drawing lines\n"
           "  \"pen WIDTH #RRGGBB|none\", \"brush #RRGGBB|none\", \"hatch STYLE #RRGGBB\", \"line X1 Y1 X2 Y2\",\n"
           "  \"rectangle|ellipse|clip L T R B\", \"noclip\", \"polygon X Y X Y X Y...\",\n"
           "  \"bezier X0 Y0 X1 Y1 X2 Y2 X3 Y3...\" in device pixels), through the driver in this folder.\n"
           "  --emf prints each metafile as one page, its frame on the whole physical page.\n"
           "  --to-file prints into that file of the machine root (e.g. C:\\out\\demo.prn) instead of\n"
           "  the spool folder.\n"
           "  --devmode prints with the DEVMODE of that file (as zui docprops --save writes it).\n"
           "  --printer prints through that installed printer of this driver folder (such as the one\n"
           "  zdevice start installs) instead of zprint's own \"ZELTOR TL8810\".\n";
    zprint::PopupUsage(out);
}

// Printers installed by an earlier zprint sit on the port "FILE:", which prints only to a file the
// document names: move such a printer to the port zprint prints through.
bool UsePrintPort() {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults)) return false;
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    bool ok = needed > 0 && GetPrinterW(h, 2, buf.data(), needed, &needed);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    if (ok && info->pPortName && lstrcmpiW(info->pPortName, u"FILE:") == 0) {
        PRINTER_INFO_2W change{};
        change.pPortName = const_cast<LPWSTR>(kPort);
        ok = SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&change), 0);
    }
    ClosePrinter(h);
    return ok;
}

// The printer's own DEVMODE with another paper; empty when it cannot be read.
std::vector<BYTE> DefaultDevMode(short paper) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr)) return {};
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed), out;
    if (needed > 0 && GetPrinterW(h, 2, buf.data(), needed, &needed)) {
        const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode;
        if (dm && dm->dmSize >= offsetof(DEVMODEW, dmPaperSize) + sizeof(short)) {
            const BYTE* b = reinterpret_cast<const BYTE*>(dm);
            out.assign(b, b + dm->dmSize + dm->dmDriverExtra);
            DEVMODEW* copy = reinterpret_cast<DEVMODEW*>(out.data());
            copy->dmPaperSize = paper;
            copy->dmFields |= DM_PAPERSIZE;
        }
    }
    ClosePrinter(h);
    if (out.empty()) {  // no stored settings: the driver's defaults with the paper
        out.assign(sizeof(DEVMODEW), 0);
        DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(out.data());
        dm->dmSize = sizeof(DEVMODEW);
        dm->dmSpecVersion = DM_SPECVERSION;
        dm->dmFields = DM_PAPERSIZE;
        dm->dmPaperSize = paper;
    }
    return out;
}

// The installed printer's driver folder (a host path), or "" when it cannot be read.
std::string InstalledFolder() {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr)) return {};
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    std::string folder;
    if (needed > 0 && GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
        if (info->pDriverPath) {
            folder = Narrow(info->pDriverPath);
            for (char& c : folder)
                if (c == '\\') c = '/';
            const size_t slash = folder.find_last_of('/');
            folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
        }
    }
    ClosePrinter(h);
    return folder;
}

// A file named on the command line: a whole regular file, else why not.
bool ReadInput(const std::string& path, std::string& out, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (!in || !(text << in.rdbuf()) || in.bad()) {
        why = "cannot be read";
        return false;
    }
    out = text.str();
    return true;
}

// A DEVMODE as a file holds it: at least the standard part, and every byte its own sizes claim.
bool DevModeFile(const std::string& bytes, std::string& why) {
    DEVMODEW dm{};
    if (bytes.size() < sizeof dm) {
        why = "is shorter than a DEVMODE";
        return false;
    }
    std::memcpy(&dm, bytes.data(), sizeof dm);
    if (dm.dmSize < sizeof dm || static_cast<size_t>(dm.dmSize) + dm.dmDriverExtra > bytes.size()) {
        why = "does not hold the DEVMODE its sizes claim";
        return false;
    }
    return true;
}

// Where --output may go: a regular file or a new name, in an existing folder; else why not.
bool OutputPlace(const std::string& path, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "is not in an existing folder";
        return false;
    }
    return true;
}

// The finished job read a piece at a time, never whole: through a Windows path of the machine root
// (--to-file) or from the spool file. It counts the bytes and keeps the head, where the PJL header lies.
class JobReader {
public:
    explicit JobReader(const std::u16string& windowsPath)
        : file_(CreateFileW(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    explicit JobReader(const std::string& spoolPath) : spool_(spoolPath, std::ios::binary) {}
    JobReader(const JobReader&) = delete;
    JobReader& operator=(const JobReader&) = delete;
    ~JobReader() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    bool open() const { return file_ != INVALID_HANDLE_VALUE || spool_.is_open(); }
    // The bytes put into the buffer, 0 at the end, -1 when the file cannot be read.
    long long Read(char* buffer, size_t capacity) {
        long long got = 0;
        if (file_ != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            if (!ReadFile(file_, buffer, static_cast<DWORD>(capacity), &n, nullptr)) return -1;
            got = n;
        } else {
            spool_.read(buffer, static_cast<std::streamsize>(capacity));
            if (spool_.bad()) return -1;
            got = spool_.gcount();
        }
        if (head_.size() < kHeadBytes)
            head_.append(buffer, std::min(static_cast<size_t>(got), kHeadBytes - head_.size()));
        bytes_ += static_cast<unsigned long long>(got);
        return got;
    }
    // Reads to the end; false when the file cannot be read.
    bool Drain() {
        char buffer[65536];
        for (long long n; (n = Read(buffer, sizeof buffer)) != 0;)
            if (n < 0) return false;
        return true;
    }
    unsigned long long bytes() const { return bytes_; }
    const std::string& head() const { return head_; }

private:
    static constexpr size_t kHeadBytes = 256 * 1024;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::ifstream spool_;
    std::string head_;
    unsigned long long bytes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string scriptPath, outputPath, toFile, devModePath, printerName;
    std::vector<std::string> metafiles;
    std::vector<zui::Step> popupSteps, answers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const int popup = zprint::TakePopupOption(argc, argv, i, popupSteps, answers)) {
            if (popup == 1) continue;
            Usage(std::cerr);
            return 2;
        }
        const bool takesValue = arg == "--emf" || arg == "--script" || arg == "--output" || arg == "--to-file" ||
                                arg == "--devmode" || arg == "--printer";
        if (takesValue && (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0)) {
            std::cerr << "zprint: " << arg << (arg == "--emf" ? " needs at least one file\n" : " needs a value\n");
            Usage(std::cerr);
            return 2;
        }
        if (arg == "--emf") {
            // Every file up to the next option, each one page.
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) metafiles.push_back(argv[++i]);
        } else if (arg == "--script" || arg == "--output" || arg == "--to-file") {
            (arg == "--script" ? scriptPath : arg == "--output" ? outputPath : toFile) = argv[++i];
        } else if (arg == "--devmode") {
            devModePath = argv[++i];
        } else if (arg == "--printer") {
            printerName = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else {
            std::cerr << "zprint: unknown argument " << arg << "\n";
            Usage(std::cerr);
            return 2;
        }
    }

    std::string why;
    if (!outputPath.empty() && !OutputPlace(outputPath, why)) {
        std::cerr << "zprint: --output " << outputPath << " " << why << "\n";
        return 2;
    }
    zprint::Document doc = zprint::DemoDocument();
    if (!scriptPath.empty()) {
        std::string text;
        if (!ReadInput(scriptPath, text, why)) {
            std::cerr << "zprint: --script " << scriptPath << ": " << why << "\n";
            return 2;
        }
        std::string error;
        if (!zprint::ParseScript(text, &doc, &error)) {
            std::cerr << "zprint: " << scriptPath << ": " << error << "\n";
            return 1;
        }
    }

    zprint::Metafiles metafileFiles;
    if (!metafiles.empty()) {
        if (!scriptPath.empty()) {
            std::cerr << "zprint: --emf and --script name two documents: give one\n";
            return 2;
        }
        doc.pages.clear();
        for (const std::string& path : metafiles) {
            zprint::Page page;
            page.emf = metafileFiles.Open(path, &why);
            if (!page.emf) {
                std::cerr << "zprint: --emf " << path << ": " << why << "\n";
                return 2;
            }
            page.metafile = path;
            doc.pages.push_back(page);
        }
        doc.name = std::filesystem::path(metafiles.front()).filename().string();
    }

    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Fail("cannot find the driver folder");
    const std::u16string folder = Wide(self.parent_path().string());
    const std::u16string named = Wide(printerName);
    if (!printerName.empty()) kPrinter = named.c_str();
    if (!printerName.empty() || !PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), kPort, nullptr)) {
        if (printerName.empty() && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
            return Fail("cannot install the printer");
        // An installed printer is reused only with this driver folder: its libraries are what we run.
        const std::string installed = InstalledFolder();
        if (!printerName.empty() && installed.empty()) {
            std::cerr << "zprint: --printer " << printerName
                      << ": no such printer of this driver in this machine root\n";
            return 1;
        }
        if (installed != self.parent_path().string()) {
            std::cerr << "zprint: printer \"" << Narrow(kPrinter)
                      << "\" of this machine root points at the driver folder "
                      << (installed.empty() ? "(unreadable)" : installed) << ", not at this one ("
                      << self.parent_path().string() << "): not used; use another ZELTOR_ROOT or remove the printer\n";
            return 1;
        }
        if (printerName.empty() && !UsePrintPort()) return Fail("cannot install the printer");
    }

    // A metafile's page prints on its own paper, so that it lines up with the page it came from.
    std::vector<BYTE> devMode;
    if (!devModePath.empty()) {
        std::string bytes;
        if (!ReadInput(devModePath, bytes, why) || !DevModeFile(bytes, why)) {
            std::cerr << "zprint: --devmode " << devModePath << ": " << why << "\n";
            return 2;
        }
        devMode.assign(bytes.begin(), bytes.end());
    } else if (!doc.pages.empty() && doc.pages.front().emf)
        if (const short paper = zprint::MetafilePaper(doc.pages.front().emf)) devMode = DefaultDevMode(paper);
    // A page wider than tall prints in landscape on its paper.
    if (devModePath.empty() && devMode.size() >= sizeof(DEVMODEW) && !doc.pages.empty() && doc.pages.front().emf &&
        zprint::MetafileLandscape(doc.pages.front().emf)) {
        DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        dm->dmFields |= DM_ORIENTATION;
    }
    PlatSetDebugOutputSink(KeepDriverReason);
    // From here the driver may ask the person printing: the steps answer it.
    zui::Runner popups(popupSteps, false);
    popups.WatchPopups();
    popups.AnswerMessageBoxes(answers);
    auto failJob = [&](const std::string& what) {
        popups.EndPopups();
        const std::string reason = zprint::CancelledPopupReason(popups);
        if (reason.empty()) return Fail(what);
        std::cerr << "zprint: " << reason << "\n";
        return 1;
    };
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr,
                       devMode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devMode.data()));
    if (!dc) return failJob("cannot create the printer DC");
    const std::u16string name = Wide(doc.name);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = name.empty() ? nullptr : name.c_str();
    const std::u16string toFileWide = Wide(toFile);
    info.lpszOutput = toFileWide.empty() ? nullptr : toFileWide.c_str();
    const int job = StartDocW(dc, &info);
    if (job <= 0) {
        DeleteDC(dc);
        return failJob("StartDoc failed");
    }
    int pages = 0;
    bool ok = true;
    // Pages printed with records left out: the job is printed, and zprint ends with 1.
    bool incomplete = false;
    for (size_t i = 0; i < doc.pages.size() && ok; ++i) {
        std::string drawError;
        const zprint::Page& page = doc.pages[i];
        ok = StartPage(dc) > 0;
        if (ok && page.emf) {
            std::vector<std::string> leftOut;
            ok = zprint::DrawMetafile(dc, page.emf, page.metafile, &leftOut, &drawError);
            for (const std::string& kind : leftOut)
                std::cerr << "zprint: page " << (i + 1) << ": record not played: " << kind << "\n";
            if (!ok && !leftOut.empty()) {
                ok = true;
                incomplete = true;
            }
        } else if (ok) {
            ok = zprint::DrawLines(dc, page.drawing, &drawError);
        }
        if (!drawError.empty()) std::cerr << "zprint: page " << (i + 1) << ": " << drawError << "\n";
        ok = EndPage(dc) > 0 && ok;
        if (ok) ++pages;
    }
    if (!ok) {
        failJob("page " + std::to_string(pages + 1) + " failed");
        AbortDoc(dc);
        DeleteDC(dc);
        return 1;
    }
    const bool ended = EndDoc(dc) > 0;
    const DWORD endError = GetLastError();
    DeleteDC(dc);
    if (!ended) {
        SetLastError(endError);
        return failJob("EndDoc failed: the job is incomplete and was not printed");
    }
    const bool answered = popups.EndPopups();

    std::string spoolPath = toFile;
    std::unique_ptr<JobReader> reader;
    if (!toFile.empty()) {
        reader = std::make_unique<JobReader>(toFileWide);
    } else {
        char16_t spool[1024] = {};
        if (!PlatGetSpoolFileName(kPrinter, static_cast<DWORD>(job), spool, 1024)) return Fail("no spool file");
        spoolPath = Narrow(spool);
        reader = std::make_unique<JobReader>(spoolPath);
    }
    if (!reader->open()) return Fail("cannot read " + spoolPath);
    if (!outputPath.empty()) {
        // A new file beside it and a rename: the target is the old file or the whole job, never half of it.
        std::string error;
        const auto read = [&](char* buffer, size_t capacity) { return reader->Read(buffer, capacity); };
        if (!ztool::WriteFileAtomicFrom(outputPath, read, &error)) {
            std::cerr << "zprint: cannot write " << outputPath << ": " << error << "\n";
            return 1;
        }
    } else if (!reader->Drain()) {
        return Fail("cannot read " + spoolPath);
    }
    std::cout << "printer: " << Narrow(kPrinter) << "\n"
              << "job: " << job << "\n"
              << "pages: " << pages << "\n"
              << "bytes: " << reader->bytes() << "\n"
              << "PJL job name: " << PjlJobName(reader->head()) << "\n"
              << (toFile.empty() ? "spool file: " : "output file: ") << (outputPath.empty() ? spoolPath : outputPath)
              << "\n";
    if (incomplete) {
        std::cerr << "zprint: the job was printed without the records named above\n";
        return 1;
    }
    return answered ? 0 : 1;
}

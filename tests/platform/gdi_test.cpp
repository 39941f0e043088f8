/*
 * Prints through DCs on an installed printer whose driver is a pair of fake libraries, then
 * compares the log they write, the spool file and the error codes with what is expected. A test
 * calls Install, then Create, then the document calls; environment variables make a fake fail at a
 * chosen step or split the page into bands. Calls and TakeLog return what was logged since the
 * last reading, whereas Details searches the log from its start. The driver outlives its DC until
 * it is released, so the teardown order matters. The Engine tests need no printer and work on
 * surfaces, palettes and memory directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/winddi.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
constexpr char16_t kPort[] = u"IP_192.0.2.10";
// The same texts in 8 bits, as they appear in the log. Change them together with the wide ones.
constexpr char kPrinter8[] = "ZELTOR TL8810";
constexpr char kPort8[] = "IP_192.0.2.10";

using Lines = std::vector<std::string>;

// A DEVMODE with a private part of `extra` bytes of `fill`.
std::vector<BYTE> MakeDevMode(short orientation, short paper, short dpi, WORD extra, BYTE fill) {
    // Fills the whole buffer first and then copies the public part over its front, so `fill`
    // remains in the private bytes alone. Their sum is thus known in advance: 16 bytes of 0x11 add
    // up to 272.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, fill);
    DEVMODEW dm{};
    // The size includes the terminating null. The name has to fit the 32 characters of
    // dmDeviceName.
    std::memcpy(dm.dmDeviceName, kPrinter, sizeof kPrinter);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = extra;
    // dmFields tells a driver which members count, so a new member set here needs its flag as
    // well.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmOrientation = orientation;
    dm.dmPaperSize = paper;
    dm.dmPrintQuality = dpi;
    dm.dmYResolution = dpi;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
}
// Points into the vector, so the vector must outlive the use and not be resized meanwhile.
const DEVMODEW* Dm(const std::vector<BYTE>& b) { return reinterpret_cast<const DEVMODEW*>(b.data()); }

// A file that does not exist reads as an empty string, so the log can be read before anything was
// written to it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A printer whose driver folder holds the fake rendering core and, when asked, the fake configuration
// library; their calls are read back from the log they write.
class PrinterDc : public zt::MachineTest {
protected:
    void SetUp() override {
        log_ = root_.path() + "/calls.log";
        setenv("ZELTOR_FAKECORE_LOG", log_.c_str(), 1);
        folder_ = zt::ScratchDir("driver");
        // The printer's default, which a DC gets when it is created without a DEVMODE: portrait,
        // A4, 600 dpi and 16 private bytes of 0x11.
        installedDevMode_ = MakeDevMode(DMORIENT_PORTRAIT, DMPAPER_A4, 600, 16, 0x11);
    }
    // An open DC keeps its driver loaded, so the DC goes first, then the kept driver, and then the
    // module checks can hold. dc_ is still set when a test stopped early at a failed ASSERT. The
    // variables belong to the whole process and would otherwise reach the next test.
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
        PlatReleaseCachedDrivers();
        unsetenv("ZELTOR_FAKECORE_LOG");
        unsetenv("ZELTOR_FAKECORE_FAIL");
        unsetenv("ZELTOR_FAKECORE_BANDS");
        EXPECT_EQ(GetModuleHandleW(Windows(folder_ + "/ZELTOR_X.DLL").c_str()), nullptr) << "the core stayed loaded";
        EXPECT_EQ(GetModuleHandleW(Windows(folder_ + "/ZELTOR_C.DLL").c_str()), nullptr) << "the UI stayed loaded";
    }

    // Widens byte by byte, which is right for ASCII paths but would break a UTF-8 one.
    static std::u16string Windows(const std::string& path) { return std::u16string(path.begin(), path.end()); }

    // core: the file to install as ZELTOR_X.DLL (none when null).
    void Install(bool withUi = true, const char* core = "ZELTOR_X.DLL") {
        namespace fs = std::filesystem;
        // copy_file throws when the target exists, so a test that installs twice has to empty the
        // folder in between. The target name is fixed, which lets a test install some other
        // library in the core's place.
        if (core) fs::copy_file(fs::path(FAKECORE_DIR) / core, fs::path(folder_) / "ZELTOR_X.DLL");
        if (withUi) fs::copy_file(fs::path(FAKECORE_DIR) / "ZELTOR_C.DLL", fs::path(folder_) / "ZELTOR_C.DLL");
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, Windows(folder_).c_str(), kPort, Dm(installedDevMode_)));
    }
    // The handle also goes into dc_ so that TearDown deletes it. A test that deletes the DC itself
    // must set dc_ to null afterwards, or it would be deleted twice.
    HDC Create(const DEVMODEW* dm = nullptr) { return dc_ = CreateDCW(u"WINSPOOL", kPrinter, nullptr, dm); }

    // The calls noted since the last time, without their details.
    Lines Calls() {
        Lines out;
        // Cuts the line at the separator. A line without one is kept whole, as find then returns
        // npos.
        for (const auto& line : TakeLog()) out.push_back(line.substr(0, line.find(" | ")));
        return out;
    }
    // The details of the first noted call of that name.
    std::string Details(const std::string& call) {
        // Reads from the start whatever TakeLog has consumed, so it still works after Calls. It
        // finds the first match, which is why tests that repeat a sequence remove the log between
        // rounds.
        std::istringstream in(ReadFile(log_));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(call + " | ", 0) == 0) return line.substr(call.size() + 3);
        return "(not called)";
    }
    Lines TakeLog() {
        // taken_ is the number of bytes already handed out. Whoever removes the log must set it
        // back to 0, since substr throws when the start lies past the end.
        std::istringstream in(ReadFile(log_).substr(taken_));
        taken_ = ReadFile(log_).size();
        Lines out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static std::string Spooled(DWORD job) {
        WCHAR path[1024];
        // Trouble is returned as text and not as a failure, so that a comparison shows which of
        // the two happened, and a test can expect a missing file.
        if (!PlatGetSpoolFileName(kPrinter, job, path, 1024)) return "(no name)";
        std::u16string p(path);
        const std::string host(p.begin(), p.end());
        return std::filesystem::exists(host) ? ReadFile(host) : "(no file)";
    }

    std::string log_;
    size_t taken_ = 0;
    std::string folder_;
    std::vector<BYTE> installedDevMode_;
    HDC dc_ = nullptr;
};

DOCINFOW Doc(LPCWSTR name) {
    // Keeps the pointer to the name and not a copy, so the name must live as long as the result.
    // The tests pass literals.
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = name;
    return di;
}

// The order GDI drives the core in, with and without the configuration library (whose absence is allowed).
TEST_F(PrinterDc, TwoPageDocumentDrivesTheEntryPointsInOrder) {
    for (bool withUi : {true, false}) {
        SCOPED_TRACE(withUi ? "with the configuration library" : "without it");
        // The second round starts afresh without the configuration library. The printer and both
        // files have to go first, because Install copies to the same names.
        if (!withUi) {
            ASSERT_TRUE(PlatRemovePrinter(kPrinter));
            std::filesystem::remove(folder_ + "/ZELTOR_C.DLL");
            std::filesystem::remove(folder_ + "/ZELTOR_X.DLL");
        }
        Install(withUi);
        ASSERT_NE(Create(), nullptr);
        const DOCINFOW di = Doc(u"Report");
        const int job = StartDocW(dc_, &di);
        ASSERT_GT(job, 0);
        for (int page = 0; page < 2; ++page) {
            EXPECT_GT(StartPage(dc_), 0);
            EXPECT_GT(EndPage(dc_), 0);
        }
        EXPECT_GT(EndDoc(dc_), 0);
        EXPECT_TRUE(DeleteDC(dc_));
        dc_ = nullptr;
        PlatReleaseCachedDrivers();  // the driver stays loaded after its last DC until let go

        // The number after # counts the core's device records and starts at 1 again when the core
        // is loaded anew. Both records of the sequence, made and released, mirror each other: the
        // surface goes before the device, and the driver last.
        Lines expected = {"QueryFunctionTblPtr", "SetChildInfo", "EnablePDEV #1", "CompletePDEV #1",
                          "EnableSurface #1",    "StartDoc #1",  "StartPage #1",  "SendPage #1",
                          "StartPage #1",        "SendPage #1",  "EndDoc #1",     "DisableSurface #1",
                          "DisablePDEV #1",      "DisableDriver"};
        // The events wrap the core's calls: PRE comes before the matching call and POST after it,
        // while ENDPAGE comes before the page is sent. CREATEDCPRE comes even before the core is
        // asked for its table, so it has no DC to report yet.
        if (withUi) {
            expected = {"Event CREATEDCPRE", "QueryFunctionTblPtr", "SetChildInfo",       "EnablePDEV #1",
                        "CompletePDEV #1",   "EnableSurface #1",    "Event CREATEDCPOST", "Event STARTDOCPRE",
                        "StartDoc #1",       "Event STARTDOCPOST",  "Escape #1",          "Event STARTPAGE",
                        "StartPage #1",      "Event ENDPAGE",       "SendPage #1",        "Event STARTPAGE",
                        "StartPage #1",      "Event ENDPAGE",       "SendPage #1",        "Event ENDDOCPRE",
                        "EndDoc #1",         "Event ENDDOCPOST",    "Event DELETEDC",     "DisableSurface #1",
                        "DisablePDEV #1",    "DisableDriver"};
            EXPECT_EQ(Details("Event CREATEDCPRE"), std::string("no hdc driver=WINSPOOL device=") + kPrinter8);
            EXPECT_EQ(Details("Event CREATEDCPOST"), "hdc");
            EXPECT_EQ(Details("Event STARTDOCPRE"), "hdc name=Report");
            EXPECT_EQ(Details("Event STARTDOCPOST"), "hdc job=" + std::to_string(job));
            // The library's escape, sent from inside its event, reached the record.
            EXPECT_EQ(Details("Escape #1"), "code=0x40015 in=520 out=0");
        }
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(Details("CompletePDEV #1"), "same hdev");
        EXPECT_EQ(Details("StartDoc #1"), "name=Report job=" + std::to_string(job));
        EXPECT_EQ(Details("EndDoc #1"), "fl=0");
        EXPECT_EQ(Details("DisableSurface #1"), "deleted");
        // The spooler's job was open from DrvStartDoc to DrvEndDoc.
        EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "page 1\npage 2\nend\n");
        // The next round looks up the same names with Details and would find the lines of this
        // one.
        std::filesystem::remove(log_);
        taken_ = 0;
    }
}

TEST_F(PrinterDc, AbortDocEndsTheCoreWithAbortAndDropsTheJob) {
    Install();
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Dropped");
    const int job = StartDocW(dc_, &di);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc_), 0);
    // Drops what was logged so far, leaving only the calls of the abort for the comparison.
    TakeLog();
    EXPECT_GT(AbortDoc(dc_), 0);
    // The open page is not sent, and the device and its surface stay, as the DC remains usable.
    EXPECT_EQ(Calls(), (Lines{"Event ABORTDOC", "EndDoc #1"}));
    // The flag tells the core that the document was aborted; a normal end has fl=0.
    EXPECT_EQ(Details("EndDoc #1"), "fl=1");
    EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "(no file)");
    // The document is over: ending it again is out of order, and the DC prints the next one.
    EXPECT_EQ(EndDoc(dc_), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    const int next = StartDocW(dc_, &di);
    EXPECT_GT(next, 0);
    EXPECT_GT(EndDoc(dc_), 0);
    // The second document had no page, so its spool file holds just the end mark.
    EXPECT_EQ(Spooled(static_cast<DWORD>(next)), "end\n");
}

TEST_F(PrinterDc, DeleteDcAbortsAnOpenDocument) {
    Install();
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Left open");
    const int job = StartDocW(dc_, &di);
    ASSERT_GT(StartPage(dc_), 0);
    TakeLog();
    EXPECT_TRUE(DeleteDC(dc_));
    dc_ = nullptr;
    // The document is aborted before the DC is announced as deleted, and the device goes last. The
    // open page never appears as SendPage.
    EXPECT_EQ(Calls(), (Lines{"Event ABORTDOC", "EndDoc #1", "Event DELETEDC", "DisableSurface #1", "DisablePDEV #1"}));
    EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "(no file)");
}

// The configuration library runs inside the DC's calls; it may send escapes, but not take the DC away.
TEST_F(PrinterDc, DeleteDcFromInsideADocumentEventIsRefused) {
    Install();
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Nested");
    const int job = StartDocW(dc_, &di);
    // Set after StartDocW, so that it is the page event, the next one to come, that tries to
    // delete the DC.
    setenv("ZELTOR_FAKECORE_FAIL", "NestedDeleteDC", 1);
    TakeLog();
    EXPECT_GT(StartPage(dc_), 0);
    unsetenv("ZELTOR_FAKECORE_FAIL");
    // The refusal stays inside the event: StartPage carries on to the core, and the rest of the
    // document prints as usual.
    EXPECT_EQ(Calls(), (Lines{"Event STARTPAGE", "Nested DeleteDC", "StartPage #1"}));
    EXPECT_EQ(Details("Nested DeleteDC"), "refused " + std::to_string(ERROR_BUSY));
    EXPECT_GT(EndPage(dc_), 0);
    EXPECT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "page 1\nend\n");
}

TEST_F(PrinterDc, TwoDocumentsOnOneDcAreTwoJobs) {
    Install(false);
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW first = Doc(u"First"), second = Doc(u"Second");
    const int job1 = StartDocW(dc_, &first);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    // A second document on the same DC keeps the device record #1 and gets a new job number.
    const int job2 = StartDocW(dc_, &second);
    ASSERT_GT(StartPage(dc_), 0);
    // EndDoc with a page still open sends the page first.
    ASSERT_GT(EndDoc(dc_), 0);
    EXPECT_NE(job1, job2);
    EXPECT_EQ(Spooled(static_cast<DWORD>(job1)), "page 1\nend\n");
    EXPECT_EQ(Spooled(static_cast<DWORD>(job2)), "page 1\nend\n");
    Lines log = TakeLog();
    // Compares whole lines, details included, to show that each name went with its own job and was
    // announced once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "StartDoc #1 | name=First job=" + std::to_string(job1)), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "StartDoc #1 | name=Second job=" + std::to_string(job2)), 1);
    // The page left open is sent by EndDoc itself, ahead of the document's end. Without the
    // configuration library there are no events in between.
    EXPECT_EQ(Lines(log.end() - 3, log.end()), (Lines{"StartPage #1", "SendPage #1", "EndDoc #1 | fl=0"}));
}

TEST_F(PrinterDc, DocumentCallsOutOfOrderFail) {
    Install(false);
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Doc");
    struct Case {
        const char* what;
        int (*call)(HDC, const DOCINFOW*);
    };
    // Lambdas without captures convert to plain function pointers, which gives the four calls one
    // signature for the table. They ignore the DOCINFOW.
    const Case noDocument[] = {
        {"StartPage", [](HDC h, const DOCINFOW*) { return StartPage(h); }},
        {"EndPage", [](HDC h, const DOCINFOW*) { return EndPage(h); }},
        {"EndDoc", [](HDC h, const DOCINFOW*) { return EndDoc(h); }},
        {"AbortDoc", [](HDC h, const DOCINFOW*) { return AbortDoc(h); }},
    };
    for (const Case& c : noDocument) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(dc_, &di), SP_ERROR);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    }
    ASSERT_GT(StartDocW(dc_, &di), 0);
    // A document is open but no page is, so a second StartDocW and an EndPage are both out of
    // order. Neither harms the document, which goes on below.
    EXPECT_EQ(StartDocW(dc_, &di), SP_ERROR);
    EXPECT_EQ(EndPage(dc_), SP_ERROR);
    ASSERT_GT(StartPage(dc_), 0);
    EXPECT_EQ(StartPage(dc_), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    EXPECT_GT(EndPage(dc_), 0);
    EXPECT_GT(EndDoc(dc_), 0);
    // Only the calls in order reached the core.
    Lines calls = Calls();
    // Skips the five calls that creating the DC made, from QueryFunctionTblPtr to EnableSurface.
    EXPECT_EQ(Lines(calls.begin() + 5, calls.end()),
              (Lines{"StartDoc #1", "StartPage #1", "SendPage #1", "EndDoc #1"}));
    // A bad DC or no DOCINFOW is refused.
    EXPECT_EQ(StartDocW(nullptr, &di), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(StartDocW(dc_, nullptr), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PrinterDc, ResetDcHandsTheJobToANewRecordBeforeTheOldOneGoes) {
    Install();
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Mixed");
    const int job = StartDocW(dc_, &di);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    // Differs from the installed default in each value the log shows. The private sum is 8 * 2 =
    // 16. With 300 dpi and a width of 11 inches the physical width becomes 3300 pixels, against 8
    // * 600 = 4800 before.
    const auto landscape = MakeDevMode(DMORIENT_LANDSCAPE, DMPAPER_A3, 300, 8, 0x02);
    TakeLog();
    // Success returns the same handle, so the caller goes on with the DC it has. ResetPDEV runs
    // while both records exist, which lets the core carry the state of the open job over; only
    // when the new surface is up does the old record go.
    EXPECT_EQ(ResetDCW(dc_, Dm(landscape)), dc_);
    EXPECT_EQ(Calls(), (Lines{"Event RESETDCPRE", "EnablePDEV #2", "CompletePDEV #2", "ResetPDEV #1->#2",
                              "EnableSurface #2", "DisableSurface #1", "DisablePDEV #1", "Event RESETDCPOST"}));
    EXPECT_EQ(Details("Event RESETDCPRE"), "hdc orient=2");
    EXPECT_EQ(Details("EnablePDEV #2"), std::string("device=") + kPrinter8 + " port=" + kPort8 +
                                            " orient=2 paper=8 extra=8 sum=16 caps=320 devinfo=312 patterns=6 "
                                            "printer=open");
    // The device caps are the new record's, and the rest of the job goes to it.
    EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALWIDTH), 11 * 300);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(Calls(), (Lines{"Event STARTPAGE", "StartPage #2", "Event ENDPAGE", "SendPage #2", "Event ENDDOCPRE",
                              "EndDoc #2", "Event ENDDOCPOST"}));
    // One job although two device records printed into it, with the page numbers running on.
    EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "page 1\npage 2\nend\n");
}

TEST_F(PrinterDc, ResetDcThatTheCoreRefusesKeepsTheOldRecord) {
    Install(false);
    ASSERT_NE(Create(), nullptr);
    const auto other = MakeDevMode(DMORIENT_LANDSCAPE, DMPAPER_A3, 300, 0, 0);
    TakeLog();
    setenv("ZELTOR_FAKECORE_FAIL", "ResetPDEV", 1);
    EXPECT_EQ(ResetDCW(dc_, Dm(other)), nullptr);
    // The new record is released again and no surface was made for it. Record #1 shows no call at
    // all, so the DC can go on with it.
    EXPECT_EQ(Calls(), (Lines{"EnablePDEV #2", "CompletePDEV #2", "ResetPDEV #1->#2", "DisablePDEV #2"}));
    unsetenv("ZELTOR_FAKECORE_FAIL");
    EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALWIDTH), 8 * 600);
    const DOCINFOW di = Doc(u"Still");
    // StartDoc reaches #1 and the width is still that of 600 dpi, so the DC was not left halfway
    // between the two records.
    ASSERT_GT(StartDocW(dc_, &di), 0);
    EXPECT_EQ(Calls(), (Lines{"StartDoc #1"}));
    // No DEVMODE, or a malformed one, reaches nothing.
    EXPECT_EQ(ResetDCW(dc_, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Calls().empty());
}

// CreateDCW fails cleanly: the error of the step that failed, everything taken before released (the
// fixture checks that no library stays loaded).
TEST_F(PrinterDc, CreateDcFailuresReleaseEverything) {
    struct Case {
        const char* what;
        const char* core;  // file installed as ZELTOR_X.DLL
        // Names the step at which the fakes fail; null when the installed file is itself the
        // reason for the failure.
        const char* fail;
        DWORD error;
        Lines calls;
    };
    const Case cases[] = {
        {"no core library", nullptr, nullptr, ERROR_MOD_NOT_FOUND, {"Event CREATEDCPRE"}},
        {"a library without a table", "ZELTOR_C.DLL", nullptr, ERROR_PROC_NOT_FOUND, {"Event CREATEDCPRE"}},
        {"the table refused",
         "ZELTOR_X.DLL",
         "Query",
         ERROR_BAD_DRIVER_LEVEL,
         {"Event CREATEDCPRE", "QueryFunctionTblPtr"}},
        {"a table without DrvSendPage",
         "ZELTOR_X.DLL",
         "NoSendPage",
         ERROR_PROC_NOT_FOUND,
         {"Event CREATEDCPRE", "QueryFunctionTblPtr"}},
        {"DrvEnablePDEV fails",
         "ZELTOR_X.DLL",
         "EnablePDEV",
         ERROR_NOT_ENOUGH_MEMORY,
         {"Event CREATEDCPRE", "QueryFunctionTblPtr", "SetChildInfo", "EnablePDEV #1", "DisableDriver"}},
        {"DrvEnableSurface fails",
         "ZELTOR_X.DLL",
         "EnableSurface",
         ERROR_NOT_ENOUGH_MEMORY,
         {"Event CREATEDCPRE", "QueryFunctionTblPtr", "SetChildInfo", "EnablePDEV #1", "CompletePDEV #1",
          "EnableSurface #1", "DisablePDEV #1", "DisableDriver"}},
        {"the configuration library refuses the DC",
         "ZELTOR_X.DLL",
         "CREATEDCPRE",
         ERROR_CANCELLED,
         {"Event CREATEDCPRE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty folder, as Install copies to fixed names. The first round has
        // no printer yet, so the result of PlatRemovePrinter is not checked.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        PlatRemovePrinter(kPrinter);
        Install(true, c.core);
        if (c.fail) setenv("ZELTOR_FAKECORE_FAIL", c.fail, 1);
        EXPECT_EQ(Create(), nullptr);
        // Read directly after the failed call, before another call can change it.
        EXPECT_EQ(GetLastError(), c.error);
        unsetenv("ZELTOR_FAKECORE_FAIL");
        // The list shows how far creation got and that it was undone in reverse. When EnablePDEV
        // fails there is no record to disable and DisableDriver follows alone; when EnableSurface
        // fails, DisablePDEV comes first.
        EXPECT_EQ(Calls(), c.calls);
        // No PlatReleaseCachedDrivers is needed here: a driver whose DC could not be made is not
        // kept.
        EXPECT_EQ(GetModuleHandleW(Windows(folder_ + "/ZELTOR_X.DLL").c_str()), nullptr);
        EXPECT_EQ(GetModuleHandleW(Windows(folder_ + "/ZELTOR_C.DLL").c_str()), nullptr);
    }
    // Requests that name no installed printer, or carry a malformed DEVMODE, load nothing.
    auto bad = MakeDevMode(DMORIENT_PORTRAIT, DMPAPER_A4, 600, 0, 0);
    // Too small for the structure it claims to describe, while the buffer itself is whole.
    reinterpret_cast<DEVMODEW*>(bad.data())->dmSize = 10;
    EXPECT_EQ(CreateDCW(u"WINSPOOL", kPrinter, nullptr, Dm(bad)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateDCW(nullptr, u"No such printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // The printer exists, so it is the driver name PLOTTER that is refused.
    EXPECT_EQ(CreateDCW(u"PLOTTER", kPrinter, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PrinterDc, StartDocRefusedByTheCoreOrTheLibraryOpensNoJob) {
    Install();
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Refused");
    struct Case {
        const char* fail;
        DWORD error;
        Lines calls;
    };
    const Case cases[] = {
        {"STARTDOCPRE", ERROR_CANCELLED, {"Event STARTDOCPRE"}},
        {"StartDoc", ERROR_GEN_FAILURE, {"Event STARTDOCPRE", "StartDoc #1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // Clears what the previous case or the creation of the DC logged.
        TakeLog();
        setenv("ZELTOR_FAKECORE_FAIL", c.fail, 1);
        EXPECT_EQ(StartDocW(dc_, &di), SP_ERROR);
        EXPECT_EQ(GetLastError(), c.error);
        unsetenv("ZELTOR_FAKECORE_FAIL");
        // When the library refuses, the core is not asked. When the core refuses, there is neither
        // a STARTDOCPOST event nor an EndDoc, as no document was begun.
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(StartPage(dc_), SP_ERROR);
    }
    // No spool file was left behind, and the next document gets a job of its own.
    EXPECT_EQ(Spooled(1), "(no file)");
    // The document stays open on purpose or not at no cost to the test: deleting the DC in
    // TearDown aborts it.
    EXPECT_GT(StartDocW(dc_, &di), 0);
}

TEST_F(PrinterDc, TheDevModeReachesTheCore) {
    // The private part sums to 64 * 0x3C = 64 * 60 = 3840. A core that got a truncated copy or the
    // printer's default would log another sum.
    const auto app = MakeDevMode(DMORIENT_LANDSCAPE, DMPAPER_A3, 300, 64, 0x3C);
    struct Case {
        const char* what;
        const DEVMODEW* given;
        std::string details;
    };
    const Case cases[] = {
        {"the application's", Dm(app), "orient=2 paper=8 extra=64 sum=3840"},
        // 16 bytes of 0x11: the printer's own default.
        {"none: the printer's default", nullptr, "orient=1 paper=9 extra=16 sum=272"},
    };
    Install(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing null makes the DC take the DEVMODE the printer was installed with.
        ASSERT_NE(Create(c.given), nullptr);
        EXPECT_EQ(Details("EnablePDEV #1"), std::string("device=") + kPrinter8 + " port=" + kPort8 + " " + c.details +
                                                " caps=320 devinfo=312 patterns=6 printer=open");
        EXPECT_TRUE(DeleteDC(dc_));
        dc_ = nullptr;
        PlatReleaseCachedDrivers();  // each case's DC on a fresh core, numbered #1
        std::filesystem::remove(log_);
        taken_ = 0;
    }
}

// The driver stays loaded after its last DC, so the next DC of it neither loads nor starts it again; it is let
// go when one of its files changes, when a printer is removed, or when asked.
TEST_F(PrinterDc, TheDriverStaysLoadedBetweenDcsUntilItsFilesChange) {
    namespace fs = std::filesystem;
    Install();
    const std::u16string core = Windows(folder_ + "/ZELTOR_X.DLL"), ui = Windows(folder_ + "/ZELTOR_C.DLL");
    // Each run leaves no DC behind, so whatever stays loaded afterwards is held by the kept
    // reference alone.
    auto createAndDelete = [&] {
        EXPECT_NE(Create(), nullptr);
        EXPECT_TRUE(DeleteDC(dc_));
        dc_ = nullptr;
    };
    createAndDelete();
    TakeLog();
    EXPECT_NE(GetModuleHandleW(core.c_str()), nullptr);
    EXPECT_NE(GetModuleHandleW(ui.c_str()), nullptr);

    createAndDelete();
    // Neither QueryFunctionTblPtr nor SetChildInfo appears, as the core was not started again, and
    // the numbering goes on with #2.
    EXPECT_EQ(Calls(), (Lines{"Event CREATEDCPRE", "EnablePDEV #2", "CompletePDEV #2", "EnableSurface #2",
                              "Event CREATEDCPOST", "Event DELETEDC", "DisableSurface #2", "DisablePDEV #2"}));

    // A file of the driver replaced (here its data file appearing): the kept driver goes before the new DC
    // loads it again.
    std::ofstream(folder_ + "/ZELTOR_D.ZPD") << "new data";
    // The data file did not exist before, so the appearance of a file counts as a change too.
    // DisableDriver is logged ahead of the first event, and the numbering starts again at #1.
    createAndDelete();
    EXPECT_EQ(Calls(), (Lines{"DisableDriver", "Event CREATEDCPRE", "QueryFunctionTblPtr", "SetChildInfo",
                              "EnablePDEV #1", "CompletePDEV #1", "EnableSurface #1", "Event CREATEDCPOST",
                              "Event DELETEDC", "DisableSurface #1", "DisablePDEV #1"}));

    // An open DC keeps its driver while the kept reference goes.
    ASSERT_NE(Create(), nullptr);
    TakeLog();
    // Gives up the kept reference, but the open DC has its own, so nothing is called yet.
    // DisableDriver follows once that DC is deleted. Its record is #2 because the driver was still
    // the one loaded for the DC before it.
    PlatReleaseCachedDrivers();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(DeleteDC(dc_));
    dc_ = nullptr;
    EXPECT_EQ(Calls(), (Lines{"Event DELETEDC", "DisableSurface #2", "DisablePDEV #2", "DisableDriver"}));
    EXPECT_EQ(GetModuleHandleW(core.c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleW(ui.c_str()), nullptr);

    // Removing a printer lets its driver go.
    createAndDelete();
    TakeLog();
    ASSERT_TRUE(PlatRemovePrinter(kPrinter));
    // No DC was open, so removing the printer gave up the last reference and the library is gone
    // at once.
    EXPECT_EQ(Calls(), (Lines{"DisableDriver"}));
    EXPECT_EQ(GetModuleHandleW(core.c_str()), nullptr);
}

TEST_F(PrinterDc, GetDeviceCapsAnswersFromTheGdiInfo) {
    Install(false);
    ASSERT_NE(Create(), nullptr);  // the installed default: portrait, 600 dpi
    // The printable area is the sheet less a margin on both sides: 4800 - 2 * 100 = 4600 across
    // and 6600 - 2 * 120 = 6360 down. HORZSIZE is that width in whole millimetres: 4600 * 254 /
    // 6000 is cut to 194. An index that is not known gives 0, as does a null DC.
    const struct {
        int index;
        int value;
    } cases[] = {
        {HORZRES, 8 * 600 - 200},
        {VERTRES, 11 * 600 - 240},
        {LOGPIXELSX, 600},
        {LOGPIXELSY, 600},
        {PHYSICALWIDTH, 8 * 600},
        {PHYSICALHEIGHT, 11 * 600},
        {PHYSICALOFFSETX, 100},
        {PHYSICALOFFSETY, 120},
        {HORZSIZE, 4600 * 254 / 6000},
        {BITSPIXEL, 24},
        {PLANES, 1},
        {TECHNOLOGY, DT_RASPRINTER},
        {DRIVERVERSION, 0x400},
        {12345, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDeviceCaps(dc_, c.index), c.value) << "index " << c.index;
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
}

TEST_F(PrinterDc, ExtEscapeReachesDrvEscape) {
    Install(false);
    ASSERT_NE(Create(), nullptr);
    TakeLog();
    const DWORD in = 5;
    char out[8] = {};
    EXPECT_EQ(ExtEscape(dc_, 0x10001, sizeof in, reinterpret_cast<LPCSTR>(&in), sizeof out, out), 5);
    // The buffer is filled to its last byte without a terminating null, so the string is built
    // with its length.
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '\x01'));
    EXPECT_EQ(TakeLog(), (Lines{"Escape #1 | code=0x10001 in=4 out=8"}));
    // Sizes that do not match the buffers never reach the core.
    EXPECT_EQ(ExtEscape(dc_, 0x10001, -1, reinterpret_cast<LPCSTR>(&in), 0, nullptr), -1);
    // A size without a pointer is refused, for the input here and for the output below; the call
    // before has a negative size.
    EXPECT_EQ(ExtEscape(dc_, 0x10001, 4, nullptr, 0, nullptr), -1);
    EXPECT_EQ(ExtEscape(dc_, 0x10001, 0, nullptr, 8, nullptr), -1);
    EXPECT_EQ(ExtEscape(nullptr, 0x10001, 0, nullptr, 0, nullptr), -1);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(PrinterDc, BandedSurfaceIsSentBandByBand) {
    // Set before the DC is created; TearDown removes it.
    setenv("ZELTOR_FAKECORE_BANDS", "3", 1);
    Install(false);
    ASSERT_NE(Create(), nullptr);
    const DOCINFOW di = Doc(u"Bands");
    ASSERT_GT(StartDocW(dc_, &di), 0);
    ASSERT_GT(StartPage(dc_), 0);
    TakeLog();
    EXPECT_GT(EndPage(dc_), 0);
    // Three bands take one StartBanding and one NextBand for each, and the page still ends with a
    // single SendPage.
    EXPECT_EQ(Calls(), (Lines{"StartBanding #1", "NextBand #1", "NextBand #1", "NextBand #1", "SendPage #1"}));
}

// ---- Engine services ----

class Engine : public ::testing::Test {};

struct Pixel {
    LONG x, y;
};

// A bitmap's scan line y as it lies in memory, whoever allocated it.
const BYTE* Row(const SURFOBJ* so, LONG y) { return static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta; }

TEST_F(Engine, BitmapsLayTheirScanLinesOutByFormatAndDirection) {
    struct Case {
        ULONG format;
        ULONG bytes;
        bool topDown;
        bool callerBits;
    };
    std::vector<Case> cases;
    // Pairs of a format and its bytes per pixel. With two directions and two owners of the bits
    // they make 12 cases.
    const std::pair<ULONG, ULONG> formats[] = {{BMF_8BPP, 1}, {BMF_24BPP, 3}, {BMF_32BPP, 4}};
    for (auto [format, bytes] : formats)
        for (bool topDown : {true, false})
            for (bool callerBits : {true, false}) cases.push_back({format, bytes, topDown, callerBits});
    const SIZEL size{5, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << (c.topDown ? " top-down" : " bottom-up")
                                        << (c.callerBits ? " caller's bits" : " engine's bits"));
        // The caller's scan lines are wider than needed; the engine's are DWORD-aligned.
        const LONG stride =
            c.callerBits ? static_cast<LONG>(5 * c.bytes + 7) : static_cast<LONG>((5 * c.bytes + 3) & ~3u);
        // For 24 bits a line needs 15 bytes: the caller's stride is 22 and the engine's 16. The
        // 0xEE shows later whether bytes outside the rectangle were touched.
        std::vector<BYTE> memory(static_cast<size_t>(stride) * 3, 0xEE);
        const FLONG fl = c.topDown ? BMF_TOPDOWN : 0;
        HBITMAP bm = EngCreateBitmap(size, stride, c.format, fl, c.callerBits ? memory.data() : nullptr);
        ASSERT_NE(bm, nullptr);
        SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EXPECT_EQ(so->iBitmapFormat, c.format);
        EXPECT_EQ(so->sizlBitmap.cx, 5);
        EXPECT_EQ(so->sizlBitmap.cy, 3);
        // The sign gives the direction: pvScan0 + y * lDelta finds line y in both layouts, since a
        // bottom-up bitmap starts at its last line in memory and steps back.
        EXPECT_EQ(so->lDelta, c.topDown ? stride : -stride);
        EXPECT_EQ(so->cjBits, static_cast<ULONG>(stride * 3));
        const BYTE* bits = static_cast<const BYTE*>(so->pvBits);
        if (c.callerBits) {
            EXPECT_EQ(bits, memory.data());
        }
        // Scan line 0 is the first in memory for a top-down bitmap, the last for a bottom-up one.
        EXPECT_EQ(static_cast<const BYTE*>(so->pvScan0), bits + (c.topDown ? 0 : 2 * stride));
        // The engine's bits start zero-filled; the caller's are left as they were.
        EXPECT_EQ(Row(so, 1)[0], c.callerBits ? 0xEE : 0x00);

        // Erasing a rectangle that sticks out of the bitmap fills only its part on the bitmap.
        RECTL r{3, 1, 9, 9};
        ASSERT_TRUE(EngEraseSurface(so, &r, 0x04030201));
        for (LONG y = 0; y < 3; ++y)
            for (LONG x = 0; x < 5; ++x) {
                const BYTE* px = Row(so, y) + x * c.bytes;
                const bool inside = x >= 3 && y >= 1;
                for (ULONG b = 0; b < c.bytes; ++b)
                    ASSERT_EQ(px[b], inside ? static_cast<BYTE>(b + 1) : (c.callerBits ? 0xEE : 0)) << x << "," << y;
            }
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
        // The handle is dead after the first deletion, so the second is refused and not repeated.
        EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST_F(Engine, BitmapsRefuseWhatTheyCannotHold) {
    BYTE bits[64];
    const struct {
        const char* what;
        SIZEL size;
        // Bytes per scan line. Zero lets the engine work it out; with the caller's bits, 4 pixels
        // of 3 bytes need 12, so 11 is one short.
        LONG width;
        ULONG format;
        PVOID pv;
    } cases[] = {
        {"no pixels", {0, 4}, 0, BMF_24BPP, nullptr},
        {"negative height", {4, -1}, 0, BMF_24BPP, nullptr},
        {"a format not offered", {4, 4}, 0, BMF_8RLE, nullptr},
        {"caller's scan lines too short", {4, 4}, 11, BMF_24BPP, bits},
        {"more than 2 GB", {0x10000, 0x10000}, 0, BMF_32BPP, nullptr},
    };
    // The largest case needs 0x10000 * 0x10000 * 4 bytes, which would wrap to 0 in 32 bits, so the
    // size has to be worked out in a wider type to be refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EngCreateBitmap(c.size, c.width, c.format, BMF_TOPDOWN, c.pv), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(Engine, LockedSurfaceOutlivesItsDeletion) {
    HBITMAP bm = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    const HSURF hs = reinterpret_cast<HSURF>(bm);
    SURFOBJ* first = EngLockSurface(hs);
    // A second lock returns the same record and counts separately, so it needs an unlock of its
    // own.
    SURFOBJ* second = EngLockSurface(hs);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->hsurf, hs);
    // Succeeds although the surface is locked: the handle is closed to new locks at once, while
    // the record and its bits stay until the count reaches zero.
    ASSERT_TRUE(EngDeleteSurface(hs));
    EXPECT_EQ(EngLockSurface(hs), nullptr);
    // Still readable and writable until the last unlock.
    RECTL all{0, 0, 2, 2};
    EXPECT_TRUE(EngEraseSurface(first, &all, 7));
    // Two pixels to a line, so index 3 is the last pixel, at (1, 1).
    EXPECT_EQ(static_cast<const DWORD*>(first->pvScan0)[3], 7u);
    EngUnlockSurface(first);
    // One lock is left after the first unlock, so the surface must still take the fill.
    EXPECT_TRUE(EngEraseSurface(second, &all, 8));
    EngUnlockSurface(second);
    // Gone now: the engine no longer takes its record.
    EXPECT_FALSE(EngEraseSurface(second, &all, 9));
    EngUnlockSurface(second);  // an unlock too many is ignored
    EngUnlockSurface(nullptr);
}

TEST_F(Engine, DeviceSurfacesHaveNoBits) {
    // Only its address matters: a value the engine stores as the driver's own handle and hands
    // back unchanged.
    int driverRecord = 0;
    HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&driverRecord), SIZEL{4960, 7016}, BMF_24BPP);
    ASSERT_NE(hs, nullptr);
    SURFOBJ* so = EngLockSurface(hs);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&driverRecord));
    EXPECT_EQ(so->sizlBitmap.cx, 4960);
    EXPECT_EQ(so->pvBits, nullptr);
    EXPECT_EQ(so->pvScan0, nullptr);
    RECTL r{0, 0, 1, 1};
    // There are no bits to fill, so erasing fails and does not write through the null pointer.
    EXPECT_FALSE(EngEraseSurface(so, &r, 0));
    // Only GDI's own devices can be associated; a forged one is refused.
    EXPECT_FALSE(EngAssociateSurface(hs, reinterpret_cast<HDEV>(&driverRecord), HOOK_BITBLT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(EngMarkBandingSurface(hs));
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(hs));
    // The handle is gone after the deletion, though the same call worked before it.
    EXPECT_FALSE(EngMarkBandingSurface(hs));
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 10}, BMF_24BPP), nullptr);
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, 99), nullptr);
}

TEST_F(Engine, PalettesAndMemory) {
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    const struct {
        ULONG mode;
        ULONG count;
        ULONG* colors;
        bool made;
    } cases[] = {
        {PAL_RGB, 0, nullptr, true},    {PAL_BGR, 0, nullptr, true},      {PAL_BITFIELDS, 0, nullptr, true},
        {PAL_INDEXED, 2, colors, true}, {PAL_INDEXED, 0, nullptr, false}, {PAL_RGB | PAL_BGR, 0, nullptr, false},
        {0, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The masks are passed in each case, also where the mode has no use for them. Two modes at
        // once, no mode, and an indexed palette without colours are refused.
        HPALETTE pal = EngCreatePalette(c.mode, c.count, c.colors, 0xFF0000, 0xFF00, 0xFF);
        EXPECT_EQ(pal != nullptr, c.made);
        if (pal) {
            EXPECT_TRUE(EngDeletePalette(pal));
            EXPECT_FALSE(EngDeletePalette(pal));
        }
    }
    auto* zeroed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 4096, 0x5A4C5452));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::count(zeroed, zeroed + 4096, 0), 4096);
    EngFreeMem(zeroed);
    // A request for zero bytes still returns a pointer of its own, which has to be freed like the
    // others. Freeing null does nothing.
    void* empty = EngAllocMem(0, 0, 0);
    EXPECT_NE(empty, nullptr);
    EngFreeMem(empty);
    EngFreeMem(nullptr);
}

TEST_F(PrinterDc, EngGetPrinterDataReadsThePrintersData) {
    Install(false);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    // Writing printer data needs administrative access, so a second handle is opened for it. The
    // plain handle is enough for the reading below.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE ha = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &ha, &admin));
    DWORD value = 0x12345678;
    ASSERT_EQ(
        SetPrinterDataW(ha, const_cast<LPWSTR>(u"Setting"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value),
        static_cast<DWORD>(ERROR_SUCCESS));
    DWORD type = 0, got = 0, need = 0;
    // Reads through the other handle, so the value must have been stored with the printer and not
    // with the handle that wrote it.
    EXPECT_EQ(
        EngGetPrinterData(h, const_cast<LPWSTR>(u"Setting"), &type, reinterpret_cast<LPBYTE>(&got), sizeof got, &need),
        static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(got, value);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // A missing value is reported as such even with no buffer, and not as a buffer that is too
    // small.
    EXPECT_EQ(EngGetPrinterData(h, const_cast<LPWSTR>(u"Missing"), &type, nullptr, 0, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ClosePrinter(ha);
    ClosePrinter(h);
}

}  // namespace

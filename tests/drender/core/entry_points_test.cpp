// The rendering core's entry points on real device records: the function table, the record check of
// every entry point, the document entry points against a spooler job, GDIINFO and DEVINFO, and the
// model-data and font-library rules of enabling a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "model_lookups.h"
#include "pclxl_decoder.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "spool_files.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/winddi.h"

// Checks the driver core by calling it the way GDI would and reading back the record, the last
// error, the registry and the spooled bytes. Enabling and disabling go mainly through these direct
// declarations, while most other calls are looked up by index in the table that
// QueryFunctionTblPtr fills. The CoreRecord fixture ties a run together: Install opens the
// printer, EnableForJob makes a record and starts a spooler job, and the document helpers then
// drive whichever record surface_ points at. A test that enables a record has to disable it
// itself, because TearDown handles just the job and the printer handle.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
VOID APIENTRY DrvDisablePDEV(DHPDEV);
extern "C" ULONG WINAPI QueryFunctionTblPtr(DRVFN* table, ULONG count);

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";

// The table's order: function indexes as GDI reads them.
constexpr ULONG kOrder[32] = {8,  0,  7,  1,  2,  3,  4,  18, 20, 19, 68, 69, 23, 37, 12, 17,
                              15, 16, 31, 14, 35, 33, 32, 34, 57, 58, 26, 27, 28, 43, 49, 24};

// Fetches a fresh copy of the table on each call and searches it by index. An index that is not in
// the table gives nullptr, which Fn passes on unchecked, so calling the result would then go
// through a null pointer.
PFN Entry(ULONG index) {
    DRVFN table[32] = {};
    QueryFunctionTblPtr(table, 32);
    for (const DRVFN& f : table)
        if (f.iFunc == index) return f.pfn;
    return nullptr;
}
template <typename F>
F Fn(ULONG index) {
    // The cast is unchecked: F has to be the PFN type that belongs to the index, or the call is
    // made with the wrong signature.
    return reinterpret_cast<F>(Entry(index));
}

// Builds a DEVMODE with the public part alone, as an application might pass it. dmFields names
// just the orientation, so the zeros in the other members do not count as settings.
DEVMODEW AppDevMode(short orientation) {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = orientation;
    return dm;
}

// Fixture for tests that need an installed printer. Model data is loaded once for the whole suite,
// so tests compare reference counts with a value read at their start instead of with zero.
class CoreRecord : public zt::MachineTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(zt::BinDir()).c_str())); }
    static void TearDownTestSuite() { Rdr_ReleaseModelData(); }

    void TearDown() override {
        // The job is ended while its handle is still open, since EndDocPrinter needs that handle.
        // Both steps are conditional because a test may start no job or may stop before the
        // printer is opened.
        if (job_) EndDocPrinter(printer_);
        if (printer_) ClosePrinter(printer_);
    }

    void Install(const std::string& folder = zt::BinDir()) {
        // Widens the path one char at a time, which is right for ASCII folders only.
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, wide.c_str(), u"LPT1:", nullptr));
        // A failed ASSERT here leaves Install but not the test that called it, so printer_ can
        // still be null when the test goes on.
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    }

    // Enables a record on the open printer. Callers that want to look at GDIINFO or DEVINFO pass
    // their own structures; otherwise locals take the output and are dropped. Returns null when
    // the driver refuses.
    RDR_PDEV* Enable(const DEVMODEW* dm = nullptr, GDIINFO* gdi = nullptr, DEVINFO* dev = nullptr) {
        GDIINFO g{};
        DEVINFO d{};
        // The handles start as non-null markers, so finding null after a successful enable proves
        // that the driver wrote to the array.
        HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3)};
        DHPDEV h = DrvEnablePDEV(const_cast<DEVMODEW*>(dm), const_cast<LPWSTR>(u"FILE:"), 3, patterns, sizeof g,
                                 reinterpret_cast<ULONG*>(gdi ? gdi : &g), sizeof d, dev ? dev : &d, nullptr,
                                 const_cast<LPWSTR>(kPrinter), printer_);
        if (h) {
            EXPECT_EQ(patterns[0], nullptr);
            EXPECT_EQ(patterns[2], nullptr);
        }
        return reinterpret_cast<RDR_PDEV*>(h);
    }

    // A record with an output block and a spooler job behind it.
    RDR_PDEV* EnableForJob() {
        RDR_PDEV* pdev = Enable();
        // The output block is allocated directly, so these tests can send pages without going
        // through DrvEnableSurface.
        if (!pdev || !Rdr_AllocOutputBlock(pdev)) return nullptr;
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"unit"), nullptr, nullptr};
        // The identifier is kept in job_ for two later uses: Spooled finds the spool file by it,
        // and TearDown knows from it that a job has to be ended.
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        // StartDoc, Page and EndDoc all pass surface_, so this pointer decides which record they
        // act on. The reset test repoints it to continue the same job on another record.
        surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        return job_ ? pdev : nullptr;
    }
    void Disable(RDR_PDEV* pdev) {
        // The surface goes first because freeing it needs the record, which must not be used once
        // DrvDisablePDEV has taken it.
        Rdr_FreeSurface(pdev);
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    }

    // Returns everything spooled for the job so far. Several documents can share one spooler job,
    // so a test that wants the later one has to cut off the earlier bytes itself.
    std::string Spooled() const { return zt::ReadSpoolFile(kPrinter, job_); }

    bool StartDoc(const char16_t* name, DWORD id) {
        return Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&surface_, const_cast<LPWSTR>(name), id);
    }
    bool Page() {
        // The page has no drawing on it. If DrvStartPage refuses, the && keeps DrvSendPage from
        // being called.
        return Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&surface_) && Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(&surface_);
    }
    bool EndDoc(FLONG flags = 0) { return Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&surface_, flags); }

    HANDLE printer_ = nullptr;
    DWORD job_ = 0;
    SURFOBJ surface_{};
};

// ---- the function table ----

TEST(FunctionTable, FetchByCount) {
    struct Case {
        // Without a table the count is ignored and the total of 32 comes back. With a table, 31 is
        // refused outright instead of being filled in part, and 40 still yields 32 records.
        bool withTable;
        ULONG count;
        ULONG result;
        DWORD error;  // 0: left as it was
    } cases[] = {{false, 0, 32, 0},
                 {false, 31, 32, 0},
                 {true, 31, 0, ERROR_BAD_DRIVER_LEVEL},
                 {true, 0, 0, ERROR_BAD_DRIVER_LEVEL},
                 {true, 32, 32, 0},
                 {true, 40, 32, 0}};
    for (const Case& c : cases) {
        DRVFN table[40];
        // Filling with 0xAB makes every untouched iFunc read 0xABABABAB, which the last loop looks
        // for.
        std::memset(table, 0xAB, sizeof table);
        // An arbitrary marker: if it is still there afterwards, the call left the last error
        // alone.
        SetLastError(12345);
        EXPECT_EQ(QueryFunctionTblPtr(c.withTable ? table : nullptr, c.count), c.result) << c.count;
        EXPECT_EQ(GetLastError(), c.error ? c.error : 12345u) << c.count;
        // A query without a table returns 32 but copies nothing, so the result by itself cannot
        // serve as the number of records to check.
        const ULONG copied = c.withTable ? c.result : 0;
        for (ULONG i = 0; i < copied; ++i) {
            EXPECT_EQ(table[i].iFunc, kOrder[i]) << i;
            EXPECT_NE(table[i].pfn, nullptr) << i;
        }
        // Nothing past the 32 records, and nothing at all on a refusal.
        for (ULONG i = copied; i < 40; ++i) EXPECT_EQ(table[i].iFunc, 0xABABABABu) << c.count << " " << i;
    }
}

// ---- the record check ----

TEST_F(CoreRecord, DamagedRecordFailsEveryEntryPoint) {
    Install();
    RDR_PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    const DHPDEV dh = so.dhpdev;
    POINTL pt{};
    struct Case {
        const char* name;
        // Each lambda turns the result round, so true means refused. Most other arguments are
        // null, which works only if the record is rejected before they are used.
        std::function<bool()> call;  // true when the entry point refused
        // False for the painting, text and font calls: their refusal is checked, but the last
        // error they leave is not.
        bool setsInvalidParameter;
    } cases[] = {
        {"DrvStartDoc", [&] { return !Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so, const_cast<LPWSTR>(u"x"), 7); },
         true},
        {"DrvStartPage", [&] { return !Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&so); }, true},
        {"DrvSendPage", [&] { return !Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(&so); }, true},
        {"DrvEndDoc", [&] { return !Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, 0); }, true},
        {"DrvStartBanding", [&] { return !Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&so, &pt); }, true},
        {"DrvNextBand", [&] { return !Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(&so, &pt); }, true},
        {"DrvEnableSurface", [&] { return !Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dh); }, true},
        {"DrvResetPDEV", [&] { return !Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(dh, dh); }, true},
        {"DrvEscape", [&] { return !Fn<PFN_DrvEscape>(INDEX_DrvEscape)(&so, 1, 0, nullptr, 0, nullptr); }, true},
        {"DrvRealizeBrush",
         [&] { return !Fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush)(nullptr, &so, nullptr, nullptr, nullptr, 0); },
         true},
        {"DrvPaint", [&] { return !Fn<PFN_DrvPaint>(INDEX_DrvPaint)(&so, nullptr, nullptr, nullptr, 0); }, false},
        {"DrvTextOut",
         [&] {
             return !Fn<PFN_DrvTextOut>(INDEX_DrvTextOut)(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, 0);
         },
         false},
        {"DrvQueryFont", [&] { return !Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont)(dh, 0, 1, nullptr); }, false},
    };
    // Only the second signature is damaged, so a check that looked at other fields alone would let
    // the record through.
    pdev->wSignature2 = 0x8941;
    // The snapshot is taken after the damage, so the comparison at the end shows any change made
    // by the calls and not the one made here.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(pdev), reinterpret_cast<BYTE*>(pdev) + sizeof(RDR_PDEV));
    for (const Case& c : cases) {
        // Cleared for each case, so an error left by the previous entry point cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_TRUE(c.call()) << c.name;
        if (c.setsInvalidParameter) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
        }
    }
    // The complete and disable calls on a damaged record touch nothing either.
    Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dh, reinterpret_cast<HDEV>(0x1234));
    Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dh);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dh);
    EXPECT_EQ(std::memcmp(before.data(), pdev, sizeof(RDR_PDEV)), 0);
    // With the signature still wrong, Disable would be turned away like the calls above and the
    // record would stay allocated, so it is repaired first.
    pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    Disable(pdev);
}

// ---- the document entry points ----

TEST_F(CoreRecord, DocumentNameIsCutAtItsLimitAndAtALineFeed) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    // The field holds MAX_PATH, that is 260, characters. A name of 300 is cut to 259 to leave room
    // for the terminator, and the last case with exactly 259 fits unchanged.
    const std::u16string long300(300, u'n');
    struct Case {
        std::u16string name;
        std::u16string kept;
    } cases[] = {{u"Quarterly report", u"Quarterly report"},
                 {u"A\nB", u"A"},
                 {u"\nhidden", u""},
                 {long300, long300.substr(0, 259)},
                 {std::u16string(259, u'm'), std::u16string(259, u'm')}};
    for (const Case& c : cases) {
        // Filled with non-zero bytes so that a missing terminator or text left from the previous
        // case shows up.
        std::memset(pdev->szDocName, 0x7F, sizeof pdev->szDocName);
        ASSERT_TRUE(StartDoc(c.name.c_str(), 5));
        EXPECT_EQ(std::u16string(pdev->szDocName), c.kept);
        EXPECT_EQ(pdev->szDocName[MAX_PATH - 1], 0);
    }
    // No name keeps the one before.
    ASSERT_TRUE(StartDoc(nullptr, 5));
    EXPECT_EQ(std::u16string(pdev->szDocName), std::u16string(259, u'm'));
    Disable(pdev);
}

TEST_F(CoreRecord, JobIdentifierZeroKeepsTheJobButNotTheStartValue) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(StartDoc(u"one", 41));
    EXPECT_EQ(pdev->dwJobId, 41u);
    EXPECT_EQ(pdev->dwStartDocJobId, 41u);
    // A zero identifier keeps 41 in dwJobId, while dwStartDocJobId takes the argument as it is and
    // drops to 0.
    ASSERT_TRUE(StartDoc(u"two", 0));
    EXPECT_EQ(pdev->dwJobId, 41u);
    EXPECT_EQ(pdev->dwStartDocJobId, 0u);
    // Starting a document, even twice, sends nothing to the spooler.
    EXPECT_EQ(Spooled(), "");
    Disable(pdev);
}

TEST_F(CoreRecord, DocumentWithoutPagesWritesNoJob) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(StartDoc(u"empty", job_));
    EXPECT_TRUE(EndDoc());
    // The session prologue waits for a page, so a document that has none succeeds and leaves the
    // spool file empty.
    EXPECT_EQ(Spooled(), "");
    EXPECT_EQ(pdev->fJobState, 0u);
    Disable(pdev);
}

TEST_F(CoreRecord, AbortedDocumentWritesNothingMore) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(StartDoc(u"aborted", job_));
    ASSERT_TRUE(Page());
    // A second page is begun and deliberately not sent, so the abort finds one page finished and
    // one open.
    ASSERT_TRUE(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&surface_));
    // Taken after the first page went out. It is both the text that the abort must not extend and
    // the offset at which the next document starts.
    const std::string sent = Spooled();
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(EndDoc(ED_ABORTDOC));
    EXPECT_EQ(Spooled(), sent);  // no epilogue, no half page
    EXPECT_EQ(pdev->fJobState, 0u);
    EXPECT_EQ(pdev->nDocPages, 0u);
    // The record starts over: the next document is a whole job of its own.
    ASSERT_TRUE(StartDoc(u"next", job_));
    ASSERT_TRUE(Page());
    EXPECT_TRUE(EndDoc());
    // The aborted job has no end of session, so its bytes are cut off and the decoder sees the
    // second document alone.
    const zt::XlStream next = zt::DecodeXl(Spooled().substr(sent.size()));
    ASSERT_TRUE(next.ok()) << next.error;
    EXPECT_EQ(next.Count(0x41), 1u);  // BeginSession
    EXPECT_EQ(next.Count(0x43), 1u);  // BeginPage
    EXPECT_EQ(next.Count(0x42), 1u);  // EndSession
    Disable(pdev);
}

TEST_F(CoreRecord, SecondDocumentStartsANewJob) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    std::vector<std::string> jobs;
    size_t at = 0;
    for (int pages : {2, 1}) {
        ASSERT_TRUE(StartDoc(u"doc", job_));
        for (int i = 0; i < pages; ++i) ASSERT_TRUE(Page());
        // Counts this document's pages, so it reads 2 and then 1. nEnabledPages runs on across
        // documents and ends at 3.
        EXPECT_EQ(pdev->nDocPages, static_cast<DWORD>(pages));
        EXPECT_TRUE(EndDoc());
        const std::string all = Spooled();
        // Takes the bytes added since the previous document: at is 0 in the first round and the
        // end of the first job in the second.
        jobs.push_back(all.substr(at));
        at = all.size();
    }
    for (size_t j = 0; j < jobs.size(); ++j) {
        // rfind with position 0 can match only at the start, so this tests that each job opens
        // with its own PCL XL header.
        ASSERT_EQ(jobs[j].rfind(") HP-PCL XL;", 0), 0u) << j;
        const zt::XlStream s = zt::DecodeXl(jobs[j]);
        ASSERT_TRUE(s.ok()) << s.error;
        EXPECT_EQ(s.Count(0x41), 1u) << j;
        EXPECT_EQ(s.Count(0x43), j == 0 ? 2u : 1u) << j;
        // 0x44 is EndPage, so each page begun in a job was also ended there.
        EXPECT_EQ(s.Count(0x44), j == 0 ? 2u : 1u) << j;
        EXPECT_EQ(s.ops.back().code, 0x42) << j;  // EndSession closes each job
    }
    EXPECT_EQ(pdev->nEnabledPages, 3u);
    Disable(pdev);
}

TEST_F(CoreRecord, HeldJobThatCannotBeReplayedFailsTheDocument) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    pdev->dmWork.DevMode.OEMDev.bStopBlankPaper = 1;  // blank pages are dropped: the job is held
    ASSERT_TRUE(StartDoc(u"held", job_));
    ASSERT_TRUE(Page());
    EXPECT_EQ(pdev->bHoldJob, 1u);
    ASSERT_NE(pdev->pJobStore, nullptr);
    // Copied now because EndDoc releases the job store, and the name is needed afterwards to check
    // that the temporary file is gone.
    const std::u16string temp(pdev->pJobStore->szFileName);
    ASSERT_GE(pdev->nJobSegments, 1u);
    pdev->pJobSegments[0].dwLength = 0xFFFFFFFFu;  // the stored header cannot be read back
    SetLastError(0);
    // Replaying the held job happens at the end of the document, so this is where the unreadable
    // segment surfaces. The failure must still clean up: no store, no temporary file and a cleared
    // job state.
    EXPECT_FALSE(EndDoc());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_EQ(Spooled(), "");  // the held header never reached the spooler
    EXPECT_EQ(pdev->pJobStore, nullptr);
    EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(pdev->fJobState, 0u);
    Disable(pdev);
}

TEST_F(CoreRecord, ResetEndsTheOpenPageOnTheOldRecordAndHandsTheJobOver) {
    Install();
    RDR_PDEV* oldPdev = EnableForJob();
    ASSERT_NE(oldPdev, nullptr);
    RDR_PDEV* newPdev = Enable();
    ASSERT_NE(newPdev, nullptr);
    // The new record needs an output block of its own, as it sends the rest of the job after the
    // hand-over.
    ASSERT_TRUE(Rdr_AllocOutputBlock(newPdev));
    // Ten bytes are the four letters and their terminator in 16-bit characters.
    std::memcpy(newPdev->szDocName, u"kept", 10);
    ASSERT_TRUE(StartDoc(nullptr, job_));
    // The page is left open on purpose, so that the reset has one to finish.
    ASSERT_TRUE(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&surface_));
    ASSERT_TRUE(
        Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(reinterpret_cast<DHPDEV>(oldPdev), reinterpret_cast<DHPDEV>(newPdev)));
    // The old page was ended and flushed before the hand-over.
    const zt::XlStream sent = zt::DecodeXl(Spooled());
    ASSERT_TRUE(sent.ok()) << sent.error;
    EXPECT_EQ(sent.Count(0x44), 1u);
    // The new record takes over the job as begun, with output done and a page sent. These flags
    // are what keep it from writing a second prologue.
    EXPECT_EQ(newPdev->fJobState, static_cast<DWORD>(RDR_JOB_BEGUN | RDR_JOB_OUTPUT_DONE | RDR_JOB_PAGE_SENT));
    EXPECT_EQ(newPdev->nJobPages, 1u);
    EXPECT_EQ(newPdev->bStreamOpen, 1);
    EXPECT_EQ(newPdev->dwJobId, job_);
    EXPECT_EQ(std::u16string(newPdev->szDocName), u"kept");  // an empty old name changes nothing
    // The new record finishes the job: no second prologue.
    surface_.dhpdev = reinterpret_cast<DHPDEV>(newPdev);
    ASSERT_TRUE(Page());
    EXPECT_TRUE(EndDoc());
    const zt::XlStream all = zt::DecodeXl(Spooled());
    ASSERT_TRUE(all.ok()) << all.error;
    // One session spans both records: one page came from the old record through the reset and one
    // from the new.
    EXPECT_EQ(all.Count(0x41), 1u);
    EXPECT_EQ(all.Count(0x43), 2u);
    EXPECT_EQ(all.Count(0x44), 2u);
    EXPECT_EQ(all.ops.back().code, 0x42);
    Disable(oldPdev);
    Disable(newPdev);
}

TEST_F(CoreRecord, ResetRefreshesThePerUserValues) {
    Install();
    RDR_PDEV* oldPdev = Enable();
    RDR_PDEV* newPdev = Enable();
    ASSERT_TRUE(oldPdev && newPdev);
    WCHAR base[520];
    ASSERT_TRUE(Rdr_UserRegistryPath(printer_, Rdr_VendorName(), base));
    const std::u16string path(base);
    // Plants stale values in the new record before each reset, so whatever is found afterwards was
    // put there by the reset. Twelve bytes cover the five letters and the terminator.
    auto reset = [&] {
        OEMDEV& dm = newPdev->dmWork.DevMode.OEMDev;
        dm.nOutputMethod = 9;
        std::memcpy(dm.szBoxFileName, u"stale", 12);
        return Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(reinterpret_cast<DHPDEV>(oldPdev),
                                                        reinterpret_cast<DHPDEV>(newPdev));
    };
    // Nothing stored yet (the keys the install's initialisation made are gone): the subkeys are made
    // with empty values.
    for (const char16_t* subkey : {u"\\OutputMethod", u"\\BoxFileName"})
        RegDeleteKeyW(HKEY_CURRENT_USER, (path + subkey).c_str());
    ASSERT_TRUE(reset());
    // A reference into the new record, so the checks after the second reset read the refreshed
    // values through it as well.
    const OEMDEV& dm = newPdev->dmWork.DevMode.OEMDev;
    EXPECT_EQ(dm.nOutputMethod, 0);
    EXPECT_EQ(dm.szBoxFileName[0], 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (path + u"\\OutputMethod").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    // Starts at 7 so that the zero expected below must really have been read from the registry.
    DWORD value = 7, type = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"OutputMethodValue", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    RegCloseKey(key);

    // Stored values win; a text longer than the field stays terminated inside it.
    const DWORD method = 0x105;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"\\OutputMethod").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"OutputMethodValue", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&method), sizeof method);
    RegCloseKey(key);
    // Forty characters against a field that keeps 30, with the terminator at index 30.
    const std::u16string longName(40, u'b');
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + u"\\BoxFileName").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"BoxFileNameValue", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.c_str()),
                   static_cast<DWORD>((longName.size() + 1) * 2));
    RegCloseKey(key);
    ASSERT_TRUE(reset());
    EXPECT_EQ(dm.nOutputMethod, 5);  // the low byte
    EXPECT_EQ(std::u16string(dm.szBoxFileName, 30), std::u16string(30, u'b'));
    EXPECT_EQ(dm.szBoxFileName[30], 0);
    Disable(oldPdev);
    Disable(newPdev);
}

TEST_F(CoreRecord, EnableReadsTheCustomPaperTable) {
    Install();
    struct Case {
        // The same bytes are stored under two registry types. Only REG_BINARY is taken over, so
        // the type matters and not just the content.
        DWORD type;
        bool kept;
    } cases[] = {{REG_BINARY, true}, {REG_SZ, false}};
    for (const Case& c : cases) {
        // The value ends in non-zero bytes after a run of zeros, so a copy that stopped at a
        // terminator would be noticed.
        BYTE value[10] = {2, 0, 1, 0, 'A', '5', 0, 0, 0x33, 0x44};
        // Writing printer data needs administrative access. printer_ was opened without asking for
        // it, so a second handle is used.
        PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &admin));
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"CustomPaperData"), c.type, value, sizeof value),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(h);
        RDR_PDEV* pdev = Enable();
        ASSERT_NE(pdev, nullptr);
        EXPECT_EQ(std::memcmp(pdev->abCustomPaper, value, sizeof value) == 0, c.kept) << c.type;
        // The rest of the table must be zero in both cases, whether or not the value was accepted.
        EXPECT_EQ(std::count(pdev->abCustomPaper + sizeof value, pdev->abCustomPaper + sizeof pdev->abCustomPaper, 0),
                  static_cast<long>(sizeof pdev->abCustomPaper - sizeof value));
        Disable(pdev);
    }
}

// ---- enable: GDIINFO, DEVINFO, model and font library ----

TEST_F(CoreRecord, GdiInfoAndDevInfoForBothOrientations) {
    Install();
    for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        SCOPED_TRACE(orientation);
        const DEVMODEW dm = AppDevMode(orientation);
        GDIINFO g{};
        DEVINFO d{};
        RDR_PDEV* pdev = Enable(&dm, &g, &d);
        ASSERT_NE(pdev, nullptr);
        // Many expected values are read from the record's own settings and page geometry, so these
        // checks prove that GDIINFO agrees with the record whatever resolution or paper is the
        // default.
        const OEMDEV& o = pdev->dmWork.DevMode.OEMDev;
        const PageGeometry& geo = *Rdr_Geometry(pdev, 2);
        EXPECT_EQ(g.ulVersion, 0x400u);
        EXPECT_EQ(g.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
        EXPECT_EQ(g.cBitsPixel, 24u);
        EXPECT_EQ(g.ulHTOutputFormat, static_cast<ULONG>(HT_FORMAT_24BPP));
        EXPECT_EQ(g.flTextCaps, 0x419u);
        EXPECT_EQ(g.ulLogPixelsX, static_cast<ULONG>(o.nResoH));
        // An integer division: 600 dots per inch would give 12.
        EXPECT_EQ(g.denStyleStep, o.nResoH / 50);
        EXPECT_EQ(g.flHTFlags, static_cast<ULONG>(HT_FLAG_HAS_BLACK_DYE));
        EXPECT_EQ(g.ulHTPatternSize, static_cast<ULONG>(HT_PATSIZE_8x8_M));
        EXPECT_EQ(g.ciDevice.Red.x, 6810);
        EXPECT_EQ(g.ulVertRes, static_cast<ULONG>(geo.nPrintableHeightPx));
        EXPECT_EQ(g.szlPhysSize.cx, geo.nPaperWidthPx);
        EXPECT_EQ(g.ptlPhysOffset.x, geo.nLeftPx);
        EXPECT_EQ(pdev->dwPageCx, g.ulHorzRes);
        // The paper turns with the orientation.
        EXPECT_EQ(g.szlPhysSize.cx < g.szlPhysSize.cy, orientation == DMORIENT_PORTRAIT);
        EXPECT_EQ(pdev->adwBandRules[4], orientation == DMORIENT_PORTRAIT ? 17u : 34u);

        // Masked, so all the bits of 0x11D have to be set while others may be set too.
        EXPECT_EQ(d.flGraphicsCaps & 0x11Du, 0x11Du);
        EXPECT_EQ(d.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
        EXPECT_EQ(d.hpalDefault, static_cast<HPALETTE>(pdev->hpalDefault));
        EXPECT_EQ(d.lfDefaultFont.lfCharSet, 128);
        // Twelve points in device pixels, rounded up: 600 dpi gives 7271 / 72 = 100, and 200 dpi
        // gives 2471 / 72 = 34, where the exact value is 33.3. The negative sign asks for
        // character height instead of cell height.
        EXPECT_EQ(d.lfDefaultFont.lfHeight, -((o.nResoH * 12 + 71) / 72));
        // Checks just the first character of the face name, a full-width M, which goes with the
        // Shift-JIS character set 128.
        EXPECT_EQ(d.lfDefaultFont.lfFaceName[0], 0xFF2D);
        EXPECT_EQ(std::u16string(d.lfAnsiFixFont.lfFaceName), u"Courier");
        Disable(pdev);
    }
}

TEST_F(CoreRecord, GdiInfoSwapsResolutionsInLandscapeAndKeepsToTheBuffer) {
    Install();
    RDR_PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    // Two different resolutions are forced in, since with equal ones a swap could not be seen.
    pdev->dwLogPixelsX = 600;
    pdev->dwLogPixelsY = 300;
    struct Case {
        DWORD orientation;
        ULONG x, y;
    } cases[] = {{1, 600, 300}, {2, 300, 600}};
    for (const Case& c : cases) {
        pdev->dwSurfOrientation = c.orientation;
        GDIINFO g{};
        Rdr_FillGdiInfo(&g, sizeof g, pdev);
        EXPECT_EQ(g.ulLogPixelsX, c.x);
        EXPECT_EQ(g.ulAspectX, c.x);
        EXPECT_EQ(g.ulLogPixelsY, c.y);
        // The style step follows the swapped horizontal value: 600 / 50 = 12 upright and 300 / 50
        // = 6 in landscape.
        EXPECT_EQ(g.denStyleStep, static_cast<LONG>(c.x / 50));
    }
    // One bit per pixel reports a monochrome device.
    pdev->dmWork.DevMode.OEMDev.nBitsPixel = 1;
    GDIINFO mono{};
    Rdr_FillGdiInfo(&mono, sizeof mono, pdev);
    EXPECT_EQ(mono.cBitsPixel, 1u);
    // The number of colours stays at 256 even though the device reports one bit per pixel.
    EXPECT_EQ(mono.ulNumColors, 256u);
    EXPECT_EQ(mono.ulHTOutputFormat, static_cast<ULONG>(HT_FORMAT_1BPP));

    // A small buffer gets its own size only; a large one is zero past the record.
    for (DWORD size : {16u, 400u}) {
        // The buffer is larger than both sizes passed, so the byte at index size still belongs to
        // it and shows any write past the stated length.
        std::vector<BYTE> buffer(420, 0xCC);
        Rdr_FillGdiInfo(buffer.data(), size, pdev);
        EXPECT_EQ(buffer[size], 0xCC) << size;
        EXPECT_EQ(buffer[0], 0x00) << size;  // ulVersion 0x400, low byte
        EXPECT_EQ(buffer[1], 0x04) << size;
        // Runs for 400 only: the record's 320 bytes are followed by 80 that must be zero, not the
        // 0xCC fill.
        if (size > 320) {
            EXPECT_EQ(std::count(buffer.begin() + 320, buffer.begin() + size, 0), static_cast<long>(size - 320));
        }
        std::vector<BYTE> devinfo(420, 0xCC);
        Rdr_FillDevInfo(devinfo.data(), size, pdev);
        EXPECT_EQ(devinfo[size], 0xCC) << size;
        // DEVINFO ends at 312, so for 400 there are 88 zero bytes to count.
        if (size > 312) {
            EXPECT_EQ(std::count(devinfo.begin() + 312, devinfo.begin() + size, 0), static_cast<long>(size - 312));
        }
    }
    Disable(pdev);
}

TEST_F(CoreRecord, EnableFailsWithoutTheFontLibrary) {
    // Points the driver at a scratch folder instead of the build folder. The model data is already
    // loaded for the suite, so that is not what makes the enable fail.
    Install(zt::ScratchDir("no-fonts"));
    const LONG refs = Rdr_ModelRefCount();
    EXPECT_EQ(Enable(), nullptr);
    // A failed enable must give back any model reference it took on the way, or the count would
    // creep up with each attempt.
    EXPECT_EQ(Rdr_ModelRefCount(), refs);
}

TEST_F(CoreRecord, EveryRecordHoldsTheModelData) {
    Install();
    const LONG refs = Rdr_ModelRefCount();
    RDR_PDEV* first = Enable();
    RDR_PDEV* second = Enable();
    ASSERT_TRUE(first && second);
    // Counted against the starting value: each enable adds one reference and each disable takes
    // one away.
    EXPECT_EQ(Rdr_ModelRefCount(), refs + 2);
    EXPECT_TRUE(Rdr_CheckPdev(first));
    // No form file is open yet, and the record marks that with INVALID_HANDLE_VALUE rather than
    // null.
    EXPECT_EQ(first->hFormFile, INVALID_HANDLE_VALUE);
    Disable(first);
    EXPECT_EQ(Rdr_ModelRefCount(), refs + 1);
    // Disabling the first record must not unload the model data that the second one still uses.
    EXPECT_NE(Rdr_Model(), nullptr);
    Disable(second);
    EXPECT_EQ(Rdr_ModelRefCount(), refs);
}

}  // namespace

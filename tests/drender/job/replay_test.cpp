// The replay of held jobs through the document entry points: blank pages left out, booklet order,
// the copies of every EndPage, overlay forms defined once and placed on every sheet, poster tiles,
// cover pages of a job that is not a booklet, a store that cannot be read failing the document, and
// the temporary file removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "oemdev.h"
#include "pclxl_decoder.h"
#include "pclxl_writer.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "test_root.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/winddi.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR REPLAY";
constexpr uint8_t kBeginSession = 0x41, kBeginPage = 0x43, kEndPage = 0x44, kEndSession = 0x42, kSetCursor = 0x6B;
constexpr uint8_t kBeginStream = 0x5B, kExecStream = 0x5E, kRemoveStream = 0x5F;
constexpr uint8_t kPageCopies = 0x31, kPoint = 0x4C, kStreamName = 0x8B;

// The test model with the overlay manager of kind 1 and front covers made by the driver.
std::string ReplayModel() {
    std::string source = zt::kTestModelSource;
    const std::string head = "settings FeatureSetting\n";
    source.replace(source.find(head), head.size(), head + "  Overlay_DlgType = SoftOverlay\n  FCoverPrint = Driver\n");
    return source;
}

// The page numbers that the pages of a stream carry, as their SetCursor x (1000 + page).
std::vector<int> PageMarks(const zt::XlStream& s) {
    std::vector<int> out;
    for (const zt::XlOperator& op : s.ops)
        if (op.code == kSetCursor && op.Int(kPoint) >= 1000) out.push_back(static_cast<int>(op.Int(kPoint) - 1000));
    return out;
}

class Replay : public zt::DocumentTest {
protected:
    Replay() : DocumentTest(kPrinter) {}
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("replay");
        ASSERT_TRUE(zt::CompileFixture(ReplayModel(), folder_ / "ZELTOR_D.ZPD"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override {
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str()));
        Install();
    }

    RDR_PDEV* NewJob() { return EnableForJob(); }

    // One document page carrying its number; an inked page marks itself as drawn on.
    bool Page(RDR_PDEV* pdev, int number, bool inked = true) {
        if (!StartPage()) return false;
        XL_SetCursor(pdev, 1000 + number, 0);
        if (inked) pdev->xl.fPageMarks = XL_MARK_RECTANGLE;
        return SendPage();
    }
    bool Pages(RDR_PDEV* pdev, int count) {
        for (int i = 0; i < count; ++i)
            if (!Page(pdev, i)) return false;
        return true;
    }

    static std::filesystem::path folder_;
};
std::filesystem::path Replay::folder_;

TEST_F(Replay, BlankPagesAreLeftOutAndTheTemporaryFileIsRemoved) {
    RDR_PDEV* pdev = NewJob();
    ASSERT_NE(pdev, nullptr);
    Rdr_OemDev(pdev)->bStopBlankPaper = 1;
    Rdr_OemDev(pdev)->nDuplex = 1;
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Page(pdev, 0));
    ASSERT_NE(pdev->pJobStore, nullptr);
    const std::u16string temp(pdev->pJobStore->szFileName);
    ASSERT_TRUE(Page(pdev, 1, false));
    ASSERT_TRUE(Page(pdev, 2));
    ASSERT_TRUE(Page(pdev, 3, false));
    ASSERT_TRUE(EndDoc());
    EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);

    const zt::XlStream s = SpooledOps();
    ASSERT_FALSE(s.ops.empty());
    EXPECT_EQ(s.ops.front().code, kBeginSession) << "the stored header comes first";
    EXPECT_EQ(PageMarks(s), (std::vector<int>{0, 2}));
    EXPECT_EQ(s.Count(kBeginPage), 2u);
    EXPECT_EQ(s.Count(kEndPage), 2u);
    EXPECT_EQ(s.ops.back().code, kEndSession) << "the stored trailer closes the stream";
}

// A long held job: every page kept as its own record through the array's growth, and all of them
// sent whole and in order when the document ends.
TEST_F(Replay, AHeldJobOfHundredsOfPagesIsSentWholeAndInOrder) {
    constexpr int kCount = 300;
    RDR_PDEV* pdev = NewJob();
    ASSERT_NE(pdev, nullptr);
    Rdr_OemDev(pdev)->bStopBlankPaper = 1;  // a held job
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Pages(pdev, kCount));
    ASSERT_NE(pdev->pJobStore, nullptr) << "the job is held";
    ASSERT_EQ(pdev->nPageSegments, static_cast<DWORD>(kCount));
    for (int i = 1; i < kCount; ++i)
        ASSERT_EQ(pdev->pPageSegments[i].dwOffset,
                  pdev->pPageSegments[i - 1].dwOffset + pdev->pPageSegments[i - 1].dwLength)
            << "page " << i << " follows the one before it in the store";
    ASSERT_TRUE(EndDoc());

    const zt::XlStream s = SpooledOps();
    std::vector<int> expected(kCount);
    for (int i = 0; i < kCount; ++i) expected[i] = i;
    EXPECT_EQ(PageMarks(s), expected);
    EXPECT_EQ(s.Count(kBeginPage), static_cast<size_t>(kCount));
    EXPECT_EQ(s.Count(kEndPage), static_cast<size_t>(kCount));
    EXPECT_EQ(s.ops.back().code, kEndSession);
}

// The replay notes the sheets printed before it: here the six sides (three sheets) counted before the
// document ended.
TEST_F(Replay, TheSheetsPrintedBeforeTheReplayAreKept) {
    RDR_PDEV* pdev = NewJob();
    ASSERT_NE(pdev, nullptr);
    Rdr_OemDev(pdev)->bStopBlankPaper = 1;  // a held job
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Pages(pdev, 2));
    pdev->xl.nSidesTotal = 6;
    pdev->nSideCount = 6;
    pdev->nReplaySheets = 99;
    ASSERT_NE(pdev->pJobStore, nullptr) << "the job is held";
    ASSERT_TRUE(EndDoc());
    EXPECT_EQ(pdev->nReplaySheets, 3u);
}

TEST_F(Replay, ABookletIsPaddedAndWrittenInSheetOrder) {
    struct Case {
        BYTE order;
        std::vector<int> marks;  // 6 pages padded to 8: the blank records 6 and 7 carry nothing
    } cases[] = {
        {1, {0, 1, 5, 2, 3, 4}},  // 7, 0, 1, 6, 5, 2, 3, 4
        {2, {0, 1, 2, 5, 4, 3}},  // 0, 7, 6, 1, 2, 5, 4, 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "booklet order " << +c.order);
        RDR_PDEV* pdev = NewJob();
        ASSERT_NE(pdev, nullptr);
        Rdr_OemDev(pdev)->nDuplex = 3;
        Rdr_OemDev(pdev)->nBookletOrder = c.order;
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(Pages(pdev, 6));
        ASSERT_TRUE(pdev->bHoldJob);
        ASSERT_TRUE(EndDoc());
        const zt::XlStream s = SpooledOps();
        EXPECT_EQ(PageMarks(s), c.marks);
        EXPECT_EQ(s.Count(kBeginPage), 4u) << "two sheets, both sides";
        EXPECT_EQ(s.Count(kEndPage), 4u);
    }
}

TEST_F(Replay, ABookletCoverSheetTakesTheFrontCoverPages) {
    RDR_PDEV* pdev = NewJob();
    ASSERT_NE(pdev, nullptr);
    OEMDEV& dm = *Rdr_OemDev(pdev);
    dm.nDuplex = 3;
    dm.nBookletOrder = 1;
    dm.bFrontCover = 1;
    dm.nFrontCoverMode = 3;  // pages 0 and 1 on the cover sheet, each beside a blank cell
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Pages(pdev, 5));
    ASSERT_TRUE(EndDoc());
    const zt::XlStream s = SpooledOps();
    // Cover: blank, 0 | 1, blank. Body of pages 2 to 4 padded to 4: blank, 2 | 3, 4.
    EXPECT_EQ(PageMarks(s), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(s.Count(kBeginPage), 4u) << "the cover sheet and one body sheet, both sides";
    std::vector<size_t> marksPerSide;
    for (const zt::XlOperator& op : s.ops) {
        if (op.code == kBeginPage) marksPerSide.push_back(0);
        if (op.code == kSetCursor && op.Int(kPoint) >= 1000 && !marksPerSide.empty()) ++marksPerSide.back();
    }
    EXPECT_EQ(marksPerSide, (std::vector<size_t>{1, 1, 1, 2}));
}

TEST_F(Replay, EveryEndPageCarriesTheCopiesOfTheJob) {
    struct Case {
        const char* what;
        short dmCollate, dmCopies;
        BYTE bCollate;
        WORD nCopies;
        int64_t pageCopies;
    } cases[] = {
        {"collated by the DEVMODE", 1, 3, 0, 3, 1},
        {"collated by the settings", 0, 3, 1, 3, 1},
        {"collated, but one copy asked of the application", 1, 1, 1, 3, 3},
        {"not collated", 0, 3, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RDR_PDEV* pdev = NewJob();
        ASSERT_NE(pdev, nullptr);
        OEMDEV& dm = *Rdr_OemDev(pdev);
        dm.bStopBlankPaper = 1;
        dm.bCollate = c.bCollate;
        dm.nCopies = c.nCopies;
        pdev->dmWork.DevMode.dmPublic.dmCollate = c.dmCollate;
        pdev->dmWork.DevMode.dmPublic.dmCopies = c.dmCopies;
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(Pages(pdev, 2));
        ASSERT_TRUE(EndDoc());
        const zt::XlStream s = SpooledOps();
        ASSERT_EQ(s.Count(kEndPage), 2u);
        for (const zt::XlOperator& op : s.ops)
            if (op.code == kEndPage) {
                EXPECT_EQ(op.Int(kPageCopies), c.pageCopies);
            }
    }
}

TEST_F(Replay, APosterPageBecomesAStreamPlacedOncePerTile) {
    RDR_PDEV* pdev = NewJob();
    ASSERT_NE(pdev, nullptr);
    Rdr_OemDev(pdev)->bNup = 1;
    Rdr_OemDev(pdev)->nNup = 7;  // 2 x 2 tiles
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Pages(pdev, 1));
    ASSERT_TRUE(EndDoc());
    const zt::XlStream s = SpooledOps();
    ASSERT_EQ(s.Count(kBeginStream), 1u);
    EXPECT_EQ(s.First(kBeginStream)->Text(kStreamName), "P1");
    EXPECT_TRUE(PageMarks(s).empty()) << "the page lies inside the stream";
    EXPECT_EQ(s.Count(kBeginPage), 4u);
    EXPECT_EQ(s.Count(kExecStream), 4u);
    ASSERT_EQ(s.Count(kRemoveStream), 1u);
    EXPECT_EQ(s.First(kRemoveStream)->Text(kStreamName), "P1");
    // Removed inside the last tile's page, after its last use: a printer refuses it between pages.
    size_t lastBegin = 0, lastEnd = 0, remove = 0;
    for (size_t i = 0; i < s.ops.size(); ++i) {
        if (s.ops[i].code == kBeginPage) lastBegin = i;
        if (s.ops[i].code == kEndPage) lastEnd = i;
        if (s.ops[i].code == kRemoveStream) remove = i;
    }
    EXPECT_GT(remove, lastBegin);
    EXPECT_LT(remove, lastEnd);
}

TEST_F(Replay, FrontCoverPagesOfAJobThatIsNoBookletAreStillPrinted) {
    RDR_PDEV* pdev = NewJob();
    ASSERT_NE(pdev, nullptr);
    OEMDEV& dm = *Rdr_OemDev(pdev);
    dm.bStopBlankPaper = 1;
    dm.nDuplex = 2;
    dm.bFrontCover = 1;
    dm.nFrontCoverMode = 3;  // the first two pages are cover pages
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Pages(pdev, 4));
    ASSERT_TRUE(EndDoc());
    const zt::XlStream s = SpooledOps();
    EXPECT_EQ(PageMarks(s), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s.Count(kEndPage), 4u);
}

// A form body as a capture holds it: a grey rectangle, drawn as a page's content (the interpreter
// draws it inside a page of a real job).
const std::string kFormBody = std::string("\xC0\x01\xF8\x03\x6A", 5) +  // SetColorSpace grey
                              std::string("\xC0\x80\xF8\x09\x63", 5) +  // SetBrushSource grey
                              std::string("\x85", 1) +                  // NewPath
                              std::string("\xE1\x64\x00\x64\x00\xC8\x00\xC8\x00\xF8\x42\xA1", 12) +  // RectanglePath
                              std::string("\x86", 1);                                                // PaintPath

class ReplayForms : public Replay {
protected:
    // Form 1 of the printer: a form file (header "ZFO1", version 1, 96 bytes) with the given body.
    void RegisterForm(const std::string& body) {
        const std::filesystem::path forms = std::filesystem::path(root_.path()) / "drive_c" / "forms";
        std::filesystem::create_directories(forms);
        std::string header(96, '\0');
        std::memcpy(header.data(), "ZFO1", 4);
        header[4] = 1;
        header[6] = 96;
        std::ofstream(forms / "replay.zfo", std::ios::binary) << header << body;
        WCHAR base[520];
        ASSERT_TRUE(Rdr_UserKeyPath(kPrinter, base));
        HKEY key = nullptr;
        ASSERT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, base, &key), ERROR_SUCCESS);
        const std::u16string path = u"C:\\forms\\replay.zfo";
        ASSERT_EQ(RegSetValueExW(key, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    RDR_PDEV* OverlayJob() {
        RDR_PDEV* pdev = NewJob();
        if (!pdev) return nullptr;
        OEMDEV& dm = *Rdr_OemDev(pdev);
        dm.bOverlay = 1;
        dm.bCreateForm = 0;
        dm.nFormListPos = 0;
        dm.nOverlay = 2;  // every side
        dm.nFormLaying = 0;
        dm.bEnable2p = 0;
        dm.nDuplex = 2;
        return pdev;
    }
};

// A damaged body (its header whole) would make the interpreter refuse the job: it stays out of the
// job, and the job fails instead of being reported printed.
TEST_F(ReplayForms, ADamagedFormBodyFailsTheJob) {
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"one byte", std::string("\xC1", 1)},
        {"half an operator", kFormBody.substr(0, 9)},
        {"garbage", std::string("\x01\x02\x03\xFF\xFE", 5)},
        {"a point operator without its point", std::string("\x6B", 1)},
        {"a value no attribute takes", std::string("\xC0\x01\x85", 3)},
        {"page framing inside a form", std::string("\x43", 1) + kFormBody},
        {"embedded data longer than the body", std::string("\x85\xFA\xFF\x00\x00\x00\x01", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(RegisterForm(c.body));
        RDR_PDEV* pdev = OverlayJob();
        ASSERT_NE(pdev, nullptr);
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(Pages(pdev, 2));
        EXPECT_FALSE(EndDoc());
        const zt::XlStream s = zt::DecodeXl(Spooled());
        EXPECT_EQ(s.Count(kBeginStream), 0u);
        EXPECT_EQ(Spooled().find(c.body), std::string::npos);
    }
}

TEST_F(ReplayForms, OverlayFormsAreDefinedOnceAndPlacedOnEverySheet) {
    ASSERT_NO_FATAL_FAILURE(RegisterForm(kFormBody));
    RDR_PDEV* pdev = OverlayJob();
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(Pages(pdev, 3));
    ASSERT_TRUE(pdev->bHoldJob);
    ASSERT_TRUE(EndDoc());

    const zt::XlStream s = SpooledOps();
    ASSERT_EQ(s.Count(kBeginStream), 1u);
    EXPECT_EQ(s.First(kBeginStream)->Text(kStreamName), "O0");
    EXPECT_EQ(s.Count(kExecStream), 3u);
    // The stream is defined before the first page, and every sheet places it after its BeginPage.
    size_t sheets = 0;
    bool defined = false;
    for (size_t i = 0; i < s.ops.size(); ++i) {
        if (s.ops[i].code == kBeginStream) defined = true;
        if (s.ops[i].code == kBeginPage) {
            EXPECT_TRUE(defined);
            ++sheets;
        }
        if (s.ops[i].code == kExecStream) {
            EXPECT_EQ(s.ops[i].Text(kStreamName), "O0");
        }
    }
    EXPECT_EQ(sheets, 3u);
    EXPECT_NE(Spooled().find(kFormBody), std::string::npos);
}

TEST_F(Replay, AStoreThatCannotBeReadFailsTheDocument) {
    struct Case {
        const char* what;
        bool unreadable;         // every read of the file fails (else a record runs past its end)
        std::vector<int> marks;  // the pages that went out before the replay stopped
    } cases[] = {{"a record past the end of its store", false, {0}}, {"the file cannot be read", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RDR_PDEV* pdev = NewJob();
        ASSERT_NE(pdev, nullptr);
        Rdr_OemDev(pdev)->bStopBlankPaper = 1;
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(Pages(pdev, 3));
        ASSERT_EQ(pdev->nPageSegments, 3);
        PageStore* store = pdev->pJobStore;
        const std::u16string temp(store->szFileName);
        if (c.unreadable) {
            // The store's file behind a handle that may only write: the trailer is still stored, no read works.
            CloseHandle(store->hFile);
            store->hFile =
                CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(store->hFile, INVALID_HANDLE_VALUE);
        } else {
            pdev->pPageSegments[1].dwLength = 0xFFFFFFFFu;
        }
        EXPECT_FALSE(EndDoc());
        EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);
        const zt::XlStream s = zt::DecodeXl(Spooled());
        EXPECT_EQ(PageMarks(s), c.marks) << "the replay stops where it cannot read";
        EXPECT_EQ(s.Count(kEndSession), 0u) << "no trailer after a failed read";
    }
}

}  // namespace

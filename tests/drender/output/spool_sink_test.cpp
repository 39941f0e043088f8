// The buffered spooler sink over a real job of the platform's spooler: buffering, the sticky failure
// after a failed WritePrinter and the discard flag.
#include <fstream>
#include <memory>
#include <sstream>

#include "rdr_output.h"
#include "spool_files.h"
#include "test_root.h"
#include "win/spooler.h"

namespace {

class SpoolSink : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string folder = zt::ScratchDir("driver");
        const std::u16string wide(folder.begin(), folder.end());
        // The order matters: the printer must be installed before it can be opened, and a job must
        // be started before bytes can be written to it.
        ASSERT_TRUE(PlatInstallPrinter(u"Sink", u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
        WCHAR name[] = u"Sink";
        ASSERT_TRUE(OpenPrinterW(name, &printer_, nullptr));
        DOC_INFO_1W info = {name, nullptr, nullptr};
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(job_, 0u);
        pdev_ = std::make_unique<RDR_PDEV>();
        block_.reset(new BYTE[RDR_STORE_CHUNK]());
        pdev_->hPrinter = printer_;
        pdev_->pOutBlock = block_.get();
        // A limit far below the allocated block lets the tests reach a full block with short
        // strings.
        pdev_->cbOutLimit = 512;
    }
    void TearDown() override {
        // The failure setting is not tied to a printer handle, so it is lifted here before the job
        // ends and the next test starts.
        PlatFailWritePrinterAfter(0xFFFFFFFFu);
        EndDocPrinter(printer_);
        ClosePrinter(printer_);
    }
    // What the spooler has received so far.
    std::string Spooled() { return zt::ReadSpoolFile(u"Sink", job_); }
    BOOL Write(const std::string& s) { return Rdr_SpoolWrite(pdev_.get(), s.data(), static_cast<DWORD>(s.size())); }

    HANDLE printer_ = nullptr;
    // StartDocPrinterW returns 0 on failure, so 0 stands for no job.
    DWORD job_ = 0;
    std::unique_ptr<RDR_PDEV> pdev_;
    // Owns the memory that pdev_->pOutBlock points to, so it must live as long as the sink is
    // written to.
    std::unique_ptr<BYTE[]> block_;
};

TEST_F(SpoolSink, SmallWritesGatherUntilTheBlockWouldFill) {
    // 300 + 211 = 511 stays one below the limit of 512; the single byte of c reaches it.
    const std::string a(300, 'a'), b(211, 'b'), c(1, 'c');
    ASSERT_TRUE(Write(a));
    ASSERT_TRUE(Write(b));
    EXPECT_EQ(Spooled(), "") << "511 bytes stay gathered";
    ASSERT_TRUE(Write(c));  // 512 would fill the block: the gathered bytes go first
    EXPECT_EQ(Spooled(), a + b);
    EXPECT_EQ(pdev_->cbOutFill, 1u);
    ASSERT_TRUE(Rdr_SpoolFlush(pdev_.get()));
    EXPECT_EQ(Spooled(), a + b + c);
    EXPECT_EQ(pdev_->cbOutFill, 0u);
    EXPECT_TRUE(pdev_->fJobState & RDR_JOB_OUTPUT_DONE);
    EXPECT_TRUE(Rdr_SpoolFlush(pdev_.get())) << "an empty block";
}

TEST_F(SpoolSink, ExactCapacityIsBufferedLargerGoesStraightThrough) {
    const std::string head(10, 'h'), exact(512, 'e'), large(513, 'L');
    ASSERT_TRUE(Write(head));
    // 10 + 512 passes the limit, so head is sent first. The 512 bytes then fit the empty block
    // exactly and are held.
    ASSERT_TRUE(Write(exact));
    EXPECT_EQ(Spooled(), head);
    EXPECT_EQ(pdev_->cbOutFill, 512u);
    // 513 bytes can never fit the block. The held 512 go out first, which keeps the bytes in
    // order.
    ASSERT_TRUE(Write(large));
    EXPECT_EQ(Spooled(), head + exact + large);
    EXPECT_EQ(pdev_->cbOutFill, 0u);
    EXPECT_TRUE(Write(""));
}

TEST_F(SpoolSink, AFailedWriteStopsTheJobForGood) {
    PlatFailWritePrinterAfter(100);
    // 600 is above the limit, so the write goes straight to the spooler and the failure shows in
    // this very call.
    const std::string big(600, 'x');
    EXPECT_FALSE(Write(big)) << "100 bytes taken, then the spooler failed";
    EXPECT_TRUE(pdev_->fJobState & RDR_JOB_OUTPUT_STOPPED);
    PlatFailWritePrinterAfter(0xFFFFFFFFu);  // the spooler would take bytes again
    // The stopped flag decides here, not the state of the spooler, so a job never continues after
    // a gap.
    EXPECT_FALSE(Write("small")) << "nothing more is taken, not even into the buffer";
    EXPECT_FALSE(Write(big));
    EXPECT_FALSE(Rdr_SpoolFlush(pdev_.get()));
    EXPECT_EQ(Spooled(), std::string(100, 'x'));
}

TEST_F(SpoolSink, AFailedFlushIsReportedByTheWriteThatCausedIt) {
    // 500 bytes are only gathered. The next 20 would make 520, which forces the flush that fails.
    ASSERT_TRUE(Write(std::string(500, 'a')));
    PlatFailWritePrinterAfter(0);
    EXPECT_FALSE(Write(std::string(20, 'b')));
    EXPECT_FALSE(Rdr_SpoolFlush(pdev_.get()));
    EXPECT_EQ(Spooled(), "");
}

TEST_F(SpoolSink, TheDiscardFlagDropsEverythingAndCountsItProduced) {
    ASSERT_TRUE(Write("kept back"));
    // The nine bytes already gathered are dropped too: the fill count ends at 0 and the spooler
    // receives nothing.
    pdev_->bDiscardOutput = 1;
    EXPECT_TRUE(Write(std::string(2000, 'd')));
    EXPECT_TRUE(Write("more"));
    EXPECT_TRUE(Rdr_SpoolFlush(pdev_.get()));
    EXPECT_EQ(pdev_->cbOutFill, 0u);
    EXPECT_TRUE(pdev_->fJobState & RDR_JOB_OUTPUT_DONE);
    EXPECT_EQ(Spooled(), "");
}

TEST_F(SpoolSink, RoutingSendsHeldBytesToThePageStore) {
    PageStore* store = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    ASSERT_NE(store, nullptr);
    pdev_->pPageStore = store;
    // bHoldJob is looked at on each write: set, the bytes go to pPageStore; cleared, they go to
    // the spooler's block.
    pdev_->bHoldJob = 1;
    ASSERT_TRUE(Rdr_WriteBytes(pdev_.get(), "held", 4));
    // Rdr_StoreWrite refuses a count of 0, yet an empty write through the router must succeed and
    // leave the store as it is.
    ASSERT_TRUE(Rdr_WriteBytes(pdev_.get(), "", 0));
    EXPECT_EQ(store->cbEnd, 4u);
    pdev_->bHoldJob = 0;
    ASSERT_TRUE(Rdr_WriteBytes(pdev_.get(), "direct", 6));
    ASSERT_TRUE(Rdr_SpoolFlush(pdev_.get()));
    EXPECT_EQ(Spooled(), "direct");
    Rdr_StoreFree(store);
}

}  // namespace

// A device record for the encoder tests: zero-filled like the real one, its caches reset, and every
// stream byte captured in a memory page store (the held-job route of Rdr_WriteBytes), decoded with the
// test decoder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pclxl_decoder.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_output.h"

namespace zt {

class PdevTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdev_ = std::make_unique<RDR_PDEV>();
        pdev = pdev_.get();
        pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
        pdev->dwSize = sizeof(RDR_PDEV);
        pdev->pdmWork = &pdev->dmWork;
        pdev->dwResoH = pdev->dwResoV = 600;
        capture_ = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
        ASSERT_NE(capture_, nullptr);
        pdev->bHoldJob = 1;
        pdev->pPageStore = capture_;
        Rdr_PageEndReset(pdev);
    }
    void TearDown() override {
        Rdr_FreeEncoderState(pdev);
        Rdr_FreeImageCache(pdev);
        Rdr_StoreFree(capture_);
    }

    OEMDEV& dm() { return pdev->dmWork.DevMode.OEMDev; }

    // The bytes written since the last call.
    std::vector<uint8_t> Take() {
        std::vector<uint8_t> out(capture_->cbEnd);
        DWORD got = 0;
        if (!out.empty()) Rdr_StoreRead(capture_, 0, out.data(), capture_->cbEnd, &got);
        out.resize(got);
        Rdr_StoreClose(capture_, TRUE);
        return out;
    }
    XlStream Ops() {
        XlStream s = DecodeXl(Take());
        EXPECT_TRUE(s.ok()) << s.error;
        return s;
    }

    RDR_PDEV* pdev = nullptr;

private:
    std::unique_ptr<RDR_PDEV> pdev_;
    PageStore* capture_ = nullptr;
};

}  // namespace zt

// A held page's settings written back into the working settings, and stored bytes wrapped as a user
// stream (overlay forms "O<n>", poster tiles "P<n>").
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drender_fixture.h"
#include "model_lookups.h"
#include "rdr_job.h"

namespace {

constexpr uint8_t kBeginStream = 0x5B, kReadStream = 0x5C, kEndStream = 0x5D;
constexpr uint8_t kStreamName = 0x8B, kStreamDataLength = 0x8C;
// Sixteen bytes long with its newline. The expected stream length and both cuts of the data below
// count on that 16.
const std::string kUserHeader = ") HP-PCL XL;2;1\n";

// Gives each test a fresh memory store. The stream tests cut records out of it and read back what
// was written through Ops() or Take().
class UserStreamTest : public zt::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        source_ = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
        ASSERT_NE(source_, nullptr);
    }
    void TearDown() override {
        Rdr_StoreFree(source_);
        PdevTest::TearDown();
    }
    PageStore* source_ = nullptr;
};

TEST_F(UserStreamTest, DefinesTheRecordAsANamedStream) {
    struct Case {
        const char* name;
        DWORD offset, length;
    } cases[] = {
        {"O3", 0, 100},
        {"P12", 7, 1},
        {"O1", 0, 0},      // an empty record still defines the header
        {"P2", 5, 70000},  // read in more than one piece
    };
    for (const Case& c : cases) {
        // The cases share one store, so it is closed before the next content is written from
        // offset 0.
        Rdr_StoreClose(source_, TRUE);
        // The content ends where the record ends, so everything from c.offset on is the expected
        // data. P12 has 7 + 1 = 8 bytes and must bring only the last one.
        std::string content(c.offset + c.length, '\0');
        // Byte 0 is 7, byte 1 is 38, and 256 bytes in a row all differ, so a read that starts a
        // few bytes off cannot match.
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + 7);
        ASSERT_TRUE(content.empty() || Rdr_StoreWrite(source_, 0, content.data(), static_cast<DWORD>(content.size())));
        HeldPageRecord record;
        Rdr_SegmentInit(&record, 1, source_, nullptr);
        record.dwOffset = c.offset;
        record.dwLength = c.length;
        auto buffer = std::make_unique<BYTE[]>(RDR_STORE_CHUNK);
        ASSERT_TRUE(Rdr_DefineOverlayStream(pdev, &record, c.name, buffer.get())) << c.name;

        const zt::XlStream s = Ops();
        // Exactly three operators in each case also means that Ops() hands over only what this
        // case wrote.
        ASSERT_EQ(s.ops.size(), 3u) << c.name;
        EXPECT_EQ(s.ops[0].code, kBeginStream);
        EXPECT_EQ(s.ops[0].Text(kStreamName), c.name);
        const zt::XlOperator& read = s.ops[1];
        EXPECT_EQ(read.code, kReadStream);
        EXPECT_EQ(read.Find(kStreamDataLength)->value.tag, 0xC2) << "a uint32 length";
        // The length counts header and record together: 16 for the empty O1, and 70016 for P2,
        // which no longer fits in 16 bits.
        EXPECT_EQ(read.Int(kStreamDataLength), 16 + static_cast<int64_t>(c.length)) << c.name;
        EXPECT_TRUE(read.hasData && read.longLength) << c.name;
        const std::string data(read.data.begin(), read.data.end());
        EXPECT_EQ(data.substr(0, 16), kUserHeader) << c.name;
        // Compared inside EXPECT_TRUE, so a mismatch prints the message and not 70000 bytes.
        EXPECT_TRUE(data.substr(16) == content.substr(c.offset)) << c.name << ": the record's bytes follow the header";
        EXPECT_EQ(s.ops[2].code, kEndStream);
    }
}

TEST_F(UserStreamTest, AFailedReadLeavesTheStreamOpen) {
    const char bytes[] = "0123456789";
    ASSERT_TRUE(Rdr_StoreWrite(source_, 0, bytes, 10));
    HeldPageRecord record;
    Rdr_SegmentInit(&record, 1, source_, nullptr);
    record.dwLength = 50;  // past the store's data
    auto buffer = std::make_unique<BYTE[]>(RDR_STORE_CHUNK);
    EXPECT_FALSE(Rdr_DefineOverlayStream(pdev, &record, "O1", buffer.get()));
    // Taking the output here empties it, so the last check of this test sees only what the later
    // calls write.
    const std::vector<uint8_t> out = Take();
    // The stream is begun before the record is read, so a read that fails midway leaves output
    // behind and the caller must give up the job's stream.
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out.back(), kEndStream) << "no EndStream after a failed read";

    record.pStore = nullptr;
    EXPECT_FALSE(Rdr_DefineOverlayStream(pdev, &record, "O1", buffer.get()));
    record.pStore = source_;
    // The record still asks for 50 bytes, and the first call wrote output for such a record.
    // Writing nothing this time shows that the name is checked before anything goes out.
    EXPECT_FALSE(Rdr_DefineOverlayStream(pdev, &record, "", buffer.get())) << "a stream needs a name";
    EXPECT_TRUE(Take().empty()) << "nothing is written for a record that cannot be read";
}

TEST_F(UserStreamTest, AppliedPageSettingsReplaceOnlyThePageMembers) {
    PageSettings page;
    std::memset(&page, 0, sizeof page);
    page.nPaperSize = 8;
    page.sizPaper = {2970, 4200};
    page.nOutPaperSize = 9;
    page.nOrientation = 2;
    page.nDuplex = 2;
    page.bWmk = 1;
    page.wWmkListPos = 3;
    // A pattern in every byte lets the memcmp below notice a watermark record that was copied only
    // in part.
    std::memset(&page.WmkInfo, 0x5A, sizeof page.WmkInfo);
    page.nNumberingMode = 4;
    page.nNumberingStartNum = 17;
    page.nPageStampMode = 2;
    page.nPageStampStartPage = 5;
    page.nPageStampStartNum = 9;
    page.bPrologueWritten = 1;
    page.byTabPageMark = 1;

    auto s = std::make_unique<OEMDEV>();
    // Starting from zeros, a page member that is not copied reads 0 and fails its check, since the
    // values expected from the page are all nonzero.
    std::memset(s.get(), 0, sizeof *s);
    s->nCopies = 4;
    s->nResoH = 600;
    Rdr_ApplyPageSettings(s.get(), &page);
    EXPECT_EQ(s->nPaperSize, 8);
    EXPECT_EQ(s->sizPaper.cx, 2970);
    EXPECT_EQ(s->sizPaper.cy, 4200);
    EXPECT_EQ(s->nOutPaperSize, 9);
    EXPECT_EQ(s->nOrientation, 2);
    EXPECT_EQ(s->nDuplex, 2);
    EXPECT_EQ(s->bWmk, 1);
    EXPECT_EQ(s->wWmkListPos, 3);
    EXPECT_EQ(std::memcmp(&s->WmkInfo, &page.WmkInfo, sizeof page.WmkInfo), 0) << "the whole watermark record";
    EXPECT_EQ(s->nNumberingMode, 4);
    EXPECT_EQ(s->nNumberingStartNum, 17);
    EXPECT_EQ(s->nPageStampMode, 2);
    EXPECT_EQ(s->nPageStampStartPage, 5);
    EXPECT_EQ(s->nPageStampStartNum, 9);
    EXPECT_EQ(s->nCopies, 4) << "job-level members stay";
    EXPECT_EQ(s->nResoH, 600);
    // With either side null the call must simply return; getting past these two lines is the whole
    // check.
    Rdr_ApplyPageSettings(nullptr, &page);
    Rdr_ApplyPageSettings(s.get(), nullptr);
}

}  // namespace

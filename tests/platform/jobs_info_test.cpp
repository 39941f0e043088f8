// GetJobW: the job records of levels 1 and 2 over the spooler's jobs and their notes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

class JobsInfo : public zt::MachineTest {
 protected:
  void SetUp() override {
    std::u16string folder;
    for (char c : zt::ScratchDir("driver")) folder += static_cast<char16_t>(c);
    ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL", folder.c_str(), u"LPT1:", nullptr));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
  }
  void TearDown() override {
    if (h) ClosePrinter(h);
    PlatSetCurrentUser(nullptr, nullptr);
  }
  // Asks for the size, then the record.
  std::vector<BYTE> Get(DWORD id, DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(h, id, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetJobW(h, id, level, buffer.data(), needed, &needed));
    return buffer;
  }
  HANDLE h = nullptr;
};

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

TEST_F(JobsInfo, StartedJobReportsItsOwnerAndDocument) {
  ASSERT_TRUE(PlatSetCurrentUser(u"alice", u"S-1-5-21-10-20-30-1100"));
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Budget.xlsx"), nullptr, nullptr};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(PlatNoteJob(h, id, doc.pDocName));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("0123456789"), 10, &written));
  // The spooler asks as another user: the owner stays the one who started the job.
  ASSERT_TRUE(PlatSetCurrentUser(u"SYSTEM", u"S-1-5-18"));

  std::vector<BYTE> one = Get(id, 1);
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1->JobId, id);
  EXPECT_EQ(Text(j1->pPrinterName), kPrinter);
  EXPECT_EQ(Text(j1->pUserName), u"alice");
  EXPECT_EQ(Text(j1->pDocument), u"Budget.xlsx");
  EXPECT_NE(j1->Submitted.wYear, 0);

  std::vector<BYTE> two = Get(id, 2);
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  EXPECT_EQ(Text(j2->pUserName), u"alice");
  EXPECT_EQ(Text(j2->pDriverName), u"ZELTOR TL8810 PCL XL");
  EXPECT_EQ(j2->Size, 10u);
  EXPECT_EQ(j2->pDevMode, nullptr);
  // Every text lies inside the caller's buffer.
  const BYTE* begin = two.data();
  const BYTE* end = begin + two.size();
  for (const WCHAR* p : {j2->pPrinterName, j2->pMachineName, j2->pUserName, j2->pDocument, j2->pDatatype}) {
    ASSERT_NE(p, nullptr);
    EXPECT_GE(reinterpret_cast<const BYTE*>(p), begin);
    EXPECT_LT(reinterpret_cast<const BYTE*>(p), end);
  }
  EXPECT_TRUE(EndDocPrinter(h));
}

TEST_F(JobsInfo, StartedJobNamesItsOwnerAndDocument) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(id, 0u);
  std::vector<BYTE> two = Get(id, 2);
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  ASSERT_NE(info->pUserName, nullptr);
  EXPECT_EQ(std::u16string(info->pUserName), u"zeltor");
  ASSERT_NE(info->pDocument, nullptr);
  EXPECT_EQ(std::u16string(info->pDocument), u"Report");
  EXPECT_TRUE(AbortPrinter(h));
}

TEST_F(JobsInfo, BadRequestsFail) {
  DWORD needed = 0;
  struct Case {
    HANDLE printer;
    DWORD id, level;
    DWORD error;
  } cases[] = {
      {h, 42, 2, ERROR_INVALID_PARAMETER},  // no such job
      {h, 0, 1, ERROR_INVALID_PARAMETER},
      {h, 1, 3, ERROR_INVALID_LEVEL},
      {nullptr, 1, 1, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(GetJobW(c.printer, c.id, c.level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), c.error) << c.id << " " << c.level;
  }
  ASSERT_TRUE(PlatNoteJob(h, 5, nullptr));
  std::vector<BYTE> small(sizeof(JOB_INFO_1W));
  EXPECT_FALSE(GetJobW(h, 5, 1, small.data(), static_cast<DWORD>(small.size()), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_GT(needed, small.size());
}

}  // namespace

// The UI core's small services: application lists, the OS version code and the decimal parse.
#include <gtest/gtest.h>

#include <string>

#include "udc_module.h"
#include "win/kernel.h"

namespace {

TEST(UdcAppList, NamesQuotesAndLimits) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {u"WINWORD.EXE, \"A,B.EXE\",ABCDEFGHIJKLMNOP", {u"WINWORD.EXE", u"A,B.EXE"}},  // 16 characters: skipped
      {u"  lead.exe ,x", {u"lead.exe ", u"x"}},                                    // blanks after a name stay
      {u"\"never closed", {}},
      {u"a,,b", {u"a", u"b"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    UdcAppList list{};
    UdcParseAppList(c.text.c_str(), list);
    ASSERT_EQ(list.count, c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(std::u16string(list.names[i]), c.names[i]);
  }
  UdcAppList many{};
  std::u16string sixty;
  for (int i = 0; i < 60; ++i) sixty += u"n,";
  UdcParseAppList(sixty.c_str(), many);
  EXPECT_EQ(many.count, 50u);
}

TEST(UdcHelpers, VersionCodes) {
  struct Case {
    DWORD major, minor;
    LONG code;
  };
  const Case cases[] = {{5, 0, 103}, {5, 1, 104}, {5, 2, 105}, {6, 1, -1}, {10, 0, -1}, {4, 0, 102}};
  for (const Case& c : cases) {
    PlatSetVersion(c.major, c.minor, 0);
    EXPECT_EQ(UduGetOSVersionCode(), c.code) << c.major << "." << c.minor;
  }
  PlatSetVersion(6, 1, 7601);
}

TEST(UdcHelpers, DecimalParse) {
  EXPECT_EQ(UduParseDecimal(u"  -42x"), -42);
  EXPECT_EQ(UduParseDecimal(u"+7"), 7);
  EXPECT_EQ(UduParseDecimal(u"x1"), 0);
  EXPECT_EQ(UduParseDecimal(nullptr), 0);
  EXPECT_EQ(UduParseDecimal(u"99999999999"), 0x7FFFFFFF);  // clamped, never wrapped
}

}  // namespace

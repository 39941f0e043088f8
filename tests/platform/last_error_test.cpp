#include <gtest/gtest.h>

#include <thread>

#include "win/errors.h"

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_INVALID_DATA);
  DWORD other = 1;
  std::thread([&] {
    other = GetLastError();
    SetLastError(ERROR_NO_TOKEN);
  }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

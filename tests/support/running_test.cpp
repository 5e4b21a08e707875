#include "tests/support/running_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

namespace vxcam::test {
namespace {

std::mutex name_mutex;
char running_name[512] = "";

class RunningTestListener final : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    const std::lock_guard lock(name_mutex);
    std::snprintf(running_name, sizeof(running_name), "%s.%s", test.test_suite_name(), test.name());
  }

  void OnTestEnd(const testing::TestInfo&) override {
    const std::lock_guard lock(name_mutex);
    running_name[0] = '\0';
  }
};

// Listens from the program's start, in every program that reports a test's name.
[[maybe_unused]] const bool kListening = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new RunningTestListener);
  return true;
}();

}  // namespace

void CopyRunningTestName(char* name, size_t size) {
  if (size == 0) return;
  const std::lock_guard lock(name_mutex);
  // A death test's fresh process tells its listeners nothing, but runs that test alone, named in
  // full by its filter; the flags are set before any test or watch starts.
  const bool death_test_process = !GTEST_FLAG_GET(internal_run_death_test).empty();
  std::snprintf(
      name, size, "%s",
      running_name[0] || !death_test_process ? running_name : GTEST_FLAG_GET(filter).c_str());
}

}  // namespace vxcam::test

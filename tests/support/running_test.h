// The name of the test that runs, for a watch thread that reports it as it ends the program. The
// main thread writes gtest's own current_test_info() as each test starts and ends, without a lock
// that another thread could take, so a watch reads this copy instead.
#pragma once

#include <cstddef>

namespace vxcam::test {

// Writes "Suite.Test" of the test that runs, or "" between tests, into `name`, ended within `size`
// bytes. It allocates nothing, so that it neither meets a failing heap nor counts as a test's.
void CopyRunningTestName(char* name, size_t size);

}  // namespace vxcam::test

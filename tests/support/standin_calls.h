// Collects the calls that reach the stand-ins for as long as it lives. One at a time.
#pragma once

#include <string>
#include <vector>

namespace vxcam::test {

using Calls = std::vector<std::string>;

class StandinCalls {
 public:
  StandinCalls();
  StandinCalls(const StandinCalls&) = delete;
  ~StandinCalls();

  // The calls since the last Take that begin with `prefix`. The others are forgotten.
  Calls Take(std::string_view prefix = "");

  // From now on the calls that begin with `prefix` return -5. None, without a prefix.
  void Fail(std::string_view prefix);

  // From now on each call that begins with `prefix` waits in the stand-in, on its caller's thread,
  // until Let lets it on, or LetAll. One prefix at a time.
  void Hold(std::string_view prefix);
  // False when no call has come to wait in the hold within a minute.
  bool AwaitHeld();
  void Let();     // the call that waits longest
  void LetAll();  // and holds no more
};

// How many buffers the JPEG encoder has lent that have been neither taken back nor handed to
// encode. -1 where no module has its library open.
int LentEncoderBuffers();

}  // namespace vxcam::test

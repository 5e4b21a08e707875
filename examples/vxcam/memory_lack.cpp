#include "examples/vxcam/memory_lack.h"

#include <cxxabi.h>
#include <unistd.h>

#include <string.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "examples/picture/ending_signals.h"
#include "examples/vxcam/exit_status.h"

namespace vxcam::example {
namespace {

std::atomic<const char*> g_reading = nullptr;
std::atomic<const char*> g_output = nullptr;
std::atomic<OutputHeld> g_held = OutputHeld::kAsItWas;
std::terminate_handler g_before = nullptr;

// What a file written in place holds where the run ended after its last byte was written, but
// before it was known to be on its disk.
constexpr const char* kWholeUnflushed = "; it holds the new content, which may not be on its disk";

// What operator new throws where it finds no memory, std::bad_alloc and the one derived from it,
// by their mangled names, as the program has no type information of its own. Where memory is so
// short that the runtime had none for the failure itself, it ends the program with none; then a
// block of the size of one cannot be had either.
bool LacksMemory() {
  const std::type_info* failure = abi::__cxa_current_exception_type();
  if (!failure) {
    constexpr size_t kFailureBytes = 256;
    void* block = std::malloc(kFailureBytes);
    std::free(block);
    return !block;
  }
  const char* name = failure->name();
  if (*name == '*') ++name;
  return std::strcmp(name, "St9bad_alloc") == 0 ||
         std::strcmp(name, "St20bad_array_new_length") == 0;
}

// Pieces of one line, written at once with no allocation, since there is no memory to spare. Where
// they would not fit, the longest, a name, loses its middle to "...", so that the line still says
// what ran short.
void Say(std::initializer_list<const char*> pieces) {
  char line[4096];
  constexpr size_t kRoom = sizeof(line) - 1;  // beside the line's end
  constexpr char kLeftOut[] = "...";
  size_t total = 0, longest = 0;
  for (const char* piece : pieces) {
    const size_t size = std::strlen(piece);
    total += size;
    longest = std::max(longest, size);
  }
  const size_t excess = total > kRoom ? total - kRoom + sizeof(kLeftOut) - 1 : 0;
  size_t length = 0;
  bool cut = false;
  const auto put = [&](const char* text, size_t size) {
    size = std::min(size, kRoom - length);
    std::memcpy(line + length, text, size);
    length += size;
  };
  for (const char* piece : pieces) {
    const size_t size = std::strlen(piece);
    if (excess == 0 || cut || size != longest || size < excess) {
      put(piece, size);
      continue;
    }
    cut = true;
    const size_t kept = size - excess, head = kept / 2;
    put(piece, head);
    put(kLeftOut, sizeof(kLeftOut) - 1);
    put(piece + size - (kept - head), kept - head);
  }
  line[length++] = '\n';
  for (size_t at = 0; at < length;) {
    const ssize_t written = write(STDERR_FILENO, line + at, length - at);
    if (written <= 0) break;
    at += size_t(written);
  }
}

// Ends the run with _exit, since other threads, the library's among them, may still run and use
// what exit would destroy.
[[noreturn]] void EndForLackOfMemory() {
  constexpr const char* kShort = "there is not enough memory";
  const char* const named = g_output.load();
  const char* const output = named ? named : "the output";
  OutputHeld held = g_held.load();
  if (held == OutputHeld::kWriting) {
    switch (TidyOutput()) {
      case Tidied::kAsItWas:
      case Tidied::kStream:
      case Tidied::kPartToReader:
      case Tidied::kAllToReader:
        held = OutputHeld::kAsItWas;
        break;
      case Tidied::kCutShort:
        held = OutputHeld::kCutShort;
        break;
      case Tidied::kWhole:
        Say({"vxcam: cannot write ", output, ": ", kShort, kWholeUnflushed});
        _exit(kLeftCutShort);
    }
  }
  if (held == OutputHeld::kCutShort) {
    Say({"vxcam: cannot write ", output, ": ", kShort, "; it is left cut short"});
    _exit(kLeftCutShort);
  }
  if (held == OutputHeld::kWritten) {
    Say({"vxcam: wrote ", output, ", but cannot say so: ", kShort});
  } else if (const char* input = g_reading.load()) {
    Say({"vxcam: cannot read ", input, ": ", kShort, " to read it"});
  } else {
    Say({"vxcam: ", kShort, " for the job"});
  }
  _exit(kNothingWritten);
}

// Says what a signal that ends the run as the output is written left of it; the signal then ends
// the run. In the handler of the ending signals.
void SayTidied(int signal, Tidied tidied) {
  if (g_held.load() != OutputHeld::kWriting) return;
  const char* const named = g_output.load();
  const char* const output = named ? named : "the output";
  const char* const abbreviation = sigabbrev_np(signal);
  const char* const name = abbreviation ? abbreviation : "a signal";
  const char* const prefix = abbreviation ? "SIG" : "";
  switch (tidied) {
    case Tidied::kAsItWas:
      Say({"vxcam: ended by ", prefix, name, " before ", output,
           " was written; it is left as it was"});
      break;
    case Tidied::kCutShort:
      Say({"vxcam: ended by ", prefix, name, " as it wrote ", output, "; it is left cut short"});
      break;
    case Tidied::kWhole:
      Say({"vxcam: ended by ", prefix, name, " as it wrote ", output, kWholeUnflushed});
      break;
    case Tidied::kStream:
      Say({"vxcam: ended by ", prefix, name, " as it wrote ", output,
           "; it may hold a part of the new content"});
      break;
    case Tidied::kPartToReader:
      Say({"vxcam: ended by ", prefix, name, " as it wrote ", output,
           "; a part of the new content has gone to its reader"});
      break;
    case Tidied::kAllToReader:
      Say({"vxcam: ended by ", prefix, name, " as it wrote ", output,
           "; the whole new content has gone to its reader"});
      break;
  }
}

void OnTerminate() {
  if (LacksMemory()) EndForLackOfMemory();
  if (g_before) g_before();
  std::abort();
}

}  // namespace

void EndWhereMemoryRunsShort() {
  g_before = std::set_terminate(OnTerminate);
  SayOnEndingSignal(SayTidied);
}

void SayReading(const char* input) { g_reading.store(input); }
void SayOutput(const char* output) { g_output.store(output); }
void SetOutputHeld(OutputHeld held) { g_held.store(held); }

}  // namespace vxcam::example

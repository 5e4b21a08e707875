// How vxcam ends where an allocation that cannot say that it failed, as a string's, a vector's or a
// map's, finds no memory: in one line that says that memory ran short, with the status of what
// the output then holds, as every other failure ends it. A signal that ends the run as the output
// is written is said in one line of what it left, too, before it ends the run.
#pragma once

namespace vxcam::example {

// What the output holds, as the run goes on.
enum class OutputHeld {
  kAsItWas,   // nothing written yet
  kWriting,   // being written: a draft, removed where the run ends, or a file written in place
  kWritten,   // the whole new content, not yet said
  kCutShort,  // a part of it, the old content lost
};

// Lets a lack of memory end the program as above, on whatever thread it falls, and has the handler
// of the ending signals say what it left; any other uncaught failure ends it as before. Once, as
// main starts, before TidyOutputOnEndingSignals.
void EndWhereMemoryRunsShort();

// What the line names: the input being read (null between inputs), and the output, from the time
// it is known; each a name as printed, which must outlive its use. On the main thread.
void SayReading(const char* input);
void SayOutput(const char* output);
void SetOutputHeld(OutputHeld held);

}  // namespace vxcam::example

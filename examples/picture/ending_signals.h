// What an output leaves behind when a signal ends the program as it is written.
#pragma once

#include <signal.h>

namespace vxcam {

// Where a named draft lies: its folder, and its name there.
struct DraftName {
  int folder = -1;
  char name[sizeof(".vxcam.XXXXXX")] = ".vxcam.XXXXXX";
};

// Lets every signal that would end the program by its default action, SIGKILL aside, first tidy
// the output that is being written: the named draft that lies in a folder is removed, so that the
// old file is left as it was, and a file written in place is cut to what was written of the new
// content, so that no tail of the old one is left behind it. The program still ends by the signal.
// One that is ignored, or has a handler, is left so. A program that wants it calls this once, as
// it starts. (SIGKILL, which no handler sees, leaves a file written in place with the new head
// over the old tail.)
void TidyOutputOnEndingSignals();

// Tidies the output as the handler does, for a program that ends in another way as it writes it;
// safe in a signal handler. Whether it left a file written in place cut to a part of the new
// content, rather than as it was.
bool TidyOutput();

// The named draft that the handler removes, one at a time: Claim makes `draft` that one where
// there is none, and Release stops it being so where it is.
void ClaimDraft(const DraftName* draft);
void ReleaseDraft(const DraftName* draft);

// The file, open for writing from its start, that the handler cuts to the offset that writing it
// has reached; -1 for none. An offset of 0 means that nothing was written, and leaves it whole.
void WatchInPlace(int file);

// The signals whose default action ends the program, SIGKILL aside, that the handler sees.
sigset_t EndingSignals();

}  // namespace vxcam

// What an output leaves behind when a signal ends the program as it is written.
#pragma once

#include <signal.h>

#include <cstddef>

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

// What tidying left of the output.
enum class Tidied {
  kAsItWas,       // no file written in place had been touched: a named draft, if any, is removed
  kCutShort,      // a file written in place is cut to the part of the new content that was written
  kWhole,         // the output holds the whole new content, not yet known to be on its disk: a file
                  // written in place, or a draft that has taken the output's name
  kStream,        // a stream, which is never cut, was being written, and may hold a part of it
  kPartToReader,  // a part of the new content has gone to the reader of a pipe, a socket or a
                  // character device
  kAllToReader,   // the whole new content has gone to such a reader
};

// Tidies the output as the handler does, for a program that ends in another way as it writes it;
// safe in a signal handler.
Tidied TidyOutput();

// A function, safe in a signal handler, that the handler calls once it has tidied the output and
// before the signal ends the program, to say what it left; null for none.
void SayOnEndingSignal(void (*say)(int signal, Tidied tidied));

// The named draft that the handler removes, one at a time: Claim makes `draft` that one where
// there is none, and Release stops it being so where it is.
void ClaimDraft(const DraftName* draft);
void ReleaseDraft(const DraftName* draft);

// Says that a draft has taken the output's name, so that the output holds the whole new content:
// releases `draft` as ReleaseDraft does, and the handler then says kWhole until another output is
// watched. Called under the same hold of the ending signals (SignalsHeld::Ending) as the rename or
// the link, so that a signal never sees the one without the other.
void OutputReplaced(const DraftName* draft);

// Says that the output being written, in place or through a stream, now holds the whole new
// content: the handler stops watching it, and says kWhole until another output is watched.
void OutputWhole();

// The file, open for writing from its start, that the handler cuts to the offset that writing its
// new content, of `size` bytes, has reached; -1 for none. An offset of 0 means that nothing was
// written, and leaves it whole.
void WatchInPlace(int file, size_t size = 0);

// The descriptor written as a stream, from where it stands, whose new content is of `size` bytes;
// -1 for none. The handler leaves it as it stands; where its reader takes what is written away, it
// says how much of the content has gone, as Wrote counts it: a part, or the whole.
void WatchStream(int descriptor, size_t size = 0);

// Counts `bytes` more written to `descriptor`, where it is the stream watched; safe anywhere.
void Wrote(int descriptor, size_t bytes);

// The signals whose default action ends the program, SIGKILL aside, that the handler sees.
sigset_t EndingSignals();

}  // namespace vxcam

// vxcam: runs the library on JPEG files, through its public interface alone.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>

#include "examples/picture/signals_held.h"
#include "examples/vxcam/allocator_arenas.h"
#include "examples/vxcam/command_line.h"
#include "examples/vxcam/memory_lack.h"
#include "examples/vxcam/own_lines.h"

namespace vxcam::example {
namespace {

// "in.jpg is 63x63: its rightmost column and bottom row are left out ...", or empty if none is.
std::string Trimmed(const std::string& file_name, const FileShape& file, const Picture& picture) {
  constexpr struct {
    PictureEdge edge;
    const char* name;
  } kEdges[] = {{kLeftEdge, "leftmost column"},
                {kRightEdge, "rightmost column"},
                {kTopEdge, "top row"},
                {kBottomEdge, "bottom row"}};
  std::string cut;
  for (const auto& [edge, name] : kEdges) {
    if (file.cut_edges & edge) cut += (cut.empty() ? "" : " and ") + std::string(name);
  }
  if (cut.empty()) return "";
  return file_name + " is " + SizeText(file.width, file.height) + ": its " + cut +
         (std::popcount(file.cut_edges) > 1 ? " are" : " is") + " left out, so it is read as " +
         SizeText(picture) + ".";
}

// Reads the frames in turn, and gives each to the command to keep or not. "-" is standard input.
void LoadFrames(const Command& command, const std::vector<std::string>& paths, Request& request) {
  std::string first_size;
  const std::string first_name = Named(paths[0], "standard input");
  for (const std::string& path : paths) {
    const std::string name = Named(path, "standard input");
    // A size that the command cannot take is refused from the file's header, before its pixels,
    // and those of any other file, are decoded.
    const auto check_size = [&](int width, int height) {
      const std::string size = SizeText(width, height);
      if (first_size.empty()) {
        first_size = size;
        if (command.check_size) command.check_size(request, paths.size(), name, width, height);
      } else if (size != first_size) {
        Fail(name + " (" + size + ") is not the size of " + first_name + " (" + first_size + ")");
      }
    };
    std::string error;
    FileShape file;
    ColourProfile* profile = &path == &paths.front() ? &request.colour_profile : nullptr;
    SayReading(name.c_str());
    std::optional<Picture> frame = LoadJpeg(path, &error, &file, profile, check_size);
    SayReading(nullptr);
    if (!frame) Fail("cannot read " + name + ": " + error);
    if (const std::string trimmed = Trimmed(name, file, *frame); !trimmed.empty())
      std::fprintf(stderr, "vxcam: %s\n", trimmed.c_str());
    command.take(request, name, std::move(*frame));
  }
}

void Run(const Command& command, const CommandLine& line) {
  const std::string name = Named(line.output, "standard output");
  SayOutput(name.c_str());
  // Made ready before any input is read, so that an output that cannot be written costs no job.
  OutputFile output;
  output.Name(name);
  output.OnWaitForLock([&name] {
    std::fprintf(stderr, "vxcam: waiting for another program to release %s\n", name.c_str());
  });
  if (std::string error; !(line.output == "-" ? output.OpenStream(STDOUT_FILENO, &error)
                                              : output.Open(line.output, &error)))
    Fail(error);
  std::FILE* const report = SayApartFrom(output);
  Request request = {.options = line.options};
  Result result;
  std::chrono::duration<double, std::milli> took;
  {
    // A note, or the library's log here and on the threads that the job starts, to a standard
    // error whose reader has left is lost there rather than ending the job unsaid: the job's line,
    // which goes elsewhere, and its status still say what it wrote. Another program's SIGPIPE
    // waits for the job's end.
    const SignalsHeld held = SignalsHeld::BrokenPipe();
    LoadFrames(command, line.inputs, request);
    const auto start = std::chrono::steady_clock::now();
    result = command.run(request);
    took = std::chrono::steady_clock::now() - start;
  }
  if (!PutColourProfile(request.colour_profile, result.stream))
    Fail("there is not enough memory for the job");
  // Room for the reason, made now, so that nothing is allocated as the output is written, where
  // a lack of memory could not be said with what the output holds.
  std::string error;
  error.reserve(output.RoomForLine());
  SetOutputHeld(OutputHeld::kWriting);
  switch (output.Write(result.stream, &error)) {
    case OutputFile::Result::kWritten:
      SetOutputHeld(OutputHeld::kWritten);
      break;
    case OutputFile::Result::kUntouched:
      SetOutputHeld(OutputHeld::kAsItWas);
      Fail(error);
    case OutputFile::Result::kCutShort:
    case OutputFile::Result::kUnflushed:
    case OutputFile::Result::kKept:
      SetOutputHeld(OutputHeld::kCutShort);
      Fail(error, kLeftCutShort);
  }
  const ExitStatus status = result.unchanged.empty() ? kDone : kWroteAnInput;
  if (!report) std::exit(status);

  const size_t size = result.stream.size();
  const std::string& left_out = request.colour_profile.left_out;
  const std::string without = left_out.empty()
                                  ? ""
                                  : " without " + Named(line.inputs[0], "standard input") +
                                        "'s colour profile (" + left_out + ")";
  // A file written in place is not replaced whole at once, so the user hears why it was.
  const char* const in_place = output.InPlaceBecause();
  const char* const as = in_place ? " in place, as " : "";
  // A reader that has left fails the line as a full stream does, rather than ending vxcam unsaid.
  SignalsHeld held = SignalsHeld::BrokenPipe();
  const int said =
      result.unchanged.empty()
          ? std::fprintf(report, "Wrote %s (%zu bytes)%s%s%s; the job took %.0f ms.\n",
                         name.c_str(), size, as, in_place ? in_place : "", without.c_str(),
                         took.count())
          : std::fprintf(report, "Wrote %s (%zu bytes)%s%s%s, but %s.\n", name.c_str(), size, as,
                         in_place ? in_place : "", without.c_str(), result.unchanged.c_str());
  // A run whose line is lost, to a full or a closed stream, fails, as cp -v fails then: the caller
  // cannot know what was written.
  if (said < 0 || std::fflush(report) != 0) {
    if (errno == EPIPE) held.Raised(SIGPIPE);
    Fail("wrote " + name + ", but cannot say so: " + std::strerror(errno));
  }
  std::exit(status);
}

// Prints the whole help, or the command's, and fails where it cannot.
void Help(const Command* command = nullptr) {
  PrintHelp(command);
  if (std::ferror(stdout) || std::fflush(stdout) != 0)
    Fail(std::string("cannot print the help: ") + std::strerror(errno));
}

void Main(const std::vector<std::string>& words) {
  if (words.empty()) Fail("no command given; see vxcam --help");
  if (words[0] == "-h" || words[0] == "--help") return Help();
  const Command* command = FindCommand(words[0]);
  if (!command) Fail("unknown command " + Printable(words[0]) + "; see vxcam --help");
  const CommandLine line = Parse(*command, std::span(words).subspan(1));
  if (line.help) return Help(command);
  Run(*command, line);
}

}  // namespace
}  // namespace vxcam::example

int main(int argc, char** argv) {
  vxcam::example::KeepArenasWithinAddressLimit();
  vxcam::example::EndWhereMemoryRunsShort();
  // A write past the limit on a file's size fails with EFBIG, and is said, where SIGXFSZ would end
  // the program without a word.
  signal(SIGXFSZ, SIG_IGN);
  vxcam::TidyOutputOnEndingSignals();
  // The library's log stays off the terminal, which has vxcam's own line, unless VXCAM_VERBOSE asks
  // for all of it.
  if (setenv("VXCAM_QUIET", "1", 0) != 0)
    vxcam::example::Fail("there is not enough memory for the job");
  vxcam::example::Main({argv + 1, argv + argc});
}

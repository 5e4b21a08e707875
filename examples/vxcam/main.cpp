// vxcam: runs the library on JPEG files, through its public interface alone.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>

#include "examples/vxcam/command.h"

namespace vxcam::example {
namespace {

struct Command {
  std::string name;
  std::string arguments;  // for the usage line; the options that it shows, as "[--name X]", exist
  const char* summary;
  size_t min_inputs;
  size_t max_inputs;
  Stream (*run)(Request& request);
};

const Command kCommands[] = {
    {"copy", "IN.jpg", "Send a picture through the service unchanged.", 1, 1, Copy},
    {"hdr", "DARK.jpg LIGHT.jpg [MORE.jpg]", "Merge exposures of one scene.", 2, 10, Hdr},
    {"burst", "[--upscale 1..4] FRAME.jpg...",
     "Merge handheld shots into a cleaner picture, up to four times as large.", 1, 10, Burst},
    {"beautify", "[--sensor NAME] [--level N] IN.jpg",
     "Retouch the faces (by default as for imx298, at level 4 of 0 to 8).", 1, 1, Beautify},
};

struct CommandLine {
  std::vector<std::string> inputs;
  std::string output;
  std::map<std::string, std::string> options;
};

std::string Usage(const Command& command) {
  return "vxcam " + command.name + " " + command.arguments + " -o OUT.jpg";
}

void PrintHelp() {
  std::puts("Runs the camera library on JPEG files.\n");
  for (const Command& command : kCommands) {
    std::printf("  %s\n      %s\n", Usage(command).c_str(), command.summary);
  }
  std::puts("\nSet VXCAM_VERBOSE=1 to see the library's whole log.");
}

CommandLine Parse(const Command& command, std::span<const std::string> words) {
  CommandLine line;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!word.starts_with('-')) {
      line.inputs.push_back(word);
    } else if (word != "-o" && command.arguments.find("[" + word + " ") == std::string::npos) {
      Fail("unknown option " + word + "; usage: " + Usage(command));
    } else if (++i == words.size()) {
      Fail(word + " needs a value");
    } else {
      (word == "-o" ? line.output : line.options[word]) = words[i];
    }
  }
  const size_t count = line.inputs.size();
  if (line.output.empty() || count < command.min_inputs) Fail("usage: " + Usage(command));
  if (count > command.max_inputs) Fail("too many pictures; usage: " + Usage(command));
  return line;
}

std::vector<Picture> LoadFrames(const std::vector<std::string>& paths) {
  std::vector<Picture> frames;
  for (const std::string& path : paths) {
    std::string error;
    std::optional<Picture> frame = LoadJpeg(path, &error);
    if (!frame) Fail("cannot read " + path + ": " + error);
    if (!frames.empty() && (frame->width != frames[0].width || frame->height != frames[0].height)) {
      Fail(path + " is not the size of " + paths[0]);
    }
    frames.push_back(std::move(*frame));
  }
  return frames;
}

void Run(const Command& command, const CommandLine& line) {
  Request request = {LoadFrames(line.inputs), line.options};
  const auto start = std::chrono::steady_clock::now();
  const Stream stream = command.run(request);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (!SaveFile(stream, line.output)) {
    Fail("cannot write " + line.output + ": " + std::strerror(errno));
  }
  std::printf("Wrote %s (%zu bytes); the job took %.0f ms.\n", line.output.c_str(), stream.size(),
              took.count());
}

void Main(const std::vector<std::string>& words) {
  if (std::ranges::count(words, "--help") || std::ranges::count(words, "-h")) return PrintHelp();
  if (words.empty()) Fail("no command given; see vxcam --help");
  const Command* command = std::ranges::find(kCommands, words[0], &Command::name);
  if (command == std::end(kCommands)) Fail("unknown command " + words[0] + "; see vxcam --help");
  Run(*command, Parse(*command, std::span(words).subspan(1)));
}

}  // namespace
}  // namespace vxcam::example

int main(int argc, char** argv) { vxcam::example::Main({argv + 1, argv + argc}); }

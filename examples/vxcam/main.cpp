// vxcam: runs the library on JPEG files, through its public interface alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "examples/picture/descriptor_io.h"
#include "examples/vxcam/command.h"

namespace vxcam::example {
namespace {

struct Command {
  std::string name;
  std::string arguments;  // for the usage line; the options that it shows, as "[--name X]", exist
  std::string summary;
  size_t min_inputs;
  size_t max_inputs;
  Result (*run)(Request& request);
  Take take = TakeEvery;
};

constexpr size_t kMaxFrames = 10;

const Command kCommands[] = {
    {"copy", "IN.jpg", "Send a picture through the service unchanged.", 1, 1, Copy},
    {"hdr", "DARK.jpg LIGHT.jpg [MORE.jpg...]",
     "Merge two exposures of one scene; of more, only the darkest and the brightest.", 2,
     kMaxFrames, Hdr, TakeHdrFrame},
    {"burst", "[--upscale 1..4] FRAME.jpg...",
     "Merge handheld shots into a cleaner picture, up to four times as large.", 1, kMaxFrames,
     Burst, TakeBurstFrame},
    {"beautify", "[--sensor NAME] [--level N] IN.jpg",
     "Retouch the faces as tuned for a camera sensor, by default " +
         std::string(kBeautySensors[0]) +
         ".\n"
         "      --sensor is one of " +
         BeautySensorList() +
         ".\n"
         "      --level, 0 to 8 (to 4 for s5k3m2, ov8858 and ov5648) and by default 4, sets how\n"
         "      much the skin is smoothed; the skin is brightened, and the eyes, teeth and the\n"
         "      face's shape are retouched, at every level.",
     1, 1, Beautify},
};

struct CommandLine {
  std::vector<std::string> inputs;
  std::string output;
  std::map<std::string, std::string> options;
  bool help = false;  // then nothing else is set
};

std::string Usage(const Command& command) {
  return "vxcam " + command.name + " " + command.arguments + " -o OUT.jpg";
}

void PrintHelp() {
  std::puts(
      "Runs the camera library on JPEG files. OUT.jpg keeps the colour profile of the first\n"
      "picture where that is one whole profile for RGB colours, as OUT.jpg's are, but none of\n"
      "its other metadata, such as EXIF.\n");
  for (const Command& command : kCommands) {
    std::printf("  %s\n      %s\n", Usage(command).c_str(), command.summary.c_str());
  }
  std::printf(
      "\nhdr and burst take up to %zu pictures, all of one size; a burst merges at most the\n"
      "sharpest five, and the rest are read and held, and then dropped. A burst's picture is what\n"
      "every frame shows of the sharpest, less at least 3 rows and columns, scaled back to the\n"
      "frames' size by one factor, which the shorter side sets: so that the longer side loses no\n"
      "more than %d %%, burst refuses frames less than %d pixels high or wide.\n",
      kMaxFrames, kMostBurstCutPercent, LeastBurstSide());
  std::puts(
      "\nIN.jpg may be -, once, for standard input when that is not a terminal; after --, every\n"
      "word is a picture, so that -- -x.jpg reads -x.jpg. vxcam prints a name with \\n, \\t,\n"
      "\\\\ and \\xHH for control characters, backslashes and bytes that are not UTF-8, so that\n"
      "it stays on its line.\n"
      "\nA picture of odd width loses a column, and one of odd height a row, at an edge that\n"
      "vxcam names. OUT.jpg may be -, for standard output when that is not a terminal; a name of\n"
      "the file that standard output or error has open, such as /dev/stdout or /dev/stderr, is\n"
      "written as - is, so that a shell's > and >> keep their meaning. A device, a FIFO, or a "
      "file\n"
      "that was removed is written in place; a symbolic link is written through unless it leads\n"
      "to nothing.\n"
      "A file is replaced whole, and keeps its owner, group, permissions, extended attributes and\n"
      "access list; a new one is made as a shell's > makes it. Where vxcam cannot make the new\n"
      "file so, in a folder that it may not write, or where the file is a mount point, it writes\n"
      "the file in place, and so not whole: a run that fails or is stopped as it writes then\n"
      "leaves it cut short, though runs at once into one file leave the whole picture of one.\n"
      "OUT.jpg is made ready before any picture is read, so that a run that cannot write it\n"
      "fails at once, and one whose job then fails leaves it as it was.\n"
      "\nExit status: 0 when OUT.jpg holds what was asked for; 2 when it holds an input as it\n"
      "came, as after a merge that failed or when there was no face to retouch; 1 when\n"
      "nothing was written; 3 when OUT.jpg, written in place, was left cut short.\n"
      "\nvxcam says what it did in one line; set VXCAM_VERBOSE=1 to see the library's whole log.");
}

// How a file named on the command line is printed; "-" is the standard stream `dash`.
std::string Named(const std::string& path, const char* dash) {
  return path == "-" ? dash : Printable(path);
}

// Whether `path`, opened for `access` (O_RDONLY or O_WRONLY), is a terminal, as "-" for the
// standard stream `dash` is. Only a character device is opened to learn it.
bool IsTerminal(const std::string& path, int access, int dash) {
  if (path == "-") return isatty(dash);
  struct stat kind;
  if (stat(path.c_str(), &kind) != 0 || !S_ISCHR(kind.st_mode)) return false;
  const int device = open(path.c_str(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const bool terminal = device >= 0 && isatty(device);
  if (device >= 0) close(device);
  return terminal;
}

// An option's value is taken as it is given, so "-o -h" names the output -h; after "--" every word
// is an input.
CommandLine Parse(const Command& command, std::span<const std::string> words) {
  CommandLine line;
  bool options_ended = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || word == "-" || !word.starts_with('-')) {
      line.inputs.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "-h" || word == "--help") {
      return {.help = true};
    } else if (word != "-o" && command.arguments.find("[" + word + " ") == std::string::npos) {
      Fail("unknown option " + Printable(word) + "; usage: " + Usage(command));
    } else if (++i == words.size()) {
      Fail(word + " needs a value");
    } else if (!line.options.try_emplace(word, words[i]).second) {
      Fail(word + " is given twice");
    }
  }
  if (auto output = line.options.extract("-o")) line.output = output.mapped();
  const size_t count = line.inputs.size();
  if (line.output.empty() || count < command.min_inputs) Fail("usage: " + Usage(command));
  if (count > command.max_inputs) {
    Fail("too many pictures: " + command.name + " takes " +
         (command.max_inputs == 1 ? "one" : "at most " + std::to_string(command.max_inputs)) +
         "; usage: " + Usage(command));
  }
  if (std::ranges::count(line.inputs, "-") > 1)
    Fail("- is given twice; standard input is read once");
  if (IsTerminal(line.output, O_WRONLY, STDOUT_FILENO)) {
    Fail(Named(line.output, "standard output") + " is a terminal; send it to a file or a program");
  }
  for (const std::string& input : line.inputs) {
    if (IsTerminal(input, O_RDONLY, STDIN_FILENO))
      Fail(Named(input, "standard input") +
           " is a terminal; give vxcam a file or a program's output");
  }
  return line;
}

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
  const auto size = [](int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
  };
  return file_name + " is " + size(file.width, file.height) + ": its " + cut +
         (std::popcount(file.cut_edges) > 1 ? " are" : " is") + " left out, so it is read as " +
         size(picture.width, picture.height) + ".";
}

// The frame being read, and its size as the reader learns it, for the line that says that there is
// no memory for it; null between frames.
const char* g_reading = nullptr;
const FileShape* g_reading_shape = nullptr;

// Outside a ModuleScope, where vxcam makes only buffers of its own.
[[noreturn]] void NoMemory() {
  if (g_reading) {
    std::fprintf(stderr,
                 "vxcam: cannot read %s: there is not enough memory for its %dx%d picture\n",
                 g_reading, g_reading_shape->width, g_reading_shape->height);
  } else {
    std::fputs("vxcam: there is not enough memory for the job\n", stderr);
  }
  std::exit(kNothingWritten);
}

// Reads the frames in turn, and gives each to the command to keep or not. "-" is standard input.
void LoadFrames(const Command& command, const std::vector<std::string>& paths, Request& request) {
  std::string first_size;
  const std::string first_name = Named(paths[0], "standard input");
  for (const std::string& path : paths) {
    const std::string name = Named(path, "standard input");
    std::string error;
    FileShape file;
    g_reading = name.c_str();
    g_reading_shape = &file;
    ColourProfile* profile = &path == &paths.front() ? &request.colour_profile : nullptr;
    std::optional<Picture> frame = LoadJpeg(path, &error, &file, profile);
    g_reading = nullptr;
    if (!frame) Fail("cannot read " + name + ": " + error);
    if (first_size.empty()) first_size = SizeText(*frame);
    if (SizeText(*frame) != first_size) {
      Fail(name + " (" + SizeText(*frame) + ") is not the size of " + first_name + " (" +
           first_size + ")");
    }
    if (const std::string trimmed = Trimmed(name, file, *frame); !trimmed.empty())
      std::fprintf(stderr, "vxcam: %s\n", trimmed.c_str());
    command.take(request, name, std::move(*frame));
  }
}

// The standard stream whose descriptor has the file of `path` open, as /dev/stdout and
// /proc/self/fd/2 name theirs, or null; "-" is standard output.
std::FILE* StandardStreamOf(const std::string& path) {
  if (path == "-") return stdout;
  struct stat named;
  if (stat(path.c_str(), &named) != 0) return nullptr;
  for (std::FILE* stream : {stdout, stderr}) {
    struct stat open;
    if (fstat(fileno(stream), &open) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino)
      return stream;
  }
  return nullptr;
}

// Writes to `standard` where it is not null, else to `output`. When it fails, `error` says why.
bool Save(const Stream& stream, OutputFile& output, std::FILE* standard, std::string* error) {
  if (!standard) return output.Write(stream, error);
  if (std::fflush(standard) == 0 && WriteWhole(fileno(standard), stream)) return true;
  *error = std::strerror(errno);
  return false;
}

void Run(const Command& command, const CommandLine& line) {
  // A name of the file that standard output or standard error has open is written through it, as
  // "-" is, so that a shell's > and >> keep their meaning.
  std::FILE* const standard = StandardStreamOf(line.output);
  const std::string name = Named(line.output, "standard output");
  // Made ready before any input is read, so that an output that cannot be written costs no job.
  OutputFile output;
  if (std::string error; !standard && !output.Open(line.output, &error))
    Fail("cannot write " + name + ": " + error);
  output.OnWaitForLock([&name] {
    std::fprintf(stderr, "vxcam: waiting for another program to release %s\n", name.c_str());
  });
  Request request = {.options = line.options};
  LoadFrames(command, line.inputs, request);
  const auto start = std::chrono::steady_clock::now();
  Result result = command.run(request);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  PutColourProfile(request.colour_profile, result.stream);
  if (std::string error; !Save(result.stream, output, standard, &error))
    Fail("cannot write " + name + ": " + error,
         output.cut_short() ? kLeftCutShort : kNothingWritten);

  std::FILE* report = standard == stdout ? stderr : stdout;
  const size_t size = result.stream.size();
  const std::string& left_out = request.colour_profile.left_out;
  const std::string without = left_out.empty()
                                  ? ""
                                  : " without " + Named(line.inputs[0], "standard input") +
                                        "'s colour profile (" + left_out + ")";
  if (result.unchanged.empty()) {
    std::fprintf(report, "Wrote %s (%zu bytes)%s; the job took %.0f ms.\n", name.c_str(), size,
                 without.c_str(), took.count());
    return;
  }
  std::fprintf(report, "Wrote %s (%zu bytes)%s, but %s.\n", name.c_str(), size, without.c_str(),
               result.unchanged.c_str());
  std::exit(kWroteAnInput);
}

void Main(const std::vector<std::string>& words) {
  if (words.empty()) Fail("no command given; see vxcam --help");
  if (words[0] == "-h" || words[0] == "--help") return PrintHelp();
  const Command* command = std::ranges::find(kCommands, words[0], &Command::name);
  if (command == std::end(kCommands))
    Fail("unknown command " + Printable(words[0]) + "; see vxcam --help");
  const CommandLine line = Parse(*command, std::span(words).subspan(1));
  if (line.help) return PrintHelp();
  Run(*command, line);
}

}  // namespace
}  // namespace vxcam::example

int main(int argc, char** argv) {
  vxcam::RemoveDraftsOnInterrupt();
  std::set_new_handler(vxcam::example::NoMemory);
  // The library's log stays off the terminal, which has vxcam's own line, unless VXCAM_VERBOSE asks
  // for all of it.
  setenv("VXCAM_QUIET", "1", 0);
  vxcam::example::Main({argv + 1, argv + argc});
}

/*
 * Turns the words of the command line into a checked CommandLine and prints the help, both from
 * one constant table of commands. A caller finds a command's row by name, hands that row to the
 * parser with the words after the name, and gets back inputs, output and option values, the values
 * still as unchecked text. A bad command line is not returned as an error: Fail ends the program
 * with one line. The words are settled first, and only then are the paths looked at, by the kind
 * of file they name, so no picture has been read when parsing returns.
 */
#include "examples/vxcam/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "vxcam/service_module.h"

namespace vxcam::example {
namespace {

constexpr Option kUpscale = {"--upscale", "1..4", ""};
// The help ends in a space because PrintCommand goes on with the choices on the same line.
constexpr Option kSensor = {"--sensor", "NAME", "--sensor is one of ", kBeautySensors};
constexpr Option kLevel = {
    "--level", "N",
    "--level, 0 to 8 (to 4 for s5k3m2, ov8858 and ov5648) and by default 4, sets how\n"
    "much the skin is smoothed; the skin is brightened, and the eyes, teeth and the\n"
    "face's shape are retouched, at every level."};
constexpr const Option* kBurstOptions[] = {&kUpscale};
constexpr const Option* kBeautifyOptions[] = {&kSensor, &kLevel};
// The summary of beautify spells the default out, so a new first sensor stops the build until the
// text follows.
static_assert(std::string_view(kBeautySensors[0]) == "imx298", "the default that beautify names");

// The rows stand in the order in which the whole help prints them. A field left out takes its
// default: no options, TakeEvery for take, and a null check_size, which LoadFrames skips.
// PrintHelp knows hdr and burst by name, so renaming either row means changing it there too.
constexpr Command kCommands[] = {
    {.name = "copy",
     .inputs = "IN.jpg",
     .summary = "Decode a picture and encode it again through the service, as a camera's frame is "
                "encoded.",
     .min_inputs = 1,
     .max_inputs = 1,
     .run = Copy},
    {.name = "hdr",
     .inputs = "DARK.jpg LIGHT.jpg [MORE.jpg...]",
     .summary = "Merge two exposures of one scene; of more, only the darkest and the brightest.",
     .min_inputs = 2,
     .max_inputs = kServiceMaxFrames,
     .run = Hdr,
     .take = TakeHdrFrame},
    {.name = "burst",
     .options = kBurstOptions,
     .inputs = "FRAME.jpg...",
     .summary = "Merge handheld shots into a cleaner picture, up to four times as large.",
     .min_inputs = 1,
     .max_inputs = kServiceMaxFrames,
     .run = Burst,
     .check_size = CheckBurstSize},
    {.name = "beautify",
     .options = kBeautifyOptions,
     .inputs = "IN.jpg",
     .summary = "Retouch the faces as tuned for a camera sensor, by default imx298.",
     .min_inputs = 1,
     .max_inputs = 1,
     .run = Beautify},
};

// For beautify this gives: vxcam beautify [--sensor NAME] [--level N] IN.jpg -o OUT.jpg. Parse
// ends its error lines with it too.
std::string Usage(const Command& command) {
  std::string usage = "vxcam " + std::string(command.name);
  for (const Option* option : command.options)
    usage += " [" + std::string(option->name) + " " + std::string(option->value) + "]";
  return usage + " " + std::string(command.inputs) + " -o OUT.jpg";
}

// One command's part of the help: its usage, its summary, and what its options do. In the whole
// help each is a paragraph of a list; alone, its usage opens the help.
void PrintCommand(const Command& command, bool alone) {
  const char* indent = alone ? "" : "      ";
  std::printf("%s%s\n%s%.*s\n", alone ? "Usage: " : "  ", Usage(command).c_str(), indent,
              int(command.summary.size()), command.summary.data());
  for (const Option* option : command.options) {
    // Takes the help line by line so that each gets the indent. On the last line find gives npos,
    // which min turns into the text's end, and at then lands one past it and stops the loop. An
    // empty help, as for --upscale, prints nothing, and would leave out any choices as well.
    for (size_t at = 0; at < option->help.size();) {
      const size_t end = std::min(option->help.find('\n', at), option->help.size());
      std::printf("%s%.*s", indent, int(end - at), option->help.data() + at);
      at = end + 1;
      // The line ends here unless it is the last one of an option with choices. For --sensor,
      // whose help has 19 characters, at becomes 20, so no newline is printed and the list follows
      // at once, with a full stop after its last word.
      if (at < option->help.size() || option->choices.empty()) {
        std::puts("");
        continue;
      }
      for (const char* choice : option->choices)
        std::printf("%s%s", choice, choice == option->choices.back() ? ".\n" : ", ");
    }
  }
}

}  // namespace

// A command given here must be a row of kCommands itself, as FindCommand returns, since rows are
// compared by address: a copy would print no usage. Failed writes go unnoticed here, and Help in
// main.cpp asks stdout about them afterwards.
void PrintHelp(const Command* only) {
  if (!only) std::puts("Runs the camera library on JPEG files.\n");
  for (const Command& command : kCommands) {
    if (!only || only == &command) PrintCommand(command, only != nullptr);
  }
  // The whole help and that of burst have both notes below, that of hdr the first alone, and those
  // of copy and beautify neither.
  const bool hdr = !only || only->name == "hdr", burst = !only || only->name == "burst";
  if (hdr || burst) {
    std::printf("\nhdr and burst take up to %d pictures, all of one size.\n", kServiceMaxFrames);
  }
  if (burst) {
    std::printf(
        "A burst merges at most the sharpest five, and the rest are read and held, and then\n"
        "dropped. A burst's picture is what every frame shows of the sharpest, less at least 3\n"
        "rows and columns, scaled back to the frames' size by one factor, which the shorter side\n"
        "sets: so that the longer side loses no more than %d %%, burst refuses frames less than\n"
        "%d pixels high or wide.\n",
        kMostBurstCutPercent, LeastBurstSide());
    std::printf(
        "The service holds a job's frames at a byte and a half a pixel, and %s\n"
        "bytes of them at most (%s on a device of %d MiB or less): burst refuses,\n"
        "from the first picture's size and before any is decoded, frames that hold more.\n",
        Grouped(kServiceMaxHeldBytes).c_str(), Grouped(kServiceMaxHeldBytesOnSmallDevice).c_str(),
        int(kServiceSmallDeviceMiB));
  }
  // What every command does.
  std::puts(
      "\nOUT.jpg keeps the colour profile of the first picture where that is one whole profile\n"
      "for RGB colours, as OUT.jpg's are, and the picture's own colours are RGB too, not grey or\n"
      "CMYK; but none of its other metadata, such as EXIF.\n"
      "\nA picture to read may be -, once, for standard input when that is not a terminal; after "
      "--, every\n"
      "word is a picture, so that -- -x.jpg reads -x.jpg. vxcam prints a name with \\n, \\t,\n"
      "\\\\ and \\xHH for control characters (among them those that reorder or break a line of\n"
      "text), backslashes and bytes that are not UTF-8, so that it stays on its line.\n"
      "\nA picture of odd width loses a column, and one of odd height a row, at an edge that\n"
      "vxcam names. OUT.jpg may be -, for standard output when that is not a terminal; a name of\n"
      "a descriptor, such as /dev/stdout or /dev/fd/3, or of the file that standard output or\n"
      "error has open for writing, is written through that descriptor as - is, so that a shell's\n"
      "> and >> keep their meaning. A device, a FIFO, or a file that was removed is written in\n"
      "place; a symbolic link is written through unless it leads to nothing, and a file of the\n"
      "kernel's, as under /proc or /sys, is refused.\n"
      "A file is replaced whole, and keeps its owner, group, permissions, access list, chattr\n"
      "flags and the extended attributes that its user can read: trusted. ones, which only an\n"
      "administrator can, are dropped by anyone else's run, and a file's capabilities, which the\n"
      "system takes away as its content changes, by any. A new one is made as a shell's > makes\n"
      "it. Where vxcam cannot make the new file so, in a folder that it may not write or that is\n"
      "append-only, or where the file is a mount point, it writes the file in place, and so not\n"
      "whole. It first sets aside room for the new picture where the file system can, so that a\n"
      "full disk leaves the file as it was, and waits, saying so, while another program holds a\n"
      "lock (flock, fcntl or lockf) or a lease on it; a run that fails or is stopped as it\n"
      "writes then leaves it cut short to what it wrote, though runs at once into one file leave\n"
      "the whole picture of one. Only a kill -9, or a file system that will not cut the file,\n"
      "which vxcam then says, leaves the start of the new picture over the rest of the old. A\n"
      "picture larger than the limit on a file's size (ulimit -f) is refused before the file is\n"
      "touched. vxcam says a file written in place, and why, in its line, and says that it\n"
      "wrote OUT.jpg only once the file system has said that the picture is on its disk.\n"
      "vxcam's own lines, and the library's log, never go into OUT.jpg: where it is standard\n"
      "error's file they go to standard output, and where it is both streams' file, nowhere.\n"
      "OUT.jpg is made ready before any picture is read, so that a run that cannot write it\n"
      "fails at once, and one whose job then fails leaves it as it was.\n"
      "\nExit status: 0 when OUT.jpg holds what was asked for; 2 when it holds an input as it\n"
      "came, as after a merge that failed or when there was no face to retouch; 1 when\n"
      "nothing was written, or when vxcam could not print the line that says what it wrote; 3\n"
      "when OUT.jpg was left cut short: a file written in place, or a regular file that\n"
      "standard output or error has open, or when a block device holds a part of it, or when\n"
      "the file system could not say that what it wrote reached its disk.\n"
      "\nvxcam says what it did in one line; set VXCAM_VERBOSE=1 to see the library's whole log.");
}

namespace {

// Whether `path`, opened for `access` (O_RDONLY or O_WRONLY), is a terminal, as "-" for the
// standard stream `dash` is. Only a character device is opened to learn it.
bool IsTerminal(const std::string& path, int access, int dash) {
  if (path == "-") return isatty(dash);
  struct stat kind;
  // stat follows symbolic links, so a link to a terminal counts as one, while an output that does
  // not exist yet does not. Opening a FIFO, even briefly, could let a program waiting at its other
  // end go on, so it must not get past this line.
  if (stat(path.c_str(), &kind) != 0 || !S_ISCHR(kind.st_mode)) return false;
  // O_NOCTTY keeps the terminal from becoming vxcam's controlling one, and O_NONBLOCK keeps the
  // open from waiting on the device. One that cannot be opened counts as no terminal.
  const int device = open(path.c_str(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const bool terminal = device >= 0 && isatty(device);
  if (device >= 0) close(device);
  return terminal;
}

// Whether `path`, or standard input for "-", is a pipe or FIFO, and then what it is.
bool IsPipe(const std::string& path, int dash, struct stat* pipe) {
  return (path == "-" ? fstat(dash, pipe) : stat(path.c_str(), pipe)) == 0 &&
         S_ISFIFO(pipe->st_mode);
}

// The name of vxcam's standard output, error or output where `input`, or standard input for "-",
// is the pipe or FIFO that it writes into, which a read would wait on for ever, as vxcam itself
// holds a writing end, or would open one; otherwise null. The output is the pipe that it names,
// whichever way: /dev/fd/3 or /proc/self/fd/3 for a descriptor that writes into it among them.
const char* OwnStreamRead(const std::string& input, const std::string& output) {
  struct stat read_from;
  // A regular file that is both input and output passes here, as only a pipe makes its reader wait
  // for writers.
  if (!IsPipe(input, STDIN_FILENO, &read_from)) return nullptr;
  const auto same = [&read_from](const struct stat& written) {
    return written.st_dev == read_from.st_dev && written.st_ino == read_from.st_ino;
  };
  // A closed descriptor fails fstat and is passed over. These two are tried before the output, so
  // an output of - that is this pipe is called standard output.
  for (const auto& [descriptor, name] :
       {std::pair{STDOUT_FILENO, "standard output"}, {STDERR_FILENO, "standard error"}}) {
    struct stat written;
    if (fstat(descriptor, &written) == 0 && same(written)) return name;
  }
  struct stat written;
  return IsPipe(output, STDOUT_FILENO, &written) && same(written) ? "output" : nullptr;
}

}  // namespace

// An option's value is taken as it is given, so "-o -h" names the output -h; after "--" every word
// is an input.
CommandLine Parse(const Command& command, std::span<const std::string> words) {
  CommandLine line;
  bool options_ended = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone - is an input even after --, and still means standard input. An empty word is an
    // input too.
    if (options_ended || word == "-" || !word.starts_with('-')) {
      line.inputs.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "-h" || word == "--help") {
      // Drops what was gathered and leaves the remaining words unread, so help needs neither
      // inputs nor -o. A mistake before -h still ends the program first.
      return {.help = true};
    } else if (word != "-o" && !std::ranges::count(command.options, word, &Option::name)) {
      // Names must match whole, so --level=2 ends here: a value is always the next word.
      Fail("unknown option " + Printable(word) + "; usage: " + Usage(command));
    } else if (++i == words.size()) {
      Fail(word + " needs a value");
    } else if (!line.options.try_emplace(word, words[i]).second) {
      // The test above has moved i on to the value, while word still refers to the name.
      // try_emplace leaves an earlier entry alone and reports it, so --level 2 --level 3 is
      // refused rather than one of them winning. -o shares the map and so the rule.
      Fail(word + " is given twice");
    }
  }
  // Taken out of the map so that only the command's own options stay in it, which Run copies into
  // the Request. Without -o the output stays empty, and the check below refuses it, as it does an
  // empty name given to -o.
  if (auto output = line.options.extract("-o")) line.output = output.mapped();
  const size_t count = line.inputs.size();
  if (line.output.empty() || count < command.min_inputs) Fail("usage: " + Usage(command));
  if (count > command.max_inputs) {
    Fail("too many pictures: " + std::string(command.name) + " takes " +
         (command.max_inputs == 1 ? "one" : "at most " + std::to_string(command.max_inputs)) +
         "; usage: " + Usage(command));
  }
  if (std::ranges::count(line.inputs, "-") > 1)
    Fail("- is given twice; standard input is read once");
  // Asked only once the words are in order, so that a mistyped line opens no device.
  if (IsTerminal(line.output, O_WRONLY, STDOUT_FILENO)) {
    Fail(Named(line.output, "standard output") + " is a terminal; send it to a file or a program");
  }
  for (const std::string& input : line.inputs) {
    if (IsTerminal(input, O_RDONLY, STDIN_FILENO))
      Fail(Named(input, "standard input") +
           " is a terminal; give vxcam a file or a program's output");
    if (const char* stream = OwnStreamRead(input, line.output)) {
      Fail(Named(input, "standard input") + " is the pipe that vxcam's own " + stream +
           " writes into; give vxcam a file or another program's output");
    }
  }
  return line;
}

const Command* FindCommand(std::string_view name) {
  // Names match exactly, case included. The pointer leads into the constant table, so it stays
  // valid for the whole run.
  const Command* command = std::ranges::find(kCommands, name, &Command::name);
  return command == std::end(kCommands) ? nullptr : command;
}

}  // namespace vxcam::example

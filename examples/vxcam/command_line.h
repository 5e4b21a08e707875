// The commands and their options, as the command line gives them.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "examples/vxcam/command.h"

namespace vxcam::example {

// An option that takes a value, with the word that stands for the value in the usage and its help,
// lines that follow the command's summary (none where the summary says enough). The tables of
// options and commands are constant, made before the program runs with nothing allocated.
struct Option {
  std::string_view name;  // "--level"
  std::string_view value;
  std::string_view help;
  // Where it is one of these words, the help's last line lists them after `help`.
  std::span<const char* const> choices = {};
};

struct Command {
  std::string_view name;
  std::span<const Option* const> options;  // beside -o, which every command takes
  std::string_view inputs;                 // for the usage line
  std::string_view summary;
  size_t min_inputs;
  size_t max_inputs;
  Result (*run)(Request& request);
  Take take = TakeEvery;
  SizeCheck check_size = nullptr;
};

// The command of that name, or null.
const Command* FindCommand(std::string_view name);

struct CommandLine {
  std::vector<std::string> inputs;
  std::string output;
  std::map<std::string, std::string> options;
  bool help = false;  // then nothing else is set
};

// The words after the command's name. Ends the program where they are not a command line that it
// can run, an output or input that is a terminal among them.
CommandLine Parse(const Command& command, std::span<const std::string> words);

// The whole help, or that of one command: its own part of the whole, and what every command does.
void PrintHelp(const Command* only = nullptr);

}  // namespace vxcam::example

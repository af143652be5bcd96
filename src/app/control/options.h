#pragma once
// The command line.
#include <string_view>

#include "app/kit/session.h"

namespace korv {

// Applies one argument to the options (and the run state: -E starts off line).
// False when the argument is illegal.
[[nodiscard]] bool ParseOption(std::string_view text, StartOptions& options, RunState& run);

// The outcome of the whole command line before the screen is touched.
struct CommandLine {
  enum Action { Run, Help, Version, ListPorts, Illegal } action = Run;
  std::string text;  // what to print on the standard output for Help, Version and Illegal
  int status = 0;    // exit status for Help, Version (0) and Illegal (1); ListPorts: by the listing
  std::string hint;  // Illegal: what is wrong and where to look, for the standard error
};

CommandLine ParseCommandLine(int argc, const char* const* argv, StartOptions& options, RunState& run);

// What the link and the ROM map reader take from the options and settings.
LinkOptions LinkOptionsFrom(const StartOptions& options);
RomMapOptions RomMapOptionsFrom(const StartOptions& options, const Settings& settings);

}  // namespace korv

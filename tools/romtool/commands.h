#pragma once
// romtool commands. Each command is a function over its arguments (after the command
// name) and a context; it returns the process exit status. A command file declares
// its entry point here and adds one row to the table in main.cpp.
#include <string>
#include <vector>

#include "platform/settings.h"
#include "ui/sink.h"

namespace korv::romtool {

// Message boxes of the program, printed on standard error; O.K. answers every box.
class StderrSink : public MessageSink {
 public:
  int Message(int kind, std::string_view text) override;
  void BeginWait(std::string_view) override {}
  void EndWait() override {}
  int count = 0;  // messages shown so far
};

struct Context {
  Settings settings;  // from the environment
  StderrSink sink;
};

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args, Context& context);

struct Command {
  const char* name;
  const char* usage;    // arguments after the name
  const char* summary;  // one line for the help text
  CommandFn run;
};

// Exit status for wrong arguments (after the usage line has been printed).
inline constexpr int kUsageStatus = 2;

// rom_commands.cpp
int RunScramble(const Args& args, Context& context);
int RunUnscramble(const Args& args, Context& context);
int RunCheck(const Args& args, Context& context);
int RunDump(const Args& args, Context& context);

// decode_encode.cpp
int RunDecode(const Args& args, Context& context);
int RunEncode(const Args& args, Context& context);

// data_commands.cpp
int RunData(const Args& args, Context& context);
int RunApply(const Args& args, Context& context);

}  // namespace korv::romtool

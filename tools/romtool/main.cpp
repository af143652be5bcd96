// romtool COMMAND ARGS...: the command table and dispatch.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "platform/files.h"
#include "screens/version.h"

namespace korv::romtool {
namespace {

// One row per command.
constexpr Command kCommands[] = {
    {"scramble", "IN OUT", "store a plain-text file in the substituted form of .ROM and data files", RunScramble},
    {"unscramble", "IN OUT", "turn a stored file back into plain text", RunUnscramble},
    {"check", "FILE.ROM [--ermes-d]", "load a map with every check the program runs at start-up", RunCheck},
    {"dump", "FILE.ROM [--ermes-d]", "list every section, entry, choice, value and flag of a map", RunDump},
    {"lint", "FILE.ROM", "warn of what loads but is wrong or loses data on a pager (exit 1)", RunLint},
    {"decode", "FILE.ROM MODEL IMAGE.BIN", "decode a 512-byte image and list every value as dump does", RunDecode},
    {"encode", "FILE.ROM MODEL IN.BIN OUT.BIN", "decode an image, encode it again and write it", RunEncode},
    {"data", "FILE.ROM MODEL IMAGE.BIN OUT.DAT", "decode an image into a data file", RunData},
    {"apply", "FILE.ROM MODEL IN.DAT OUT.BIN", "load a data file, encode it and write the image", RunApply},
    {"read", "FILE.ROM MODEL --port DEV OUT.BIN [LINK...]", "read a pager's image into a file", RunRead},
    {"write", "FILE.ROM MODEL --port DEV IN.BIN|IN.DAT [--function-only] [--dry-run] [--ignore-unknown] [LINK...]",
     "write an image or a data file into a pager, verified as the program does", RunWrite},
    {"verify", "FILE.ROM MODEL --port DEV IN.BIN [LINK...]", "compare a pager's image with a file", RunVerify},
};

void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: romtool COMMAND ARGS...   (or romtool --help, romtool --version)\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-10s %-24s %s\n", c.name, c.usage, c.summary);
}

}  // namespace

int StderrSink::Message(MessageKind kind, std::string_view text) {
  ++count;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return kind == kMsgIgnore && ignoreUnknown ? 0 : 1;
}

void StderrSink::BeginWait(std::string_view text) {
  if (korv::StandardErrorIsTerminal()) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace korv::romtool

int main(int argc, char** argv) {
  using namespace korv::romtool;
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? kUsageStatus : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("romtool %.*s\n", static_cast<int>(korv::kVersionText.size()), korv::kVersionText.data());
    return 0;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    Context context;
    std::string problems;
    context.settings = korv::SettingsFromEnvironment(&problems);
    if (!problems.empty()) std::fprintf(stderr, "%s", problems.c_str());
    Args args(argv + 2, argv + argc);
    int status = c.run(args, context);
    if (status == kUsageStatus) std::fprintf(stderr, "usage: romtool %s %s\n", c.name, c.usage);
    return status;
  }
  std::fprintf(stderr, "romtool: unknown command '%s'\n", argv[1]);
  PrintHelp(stderr);
  return kUsageStatus;
}

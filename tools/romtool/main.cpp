// romtool COMMAND ARGS...: the command table and dispatch.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "platform/files.h"
#include "platform/version.h"

namespace korv::romtool {
namespace {

// One row per command.
constexpr Command kCommands[] = {
    {"scramble", "IN OUT", "store a plain-text file in the substituted form of .ROM and data files", RunScramble},
    {"unscramble", "IN OUT", "turn a stored file back into plain text", RunUnscramble},
    {"check", "FILE.ROM [--ermes-d]", "load a map with every check the program runs at start-up", RunCheck},
    {"dump", "FILE.ROM [--ermes-d]", "list every section, entry, choice, value and flag of a map", RunDump},
    {"lint", "FILE.ROM", "warn of what loads but is wrong or loses data on a pager (exit 1)", RunLint},
    {"decode", "FILE.ROM MODEL IMAGE.BIN",
     "decode a 512-byte image and list every value as dump does, with choice labels", RunDecode},
    {"encode", "FILE.ROM MODEL IN.BIN OUT.BIN", "decode an image, encode it again and write it", RunEncode},
    {"data", "FILE.ROM MODEL IMAGE.BIN OUT.DAT", "decode an image into a data file", RunData},
    {"apply", "FILE.ROM MODEL IN.DAT OUT.BIN", "load a data file, encode it and write the image", RunApply},
    {"read", "FILE.ROM MODEL --port DEV OUT.BIN [LINK...]", "read a pager's image into a file", RunRead},
    {"write",
     "FILE.ROM MODEL --port DEV IN.BIN|IN.DAT [--set NAME=VALUE]... [--function-only] [--dry-run] "
     "[--ignore-unknown] [--no-read-first] [--ermes-form STD|TOKYO] [LINK...]",
     "write an image or a data file into a pager, verified as the program does", RunWrite},
    {"verify", "FILE.ROM MODEL --port DEV IN.BIN [LINK...]",
     "compare a pager's image with a file: the bytes, then the settings that differ", RunVerify},
    {"batch",
     "FILE.ROM MODEL --ports DEV[,DEV...] --base IN.DAT|IN.BIN --plan PLAN.csv --log LOG.csv "
     "[--ermes-form STD|TOKYO] [LINK...]",
     "program a plan of pagers, one row each, over one or more ports; logged and resumable", RunBatch},
    {"diff", "FILE.ROM MODEL A B [--ermes-form STD|TOKYO] [LINK...]",
     "the settings that differ between A and B (each an image, a data file or --port DEV)", RunDiff},
    {"export", "FILE.ROM MODEL IN.BIN|IN.DAT|--port DEV [--format csv|json] [--ermes-form STD|TOKYO] [LINK...]",
     "every setting as a table: section, item, label, value as shown, raw value, unit", RunExport},
    {"ports", "", "the serial devices present, whether they may be opened and whether one is in use", RunPorts},
};

// What the pager commands share, after the table.
constexpr const char* kPagerHelp =
    "read, write and verify (and diff and export with --port DEV) talk to a pager on the serial\n"
    "device DEV as korvandel does (the map's line settings, the connection step, the transfers\n"
    "and their verification). LINK options:\n"
    "  --byte-delay MS       pause after each byte sent, 0..500 ms (default 15; korvandel -W)\n"
    "  --timeout N           receive time-out, 1..650 s (default 10; korvandel -R)\n"
    "  --reader              the port leads to an ID-ROM read/writer (korvandel -XO)\n"
    "  --password-file FILE  the pager's password (four letters or digits), when it refuses the\n"
    "                        default of KORVANDEL_DEFAULT_PASSWORD; never given on the command line\n"
    "Files are told apart by their content; an image is exactly 512 bytes, and a file of another\n"
    "kind or size than the argument takes is refused, naming what it looks like.\n"
    "write takes an image (sent as it is) or a data file (loaded as F8 LOAD does over the map's\n"
    "defaults, then encoded); --function-only writes the function data only (Write-F, else\n"
    "Write-All); --dry-run lists each entry that would change (KEY: old -> new) against the\n"
    "pager's image and writes nothing; --ignore-unknown skips data-file lines the model does not\n"
    "hold instead of stopping. Before it sends, write reads the pager and keeps what it held as a\n"
    "backup (MODEL.read.STAMP.bin; the summary's \"backup\"), and keeps the image it sends\n"
    "(MODEL.written.STAMP.bin, \"sent image\"); a pager that cannot be read is not written;\n"
    "--no-read-first skips that read. The read, the write and its verification go over one\n"
    "connection step.\n"
    "--set NAME=VALUE (repeatable) changes one setting after the file is loaded, as its editor\n"
    "takes it: NAME an item name or a display text (case ignored), VALUE an address or capcode\n"
    "as typed (a POCSAG sub-address letter after it, a FLEX letter before it) or \"No Function\",\n"
    "a choice's label, a number, a text, a frequency in MHz. Every check of the editors holds; a\n"
    "refused value ends the job with the editor's message (exit 1), an unknown NAME lists the\n"
    "names (exit 2), before anything is sent.\n"
    "One summary line on standard output when done; messages on standard error, status texts\n"
    "there too when it is a terminal.\n"
    "batch programs a plan of pagers over the ports given: PLAN.csv has a header of setting\n"
    "names (item names or display texts) and one row of values per pager over the base (an\n"
    "empty cell keeps the base's value); the whole plan is checked before the first pager and a\n"
    "plan with an error sends nothing. Each port waits for a pager, reads and keeps what it holds,\n"
    "writes the next row no port has taken, verifies it and waits until it is taken off; a\n"
    "failed pager's row goes back to the plan. LOG.csv gets one line per pager; run again with\n"
    "the same log, batch goes on with the rows not done. Ctrl-C ends each port after its pager,\n"
    "a second Ctrl-C at once. batch exits 0 when the plan is done, 1 when rows remain, 2 for\n"
    "wrong arguments, 3 when no port can be opened.\n"
    "diff and export show each setting as the screens do: the choice's label, addresses and\n"
    "capcodes in the list's form, frequencies in MHz, names as text; diff prints one line\n"
    "\"Section / Label: A -> B\" per setting that differs, verify the same lines after its bytes.\n"
    "export writes CSV (RFC 4180, a header row) or JSON (an array of objects) on standard output.\n"
    "--ermes-form shows ERMES addresses in that form, as korvandel -H does.\n"
    "write (--set, --dry-run) and batch (the plan, the log) take ERMES addresses in that form too.\n"
    "exit status: 0 done, 1 refused by the pager or failed (the reason on standard error),\n"
    "2 wrong arguments, 3 the port cannot be opened or set up; diff: 0 the same, 1 they differ,\n"
    "4 a file or the pager cannot be read; ports: 1 no serial device found; ended by a signal\n"
    "(Ctrl-C, SIGTERM, SIGHUP), the job ends by that signal (128 + its number in the shell), a\n"
    "write first saying on standard error that the pager may hold partial data and which\n"
    "backups there are\n";

// An int because printf takes a width given by an asterisk as one. "FILE.ROM MODEL IMAGE.BIN" is
// exactly 24 characters and still shares its row with the summary; "FILE.ROM MODEL IN.BIN OUT.BIN"
// has 29 and does not.
constexpr int kUsageColumn = 24;

// The caller picks the stream: standard output for help that was asked for, standard error after a
// mistake. The rows come from the table main dispatches on, so a command added there is listed
// without a change here.
void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: romtool COMMAND ARGS...   (or romtool --help, romtool --version)\n");
  for (const Command& c : kCommands) {
    if (std::strlen(c.usage) <= kUsageColumn) {
      // An empty usage text, as ports has, is padded to 24 blanks, which keeps its summary in line
      // with the others.
      std::fprintf(out, "  %-10s %-*s %s\n", c.name, kUsageColumn, c.usage, c.summary);
    } else {
      // A long argument list gets a line of its own, the summary under it.
      std::fprintf(out, "  %-10s %s\n  %-10s %s\n", c.name, c.usage, "", c.summary);
    }
  }
  // Written as it stands, not as a format, so a percent sign in the help text would need no
  // doubling.
  std::fputs(kPagerHelp, out);
}

}  // namespace

// Answers at once instead of waiting for a person. Second is given only to a kMsgIgnore question
// while ignoreUnknown is set, which RunWrite does for a data file under --ignore-unknown; every
// other message gets Ok.
MessageAnswer StderrSink::Message(MessageKind kind, std::string_view text) {
  // MessageWithReason comes through here too, so a message with a reason counts once. Wait texts
  // are not counted.
  ++count;
  std::fputs(Lines({std::string(text)}).c_str(), stderr);
  return kind == kMsgIgnore && ignoreUnknown ? MessageAnswer::Second : MessageAnswer::Ok;
}

// Ends every line with a newline, the last included, and gives an empty string for no lines. It
// returns the text instead of printing it because RunWrite needs the same form for the notice it
// stores ahead of an interrupted write.
std::string StderrSink::Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The message goes out first and the reason on a line of its own below it. The reason has no say
// in the answer, which is the one Message gives for the kind.
MessageAnswer StderrSink::MessageWithReason(MessageKind kind, std::string_view text, std::string_view reason) {
  const MessageAnswer answer = Message(kind, text);
  // A string_view need not end in a null character, so the length goes along as the precision: a
  // reason of 5 characters prints 5 and reads no further. The precision has to be an int, hence
  // the cast.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(reason.size()), reason.data());
  return answer;
}

// Progress texts are for someone watching. With standard error sent to a file or a pipe nothing is
// printed, so that output holds messages only.
void StderrSink::BeginWait(std::string_view text) {
  if (korv::StandardErrorIsTerminal()) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace korv::romtool

// Help and version are answered first, then argv[1] is looked up in the table and the rest of the
// line handed to that row's function. Its status becomes the exit status unchanged, so the codes
// promised in the help text are set by the commands themselves.
int main(int argc, char** argv) {
  using namespace korv::romtool;
  // The count is tested before argv[1] is compared: with no arguments argv[1] is a null pointer,
  // which strcmp must not be given.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    // A bare call is wrong use, so the help goes to standard error with the usage status. Help
    // asked for goes to standard output with 0 and can be piped.
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? kUsageStatus : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("romtool %.*s\n", static_cast<int>(korv::kVersionText.size()), korv::kVersionText.data());
    return 0;
  }
  for (const Command& c : kCommands) {
    // Names match whole and with case, so "Read" or "rea" ends as an unknown command. Names in the
    // table must stay unique, since the first match returns and a later row of the same name could
    // not be reached.
    if (std::strcmp(argv[1], c.name) != 0) continue;
    Context context;
    std::string problems;
    // Read only once a command is found, so help, version and a mistyped name say nothing about
    // the environment.
    context.settings = korv::SettingsFromEnvironment(&problems);
    // Problems in the environment are shown but do not stop the job; the command runs with the
    // settings that came back.
    if (!problems.empty()) std::fprintf(stderr, "%s", problems.c_str());
    // Holds what follows the command name: for "romtool check A.ROM" argc is 3 and args has the
    // one element "A.ROM". With nothing after the name both pointers are equal and args is empty.
    // The commands count and index from there, so args[0] is their first argument.
    Args args(argv + 2, argv + argc);
    int status = c.run(args, context);
    // Commands that find a wrong number of arguments return kUsageStatus without a word and rely
    // on this line. One that has already explained itself, as write does for an unknown --set
    // name, gets the usage line after its own message.
    if (status == kUsageStatus) std::fprintf(stderr, "usage: romtool %s %s\n", c.name, c.usage);
    return status;
  }
  // Reached only when no row matched, since a match returns from inside the loop.
  std::fprintf(stderr, "romtool: unknown command '%s'\n", argv[1]);
  PrintHelp(stderr);
  return kUsageStatus;
}

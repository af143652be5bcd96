/*
 * Checks how start options are read, from a single argument up to the link and ROM map options
 * built from them. ParseOption is compared argument by argument with freshly defaulted structs,
 * while the CommandLine tests go through Parse, which supplies the program name, and look at the
 * returned action and texts. Arguments act from left to right on structs the test owns, so
 * whatever was read before a stop stays set. The last test carries parsed values on through
 * LinkOptionsFrom and RomMapOptionsFrom.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/control/options.h"

namespace korv {
namespace {

struct OptionCase {
  const char* arg;
  // Acceptance says nothing about effect: "-C9" and "-H:xyz" return true yet leave the defaults as
  // they were.
  bool accepted;
  std::function<void(StartOptions&, RunState&)> expect;  // applied to the defaults
};

TEST(ParseOption, Table) {
  // Serves both refused arguments and accepted ones without effect; either way the structs must
  // still equal the defaults.
  const auto none = [](StartOptions&, RunState&) {};
  // The -R number is stored times 100, so "-R650" gives 65000 and "-R651" is refused. Digits are
  // read up to the first other character, as in "-r25x", which gives 2500. A bare "-W" counts as
  // 0, whereas a bare "-R" is refused because 0 lies below its range.
  const std::vector<OptionCase> cases = {
      {"-C1", true, [](StartOptions& o, RunState&) { o.portIndex = 0; }},
      {"-C2", true, [](StartOptions& o, RunState&) { o.portIndex = 1; }},
      {"/c3", true, [](StartOptions& o, RunState&) { o.portIndex = 2; }},
      {"-C4", true, [](StartOptions& o, RunState&) { o.portIndex = 3; }},
      {"-C", true, none},
      {"-C9", true, none},
      {"-D", true, [](StartOptions& o, RunState&) { o.ermesDRequest = true; }},
      {"-e", true, [](StartOptions& o, RunState& r) { o.editFirst = true; r.onLine = 0; }},
      {"-F", true, [](StartOptions& o, RunState&) { o.flexSameFrame = true; }},
      {"-H:TOKYO", true, [](StartOptions& o, RunState&) { o.ermesAddressForm = 1; }},
      {"-H:tokyo", true, [](StartOptions& o, RunState&) { o.ermesAddressForm = 1; }},
      {"/h:Tokyo", true, [](StartOptions& o, RunState&) { o.ermesAddressForm = 1; }},
      {"-H:std", true, none},
      {"-H:xyz", true, none},
      {"-H:", true, none},
      {"-HTOKYO", false, none},
      {"-H", false, none},
      {"-J", true, [](StartOptions& o, RunState&) { o.textMode = 2; }},
      {"-m", true, [](StartOptions& o, RunState&) { o.menuMonochrome = true; }},
      {"-Mono", true, [](StartOptions& o, RunState&) { o.menuMonochrome = true; }},  // the rest is not examined
      {"-R1", true, [](StartOptions& o, RunState&) { o.receivePolls = 100; }},
      {"-R650", true, [](StartOptions& o, RunState&) { o.receivePolls = 65000; }},
      {"-r25x", true, [](StartOptions& o, RunState&) { o.receivePolls = 2500; }},
      {"-R651", false, none},
      {"-R0", false, none},
      {"-R-3", false, none},
      {"-R", false, none},
      {"-Rabc", false, none},
      {"-T", true, [](StartOptions& o, RunState&) { o.skipConnection = true; }},
      {"-TV", true, [](StartOptions& o, RunState&) { o.skipConnection = true; o.textMode = 0; }},
      {"/tv", true, [](StartOptions& o, RunState&) { o.skipConnection = true; o.textMode = 0; }},
      {"-TX", true, [](StartOptions& o, RunState&) { o.skipConnection = true; }},
      {"-V", true, [](StartOptions& o, RunState&) { o.textMode = 0; }},
      {"-W0", true, [](StartOptions& o, RunState&) { o.sendDelayMs = 0; }},
      {"-W500", true, [](StartOptions& o, RunState&) { o.sendDelayMs = 500; }},
      {"-w30", true, [](StartOptions& o, RunState&) { o.sendDelayMs = 30; }},
      {"-W", true, [](StartOptions& o, RunState&) { o.sendDelayMs = 0; }},
      {"-W501", false, none},
      {"-W-1", false, none},
      {"-XO", true, [](StartOptions& o, RunState&) { o.modemMode = true; }},
      {"/xo", true, [](StartOptions& o, RunState&) { o.modemMode = true; }},
      {"-XA", true, none},
      {"-X", true, none},
      {"ROMFILE.ROM", false, none},
      {"", false, none},
      {"-", false, none},
      {"/", false, none},
      {"-Q", false, none},
      {"-1", false, none},
      {"--help", false, none},  // only the whole command line knows it
  };
  for (const OptionCase& c : cases) {
    // New structs for each row keep one option's effect from leaking into the next comparison.
    StartOptions o, want;
    RunState r, wantRun;
    c.expect(want, wantRun);
    EXPECT_EQ(ParseOption(c.arg, o, r), c.accepted) << c.arg;
    // Comparing the whole struct also catches an option that writes a field it should leave alone,
    // or a refused one that wrote before failing.
    EXPECT_EQ(o, want) << c.arg;
    EXPECT_EQ(r.onLine, wantRun.onLine) << c.arg;
  }
}

// One StartOptions lives through all three calls, because the table starts from form 0 and could
// not tell "STD writes 0" from "STD does nothing".
TEST(ParseOption, StdAfterTokyoAndUnknownWordKeepsTheForm) {
  StartOptions o;
  RunState r;
  EXPECT_TRUE(ParseOption("-H:TOKYO", o, r));
  EXPECT_TRUE(ParseOption("-H:xyz", o, r));
  EXPECT_EQ(o.ermesAddressForm, 1);
  EXPECT_TRUE(ParseOption("-H:Std", o, r));
  EXPECT_EQ(o.ermesAddressForm, 0);
}

// The table compares against default structs on both sides, so a changed default would pass there
// unnoticed; the absolute values are pinned here.
TEST(ParseOption, DefaultsOfTheTable) {
  StartOptions o;
  EXPECT_EQ(o.portIndex, 0);
  EXPECT_EQ(o.textMode, 1);
  EXPECT_EQ(o.sendDelayMs, 15);
  EXPECT_EQ(o.receivePolls, 1000);
  EXPECT_EQ(RunState{}.onLine, 1);
}

// Inserts the program name as element 0, so three options arrive with a count of 4. No null
// pointer is appended, which leaves the count as the only bound of the array. The structs are not
// reset, so repeated calls with the same ones accumulate.
CommandLine Parse(std::vector<const char*> args, StartOptions& o, RunState& r) {
  args.insert(args.begin(), "korvandel");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), o, r);
}

TEST(CommandLine, RunsInOrderAndStopsAtTheFirstIllegal) {
  StartOptions o;
  RunState r;
  // Both port options are legal and the later one wins: /c3 leaves index 2, not the 1 of -C2.
  CommandLine cl = Parse({"-C2", "/c3", "-W20"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Run);
  EXPECT_EQ(o.portIndex, 2);
  EXPECT_EQ(o.sendDelayMs, 20);

  // Fresh options are needed so that textMode 1 proves -J, which would set 2, was not reached.
  StartOptions o2;
  cl = Parse({"-M", "model.rom", "-Q", "-J"}, o2, r);
  EXPECT_EQ(cl.action, CommandLine::Illegal);
  EXPECT_EQ(cl.status, 1);
  EXPECT_EQ(cl.text, "Illegal option!! :[model.rom] \n");
  EXPECT_TRUE(o2.menuMonochrome);
  EXPECT_EQ(o2.textMode, 1);  // nothing after the illegal one was read

  // The string needs a name of its own because Parse receives only a pointer into it. Its 301
  // characters must come back in the message uncut.
  const std::string longArg = "-" + std::string(300, 'Z');
  cl = Parse({longArg.c_str()}, o2, r);
  EXPECT_EQ(cl.text, "Illegal option!! :[" + longArg + "] \n");
}

// The line for standard error names the argument, what a legal one looks like and
// --help; the standard output keeps the illegal-option text alone.
TEST(CommandLine, IllegalOptionHint) {
  struct HintCase {
    const char* arg;
    const char* says;  // the part that tells what is legal
  };
  // Values out of range get their range, a malformed -H gets its two forms, and an unknown letter
  // or plain word gets the letter list. A double-dash word in the wrong case has a wording of its
  // own.
  const HintCase cases[] = {
      {"-R0", "from 1 to 650"},
      {"-R651", "from 1 to 650"},
      {"/rabc", "from 1 to 650"},
      {"-W501", "from 0 to 500 ms"},
      {"-W-1", "from 0 to 500 ms"},
      {"-HTOKYO", "-H:STD or -H:TOKYO"},
      {"model.rom", "one of the letters CDEFHJMRTVWX"},
      {"-Q", "one of the letters CDEFHJMRTVWX"},
      {"--HELP", "not an option"},
  };
  for (const HintCase& c : cases) {
    StartOptions o;
    RunState r;
    const CommandLine cl = Parse({c.arg}, o, r);
    // Stops the test on a wrong action, since the checks below call back() on the hint, which must
    // not be empty.
    ASSERT_EQ(cl.action, CommandLine::Illegal) << c.arg;
    EXPECT_EQ(cl.text, std::string("Illegal option!! :[") + c.arg + "] \n");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(cl.hint.rfind(std::string("korvandel: ") + c.arg + ": ", 0), 0u) << cl.hint;
    EXPECT_NE(cl.hint.find(c.says), std::string::npos) << c.arg << ": " << cl.hint;
    EXPECT_NE(cl.hint.find("korvandel --help"), std::string::npos) << cl.hint;
    EXPECT_EQ(cl.hint.back(), '\n');
    // The first newline must also be the last character, so the hint cannot spread over several
    // lines.
    EXPECT_EQ(cl.hint.find('\n'), cl.hint.size() - 1) << "one line";
  }
  StartOptions o;
  RunState r;
  EXPECT_TRUE(Parse({"-R10"}, o, r).hint.empty());
}

TEST(CommandLine, HelpAndVersion) {
  StartOptions o;
  RunState r;
  CommandLine cl = Parse({"-M", "--help"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Help);
  EXPECT_EQ(cl.status, 0);
  EXPECT_NE(cl.text.find("-H:<form>"), std::string::npos);
  EXPECT_NE(cl.text.find("KORVANDEL_COM1"), std::string::npos);
  // The loop binds to a member of the temporary Settings, which keeps the whole temporary alive
  // until the loop ends.
  for (const std::string& device : Settings{}.ports) EXPECT_NE(cl.text.find(device), std::string::npos) << device;
  cl = Parse({"--version"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Version);
  EXPECT_EQ(cl.status, 0);
  EXPECT_NE(cl.text.find("6.71"), std::string::npos);
  // The illegal argument comes first and ends the reading before --version is seen.
  cl = Parse({"-bad", "--version"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Illegal);
  // Long options are matched by exact case, unlike the single letters, which work in either case.
  cl = Parse({"--HELP"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Illegal);
  EXPECT_NE(Parse({"--help"}, o, r).text.find("--list-ports"), std::string::npos);
}

// The listing itself is printed by start-up from the platform's scan; the command line
// only asks for it, before any other option is looked at.
TEST(CommandLine, ListPorts) {
  StartOptions o;
  RunState r;
  EXPECT_EQ(Parse({"-M", "--list-ports"}, o, r).action, CommandLine::ListPorts);
  EXPECT_EQ(Parse({"--list-ports", "-bad"}, o, r).action, CommandLine::ListPorts);
  // The request counts only once it is reached; an illegal argument in front of it wins.
  EXPECT_EQ(Parse({"-bad", "--list-ports"}, o, r).action, CommandLine::Illegal);
  EXPECT_EQ(Parse({"--LIST-PORTS"}, o, r).action, CommandLine::Illegal);
}

TEST(CommandLine, OptionsReachTheLinkAndTheReader) {
  StartOptions o;
  RunState r;
  // The result is not looked at; an argument that was refused would show up as a missing value
  // below.
  Parse({"-C3", "-R7", "-W40", "-XO", "-D", "-H:TOKYO"}, o, r);
  const LinkOptions l = LinkOptionsFrom(o);
  EXPECT_EQ(l.slot, 2);
  // The factor of 100 is applied once, while parsing: -R7 becomes 700 polls and reaches the link
  // as 700 tries.
  EXPECT_EQ(l.receiveTries, 700);
  EXPECT_EQ(l.byteDelayMs, 40u);
  EXPECT_TRUE(l.readerMode);
  Settings settings;
  // The password has no command-line option in this test; it must come from the settings and sit
  // beside the parsed values in the same result.
  settings.defaultPassword = "4321";
  const RomMapOptions m = RomMapOptionsFrom(o, settings);
  EXPECT_EQ(m.ermesDRequest, 1);
  EXPECT_EQ(m.ermesAddressForm, 1);
  EXPECT_EQ(m.defaultPassword, "4321");
}

}  // namespace
}  // namespace korv

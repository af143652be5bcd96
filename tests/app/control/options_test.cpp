#include <gtest/gtest.h>

#include <functional>

#include "app/control/options.h"

namespace korv {
namespace {

struct OptionCase {
  const char* arg;
  int result;
  std::function<void(StartOptions&, RunState&)> expect;  // applied to the defaults
};

TEST(ParseOption, Table) {
  const auto none = [](StartOptions&, RunState&) {};
  const std::vector<OptionCase> cases = {
      {"-C1", 0, [](StartOptions& o, RunState&) { o.portIndex = 0; }},
      {"-C2", 0, [](StartOptions& o, RunState&) { o.portIndex = 1; }},
      {"/c3", 0, [](StartOptions& o, RunState&) { o.portIndex = 2; }},
      {"-C4", 0, [](StartOptions& o, RunState&) { o.portIndex = 3; }},
      {"-C", 0, none},
      {"-C9", 0, none},
      {"-D", 0, [](StartOptions& o, RunState&) { o.ermesDRequest = true; }},
      {"-e", 0, [](StartOptions& o, RunState& r) { o.editFirst = true; r.onLine = 0; }},
      {"-F", 0, [](StartOptions& o, RunState&) { o.flexSameFrame = true; }},
      {"-H:TOKYO", 0, [](StartOptions& o, RunState&) { o.ermesAddressForm = 1; }},
      {"-H:tokyo", 0, [](StartOptions& o, RunState&) { o.ermesAddressForm = 1; }},
      {"/h:Tokyo", 0, [](StartOptions& o, RunState&) { o.ermesAddressForm = 1; }},
      {"-H:std", 0, none},
      {"-H:xyz", 0, none},
      {"-H:", 0, none},
      {"-HTOKYO", -1, none},
      {"-H", -1, none},
      {"-J", 0, [](StartOptions& o, RunState&) { o.textMode = 2; }},
      {"-m", 0, [](StartOptions& o, RunState&) { o.menuMonochrome = true; }},
      {"-Mono", 0, [](StartOptions& o, RunState&) { o.menuMonochrome = true; }},  // the rest is not examined
      {"-R1", 0, [](StartOptions& o, RunState&) { o.receivePolls = 100; }},
      {"-R650", 0, [](StartOptions& o, RunState&) { o.receivePolls = 65000; }},
      {"-r25x", 0, [](StartOptions& o, RunState&) { o.receivePolls = 2500; }},
      {"-R651", -1, none},
      {"-R0", -1, none},
      {"-R-3", -1, none},
      {"-R", -1, none},
      {"-Rabc", -1, none},
      {"-T", 0, [](StartOptions& o, RunState&) { o.skipConnection = true; }},
      {"-TV", 0, [](StartOptions& o, RunState&) { o.skipConnection = true; o.textMode = 0; }},
      {"/tv", 0, [](StartOptions& o, RunState&) { o.skipConnection = true; o.textMode = 0; }},
      {"-TX", 0, [](StartOptions& o, RunState&) { o.skipConnection = true; }},
      {"-V", 0, [](StartOptions& o, RunState&) { o.textMode = 0; }},
      {"-W0", 0, [](StartOptions& o, RunState&) { o.sendDelayMs = 0; }},
      {"-W500", 0, [](StartOptions& o, RunState&) { o.sendDelayMs = 500; }},
      {"-w30", 0, [](StartOptions& o, RunState&) { o.sendDelayMs = 30; }},
      {"-W", 0, [](StartOptions& o, RunState&) { o.sendDelayMs = 0; }},
      {"-W501", -1, none},
      {"-W-1", -1, none},
      {"-XO", 0, [](StartOptions& o, RunState&) { o.modemMode = true; }},
      {"/xo", 0, [](StartOptions& o, RunState&) { o.modemMode = true; }},
      {"-XA", 0, none},
      {"-X", 0, none},
      {"ROMFILE.ROM", -1, none},
      {"", -1, none},
      {"-", -1, none},
      {"/", -1, none},
      {"-Q", -1, none},
      {"-1", -1, none},
      {"--help", -1, none},  // only the whole command line knows it
  };
  for (const OptionCase& c : cases) {
    StartOptions o, want;
    RunState r, wantRun;
    c.expect(want, wantRun);
    EXPECT_EQ(ParseOption(c.arg, o, r), c.result) << c.arg;
    EXPECT_EQ(o, want) << c.arg;
    EXPECT_EQ(r.onLine, wantRun.onLine) << c.arg;
  }
}

TEST(ParseOption, StdAfterTokyoAndUnknownWordKeepsTheForm) {
  StartOptions o;
  RunState r;
  ParseOption("-H:TOKYO", o, r);
  ParseOption("-H:xyz", o, r);
  EXPECT_EQ(o.ermesAddressForm, 1);
  ParseOption("-H:Std", o, r);
  EXPECT_EQ(o.ermesAddressForm, 0);
}

TEST(ParseOption, DefaultsOfTheTable) {
  StartOptions o;
  EXPECT_EQ(o.portIndex, 0);
  EXPECT_EQ(o.textMode, 1);
  EXPECT_EQ(o.sendDelayMs, 15);
  EXPECT_EQ(o.receivePolls, 1000);
  EXPECT_EQ(RunState{}.onLine, 1);
}

CommandLine Parse(std::vector<const char*> args, StartOptions& o, RunState& r) {
  args.insert(args.begin(), "korvandel");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), o, r);
}

TEST(CommandLine, RunsInOrderAndStopsAtTheFirstIllegal) {
  StartOptions o;
  RunState r;
  CommandLine cl = Parse({"-C2", "/c3", "-W20"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Run);
  EXPECT_EQ(o.portIndex, 2);
  EXPECT_EQ(o.sendDelayMs, 20);

  StartOptions o2;
  cl = Parse({"-M", "model.rom", "-Q", "-J"}, o2, r);
  EXPECT_EQ(cl.action, CommandLine::Illegal);
  EXPECT_EQ(cl.status, 1);
  EXPECT_EQ(cl.text, "Illegal option!! :[model.rom] \n");
  EXPECT_TRUE(o2.menuMonochrome);
  EXPECT_EQ(o2.textMode, 1);  // nothing after the illegal one was read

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
    ASSERT_EQ(cl.action, CommandLine::Illegal) << c.arg;
    EXPECT_EQ(cl.text, std::string("Illegal option!! :[") + c.arg + "] \n");
    EXPECT_EQ(cl.hint.rfind(std::string("korvandel: ") + c.arg + ": ", 0), 0u) << cl.hint;
    EXPECT_NE(cl.hint.find(c.says), std::string::npos) << c.arg << ": " << cl.hint;
    EXPECT_NE(cl.hint.find("korvandel --help"), std::string::npos) << cl.hint;
    EXPECT_EQ(cl.hint.back(), '\n');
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
  for (const std::string& device : Settings{}.ports) EXPECT_NE(cl.text.find(device), std::string::npos) << device;
  cl = Parse({"--version"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Version);
  EXPECT_EQ(cl.status, 0);
  EXPECT_NE(cl.text.find("6.71"), std::string::npos);
  cl = Parse({"-bad", "--version"}, o, r);
  EXPECT_EQ(cl.action, CommandLine::Illegal);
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
  EXPECT_EQ(Parse({"-bad", "--list-ports"}, o, r).action, CommandLine::Illegal);
  EXPECT_EQ(Parse({"--LIST-PORTS"}, o, r).action, CommandLine::Illegal);
}

TEST(CommandLine, OptionsReachTheLinkAndTheReader) {
  StartOptions o;
  RunState r;
  Parse({"-C3", "-R7", "-W40", "-XO", "-D", "-H:TOKYO"}, o, r);
  const LinkOptions l = LinkOptionsFrom(o);
  EXPECT_EQ(l.slot, 2);
  EXPECT_EQ(l.receiveTries, 700);
  EXPECT_EQ(l.byteDelayMs, 40u);
  EXPECT_TRUE(l.readerMode);
  Settings settings;
  settings.defaultPassword = "4321";
  const RomMapOptions m = RomMapOptionsFrom(o, settings);
  EXPECT_EQ(m.ermesDRequest, 1);
  EXPECT_EQ(m.ermesAddressForm, 1);
  EXPECT_EQ(m.defaultPassword, "4321");
}

}  // namespace
}  // namespace korv

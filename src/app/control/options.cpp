/*
 * Turns the command line into start options, or into a text to print and an exit status.
 * ParseCommandLine walks the arguments from left to right, compares each with the long flags first
 * and hands the rest to ParseOption, which finds the letter's row in one table and lets its
 * handler write into the options or the run state. The same table supplies the hint for an illegal
 * argument. Two small converters at the end pass the finished options on to the link and to the
 * ROM map reader.
 */
#include "app/control/options.h"

#include <array>
#include <string>

#include "app/main/main_screen.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/text.h"

namespace korv {

namespace {

constexpr const char* kIllegalOption = "Illegal option!! :[%s] \n";
constexpr std::string_view kHelpFlag = "--help";
constexpr std::string_view kVersionFlag = "--version";
constexpr std::string_view kListPortsFlag = "--list-ports";
constexpr std::string_view kProgramName = "KORVANDEL";

constexpr std::string_view kUsage =
    "Usage: korvandel [option...]\n"
    "Reads, edits and writes the code data of radio pagers over a serial port.\n"
    "The ROM map (*.ROM) is chosen from the current directory after start.\n"
    "Options begin with '-' or '/'; letters may be upper or lower case.\n"
    "  -C<d>      serial port slot: 1, 2, 3 (4 has no device); default 1\n"
    "  -D         ERMES D request\n"
    "  -E         edit first, off line: no pager or port until F1 Entry\n"
    "  -F         FLEX: a new capcode must fall in the reference slot's frame\n"
    "  -H:<form>  ERMES address form STD or TOKYO\n"
    "  -J         double-byte (Japanese) screen texts\n"
    "  -M         monochrome function-key bar\n"
    "  -R<n>      receive time-out: n x 100 polls of 10 ms, n = 1..650 (default 10)\n"
    "  -T         skip the connection step; -TV also asks the system for double-byte mode\n"
    "  -V         ask the system for double-byte mode (a Japanese locale)\n"
    "  -W<n>      pause after each byte sent, 0..500 ms (default 15)\n"
    "  -XO        the port leads to an ID-ROM read/writer (modem commands)\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "  --list-ports  the serial devices present, whether this user may open each and\n"
    "             whether another program holds it\n";

// The port devices as the settings default them.
std::string PortUsage() {
  // A default-constructed Settings, not the one read from the environment, so the help shows the
  // built-in devices even when the user has named others.
  const Settings defaults;
  std::string text = "Port devices:";
  for (size_t i = 0; i < defaults.ports.size(); ++i)
    text += " slot " + std::to_string(i + 1) + " " + defaults.ports[i] + (i + 1 < defaults.ports.size() ? "," : ";");
  return text + "\nKORVANDEL_COM1..KORVANDEL_COM" + std::to_string(defaults.ports.size()) + " name others.\n";
}

// The character at i, or '\0' past the end.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Bundles both objects a handler may write to, so that every row shares one signature and a lambda
// without captures fits the plain function pointer.
struct Target {
  StartOptions& o;
  RunState& run;
};

using Handler = bool (*)(std::string_view text, Target& t);

// Rows that leave out the hint get a null pointer, which IllegalOptionHint tests before using it.
struct OptionRow {
  char letter;
  Handler apply;     // true: accepted
  const char* hint;  // what a legal form looks like, for the options that can be illegal
};

constexpr std::array<OptionRow, 12> kOptions = {{
    {'C', [](std::string_view s, Target& t) {
       // Only the one character after the letter counts: -C3 gives index 2, while a bare -C or any
       // character outside 1 to 4 selects index 0 and is not refused.
       const char d = At(s, 2);
       t.o.portIndex = (d >= '1' && d <= '4') ? d - '1' : 0;
       return true;
     }},
    {'D', [](std::string_view, Target& t) { t.o.ermesDRequest = true; return true; }},
    {'E', [](std::string_view, Target& t) {
       t.o.editFirst = true;
       // Both values are needed: the pager steps treat a start as edit-only when editFirst is set
       // and onLine is 0.
       t.run.onLine = 0;
       return true;
     }},
    {'F', [](std::string_view, Target& t) { t.o.flexSameFrame = true; return true; }},
    {'H', [](std::string_view s, Target& t) {
       // At returns '\0' past the end, so passing this test also proves that the text has at least
       // three characters and substr(3) cannot throw.
       if (At(s, 2) != ':') return false;
       const std::string_view word = s.substr(3);
       if (EqualNoCase(word, "STD")) t.o.ermesAddressForm = 0;
       else if (EqualNoCase(word, "TOKYO")) t.o.ermesAddressForm = 1;
       return true;
     },
     "-H takes ':' and an ERMES address form: -H:STD or -H:TOKYO"},
    {'J', [](std::string_view, Target& t) { t.o.textMode = 2; return true; }},
    {'M', [](std::string_view, Target& t) { t.o.menuMonochrome = true; return true; }},
    {'R', [](std::string_view s, Target& t) {
       long n = 0;
       // RowOf guarantees two characters, so substr(2) is valid and at worst empty. The range is
       // checked before the multiplication: -R10 stores 1000 polls and the largest value, 650,
       // stores 65000.
       if (!ParseDecimal(s.substr(2), n) || n < 1 || n > 650) return false;
       t.o.receivePolls = static_cast<int>(n * 100);
       return true;
     },
     "-R takes a receive time-out n from 1 to 650 (n x 100 polls of 10 ms), e.g. -R10"},
    {'T', [](std::string_view s, Target& t) {
       t.o.skipConnection = true;
       // The second letter is folded to upper case here because RowOf folds only the option letter
       // itself. Without a V the text mode keeps what earlier arguments gave it.
       if (UpperAscii(At(s, 2)) == 'V') t.o.textMode = 0;
       return true;
     }},
    {'V', [](std::string_view, Target& t) { t.o.textMode = 0; return true; }},
    {'W', [](std::string_view s, Target& t) {
       long n = 0;  // no number reads as 0, a legal delay
       ParseDecimal(s.substr(2), n);
       if (n < 0 || n > 500) return false;
       t.o.sendDelayMs = static_cast<int>(n);
       return true;
     },
     "-W takes a pause after each byte sent from 0 to 500 ms, e.g. -W15"},
    {'X', [](std::string_view s, Target& t) {
       // A bare -X, or one with another letter, is accepted and changes nothing.
       if (UpperAscii(At(s, 2)) == 'O') t.o.modemMode = true;
       return true;
     }},
}};

// The row of an option's letter, or none (also for an argument that is no option).
const OptionRow* RowOf(std::string_view text) {
  // The length is tested first, so both characters exist when they are read; an empty argument, a
  // lone '-' or a file name gives null.
  if (text.size() < 2 || (text[0] != '-' && text[0] != '/')) return nullptr;
  const char letter = UpperAscii(text[1]);
  for (const OptionRow& row : kOptions)
    if (row.letter == letter) return &row;
  return nullptr;
}

// One line for standard error: what is wrong with the argument and where to look.
std::string IllegalOptionHint(std::string_view arg) {
  // The same lookup as in ParseOption: a known letter with a bad value gets its own hint, and
  // everything else gets the list of letters, built from the table so that a new row shows up by
  // itself.
  const OptionRow* row = RowOf(arg);
  std::string why;
  if (row && row->hint) {
    why = row->hint;
  } else {
    std::string letters;
    for (const OptionRow& r : kOptions) letters += r.letter;
    why = "not an option: options are '-' or '/' and one of the letters " + letters +
          " (a ROM map is chosen after start, not named here)";
  }
  return "korvandel: " + std::string(arg) + ": " + why + "; korvandel --help lists the options\n";
}

}  // namespace

// Handlers may rely on the text being at least two characters long, since they are reached only
// through a row found by RowOf.
bool ParseOption(std::string_view text, StartOptions& options, RunState& run) {
  const OptionRow* row = RowOf(text);
  if (!row) return false;
  Target t{options, run};
  return row->apply(text, t);
}

// The first long flag or illegal argument ends the walk: "-C2 --help -Q" prints the help and never
// looks at -Q. Options before that point have already been applied. When two options set the same
// field the later one wins, so "-J -V" leaves textMode at 0.
CommandLine ParseCommandLine(int argc, const char* const* argv, StartOptions& options, RunState& run) {
  CommandLine result;
  for (int i = 1; i < argc; ++i) {
    // A null pointer is read as an empty argument, which RowOf then refuses as illegal.
    const std::string_view arg = argv[i] ? argv[i] : "";
    // The long flags must match exactly, in lower case, and must be tested before ParseOption,
    // where their second '-' would be looked up as an option letter and refused.
    if (arg == kHelpFlag) {
      result = {CommandLine::Help, std::string(kUsage) + PortUsage(), 0};
      return result;
    }
    if (arg == kListPortsFlag) {
      // The text stays empty here; KorvandelMain fills in the listing and its status.
      result = {CommandLine::ListPorts, {}, 0};
      return result;
    }
    if (arg == kVersionFlag) {
      result = {CommandLine::Version, std::string(kProgramName) + " " + std::string(kVersionText) + "\n", 0};
      return result;
    }
    if (!ParseOption(arg, options, run)) {
      result = {CommandLine::Illegal, FormatText(kIllegalOption, std::string(arg).c_str()), 1,
                IllegalOptionHint(arg)};
      return result;
    }
  }
  return result;
}

LinkOptions LinkOptionsFrom(const StartOptions& o) {
  LinkOptions l;
  l.slot = o.portIndex;
  l.receiveTries = o.receivePolls;
  // The option parser admits only 0 to 500, so the cast to unsigned does not change a value given
  // with -W.
  l.byteDelayMs = static_cast<uint32_t>(o.sendDelayMs);
  l.readerMode = o.modemMode;
  return l;
}

RomMapOptions RomMapOptionsFrom(const StartOptions& o, const Settings& settings) {
  RomMapOptions r;
  r.ermesDRequest = o.ermesDRequest ? 1 : 0;
  r.ermesAddressForm = static_cast<uint16_t>(o.ermesAddressForm);
  r.defaultPassword = settings.defaultPassword;
  return r;
}

}  // namespace korv

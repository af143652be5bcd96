// romtool diff, export, verify's setting lines, decode's labels and ports, run as the
// technician runs them: over images and data files built here, and over the real
// pagersim on a pseudo-terminal. Every expected line is worked out by hand from the
// sample maps' plain text (examples/*.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/rommap/reader.h"
#include "tests/e2e/pocsag/default_image.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kRomtool = ROMTOOL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;
const std::string kKorvandel = KORVANDEL_BINARY;

std::string Example(const char* name) { return std::string(KORV_SOURCE_DIR) + "/examples/" + name; }

// The tools run with a home, configuration and backup folder of this test process.
const fs::path& Home() {
  static TempDir dir("korv_settings_home");
  static const bool set = [] {
    setenv("HOME", dir.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
    setenv("KORVANDEL_BACKUP_DIR", (dir.path / "backups").c_str(), 1);
    return true;
  }();
  (void)set;
  return dir.path;
}

ToolRun Romtool(const std::vector<std::string>& args) {
  Home();
  return RunTool(kRomtool, args);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

Bytes Defaults(const std::string& map) {
  std::array<uint8_t, 512> image{};
  std::string why;
  if (!DefaultImage(map, image, why)) ADD_FAILURE() << why;
  return Bytes(image.begin(), image.end());
}

// The function area 0x000..last sums to 0 with its last byte.
void SetChecksum(Bytes& image, size_t last) {
  unsigned sum = 0;
  for (size_t i = 0; i < last; ++i) sum += image[i];
  image[last] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// KESTREL's defaults put BEEP 1, VIBRATE 0, VOLUME 2 (bits 5..4: 10), LAMP 1 and
// ALERTS 1,0,1 into 0x020: 1010 1101. This image has BEEP 0, VIBRATE 1, VOLUME 3.
Bytes KestrelEdited(const Bytes& defaults) {
  Bytes image = defaults;
  EXPECT_EQ(image[0x020], 0xAD);
  image[0x020] = 0x7D;
  SetChecksum(image, 0xFF);
  return image;
}
const std::vector<std::string> kKestrelEditedLines = {
    "System Functions / Beep: ON -> OFF",
    "System Functions / Vibrator: OFF -> ON",
    "System Functions / Volume: MIDDLE -> HIGH",
};

struct DiffCase {
  const char* name;
  const char* map;
  const char* model;
  std::vector<std::string> options;
  std::function<void(Bytes&)> edit;  // turns the defaults into image B
  std::vector<std::string> lines;    // what diff prints for defaults -> B
};
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class RomtoolDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(RomtoolDiff, ListsExactlyTheSettingsThatDiffer) {
  const DiffCase& c = GetParam();
  TempDir tmp("korv_diff");
  const Bytes a = Defaults(Example(c.map));
  Bytes b = a;
  c.edit(b);
  WriteBytes(tmp.path / "a.bin", a);
  WriteBytes(tmp.path / "b.bin", b);
  std::vector<std::string> args = {"diff", Example(c.map), c.model, (tmp.path / "a.bin").string(),
                                   (tmp.path / "b.bin").string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Lines(r.out), c.lines) << r.out;
  EXPECT_EQ(r.err, "");  // nothing to say about two images that decode
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, RomtoolDiff,
    ::testing::Values(
        DiffCase{"PocsagFunctions", "KESTREL.ROM", "KP-100", {},
                 [](Bytes& b) { b = KestrelEdited(b); }, kKestrelEditedLines},
        // ID2's codeword at 0x004..0x007 (first byte most significant): its function
        // bits are bits 12..11 of the codeword, bits 4..3 of byte 0x006. The default
        // 1234568B holds 01 there; 11 makes the letter D.
        DiffCase{"PocsagSubAddressLetter", "KESTREL.ROM", "KP-100", {},
                 [](Bytes& b) { b[0x006] |= 0x18; }, {"Address / Address 2: 1234568 B -> 1234568 D"}},
        // CAP2 at 0x003..0x005 holds the short word 1234583 + 32768, first byte least
        // significant. 1234587 gives the word 0x13569B; its phase is ((1234587 >> 2) & 3)
        // + 1 = 3, C, where 1234583 had 2, B. PHASE2 lies in bits 4..2 of 0x00D.
        DiffCase{"FlexCapcodeAndPhase", "OSPREY.ROM", "OS-10", {},
                 [](Bytes& b) {
                   b[0x003] = 0x9B;
                   b[0x00D] = static_cast<uint8_t>((b[0x00D] & ~0x1C) | (3 << 2));
                 },
                 {"Capcode / Capcode 2: 0001234583 -> 0001234587", "Capcode / Phase 2: B -> C"}},
        // A long capcode takes CAP2 and CAP3: 2101249 is 32768 past the long base
        // 2068481, so its words are 32768 % 32768 + 1 = 1 and 2097151 - 1 = 0x1FFFFE;
        // TYPE2 and TYPE3 (bits 6 and 5 of 0x00C) mark the pair. The partner shows dashes.
        DiffCase{"FlexLongPair", "OSPREY.ROM", "OS-10", {},
                 [](Bytes& b) {
                   const Bytes words = {0x01, 0x00, 0x00, 0xFE, 0xFF, 0x1F};
                   std::copy(words.begin(), words.end(), b.begin() + 0x003);
                   b[0x00C] |= 0x60;
                 },
                 {"Capcode / Capcode 2: 0001234583 -> 0002101249", "Capcode / Capcode 3: No Function -> -----------",
                  "Capcode / Type 2: S -> L", "Capcode / Type 3: S -> L"}},
        // ADR1 at 0x000..0x003 holds the hexadecimal address 12345; 12349 instead. TOKYO
        // shows four times the address in seven hexadecimal digits: 48d14 and 48d24.
        DiffCase{"ErmesTokyoForm", "PLOVER.ROM", "PL-5", {"--ermes-form", "TOKYO"},
                 [](Bytes& b) { b[0x003] = 0x49; }, {"Address / Basic address: 0048d14 -> 0048d24"}},
        DiffCase{"ErmesStandardForm", "PLOVER.ROM", "PL-5", {"--ermes-form", "STD"},
                 [](Bytes& b) { b[0x003] = 0x49; }, {"Address / Basic address: 0012345 -> 0012349"}},
        // A user-area name: OWNER at 0x100..0x107.
        DiffCase{"NameAsText", "KESTREL.ROM", "KP-100", {},
                 [](Bytes& b) { b[0x100] = 'M'; }, {"User Functions / Owner name: KESTREL -> MESTREL"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RomtoolDiff, ImageAgainstDataFile) {
  TempDir tmp("korv_diff");
  WriteBytes(tmp.path / "defaults.bin", Defaults(Example("KESTREL.ROM")));
  WriteDataFile(tmp.path / "shop.dat", {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :KP-100",
                                        "[DATA]", "BEEP:0", "OWNER:SHOP 12", "[FREQUENCY]", "FREQ1:2801250",
                                        "[END]"});
  const ToolRun r = Romtool({"diff", Example("KESTREL.ROM"), "KP-100", (tmp.path / "defaults.bin").string(),
                             (tmp.path / "shop.dat").string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"System Functions / Beep: ON -> OFF",
                                                    "User Functions / Owner name: KESTREL -> SHOP 12",
                                                    "Frequency / Receive frequency: 280.0125 MHz -> 280.1250 MHz"}));

  // The map's defaults as a data file brings nothing: an image and a data file of the
  // same settings are equal, whatever their texts look like ("0x02" against "2").
  WriteDataFile(tmp.path / "plain.dat",
                {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :KP-100", "[DATA]", "VOLUME:2",
                 "[END]"});
  const ToolRun same = Romtool({"diff", Example("KESTREL.ROM"), "KP-100", (tmp.path / "plain.dat").string(),
                                (tmp.path / "defaults.bin").string()});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
}

// Every outcome of diff: equal, different, wrong arguments, a port that cannot be
// opened, a file that cannot be read or is of the wrong kind.
TEST(RomtoolDiff, ExitStatuses) {
  TempDir tmp("korv_diff");
  const std::string map = Example("KESTREL.ROM");
  const Bytes d = Defaults(map);
  WriteBytes(tmp.path / "a.bin", d);
  WriteBytes(tmp.path / "short.bin", Bytes(d.begin(), d.begin() + 300));
  const std::string a = (tmp.path / "a.bin").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;  // a line standard error holds
  } cases[] = {
      {"equal", {"diff", map, "KP-100", a, a}, 0, ""},
      {"one side", {"diff", map, "KP-100", a}, 2, "usage: romtool diff"},
      {"three sides", {"diff", map, "KP-100", a, a, a}, 2, "usage: romtool diff"},
      {"no model", {"diff", map}, 2, "usage: romtool diff"},
      {"unknown option", {"diff", map, "KP-100", a, a, "--colour"}, 2, "romtool: unknown option --colour"},
      {"unknown form", {"diff", map, "KP-100", a, a, "--ermes-form", "OSAKA"}, 2, "--ermes-form is STD or TOKYO"},
      {"no port", {"diff", map, "KP-100", a, "--port", (tmp.path / "ttyNONE").string()}, 3, "no such device"},
      {"missing file", {"diff", map, "KP-100", a, (tmp.path / "gone.bin").string()}, 4, "romtool: cannot read"},
      {"cut-off image", {"diff", map, "KP-100", (tmp.path / "short.bin").string(), a}, 4, "holds 300 bytes"},
      {"no such model", {"diff", map, "KP-999", a, a}, 4, "has no model KP-999"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Romtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

// ---- export, read back by readers of the test's own -----------------------------------

using Row = std::vector<std::string>;

// RFC 4180: records end with CR LF; a field is quoted when it holds a comma, a quote or
// a line end, its quotes doubled. Fails the test on anything else.
std::vector<Row> ReadCsv(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  size_t i = 0;
  bool quoted = false;
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
      } else if (c == '"') {
        quoted = false;
        ++i;
      } else {
        field += c;
        ++i;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
      ++i;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      i += 2;
    } else {
      EXPECT_NE(c, '\n') << "a bare line feed at " << i;
      EXPECT_NE(c, '"') << "a quote in an unquoted field at " << i;
      field += c;
      ++i;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last record has no CR LF";
  return rows;
}

// A JSON array of flat objects whose values are strings: each object as its members.
std::vector<std::map<std::string, std::string>> ReadJson(const std::string& text) {
  std::vector<std::map<std::string, std::string>> out;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
  };
  auto expect = [&](char c) {
    skip();
    if (i < text.size() && text[i] == c) {
      ++i;
      return true;
    }
    ADD_FAILURE() << "expected '" << c << "' at " << i;
    i = text.size();
    return false;
  };
  auto string = [&] {
    std::string s;
    if (!expect('"')) return s;
    while (i < text.size() && text[i] != '"') {
      if (text[i] == '\\' && i + 1 < text.size()) {
        const char e = text[i + 1];
        if (e == 'u' && i + 5 < text.size()) {
          s += static_cast<char>(std::strtol(text.substr(i + 2, 4).c_str(), nullptr, 16));
          i += 6;
          continue;
        }
        s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        i += 2;
      } else {
        s += text[i++];
      }
    }
    ++i;
    return s;
  };
  if (!expect('[')) return out;
  skip();
  if (i < text.size() && text[i] == ']') return out;
  do {
    std::map<std::string, std::string> object;
    if (!expect('{')) return out;
    do {
      const std::string key = string();
      if (!expect(':')) return out;
      object[key] = string();
      skip();
    } while (i < text.size() && text[i] == ',' && ++i);
    if (!expect('}')) return out;
    out.push_back(object);
    skip();
  } while (i < text.size() && text[i] == ',' && ++i);
  expect(']');
  skip();
  EXPECT_EQ(i, text.size()) << "text after the array";
  return out;
}

// KESTREL's defaults with the owner name A,"B" (a comma and quotes, which CSV and JSON
// must carry): section, item, label, value as the screens show it, raw value, unit.
const std::vector<Row> kKestrelExport = {
    {"Address", "ID1", "Address 1", "1234560", "1234560", ""},
    {"Address", "ID2", "Address 2", "1234568 B", "1234568B", ""},
    {"Address", "ID3", "Address 3", "No Function", "", ""},
    {"Address", "ID4", "Address 4", "No Function", "", ""},
    {"Address", "DISP1", "Display 1", "Yes", "1", ""},
    {"Address", "DISP2", "Display 2", "Yes", "1", ""},
    {"System Functions", "BEEP", "Beep", "ON", "1", ""},
    {"System Functions", "VIBRATE", "Vibrator", "OFF", "0", ""},
    {"System Functions", "VOLUME", "Volume", "MIDDLE", "2", ""},
    {"System Functions", "LAMP", "Lamp", "ON", "1", ""},
    {"System Functions", "ALERTS", "Alert set", "BEEP AND LAMP", "1,0,1", ""},
    {"System Functions", "TIMER", "Auto-off minutes", "10 MINUTES", "10", ""},
    {"System Functions", "MELODY", "Melody pattern", "PATTERN A", "1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0", ""},
    {"System Functions", "CADENCE", "Lamp cadence", "STEADY", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", ""},
    {"System Functions", "CALLNO", "Call number", "0110", "0110", ""},
    {"User Functions", "OWNER", "Owner name", "A,\"B\"", "A,\"B\"", ""},
    {"User Functions", "GREETING", "Greeting", "HI", "HI", ""},
    {"User Functions", "PIN", "Personal number", "1234", "1234", ""},
    {"User Functions", "RINGTONE", "Ring tone", "1010", "1010", ""},
    {"Preset Messages", "MSG1", "Message 1", "CALL THE OFFICE", "CALL THE OFFICE", ""},
    {"Preset Messages", "MSG2", "Message 2", "RUNNING LATE", "RUNNING LATE", ""},
    {"Frequency", "FREQ1", "Receive frequency", "280.0125", "2800125", "MHz"},
    {"Frequency", "FN1", "Main counter", "41378", "41378", ""},
    {"Frequency", "FR1", "Reference counter", "1024", "1024", ""},
    {"Frequency", "FD1", "Frequency display", "Yes", "2800125", ""},
};
const Row kColumns = {"section", "item", "label", "value", "raw", "unit"};

TEST(RomtoolExport, CsvAndJsonReadBackAsTheDecodedValues) {
  TempDir tmp("korv_export");
  const fs::path dat = tmp.path / "owner.dat";
  WriteDataFile(dat, {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :KP-100", "[DATA]",
                      "OWNER:A,\"B\"", "[END]"});
  // The image of those settings, so that the image's decoding is read back as well.
  const fs::path bin = tmp.path / "owner.bin";
  ASSERT_EQ(Romtool({"apply", Example("KESTREL.ROM"), "KP-100", dat.string(), bin.string()}).status, 0);

  for (const fs::path& source : {dat, bin}) {
    const ToolRun csv = Romtool({"export", Example("KESTREL.ROM"), "KP-100", source.string()});
    EXPECT_EQ(csv.status, 0) << csv.err;
    std::vector<Row> rows = ReadCsv(csv.out);
    ASSERT_FALSE(rows.empty()) << csv.out;
    EXPECT_EQ(rows[0], kColumns);
    EXPECT_EQ(std::vector<Row>(rows.begin() + 1, rows.end()), kKestrelExport) << source;

    const ToolRun json = Romtool({"export", Example("KESTREL.ROM"), "KP-100", source.string(), "--format", "json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto objects = ReadJson(json.out);
    ASSERT_EQ(objects.size(), kKestrelExport.size()) << json.out;
    for (size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i].size(), kColumns.size()) << i;
      for (size_t c = 0; c < kColumns.size(); ++c) {
        const auto it = objects[i].find(kColumns[c]);
        ASSERT_NE(it, objects[i].end()) << kColumns[c];
        EXPECT_EQ(it->second, kKestrelExport[i][c]) << source << " row " << i << " " << kColumns[c];
      }
    }
  }
}

TEST(RomtoolExport, FormatsAndArguments) {
  TempDir tmp("korv_export");
  WriteBytes(tmp.path / "a.bin", Defaults(Example("KESTREL.ROM")));
  const std::string map = Example("KESTREL.ROM"), a = (tmp.path / "a.bin").string();
  EXPECT_EQ(Romtool({"export", map, "KP-100", a, "--format", "xml"}).status, 2);
  EXPECT_EQ(Romtool({"export", map, "KP-100"}).status, 2);
  EXPECT_EQ(Romtool({"export", map, "KP-100", a, a}).status, 2);
  EXPECT_EQ(Romtool({"export", map, "KP-100", a, "--format"}).status, 2);
  EXPECT_EQ(Romtool({"export", map, "KP-100", (tmp.path / "gone.bin").string()}).status, 1);
}

// An ERMES address in the export is the list's cell: TOKYO shows it times four.
TEST(RomtoolExport, ErmesAddressInTheChosenForm) {
  TempDir tmp("korv_export");
  WriteBytes(tmp.path / "a.bin", Defaults(Example("PLOVER.ROM")));
  const ToolRun r = Romtool({"export", Example("PLOVER.ROM"), "PL-5", (tmp.path / "a.bin").string(), "--ermes-form",
                             "TOKYO"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Row> rows = ReadCsv(r.out);
  ASSERT_GE(rows.size(), 3u);
  // ADR1 12345 and ADR2 22345 (hexadecimal), times four.
  EXPECT_EQ(rows[1], (Row{"Address", "ADR1", "Basic address", "0048d14", "12345", ""}));
  EXPECT_EQ(rows[2], (Row{"Address", "ADR2", "Second address", "0088d14", "22345", ""}));
}

TEST(RomtoolDecode, ShowsTheChoiceLabelBesideTheValue) {
  TempDir tmp("korv_decode");
  WriteBytes(tmp.path / "a.bin", KestrelEdited(Defaults(Example("KESTREL.ROM"))));
  const ToolRun r = Romtool({"decode", Example("KESTREL.ROM"), "KP-100", (tmp.path / "a.bin").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"  value=\"0\" label=\"OFF\"\n", "  value=\"0x03\" label=\"HIGH\"\n",
                           "  value=\"1,0,1\" label=\"BEEP AND LAMP\"\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // A value that is no choice (the counters) has no label.
  EXPECT_NE(r.out.find("  value=\"41378\"\n"), std::string::npos);
}

// ---- over the link -----------------------------------------------------------------

struct Pager {
  TempDir tmp{"korv_settings_pager"};
  PagersimProcess sim;
  std::string Start(const std::string& map, const std::string& model, const Bytes& image) {
    WriteBytes(tmp.path / "start.bin", image);
    const bool up = sim.Start(kPagersim, {"--map", map, "--model", model, "--image", (tmp.path / "start.bin").string(),
                                          "--save", (tmp.path / "saved.bin").string(), "--rate", "115200"});
    return up ? sim.Terminal() : std::string();
  }
};

std::vector<std::string> Link(const std::string& port) {
  return {"--port", port, "--byte-delay", "0", "--timeout", "2"};
}

TEST(RomtoolDiff, PagerAgainstImage) {
  const std::string map = Example("KESTREL.ROM");
  const Bytes defaults = Defaults(map);
  Pager p;
  const std::string port = p.Start(map, "KP-100", KestrelEdited(defaults));
  ASSERT_FALSE(port.empty());
  WriteBytes(p.tmp.path / "master.bin", defaults);
  const std::string master = (p.tmp.path / "master.bin").string();

  std::vector<std::string> args = {"diff", map, "KP-100", master};
  for (const std::string& a : Link(port)) args.push_back(a);
  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Lines(r.out), kKestrelEditedLines);

  // The pager first: the arrows turn round.
  args = {"diff", map, "KP-100"};
  for (const std::string& a : Link(port)) args.push_back(a);
  args.push_back(master);
  const ToolRun back = Romtool(args);
  EXPECT_EQ(back.status, 1) << back.err;
  EXPECT_EQ(Lines(back.out), (std::vector<std::string>{"System Functions / Beep: OFF -> ON",
                                                       "System Functions / Vibrator: ON -> OFF",
                                                       "System Functions / Volume: HIGH -> MIDDLE"}));
  EXPECT_EQ(p.sim.Stop(), 0);
}

TEST(RomtoolVerify, ListsTheSettingsAfterTheBytes) {
  const std::string map = Example("KESTREL.ROM");
  const Bytes defaults = Defaults(map);
  const Bytes held = KestrelEdited(defaults);
  Pager p;
  const std::string port = p.Start(map, "KP-100", held);
  ASSERT_FALSE(port.empty());
  WriteBytes(p.tmp.path / "master.bin", defaults);
  const std::string master = (p.tmp.path / "master.bin").string();
  std::vector<std::string> args = {"verify", map, "KP-100", master};
  for (const std::string& a : Link(port)) args.push_back(a);
  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  // The two bytes (0x020 and the checksum), then the settings in the file's -> the
  // pager's order.
  char beepByte[128], checksum[128];
  std::snprintf(beepByte, sizeof beepByte, "romtool: 0x020 is 0xAD in %s, 0x7D in the pager", master.c_str());
  std::snprintf(checksum, sizeof checksum, "romtool: 0x0FF is 0x%02X in %s, 0x%02X in the pager", defaults[0xFF],
                master.c_str(), held[0xFF]);
  const std::vector<std::string> err = Lines(r.err);
  const auto at = std::find(err.begin(), err.end(), beepByte);
  ASSERT_NE(at, err.end()) << r.err;
  std::vector<std::string> want = {beepByte, checksum};
  want.insert(want.end(), kKestrelEditedLines.begin(), kKestrelEditedLines.end());
  // Decoding the two images says "Successful" twice before the setting lines.
  std::vector<std::string> got(at, err.end());
  got.erase(std::remove(got.begin(), got.end(), "Successful"), got.end());
  EXPECT_EQ(got, want) << r.err;
  EXPECT_EQ(p.sim.Stop(), 0);
}

TEST(RomtoolExport, FromThePager) {
  const std::string map = Example("KESTREL.ROM");
  Pager p;
  const std::string port = p.Start(map, "KP-100", KestrelEdited(Defaults(map)));
  ASSERT_FALSE(port.empty());
  std::vector<std::string> args = {"export", map, "KP-100"};
  for (const std::string& a : Link(port)) args.push_back(a);
  const ToolRun r = Romtool(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Row> rows = ReadCsv(r.out);
  ASSERT_GT(rows.size(), 9u);
  EXPECT_EQ(rows[7], (Row{"System Functions", "BEEP", "Beep", "OFF", "0", ""}));
  EXPECT_EQ(rows[8], (Row{"System Functions", "VIBRATE", "Vibrator", "ON", "1", ""}));
  EXPECT_EQ(rows[9], (Row{"System Functions", "VOLUME", "Volume", "HIGH", "3", ""}));
  EXPECT_EQ(p.sim.Stop(), 0);
}

// ---- ports ---------------------------------------------------------------------------

// romtool ports and korvandel --list-ports print one listing; on this machine there may
// be devices or none, and the status says which.
TEST(RomtoolPorts, SameListingAsKorvandel) {
  const ToolRun r = Romtool({"ports"});
  const ToolRun k = RunTool(kKorvandel, {"--list-ports"});
  EXPECT_EQ(r.out, k.out);
  EXPECT_EQ(r.status, k.status);
  const std::string none = "no serial devices found (/dev/serial/by-id, /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*)\n";
  if (r.out == none) {
    EXPECT_EQ(r.status, 1);
  } else {
    EXPECT_EQ(r.status, 0);
    for (const std::string& line : Lines(r.out)) EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
  }
  EXPECT_EQ(Romtool({"ports", "extra"}).status, 2);
}

}  // namespace
}  // namespace korv::test

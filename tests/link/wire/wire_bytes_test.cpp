// Every byte on the wire, pinned by literals worked out by hand from the record format,
// the checksum and the scramble mask. The tool and the simulated pager share the link
// code, so a run of one against the other cannot see a fault in it; here each side is
// held against the same literal dialogue on its own:
//   - the tool on a scripted line: it must send exactly the PC's bytes, and the pager's
//     bytes are queued as its answers;
//   - the simulator: fed the PC's bytes, it must answer exactly the pager's bytes.
//
// Worked values (mask 0x5A, the default of both ends unless a row says otherwise):
//   image 0x00 0x01 at 0x0080: wire 5A 5B; 2 + 0x00 + 0x80 + 0 + 0x5A + 0x5B = 0x137,
//     0x100 - 0x37 = 0xC9                          -> ":020080005A5BC9"
//   image 0x7C..0x8B at 0x007C (16 bytes): wire 26 27 24 25 DA DB D8 D9 DE DF DC DD D2
//     D3 D0 D1, sum 0xAB8; + 0x10 + 0x7C = 0xB44, 0x100 - 0x44 = 0xBC
//   image 0x8C at 0x008C (the last, shorter record): wire D6; 1 + 0x8C + 0xD6 = 0x163
//     -> 0x9D
//   image 0xF0..0xFF at 0x01F0 (the top of the image): wire AA AB A8 A9 AE AF AC AD A2
//     A3 A0 A1 A6 A7 A4 A5, sum 0xA78; + 0x10 + 0x01 + 0xF0 = 0xB79 -> 0x87
//   function area 0x180..0x183 with 10 20 30: checksum byte 0x100 - 0x60 = 0xA0; wire
//     4A 7A 6A FA; 4 + 0x01 + 0x80 + 0x228 = 0x2AD -> 0x53
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/handshake/handshake.h"
#include "link/handshake/password.h"
#include "link/line/records.h"
#include "link/transfers/transfers.h"
#include "model/image/image.h"
#include "pagersim/pagersim.h"
#include "tests/link/handshake/link_rig.h"

namespace korv::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
Bytes T(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kRec0080 = T(":020080005A5BC9\r\n");
const Bytes kRec007C = T(":10007C0026272425DADBD8D9DEDFDCDDD2D3D0D1BC\r\n");
const Bytes kRec008C = T(":01008C00D69D\r\n");
const Bytes kRec01F0 = T(":1001F000AAABA8A9AEAFACADA2A3A0A1A6A7A4A587\r\n");
const Bytes kRec0180 = T(":040180004A7A6AFA53\r\n");
const Bytes kEnd = T(":00000001FF\r\n");

// One turn of a dialogue: what the PC sends, and what the pager answers to it.
struct Step {
  Bytes pc;
  Bytes pager;
};

// The connection every transfer runs on: STX / ACK, the model query 'A' answered with
// the model code 0x31, the model code answered with ACK.
const std::vector<Step> kConnect = {{B({0x02}), B({0x06})}, {B({0x41}), B({0x31})}, {B({0x31}), B({0x06})}};

std::vector<Step> Connected(std::initializer_list<Step> more) {
  std::vector<Step> steps = kConnect;
  steps.insert(steps.end(), more);
  return steps;
}

// The pager both ends are held against: model code 0x31, ROM_AREA 0x7C..0x8C, user
// area 0x7C..0x8C, function area 0x180..0x183, preset messages 0x1F0..0x1FF.
PagerSimConfig WirePager() {
  PagerSimConfig c;  // the scramble mask stays the simulator's default
  c.modelCode = 0x31;
  c.areas.rom = {0x7C, 0x8C, true};
  c.areas.user = {0x7C, 0x8C, true};
  c.areas.function = {0x180, 0x183, true};
  c.areas.preform = {0x1F0, 0x1FF, true};
  c.cpuIdQuery = c.partIdQuery = false;
  c.dialNumber = "246810";
  return c;
}

// Every byte its own index, but the function area 10 20 30 and its checksum byte A0.
std::array<uint8_t, kRomSize> PatternMemory() {
  std::array<uint8_t, kRomSize> m{};
  for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i);
  m[0x180] = 0x10, m[0x181] = 0x20, m[0x182] = 0x30, m[0x183] = 0xA0;
  return m;
}

// The tool's end on a scripted line, with default settings (the mask among them).
struct ToolEnd {
  ToolEnd() {
    settings.dialNumber = "246810";
    LinkOptions o;
    o.byteDelayMs = 0;
    o.receiveTries = 300;
    port = std::make_unique<SerialPort>(clock, ScriptOpener(wire, clock));
    link = std::make_unique<PagerLink>(*port, clock, sink, settings, o);
    profile.modelCode = 0x31;
    image.rom = PatternMemory();
    image.rom[0x183] = 0x00;  // the tool works the checksum byte out itself
    image.areas = WirePager().areas;
    target.fill(0xEE);
  }
  HandshakeResult Handshake() {
    Connection c{*link, screens, profile};
    return korv::Handshake(c);
  }

  VirtualClock clock;
  std::shared_ptr<ScriptWire> wire = std::make_shared<ScriptWire>();
  Settings settings;
  RecordingSink sink;
  std::unique_ptr<SerialPort> port;
  std::unique_ptr<PagerLink> link;
  FakeLinkScreens screens;
  PagerProfile profile;
  RomImage image;
  std::array<uint8_t, kRomSize> target{};
};

// What a dialogue ends with: the result of its last step, or nothing when it went astray
// before that step.
using Outcome = std::variant<std::monostate, HandshakeResult, TransferResult, NewPasswordResult, ReaderResult>;

Outcome Then(HandshakeResult first, const std::function<Outcome()>& next) {
  return first == HandshakeResult::Open ? next() : Outcome(first);
}

struct Dialogue {
  const char* name;
  std::vector<Step> steps;
  void (*pager)(PagerSimConfig&);             // the simulator's set-up, or null
  void (*tool)(ToolEnd&);                     // the tool's set-up, or null
  std::function<Outcome(ToolEnd&)> run;       // what the tool does
  Outcome expected;                           // its result
  std::function<void(const ToolEnd&)> toolAfter;    // checks of the tool's state, or null
  std::function<void(const PagerSim&)> pagerAfter;  // checks of the simulator's state, or null
};

void ExpectRange(const std::array<uint8_t, kRomSize>& bytes, int first, const Bytes& expected) {
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(bytes[static_cast<size_t>(first) + i], expected[i]) << "at " << std::hex << first + i;
}

Bytes Counting(int first, int last) {
  Bytes b;
  for (int i = first; i <= last; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

const Dialogue kDialogues[] = {
    {"handshake with both id queries",
     {{B({0x02}), B({0x06})},
      {B({0x4D}), B({0x02, 0x43, 0x50, 0x55, 0x31, 0x03})},  // 'M': STX "CPU1" ETX
      {B({0x4F}), B({0x02, 0x50, 0x41, 0x52, 0x31, 0x03})},  // 'O': STX "PAR1" ETX
      {B({0x41}), B({0x31})},
      {B({0x31}), B({0x06})}},
     [](PagerSimConfig& c) { c.cpuIdQuery = c.partIdQuery = true; },
     [](ToolEnd& t) {
       t.profile.hasExceptionCpu = true, t.profile.exceptionCpu = "CPU1";
       t.profile.hasReceiptPart = true, t.profile.receiptPart = "XXXX,PAR1";
     },
     [](ToolEnd& t) { return t.Handshake(); }, HandshakeResult::Open,
     [](const ToolEnd& t) {
       EXPECT_EQ(t.link->writePermitted, 0);
       EXPECT_TRUE(t.link->partIdListed);
     },
     [](const PagerSim& s) { EXPECT_TRUE(s.Connected()); }},
    {"locked pager answers 'K'",
     {{B({0x02}), B({0x06})}, {B({0x41}), B({0x31})}, {B({0x31}), B({0x4B})}},
     [](PagerSimConfig& c) { c.locked = true; }, nullptr, [](ToolEnd& t) { return t.Handshake(); },
     HandshakeResult::Locked, nullptr, [](const PagerSim& s) { EXPECT_FALSE(s.Connected()); }},
    {"another model: no model code is sent",
     {{B({0x02}), B({0x06})}, {B({0x41}), B({0x31})}},
     nullptr, [](ToolEnd& t) { t.profile.modelCode = 0x32; }, [](ToolEnd& t) { return t.Handshake(); },
     HandshakeResult::Refused, nullptr, [](const PagerSim& s) { EXPECT_FALSE(s.Connected()); }},
    {"abandoned at the model query, then a new connection",
     {{B({0x02}), B({0x06})}, {B({0x41}), B({0x31})}, {B({0x02}), B({0x06})}, {B({0x41}), B({0x31})},
      {B({0x31}), B({0x06})}},
     nullptr, [](ToolEnd& t) { t.profile.modelCode = 0x32; },
     [](ToolEnd& t) -> Outcome {
       // Not the model it expects: it sends nothing more.
       if (t.Handshake() != HandshakeResult::Refused) return {};
       t.profile.modelCode = 0x31;  // the technician chose the right model
       return t.Handshake();
     },
     HandshakeResult::Open, nullptr, [](const PagerSim& s) { EXPECT_TRUE(s.Connected()); }},
    {"model without the model query",
     {{B({0x02}), B({0x06})}, {B({0x31}), B({0x06})}},
     [](PagerSimConfig& c) { c.modelQuery = false; }, [](ToolEnd& t) { t.profile.variant2 = true; },
     [](ToolEnd& t) { return t.Handshake(); }, HandshakeResult::Open, nullptr,
     [](const PagerSim& s) { EXPECT_TRUE(s.Connected()); }},
    {"wrong model code refused with NAK",
     {{B({0x02}), B({0x06})}, {B({0x33}), B({0x15})}},
     [](PagerSimConfig& c) { c.modelQuery = false; },
     [](ToolEnd& t) { t.profile.variant2 = true, t.profile.modelCode = 0x33; },
     [](ToolEnd& t) { return t.Handshake(); }, HandshakeResult::Refused, nullptr,
     [](const PagerSim& s) { EXPECT_FALSE(s.Connected()); }},
    {"password: 'J', the default refused, the second default taken",
     {{B({0x02}), B({0x06})},
      {B({0x41}), B({0x31})},
      {B({0x31}), B({0x4A})},
      {B({0x02, 0x30, 0x30, 0x30, 0x30, 0x03}), B({0x15})},  // STX "0000" ETX
      {B({0x02, 0x39, 0x39, 0x39, 0x39, 0x03}), B({0x06})}},  // STX "9999" ETX
     [](PagerSimConfig& c) { c.hasPassword = true, c.password = {0x39, 0x39, 0x39, 0x39}; },
     [](ToolEnd& t) { t.profile.flex3 = true; },
     [](ToolEnd& t) -> Outcome {
       Connection c{*t.link, t.screens, t.profile};
       if (korv::Handshake(c) != HandshakeResult::PasswordWanted) return {};
       return EnterPassword(c);
     },
     HandshakeResult::Open, nullptr, [](const PagerSim& s) { EXPECT_TRUE(s.Connected()); }},
    {"new password: 'B', the frame twice",
     Connected({{B({0x42}), B({0x06})},
                {B({0x02, 0x34, 0x33, 0x32, 0x31, 0x03}), B({0x4A})},  // STX "4321" ETX
                {B({0x02, 0x34, 0x33, 0x32, 0x31, 0x03}), B({0x06})}}),
     nullptr, nullptr,
     [](ToolEnd& t) {
       return Then(t.Handshake(), [&] {
         t.link->password = {0x34, 0x33, 0x32, 0x31};
         return SendNewPassword(*t.link);
       });
     },
     NewPasswordResult::Accepted, nullptr,
     [](const PagerSim& s) {
       EXPECT_TRUE(s.HasPassword());
       EXPECT_EQ(s.Password(), (std::array<uint8_t, 4>{0x34, 0x33, 0x32, 0x31}));
     }},
    {"read 'D': two records, the last one shorter, then the end record",
     Connected({{B({0x44}), Cat({B({0x06}), kRec007C, kRec008C, kEnd})}}),
     [](PagerSimConfig& c) { c.memory = PatternMemory(); }, nullptr,
     [](ToolEnd& t) {
       return Then(t.Handshake(), [&] { return ReceiveRecords(*t.link, 0x44, t.target, t.image.areas.rom); });
     },
     TransferResult::Ok,
     [](const ToolEnd& t) {
       ExpectRange(t.target, 0x7C, Counting(0x7C, 0x8C));
       EXPECT_EQ(t.target[0x7B], 0xEE);
       EXPECT_EQ(t.target[0x8D], 0xEE);
     },
     nullptr},
    {"read 'H': the top of the image",
     Connected({{B({0x48}), Cat({B({0x06}), kRec01F0, kEnd})}}),
     [](PagerSimConfig& c) { c.memory = PatternMemory(); }, nullptr,
     [](ToolEnd& t) {
       return Then(t.Handshake(),
                   [&] { return ReceiveRecords(*t.link, 0x48, t.target, ImageArea{0, kRomSize - 1, true}); });
     },
     TransferResult::Ok, [](const ToolEnd& t) { ExpectRange(t.target, 0x1F0, Counting(0xF0, 0xFF)); }, nullptr},
    {"read back 'F': the function area",
     Connected({{B({0x46}), Cat({B({0x06}), kRec0180, kEnd})}}),
     [](PagerSimConfig& c) { c.memory = PatternMemory(); }, nullptr,
     [](ToolEnd& t) {
       return Then(t.Handshake(),
                   [&] { return ReceiveRecords(*t.link, 0x46, t.target, ImageArea{0, kRomSize - 1, true}); });
     },
     TransferResult::Ok, [](const ToolEnd& t) { ExpectRange(t.target, 0x180, B({0x10, 0x20, 0x30, 0xA0})); }, nullptr},
    {"write 'E': the function area with its checksum byte",
     Connected({{B({0x45}), B({0x06})}, {Cat({kRec0180, kEnd}), B({0x06})}}),
     nullptr, nullptr,
     [](ToolEnd& t) {
       return Then(t.Handshake(), [&] { return SendArea(*t.link, 0x45, t.image, 0x180, 0x183, 0); });
     },
     TransferResult::Ok, [](const ToolEnd& t) { EXPECT_EQ(t.image.rom[0x183], 0xA0); },
     [](const PagerSim& s) { ExpectRange(s.Memory(), 0x180, B({0x10, 0x20, 0x30, 0xA0})); }},
    {"write 'N': sixteen bytes, then the rest",
     Connected({{B({0x4E}), B({0x06})}, {Cat({kRec007C, kRec008C, kEnd}), B({0x06})}}),
     nullptr, nullptr,
     [](ToolEnd& t) { return Then(t.Handshake(), [&] { return SendArea(*t.link, 0x4E, t.image, 0x7C, 0x8C, 0); }); },
     TransferResult::Ok, nullptr, [](const PagerSim& s) { ExpectRange(s.Memory(), 0x7C, Counting(0x7C, 0x8C)); }},
    {"write 'G': the top of the image",
     Connected({{B({0x47}), B({0x06})}, {Cat({kRec01F0, kEnd}), B({0x06})}}),
     nullptr, nullptr,
     [](ToolEnd& t) {
       return Then(t.Handshake(), [&] { return SendArea(*t.link, 0x47, t.image, 0x1F0, 0x1FF, 0); });
     },
     TransferResult::Ok, nullptr, [](const PagerSim& s) { ExpectRange(s.Memory(), 0x1F0, Counting(0xF0, 0xFF)); }},
    {"read/writer: reset, dial, the handshake, escape, hang up",
     {{T("AT&F\r"), T("\r\nOK\r\n")},
      {T("ATD246810\r"), T("\r\nCONNECT\r\n")},
      {B({0x02}), B({0x06})},
      {B({0x41}), B({0x31})},
      {B({0x31}), B({0x06})},
      {T("+++"), T("\r\nOK\r\n")},
      {T("ATH0\r"), T("\r\nOK\r\n")}},
     [](PagerSimConfig& c) { c.reader = true; }, nullptr,
     [](ToolEnd& t) {
       if (ModemDial(*t.link, t.screens) != ReaderResult::Answered) return Outcome();
       return Then(t.Handshake(), [&] { return ModemHangUp(*t.link, t.screens); });
     },
     ReaderResult::Answered, nullptr, nullptr},
};

// The tool sends exactly the PC's bytes of the dialogue, given the pager's as answers.
TEST(WireBytes, TheToolSpeaksEachDialogueByteForByte) {
  for (const Dialogue& d : kDialogues) {
    SCOPED_TRACE(d.name);
    ToolEnd t;
    if (d.tool) d.tool(t);
    ASSERT_EQ(OpenLink(*t.link, PortSettings{}), LinkOpenResult::Opened);
    EnablePortInterrupt(*t.link, 1);  // as the pager loop does before it connects
    Bytes sent;
    for (const Step& s : d.steps) {
      sent.insert(sent.end(), s.pc.begin(), s.pc.end());
      t.wire->answersAfter[sent.size()] = s.pager;
    }
    EXPECT_EQ(d.run(t), d.expected);
    EXPECT_EQ(t.wire->output, sent);
    if (d.toolAfter) d.toolAfter(t);
    EXPECT_EQ(std::count(t.sink.messages.begin(), t.sink.messages.end(), " AUX Time Out Error"), 0);
  }
}

// The simulated pager answers exactly the pager's bytes to the PC's.
TEST(WireBytes, ThePagerSimulatorAnswersEachDialogueByteForByte) {
  // 1.5 s from the PC's last byte of a turn to its next: longer than the read/writer's
  // escape guard time, shorter than the time after which the pager gives up on a frame
  // or an area.
  constexpr uint64_t kAnswerUs = 1'200'000, kPauseUs = 300'000;
  for (const Dialogue& d : kDialogues) {
    SCOPED_TRACE(d.name);
    PagerSimConfig config = WirePager();
    if (d.pager) d.pager(config);
    PagerSim sim(config);
    uint64_t now = kAnswerUs;
    for (size_t i = 0; i < d.steps.size(); ++i) {
      SCOPED_TRACE("turn " + std::to_string(i + 1));
      for (uint8_t b : d.steps[i].pc) sim.Receive(b, now += 1000);
      sim.Tick(now += kAnswerUs);
      Bytes answer;
      sim.TakeDue(now += kPauseUs, &answer);
      EXPECT_EQ(answer, d.steps[i].pager);
    }
    if (d.pagerAfter) d.pagerAfter(sim);
  }
}

// Single records as the tool encodes them: the checksum over count, both address
// bytes, type and the data as sent; the mask on the data bytes only; upper case.
TEST(WireBytes, RecordsTheToolEncodes) {
  const struct {
    uint16_t address;
    Bytes image;
    uint8_t mask;
    const char* line;
  } cases[] = {
      {0x0080, B({0x00, 0x01}), 0x5A, ":020080005A5BC9\r\n"},
      {0x01F0, Counting(0xF0, 0xFF), 0x5A, ":1001F000AAABA8A9AEAFACADA2A3A0A1A6A7A4A587\r\n"},
      // 1 + 0xFF + 0xFF = 0x1FF -> 0x01: the mask leaves count, address and checksum alone
      {0x00FF, B({0x00}), 0xFF, ":0100FF00FF01\r\n"},
      // 1 + 0xFF = 0x100 -> 0x00
      {0x00FF, B({0x00}), 0x00, ":0100FF000000\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EncodeDataRecord(c.address, c.image, c.mask), c.line);
  }
}

// Records as the tool receives them: either case, the checksum checked over every
// byte, nothing past the image taken.
TEST(WireBytes, RecordsTheToolReceives) {
  const struct {
    const char* name;
    uint8_t mask;
    const char* line;
    TransferResult expected;
    uint16_t address;
    Bytes image;
  } cases[] = {
      {"low address byte 0x80", 0x5A, ":020080005A5BC9\r\n", TransferResult::Ok, 0x80, B({0x00, 0x01})},
      {"lower case", 0x5A, ":020080005a5bc9\r\n", TransferResult::Ok, 0x80, B({0x00, 0x01})},
      {"checksum without bit 7 of the address", 0x5A, ":020080005A5B49\r\n", TransferResult::BadChecksum, 0x80,
       B({0xEE, 0xEE})},
      {"top of the image", 0x5A, ":1001F000AAABA8A9AEAFACADA2A3A0A1A6A7A4A587\r\n", TransferResult::Ok, 0x1F0,
       Counting(0xF0, 0xFF)},
      {"one byte past the image", 0x5A, ":1001F100AAABA8A9AEAFACADA2A3A0A1A6A7A4A586\r\n", TransferResult::BadRecord,
       0x1F1, Bytes(15, 0xEE)},
      {"mask 0xFF", 0xFF, ":0100FF00FF01\r\n", TransferResult::Ok, 0xFF, B({0x00})},
      {"mask 0x00", 0x00, ":0100FF000000\r\n", TransferResult::Ok, 0xFF, B({0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolEnd t;
    t.settings.scrambleMask = c.mask;
    ASSERT_EQ(OpenLink(*t.link, PortSettings{}), LinkOpenResult::Opened);
    EnablePortInterrupt(*t.link, 1);
    t.wire->answersAfter[1] = Cat({B({0x06}), T(c.line), kEnd});
    EXPECT_EQ(ReceiveRecords(*t.link, 0x44, t.target, ImageArea{0, kRomSize - 1, true}), c.expected);
    EXPECT_EQ(t.wire->output, B({0x44}));
    ExpectRange(t.target, c.address, c.image);
  }
}

// The simulator refuses with NAK what it cannot take: a record whose checksum is off
// by the address's bit 7, a function area whose checksum byte is wrong.
TEST(WireBytes, ThePagerSimulatorRefusesBadAreas) {
  const struct {
    const char* name;
    Bytes command;
    Bytes records;
  } cases[] = {
      {"record checksum without bit 7 of the address", B({0x4E}), T(":020080005A5B49\r\n:00000001FF\r\n")},
      // 10 20 30 with A1 as the checksum byte: wire 4A 7A 6A FB, 0x2AE -> 0x52
      {"function checksum byte wrong", B({0x45}), T(":040180004A7A6AFB52\r\n:00000001FF\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PagerSim sim(WirePager());
    uint64_t now = 1000;
    Bytes answer;
    for (const Step& s : kConnect)
      for (uint8_t b : s.pc) sim.Receive(b, now += 1000);
    sim.TakeDue(now += 1'000'000, &answer);
    ASSERT_EQ(answer, B({0x06, 0x31, 0x06}));
    answer.clear();
    for (uint8_t b : Cat({c.command, c.records})) sim.Receive(b, now += 1000);
    sim.TakeDue(now += 1'000'000, &answer);
    EXPECT_EQ(answer, B({0x06, 0x15}));
    EXPECT_EQ(sim.Memory()[0x80], 0x00);
    EXPECT_EQ(sim.Memory()[0x183], 0x00);
  }
}

}  // namespace
}  // namespace korv::test

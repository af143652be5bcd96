// romtool read / write / verify: a pager over a serial port, through the program's own
// connection step, transfers and verification. One summary line on standard output
// when the job is done; the program's messages on standard error.
#include <cstdio>
#include <memory>
#include <optional>

#include "commands.h"
#include "link/transfers/program_pager.h"
#include "link/transfers/transfers.h"
#include "model/backups/image_backup.h"
#include "model/codec/encode.h"
#include "model/datafile/data_file.h"
#include "model/datafile/entry_setting.h"
#include "model/rommap/protocol_traits.h"
#include "pager_link.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace korv::romtool {

namespace {

// The password file read and the port opened for FILE.ROM's line settings. Null after
// the messages, with *status saying why.
std::unique_ptr<PagerSession> OpenPager(Context& context, const PagerArgs& args, LoadedModel& m, PagerStatus* status) {
  std::string password;
  if (!args.passwordFile.empty()) {
    std::optional<std::string> p = ReadPasswordFile(args.passwordFile);
    if (!p) {
      *status = kStatusFailed;
      return nullptr;
    }
    password = *p;
  }
  auto session = std::make_unique<PagerSession>(context, args, std::move(password));
  *status = session->Open(m.map);
  if (*status != kStatusDone) return nullptr;
  return session;
}

// OpenPager, then the pager connected. Null after the messages, with *status saying why.
std::unique_ptr<PagerSession> ConnectPager(Context& context, const PagerArgs& args, LoadedModel& m, bool forWrite,
                                           PagerStatus* status) {
  std::unique_ptr<PagerSession> session = OpenPager(context, args, m, status);
  if (session) *status = session->Connect(m.map, m.modelName, forWrite);
  if (*status != kStatusDone) return nullptr;
  return session;
}

Transfer TransferOf(PagerSession& session, LoadedModel& m) {
  return Transfer{session.link(), session.screens(), m.map, m.image, m.tables, MultiGroupEnabled(m.map)};
}

// What a summary line adds for a backup of what the pager held, and for one of the
// image a write sent, when they were kept.
std::string BackupNote(const std::string& path) { return path.empty() ? std::string() : "; backup " + path; }
std::string SentNote(const std::string& path) { return path.empty() ? std::string() : "; sent image " + path; }

// Read's passes into m.image, then (whatever decoding will say) the backup of what the
// pager held. The backup's path in *backup.
bool ReceiveAndKeep(Context& context, PagerSession& session, LoadedModel& m, std::string* backup) {
  Transfer t = TransferOf(session, m);
  if (WithPortEnabled(t, ReceiveAll) != OperationResult::Done) return false;
  *backup = KeepBackup(context.settings, m.modelName, BackupKind::Read, m.image, context.sink);
  return true;
}

// The command line parsed and FILE.ROM MODEL loaded and checked: kStatusDone, or the
// status to end with (after the messages).
PagerStatus Prepare(const Args& args, bool writeOptions, Context& context, PagerArgs& a, LoadedModel& m) {
  if (!ParsePagerArgs(args, writeOptions, a)) return kStatusUsage;
  context.ermesAddressForm = a.ermesAddressForm;  // --set values are typed in it
  return LoadCheckedModel(a.files[0], a.files[1], context, m) ? kStatusDone : kStatusFailed;
}

// What a value looks like on the terminal: printable ASCII as it is, other bytes as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') out += c;
    else out += FormatText("\\x%02X", b);
  }
  return out;
}

// The entries as the data file names them: one "KEY:VALUE" line each (headers left out).
std::optional<std::vector<std::string>> EntryLines(LoadedModel& m, MessageSink& sink) {
  DataFileModel model{m.map, m.modelName, &m.tables.flex};
  GroupBscIntoSlots(model);
  std::optional<std::vector<std::string>> lines = DataFileLines(model, sink);
  if (!lines) return std::nullopt;
  std::vector<std::string> entries;
  for (std::string& line : *lines)
    if (!line.empty() && line[0] != '[' && line.find(':') != std::string::npos) entries.push_back(std::move(line));
  return entries;
}

// Prints "KEY: old -> new" for every entry whose line differs; the count of them, or
// none when one of the two images does not decode (its message has been shown).
std::optional<int> PrintChanges(LoadedModel& before, LoadedModel& after, MessageSink& sink) {
  if (DecodeReceivedImage(before.map, before.image, before.tables, sink) != DecodeResult::Decoded ||
      DecodeReceivedImage(after.map, after.image, after.tables, sink) != DecodeResult::Decoded)
    return std::nullopt;
  std::optional<std::vector<std::string>> old = EntryLines(before, sink), now = EntryLines(after, sink);
  if (!old || !now || old->size() != now->size()) return std::nullopt;
  int changed = 0;
  for (size_t i = 0; i < old->size(); ++i) {
    const std::string& a = (*old)[i];
    const std::string& b = (*now)[i];
    if (a == b) continue;
    const size_t colon = a.find(':');
    const std::string key = a.substr(0, colon);
    std::string was = a.substr(colon + 1), is = b.substr(b.find(':') + 1);
    // A data file holds an ERMES address as its value whatever the form; the technician
    // who types it in another form reads it as the list shows it there.
    if (const EntryRef ref = FindSetting(before.map, key);
        before.map.ErmesAddressForm != 0 && TraitsOf(before.map).batchAddresses && ref.slot == kSlotAddress) {
      was = SettingText(before.map, before.tables, ref);
      is = SettingText(after.map, after.tables, ref);
    }
    std::printf("%s: %s -> %s\n", key.c_str(), Printable(was).c_str(), Printable(is).c_str());
    ++changed;
  }
  return changed;
}

// The areas a write sends, each only when the map defines it.
std::vector<ImageArea> WrittenAreas(const ImageAreas& areas, bool functionOnly) {
  std::vector<ImageArea> out;
  for (const ImageArea* a : {&areas.function, &areas.user, &areas.preform}) {
    if (a->defined && a->Size() > 0) out.push_back(*a);
    if (functionOnly) break;
  }
  return out;
}

// --dry-run: the pager's image read, the write's areas laid over it, both decoded and
// their entries compared. Nothing is sent but the reads.
PagerStatus DryRun(Context& context, PagerSession& session, const PagerArgs& args, const RomImage& written) {
  LoadedModel before;
  if (!LoadCheckedModel(args.files[0], args.files[1], context, before)) return kStatusFailed;
  std::string backup;
  if (!ReceiveAndKeep(context, session, before, &backup)) return kStatusFailed;

  LoadedModel after;
  if (!LoadCheckedModel(args.files[0], args.files[1], context, after)) return kStatusFailed;
  after.image.rom = before.image.rom;
  int bytes = 0;
  for (const ImageArea& a : WrittenAreas(written.areas, args.functionOnly)) {
    for (int i = a.first; i <= a.last; ++i) {
      const auto at = static_cast<size_t>(i);
      bytes += after.image.rom[at] != written.rom[at];
      after.image.rom[at] = written.rom[at];
    }
  }
  const std::optional<int> changed = PrintChanges(before, after, context.sink);
  if (!changed) {
    std::fprintf(stderr, "romtool: the entries cannot be compared; %d bytes would change\n", bytes);
    return kStatusFailed;
  }
  std::printf("dry run %s: %d entries (%d bytes) would change; nothing written%s\n", before.modelName.c_str(),
              *changed, bytes, BackupNote(backup).c_str());
  return kStatusDone;
}

// --set NAME=VALUE over the loaded values, each as its editor takes it. kStatusDone, or
// kStatusUsage after the names when one is unknown, kStatusFailed after the editor's
// message when it refuses a value; nothing has been sent either way.
PagerStatus ApplySettings(const PagerArgs& a, LoadedModel& m, Context& context) {
  SettingModel model{m.map, m.tables};
  for (const auto& [name, value] : a.settings) {
    std::string message;
    switch (ApplySetting(model, name, value, &message)) {
      case SettingResult::Ok:
        if (!message.empty()) context.sink.Message(kMsgOk, message);
        break;
      case SettingResult::UnknownName: {
        std::fprintf(stderr, "romtool: --set %s: %s; %s takes:\n", name.c_str(), message.c_str(),
                     m.modelName.c_str());
        for (const SettingName& n : SetNames(m.map))
          std::fprintf(stderr, "  %-12s %s\n", n.key.c_str(), Printable(n.display).c_str());
        return kStatusUsage;
      }
      case SettingResult::Refused:
        context.sink.Message(kMsgOk, message);
        std::fprintf(stderr, "romtool: --set %s=%s is refused; nothing sent\n", name.c_str(), value.c_str());
        return kStatusFailed;
    }
  }
  return kStatusDone;
}

}  // namespace

PagerStatus ReadPagerImage(Context& context, const PagerArgs& a, LoadedModel& m, std::string* backup) {
  PagerStatus status = kStatusDone;
  std::unique_ptr<PagerSession> session = ConnectPager(context, a, m, false, &status);
  if (!session) return status;
  return ReceiveAndKeep(context, *session, m, backup) ? kStatusDone : kStatusFailed;
}

int RunRead(const Args& args, Context& context) {
  PagerArgs a;
  LoadedModel m;
  PagerStatus status = Prepare(args, false, context, a, m);
  if (status != kStatusDone) return status;
  std::string backup;
  status = ReadPagerImage(context, a, m, &backup);
  if (status != kStatusDone) return status;
  if (!WriteImageFile(a.files[2], m.image)) return kStatusFailed;
  if (DecodeReceivedImage(m.map, m.image, m.tables, context.sink) != DecodeResult::Decoded) {
    std::fprintf(stderr, "romtool: %s holds the bytes read, but the map refuses their values\n", a.files[2].c_str());
    return kStatusFailed;
  }
  std::printf("read %s: %d bytes into %s%s\n", m.modelName.c_str(), kRomSize, a.files[2].c_str(),
              BackupNote(backup).c_str());
  return kStatusDone;
}

int RunVerify(const Args& args, Context& context) {
  PagerArgs a;
  LoadedModel m;
  PagerStatus status = Prepare(args, false, context, a, m);
  if (status != kStatusDone) return status;
  RomImage expected = m.image;
  if (!ReadImageFile(a.files[2], expected)) return kStatusFailed;
  std::unique_ptr<PagerSession> session = ConnectPager(context, a, m, false, &status);
  if (!session) return status;

  Transfer t = TransferOf(*session, m);
  std::vector<ImageDifference> differences;
  const OperationResult same =
      WithPortEnabled(t, [&](Transfer& tr) { return VerifyImage(tr, expected, &differences); });
  for (const ImageDifference& d : differences)
    std::fprintf(stderr, "romtool: 0x%03X is 0x%02X in %s, 0x%02X in the pager\n", d.address, d.expected,
                 a.files[2].c_str(), d.pager);
  if (!differences.empty()) {
    // The bytes in the words of the screens: the file's settings, then the pager's.
    RomImage held = expected;
    for (const ImageDifference& d : differences) held.rom[static_cast<size_t>(d.address)] = d.pager;
    if (const auto lines = ImageSettingDifferences(a.files[0], a.files[1], expected, held, context))
      for (const std::string& line : *lines) std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (same != OperationResult::Done) return kStatusFailed;
  std::printf("verify %s: the pager holds %s\n", m.modelName.c_str(), a.files[2].c_str());
  return kStatusDone;
}

int RunWrite(const Args& args, Context& context) {
  PagerArgs a;
  LoadedModel m;
  PagerStatus status = Prepare(args, true, context, a, m);
  if (status != kStatusDone) return status;
  const std::optional<std::string> input = ReadInputFile(a.files[2]);
  if (!input) return kStatusFailed;

  // Everything that can refuse the input does so before the pager is touched.
  const FileLook look = LookAtFile(*input);
  if (!IsWanted(a.files[2], look, Wanted::ImageOrDataFile)) return kStatusFailed;
  const bool dataFile = look.kind == FileKind::DataFile;
  if (dataFile) {
    context.sink.ignoreUnknown = a.ignoreUnknown;
    DataFileModel model{m.map, m.modelName, &m.tables.flex};
    std::string reason;
    if (ReportedDataFile(LoadSettingsFile(model, a.files[2], context.sink, &reason), a.files[2], reason, context) !=
        DataFileResult::Done)
      return kStatusFailed;
    GroupBscIntoSlots(model);
  } else {
    if (a.ignoreUnknown) {
      std::fprintf(stderr, "romtool: --ignore-unknown is for data files; %s is an image\n", a.files[2].c_str());
      return kStatusUsage;
    }
    // The image must be one of this model: it is refused unless it decodes as a read would.
    if (!ReadImageFile(a.files[2], m.image) ||
        DecodeReceivedImage(m.map, m.image, m.tables, context.sink) != DecodeResult::Decoded)
      return kStatusFailed;
  }

  status = ApplySettings(a, m, context);
  if (status != kStatusDone) return status;
  // Values changed by --set are encoded as the screens' write encodes them.
  const bool encode = dataFile || !a.settings.empty();

  if (a.dryRun) {
    RomImage written = m.image;
    if (encode &&
        EncodeForWrite(m.map, written, m.tables, MultiGroupEnabled(m.map), context.sink) != EncodeResult::Encoded)
      return kStatusFailed;
    StoreFunctionAreaChecksum(written);
    std::unique_ptr<PagerSession> session = ConnectPager(context, a, m, false, &status);
    if (!session) return status;
    return DryRun(context, *session, a, written);
  }

  std::unique_ptr<PagerSession> session = OpenPager(context, a, m, &status);
  if (!session) return status;
  const char* operation = a.functionOnly ? "Write-Function" : "Write-All";
  PagerJob job{session->link(), session->screens(), m.map, m.image, m.tables, m.modelName, context.settings};
  job.encode = encode;
  job.functionOnly = a.functionOnly;
  job.readFirst = a.readFirst;
  job.beforeFirstByte = [&](const ProgramOutcome& o) {
    // From the first byte sent until the write ends, an end signal leaves this behind;
    // on a terminal it replaces the progress line.
    const std::string clearLine = StandardErrorIsTerminal() ? "\r\033[K" : "";
    SetInterruptNotice(clearLine + StderrSink::Lines(InterruptedWriteLines(operation, o.heldBackup, o.sentBackup)));
  };
  const InterruptNoticeSignals signals;
  ProgramOutcome outcome;
  const ProgramResult result = ProgramPager(job, &outcome);
  SetInterruptNotice("");
  if (result != ProgramResult::Done) {
    session->SayWhyNotWritten(result);
    return kStatusFailed;
  }
  std::printf("write %s: %s written from %s%s%s\n", m.modelName.c_str(), a.functionOnly ? "function data" : "all data",
              a.files[2].c_str(), BackupNote(outcome.heldBackup).c_str(), SentNote(outcome.sentBackup).c_str());
  return kStatusDone;
}

}  // namespace korv::romtool

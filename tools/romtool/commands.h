#pragma once
// romtool commands. Each command is a function over its arguments (after the command
// name) and a context; it returns the process exit status. A command file declares
// its entry point here and adds one row to the table in main.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/codec/decode.h"
#include "model/datafile/data_file.h"
#include "model/image/image.h"
#include "model/rommap/reader.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/sink.h"

namespace korv::romtool {

// Message boxes of the program, printed on standard error; O.K. answers every box,
// but IGNORE the data file's "Load File Error" when ignoreUnknown is set. Status texts
// (what a transfer is doing) are shown only when standard error is a terminal.
class StderrSink : public MessageSink {
 public:
  MessageAnswer Message(MessageKind kind, std::string_view text) override;
  // What Message prints for each of the lines, as one text (for a notice that must be
  // written from a signal handler, where printing is not safe).
  static std::string Lines(const std::vector<std::string>& lines);
  MessageAnswer MessageWithReason(MessageKind kind, std::string_view text, std::string_view reason) override;
  void BeginWait(std::string_view text) override;
  void EndWait() override {}
  int count = 0;               // messages shown so far
  bool ignoreUnknown = false;  // romtool write --ignore-unknown
};

struct Context {
  Settings settings;  // from the environment
  StderrSink sink;
  uint16_t ermesAddressForm = 0;  // --ermes-form, as korvandel -H: 0 STD, 1 TOKYO; set before a map is loaded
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

// model_files.cpp: what the commands over a map, a model and image files share.
struct LoadedModel {
  RomMap map;
  RomImage image;  // erased (0xFF) over the map's areas until an image is read
  CodecTables tables;
  std::string modelName;  // as the map names it
};
// --ermes-form WORD at args[i] (i moved past the word) into *form: the address forms
// korvandel -H takes. False after a line on standard error.
bool ParseErmesFormOption(const Args& args, size_t& i, uint16_t* form);
// Reader options of a run: the settings' default password and the ERMES address form,
// no -D request.
RomMapOptions MapOptions(const Context& context);
// FILE.ROM loaded with every check after loading and the row of MODEL found. False
// after a message (the map's on standard error, a missing model's as romtool's own).
bool LoadModel(const std::string& mapPath, const std::string& model, Context& context, LoadedModel& out);
// The protocol's start checks as the program runs them once a map has loaded.
bool PassesStartChecks(RomMap& map, RomImage& image, CodecTables& tables, Context& context);
// The result of a data-file save or load of path, its open failure told as the screen
// tells it, then with the system's reason.
DataFileResult ReportedDataFile(DataFileResult result, const std::string& path, const std::string& reason, Context& context);
// LoadModel, then the start checks.
bool LoadCheckedModel(const std::string& mapPath, const std::string& model, Context& context, LoadedModel& out);
// Whole files in and out; false/none after romtool's own message on standard error.
std::optional<std::string> ReadInputFile(const std::string& path);
bool WriteOutputFile(const std::string& path, std::string_view bytes, NewFileMode mode = NewFileMode::Shared);
bool WriteImageFile(const std::string& path, const RomImage& image);

// What a file given on the command line looks like, from its bytes: a data file (its
// first line the format's "[SYSTEM]"), a ROM map (a map's own sections), an image
// (exactly 512 bytes of anything else) or none of them.
enum class FileKind { Image, DataFile, RomMap, Other };
struct FileLook {
  FileKind kind = FileKind::Other;
  size_t size = 0;
  // "a 512-byte image", "a data file (PAGING_SYSTEM :POCSAG, MODELNAME :KP-100)",
  // "a ROM map (PAGING_SYSTEM:POCSAG)", "a file of 300 bytes".
  std::string description;
};
FileLook LookAtFile(std::string_view bytes);
// The kinds a command takes in an argument.
enum class Wanted { Image, DataFile, ImageOrDataFile, RomMap };
// Whether `look` is what is wanted; false after romtool's message that names the file,
// what it looks like and what was wanted (a wrong size with the size an image has).
bool IsWanted(const std::string& path, const FileLook& look, Wanted wanted);
// An image file: exactly 512 bytes, nothing else. False after the message.
bool ReadImageFile(const std::string& path, RomImage& image);
// A map as every command loads one: an image or a data file named instead is refused
// by what it looks like; anything else goes to the reader, which says what is wrong.
bool LoadMapFile(const std::string& path, RomMapOptions& options, Context& context, RomMap& map);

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

// lint_command.cpp
int RunLint(const Args& args, Context& context);

// pager_commands.cpp: over the link to a pager.
int RunRead(const Args& args, Context& context);
int RunWrite(const Args& args, Context& context);
int RunVerify(const Args& args, Context& context);

// batch_command.cpp: a plan of pagers over one or more ports.
int RunBatch(const Args& args, Context& context);

// settings_commands.cpp: settings as the screens show them, and the serial devices.
int RunDiff(const Args& args, Context& context);
int RunExport(const Args& args, Context& context);
int RunPorts(const Args& args, Context& context);
// "Section / Label: A -> B" for each setting the two images of MODEL hold otherwise
// (each decoded as a read decodes it); none after the message of one that does not.
std::optional<std::vector<std::string>> ImageSettingDifferences(const std::string& mapPath, const std::string& model,
                                                                const RomImage& a, const RomImage& b,
                                                                Context& context);

}  // namespace korv::romtool

#pragma once
// The data file: the settings of one pager (addresses or capcodes, function data,
// frequency data) as scrambled text lines, to be loaded into a pager of the same model
// later. Model logic only: messages go through the sink, nothing here draws.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sink.h"

namespace korv {

struct RomMap;
struct FlexTables;

// The model a data file is written from or loaded into.
struct DataFileModel {
  RomMap& map;
  std::string_view modelName;  // the model chosen at start-up
  FlexTables* flex = nullptr;  // FLEX models: FRAME, PHASE, TYPE, TONE, GRP_F, BSC
};

// A stored line, CR LF included, holds at most this many bytes.
inline constexpr size_t kDataFileLineLimit = 512;

enum class [[nodiscard]] DataFileResult {
  Done,        // 1
  Stopped,     // 0: cancelled or failed; the reason has been shown
  CannotOpen,  // -1: the file could not be created or read; nothing shown yet
};
// What the caller shows for CannotOpen.
inline constexpr std::string_view kTextCannotOpenInputFile = "Cannot open input file.";

// Writes the data file at path: a DataFileResult. The file appears under its name
// only when complete; an earlier file of that name is kept until then. For a CapcodeE
// model the caller first propagates the group BSC values.
// *reason (when given) gets the system's reason when the file cannot be written.
DataFileResult SaveDataFile(const DataFileModel& model, const std::string& path, MessageSink& sink,
                            std::string* reason = nullptr);

// Reads the data file at path into the model: a DataFileResult. All or nothing: only a
// file that reaches its "[END]" line with no stopping error changes the model; an
// empty, cut-off or stopped file leaves it as it was.
// *reason (when given) gets the system's reason when the file cannot be read (it is
// refused unless it is a regular file: a FIFO would never end).
DataFileResult LoadDataFile(DataFileModel& model, const std::string& path, MessageSink& sink,
                            std::string* reason = nullptr);
// The same over the file's bytes (tests, fuzzing).
DataFileResult LoadDataFileBytes(DataFileModel& model, std::string_view bytes, MessageSink& sink);

// The lines of the data file SaveDataFile would write, in their plain form (no line
// ends); nullopt after the message of an entry without a value.
std::optional<std::vector<std::string>> DataFileLines(const DataFileModel& model, MessageSink& sink);

// A load as the main screen's LOAD does it: the file, then for a CapcodeE FLEX model
// each set slot's BSC back to its group. A DataFileResult, as LoadDataFile gives it.
DataFileResult LoadSettingsFile(DataFileModel& model, const std::string& path, MessageSink& sink,
                                std::string* reason = nullptr);
// Before a write or a save of a CapcodeE FLEX model: each slot takes its group's BSC.
// Nothing for other models.
void GroupBscIntoSlots(const DataFileModel& model);

// After a load into a CapcodeE model: each set capcode slot gives its BSC back to the
// group its GRP_F names.
void TakeGroupBscFromSlots(const RomMap& map, FlexTables& flex);

}  // namespace korv

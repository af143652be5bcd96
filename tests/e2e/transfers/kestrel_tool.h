#pragma once
// KESTREL's first model in a real terminal: the map alone in a scratch directory,
// pagersim from the map's defaults on a pseudo-terminal, korvandel in tmux on it with
// its backups in the scratch directory.
//
//   KestrelTool tool;
//   ASSERT_TRUE(tool.Start("-W2"));
//   ASSERT_TRUE(tool.ToConnectScreen());
//   ASSERT_TRUE(Play(tool.term, {{TermStep::Keys, "Enter", "F1  Read"}}));
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"

namespace korv::test {

struct KestrelTool {
  TempDir tmp{"korv_e2e_transfers"};
  std::filesystem::path map = tmp.path / "KESTREL.ROM";
  std::filesystem::path backups = tmp.path / "backups";
  PagersimProcess sim;
  TmuxSession term{"korv_e2e_transfers"};

  // korvandel with `options` (and the port device, when given, instead of the pager's;
  // else pagersim with `simOptions` besides the map and model).
  bool Start(const std::string& options, const std::string& port = "", std::vector<std::string> simOptions = {}) {
    namespace fs = std::filesystem;
    if (tmp.path.empty()) return false;
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM", map);
    simOptions.insert(simOptions.begin(), {"--map", map.string(), "--model", "KP-100"});
    if (port.empty() && !sim.Start(KORV_PAGERSIM, simOptions)) return false;
    return term.Start(RestoreReport("TERM=xterm KORVANDEL_BACKUP_DIR=" + ShellQuote(backups.string()) +
                                    " KORVANDEL_COM1=" + ShellQuote(port.empty() ? sim.Terminal() : port) + " " +
                                    ShellQuote(KORV_KORVANDEL) + " " + options),
                      tmp.path.string());
  }

  // The map from the picker and the model, up to the connect screen's key.
  bool ToConnectScreen() const {
    std::string screen;
    if (!term.WaitFor("KESTREL.ROM    ", &screen)) {
      ADD_FAILURE() << screen;
      return false;
    }
    return Play(term, {{TermStep::Keys, "Down Enter", "KP-100"}, {TermStep::Keys, "Enter", "HIT ANY KEY"}});
  }
};

}  // namespace korv::test

#pragma once
// A real terminal for end-to-end tests: a detached tmux session on a private server,
// 80 x 25 unless told otherwise, with a UTF-8 locale. Keys go in with send-keys, the
// screen comes back with capture-pane. The server ends with the object.
//
//   TmuxSession t;
//   if (!t.Start(RestoreReport(ShellQuote(binary)), dir)) GTEST_SKIP() << "no terminal";
//   ASSERT_TRUE(t.WaitFor("Filename"));
//   t.Keys("Escape");
//   ExpectTerminalRestored(t, 0);
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace korv::test {

// What a shell command prints on its standard output (and error, with 2>&1 in it).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// s as one word for the shell.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The locale every session's program runs with, and tmux itself.
inline constexpr const char* kTerminalLocale = "C.UTF-8";

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& tag = "korv")
      : socket_(tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++Counter())) {}
  ~TmuxSession() { Tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // One tmux command on this session's server; its output.
  std::string Tmux(const std::string& args) const {
    return CommandOutput(std::string("LC_ALL=") + kTerminalLocale + " tmux -u -L " + socket_ + " " + args + " 2>&1");
  }

  // Starts `shellCommand` (run by sh, with the UTF-8 locale) in dir at cols x rows.
  // False when tmux could not start a session here.
  bool Start(const std::string& shellCommand, const std::string& dir = "", int cols = 80, int rows = 25) const {
    std::string args = "new-session -d -s k -x " + std::to_string(cols) + " -y " + std::to_string(rows);
    if (!dir.empty()) args += " -c " + ShellQuote(dir);
    const std::string locale =
        std::string("export LANG=") + kTerminalLocale + " LC_ALL=" + kTerminalLocale + "; ";
    // A server still ending after its last session was killed can lose the first try.
    for (int attempt = 0; attempt < 3; ++attempt) {
      Tmux(args + " " + ShellQuote(locale + shellCommand));
      if (Running()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  bool Running() const { return Tmux("has-session -t k && echo up").find("up") != std::string::npos; }

  std::string Screen() const { return Tmux("capture-pane -p -t k"); }
  // The screen with lines the terminal wrapped joined again (plain text, not cells).
  std::string JoinedScreen() const { return Tmux("capture-pane -p -J -t k"); }
  // tmux key names ("Escape", "Down", "F10", "C-c"), separated by blanks.
  void Keys(const std::string& keys) const { Tmux("send-keys -t k " + keys); }
  // Text typed as it stands.
  void Type(const std::string& text) const { Tmux("send-keys -t k -l " + ShellQuote(text)); }
  // A tmux format of the pane ("#{alternate_on}", "#{pane_pid}"), without the line end.
  std::string Format(const std::string& format) const {
    std::string out = Tmux("display-message -p -t k " + ShellQuote(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // Polls the screen until it shows text; the last screen seen in *seen.
  bool WaitFor(const std::string& text, std::string* seen = nullptr,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return WaitForScreen({text}, {}, seen, limit);
  }

  // Waits for `wait` on the screen, then types `keys`; false (the last screen in *seen)
  // when it never shows.
  bool WaitThenKeys(const std::string& wait, const std::string& keys, std::string* seen) const {
    if (!WaitFor(wait, seen)) return false;
    Keys(keys);
    return true;
  }

  // Polls the screen until a capture satisfies `shows`; the last screen seen in *seen.
  bool WaitUntil(const std::function<bool(const std::string&)>& shows, std::string* seen = nullptr,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::string s = Screen();
      if (seen) *seen = s;
      if (shows(s)) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Until one capture shows every text of `all` and none of `none`: a program draws a
  // screen in more than one write, and a capture can fall between them.
  bool WaitForScreen(std::initializer_list<std::string> all, std::initializer_list<std::string> none = {},
                     std::string* seen = nullptr, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return WaitUntil(
        [&](const std::string& s) {
          for (const std::string& text : all)
            if (s.find(text) == std::string::npos) return false;
          for (const std::string& text : none)
            if (s.find(text) != std::string::npos) return false;
          return true;
        },
        seen, limit);
  }

  // Polls a tmux format of the pane (see Format) until it reads `value`.
  bool WaitForFormat(const std::string& format, const std::string& value,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (Format(format) == value) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
  std::string socket_;
};

// programCommand followed by what ExpectTerminalRestored reads: the exit status and the
// terminal modes left behind; the shell then stays so the pane can be read. The shell
// outlives a Ctrl-C meant for the program (a trap, not an ignored signal, which the
// program would inherit).
inline std::string RestoreReport(const std::string& programCommand) {
  return "trap : INT; " + programCommand +
         "; echo KORV_EXIT=$?; echo KORV_MODES: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e -echo -e icanon "
         "-e -icanon) END; sleep 60";
}

// After a program started with RestoreReport has ended with `status`: echo and line
// mode are back, the alternate screen is left (so `goneText`, a text only the program
// shows, is gone) and the cursor is visible.
inline void ExpectTerminalRestored(const TmuxSession& t, int status, const std::string& goneText = "") {
  std::string screen;
  ASSERT_TRUE(t.WaitFor("KORV_EXIT=" + std::to_string(status) + "\n", &screen)) << screen;
  ASSERT_TRUE(t.WaitFor(" END", &screen)) << screen;
  const std::string modes = screen.substr(screen.find("KORV_MODES:"));
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo"), std::string::npos) << modes;
  if (!goneText.empty()) {
    EXPECT_EQ(screen.find(goneText), std::string::npos) << screen;
  }
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
  EXPECT_EQ(t.Format("#{cursor_flag}"), "1");
}

// One step of the technician's session: keys (tmux key names) or text typed as it
// stands, then what the screen must come to show ("" for nothing to wait for).
struct TermStep {
  enum Kind { Keys, Type } kind;
  std::string input;
  std::string shows;
  std::chrono::seconds limit = std::chrono::seconds(20);
};

// Runs the steps; false (with the screen in the failure) at the first one whose text
// does not appear in time.
inline bool Play(const TmuxSession& t, std::initializer_list<TermStep> steps) {
  for (const TermStep& step : steps) {
    if (step.kind == TermStep::Keys) t.Keys(step.input);
    else t.Type(step.input);
    std::string screen;
    if (step.shows.empty() || t.WaitFor(step.shows, &screen, step.limit)) continue;
    ADD_FAILURE() << "after \"" << step.input << "\" waited for \"" << step.shows << "\"; the screen shows:\n" << screen;
    return false;
  }
  return true;
}

}  // namespace korv::test

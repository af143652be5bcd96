#pragma once
// Where the model, codec and link report to the user. The screen implements it with
// message and wait boxes; romtool and tests implement it headless. Texts arrive
// already formatted, exactly as the user is to read them.
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// What a read, a data-file save or load and a new password end with when they succeed.
inline constexpr std::string_view kTextSuccessful = "Successful";

// Second-button kinds of a message box; the first button is always "O.K.".
enum MessageKind : int { kMsgOk = 0, kMsgCancel = 1, kMsgIgnore = 2, kMsgRetry = 3, kMsgQuit = 4, kMsgAbort = 5 };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A modal message: 1 for O.K., 0 for the second button.
  virtual int Message(MessageKind kind, std::string_view text) = 0;
  // The same message with why it came (a line, a key). A box shows the message's own
  // text only; headless sinks print the reason on the line after it.
  virtual int MessageWithReason(MessageKind kind, std::string_view text, std::string_view reason) {
    (void)reason;
    return Message(kind, text);
  }
  // A status text that stays up while an operation runs; EndWait takes it down.
  virtual void BeginWait(std::string_view text) = 0;
  virtual void EndWait() = 0;
  // A status text that stays up until the user presses a key. Headless sinks have no
  // key to wait for: the text comes and goes.
  virtual void Notice(std::string_view text) {
    BeginWait(text);
    EndWait();
  }
};

// Headless sink: records every message and answers with a fixed choice.
class RecordingSink : public MessageSink {
 public:
  explicit RecordingSink(int answer = 1) : answer_(answer) {}
  int Message(MessageKind kind, std::string_view text) override {
    messages.emplace_back(text);
    kinds.push_back(kind);
    return answer_;
  }
  int MessageWithReason(MessageKind kind, std::string_view text, std::string_view reason) override {
    reasons.emplace_back(reason);
    return Message(kind, text);
  }
  void BeginWait(std::string_view text) override { waits.emplace_back(text); ++openWaits; }
  void EndWait() override { if (openWaits > 0) --openWaits; }
  void Notice(std::string_view text) override { notices.emplace_back(text); }
  void SetAnswer(int answer) { answer_ = answer; }

  std::vector<std::string> messages;
  std::vector<int> kinds;
  std::vector<std::string> reasons;  // of the messages that came with one, in order
  std::vector<std::string> waits;
  std::vector<std::string> notices;
  int openWaits = 0;

 private:
  int answer_;
};

}  // namespace korv

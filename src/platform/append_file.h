#pragma once
// A log that only ever grows by whole lines, for jobs that must leave a true record
// however they end: each line goes to the file in one write on a descriptor opened for
// appending, so a line is never half written, and lines of several threads never mix.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korv {

class AppendFile {
 public:
  // Opens path for appending, made private to the user (0600) when it is new. Never
  // through a symbolic link, and only a regular file (a FIFO or a device is refused
  // without waiting on it). Null with the reason ("<path>: <why>").
  static std::unique_ptr<AppendFile> Open(const std::string& path, std::string* why);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Takes the file for this object alone (an advisory lock, let go when it is closed),
  // so that two jobs never append to one log; false with "<path>: in use by another
  // program" when another holds it.
  bool Lock(std::string* why);
  // What the file holds now, read through the open descriptor; none with the reason.
  std::optional<std::string> Content(std::string* why) const;
  // Adds text (one or more whole lines) in one write and flushes it to the disk. False
  // with the reason when the system took none or only part of it.
  bool Append(std::string_view text, std::string* why);

  const std::string& Path() const { return path_; }

 private:
  AppendFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace korv

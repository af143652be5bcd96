#pragma once
// File modes as a test looks at them: the permission bits of a path (not through a
// link), and the umask of the process for the life of an object.
#include <sys/stat.h>

#include <filesystem>

namespace korv::test {

// 07777 when there is nothing at the path.
inline mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

class UmaskAs {
 public:
  explicit UmaskAs(mode_t mask) : saved_(umask(mask)) {}
  ~UmaskAs() { umask(saved_); }
  UmaskAs(const UmaskAs&) = delete;
  UmaskAs& operator=(const UmaskAs&) = delete;

 private:
  mode_t saved_;
};

}  // namespace korv::test

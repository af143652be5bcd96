// The serial devices named to a technician whose port would not open, and the reason
// given for a device the user may not open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/serial_port.h"
#include "support/pagersim_process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

TEST(SerialDevicesPresent, ByIdLinksFirstThenTheTtysInNaturalOrder) {
  test::TempDir dev("korv_dev");
  ASSERT_FALSE(dev.path.empty());
  for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyS1", "ttyS0", "ttyACM0", "tty0", "ttyprintk", "ttyS", "null",
                        "ttyUSB1x"})
    std::ofstream(dev.path / n) << "";
  fs::create_directories(dev.path / "serial" / "by-id");
  fs::create_symlink("../../ttyUSB2", dev.path / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2-if00-port0");
  const std::string d = dev.path.string();
  const std::vector<std::string> want = {
      d + "/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0 -> " + fs::canonical(dev.path / "ttyUSB2").string(),
      d + "/ttyACM0", d + "/ttyS0", d + "/ttyS1", d + "/ttyUSB2", d + "/ttyUSB10"};
  EXPECT_EQ(SerialDevicesPresent(d), want);
}

TEST(SerialDevicesPresent, NoneThere) {
  test::TempDir dev("korv_dev");
  EXPECT_TRUE(SerialDevicesPresent(dev.path.string()).empty());
  EXPECT_TRUE(SerialDevicesPresent((dev.path / "missing").string()).empty());
}

// What OpenSerialDevice tells a user that the mode keeps out of `device`, opened in a
// child process. Run as root, the child drops to nobody:nogroup without supplementary
// groups (neither the owner of a file root made nor in its group); otherwise it is the
// user running the test, who owns the files the test made. "" when it could not run.
std::string RefusalSeenByAnUnprivilegedUser(const fs::path& device) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(out[0]);
    std::string why = "opened";
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const group* nogroup = getgrnam("nogroup");
      const uid_t uid = nobody ? nobody->pw_uid : 65534;
      const gid_t gid = nogroup ? nogroup->gr_gid : 65534;
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0)
        why = std::string("cannot drop privileges: ") + std::strerror(errno);
    }
    std::string reason;
    if (why == "opened" && !OpenSerialDevice(device.string(), &reason)) why = reason;
    const ssize_t n = write(out[1], why.data(), why.size());
    _exit(n == static_cast<ssize_t>(why.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string why;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) why.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? why : std::string();
}

TEST(PermissionReason, SaysWhoTheModeLetsOpenTheDevice) {
  test::TempDir dir("korv_dev");
  ASSERT_FALSE(dir.path.empty());
  // The unprivileged child must reach the devices.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  const fs::path device = dir.path / "ttyUSB0";
  std::ofstream(device) << "";
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  const passwd* owner = getpwuid(st.st_uid);
  const group* g = getgrgid(st.st_gid);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(g, nullptr);
  const std::string ownerOnly = std::string("permission denied (only its owner '") + owner->pw_name + "' may open it)";
  const std::string joinGroup =
      std::string("permission denied (the device belongs to group '") + g->gr_name + "'; is the user in it?)";
  const std::string everyone = "permission denied (though its mode lets every user read and write it)";
  const std::string nobody = "permission denied (its mode lets no user read and write it)";
  const struct {
    mode_t mode;
    std::string reason;
  } cases[] = {
      {0600, ownerOnly},  // root's crw------- device
      {0640, ownerOnly},  // the group may only read
      {0620, ownerOnly},  // the group may only write
      {0604, ownerOnly},  // everyone may only read
      {0660, joinGroup},  // crw-rw---- root:dialout
      {0060, joinGroup},  // not even the owner, but the group may
      {0666, everyone},   // refused by something other than the mode
      {0606, everyone},
      {0000, nobody},
      {0400, nobody},
  };
  // Who the child is: a user the "other" bits apply to (root's run), or the owner.
  const bool asOther = geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << c.mode);
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    EXPECT_EQ(PermissionReason(device.string()), c.reason);
    const mode_t rw = asOther ? (S_IROTH | S_IWOTH) : (S_IRUSR | S_IWUSR);
    const bool refused = (c.mode & rw) != rw;
    // A plain file that opens is no serial device: the mode let the child in.
    EXPECT_EQ(RefusalSeenByAnUnprivilegedUser(device), refused ? c.reason : "not a serial device");
  }
  // Nothing to look at: the usual advice.
  EXPECT_EQ(PermissionReason((dir.path / "gone").string()), "permission denied (is the user in the dialout group?)");
}

}  // namespace
}  // namespace korv

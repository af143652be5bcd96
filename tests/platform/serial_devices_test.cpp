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
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// The UART type sysfs gives a ttyS name (0: no UART behind it).
void SetUartType(const fs::path& sys, const std::string& name, const char* type) {
  fs::create_directories(sys / "class" / "tty" / name);
  std::ofstream(sys / "class" / "tty" / name / "type") << type << "\n";
}

TEST(SerialDevicesPresent, ByIdLinksFirstThenTheTtysInNaturalOrder) {
  test::TempDir dev("korv_dev");
  test::TempDir sys("korv_sys");
  ASSERT_FALSE(dev.path.empty());
  for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyS1", "ttyS0", "ttyACM0", "tty0", "ttyprintk", "ttyS", "null",
                        "ttyUSB1x", "ttyS4", "ttyS5"})
    std::ofstream(dev.path / n) << "";
  fs::create_directories(dev.path / "serial" / "by-id");
  fs::create_symlink("../../ttyUSB2", dev.path / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2-if00-port0");
  // ttyS0 and ttyS1 have UARTs (16550A is type 4), ttyS4 and ttyS5 none; sysfs says
  // nothing of the others, which are kept.
  SetUartType(sys.path, "ttyS0", "4");
  SetUartType(sys.path, "ttyS1", "1");
  SetUartType(sys.path, "ttyS4", "0");
  SetUartType(sys.path, "ttyS5", "0");
  const std::string d = dev.path.string();
  const std::vector<std::string> want = {
      d + "/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0 -> " + fs::canonical(dev.path / "ttyUSB2").string(),
      d + "/ttyACM0", d + "/ttyS0", d + "/ttyS1", d + "/ttyUSB2", d + "/ttyUSB10"};
  EXPECT_EQ(SerialDevicesPresent(d, sys.path.string()), want);
  fs::remove_all(sys.path / "class");
  std::vector<std::string> unknown = want;
  unknown.insert(unknown.begin() + 4, {d + "/ttyS4", d + "/ttyS5"});
  EXPECT_EQ(SerialDevicesPresent(d, sys.path.string()), unknown);
}

TEST(SerialDevicesPresent, NoneThere) {
  test::TempDir dev("korv_dev");
  EXPECT_TRUE(SerialDevicesPresent(dev.path.string(), dev.path.string()).empty());
  EXPECT_TRUE(SerialDevicesPresent((dev.path / "missing").string(), dev.path.string()).empty());
}

// A machine with pseudo-terminals and the console alone, its legacy ttyS names without
// a UART: nothing to list, and the listing says so.
TEST(ScanSerialPorts, PtysOnly) {
  test::TempDir dev("korv_dev");
  test::TempDir sys("korv_sys");
  fs::create_directories(dev.path / "pts");
  for (const char* n : {"ptmx", "pts/0", "pts/1", "tty", "tty0", "console", "ttyS0", "ttyS1", "ttyS2", "ttyS3"})
    std::ofstream(dev.path / n) << "";
  for (const char* n : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) SetUartType(sys.path, n, "0");
  EXPECT_TRUE(ScanSerialPorts(dev.path.string(), sys.path.string()).empty());
  const SerialPortListing listing = ListSerialPorts(dev.path.string(), sys.path.string());
  EXPECT_FALSE(listing.any);
  EXPECT_EQ(listing.text,
            "no serial devices found (/dev/serial/by-id, /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*)\n");
}

// The scan as another user sees it: a child that has dropped root (when the test runs
// as root, who may open everything) writes its listing into a pipe.
std::string ListingAsUnprivileged(const std::string& dev, const std::string& sys) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string text = ListSerialPorts(dev, sys).text;
    const ssize_t n = write(fds[1], text.data(), text.size());
    _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "child failed";
}

TEST(ScanSerialPorts, ADeviceWithoutPermissionSaysWhy) {
  test::TempDir dev("korv_dev");
  test::TempDir sys("korv_sys");
  fs::permissions(dev.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path closed = dev.path / "ttyUSB0", open = dev.path / "ttyUSB1";
  std::ofstream(closed) << "";
  std::ofstream(open) << "";
  chmod(closed.c_str(), 0600);  // its owner alone; the unprivileged user is none of its group
  chmod(open.c_str(), 0666);
  EXPECT_EQ(ListingAsUnprivileged(dev.path.string(), sys.path.string()),
            closed.string() + ": " + PermissionReason(closed.string()) + "\n" + open.string() + ": free\n");
}

// The lock OpenSerialDevice takes: while the tool holds the device, the scan says it is
// in use; once it lets go, it is free. The device is a pseudo-terminal linked into the
// tree, as a by-id link leads to a ttyUSB.
TEST(ScanSerialPorts, ADeviceHeldByTheTool) {
  test::TempDir dev("korv_dev");
  test::TempDir sys("korv_sys");
  std::string why;
  const std::unique_ptr<PseudoTerminal> pty = OpenPseudoTerminal(&why);
  ASSERT_NE(pty, nullptr) << why;
  const fs::path device = dev.path / "ttyUSB0";
  fs::create_symlink(pty->PeerPath(), device);
  {
    const std::unique_ptr<ByteLine> held = OpenSerialDevice(device.string(), &why);
    ASSERT_NE(held, nullptr) << why;
    const std::vector<SerialPortState> ports = ScanSerialPorts(dev.path.string(), sys.path.string());
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].access, PortAccess::Held);
    EXPECT_EQ(SerialPortLine(ports[0]), device.string() + ": in use by another program");
    // The scan let go of what it opened: the holder keeps the device to itself.
    EXPECT_EQ(OpenSerialDevice(device.string(), &why), nullptr);
    EXPECT_EQ(why, "in use by another program");
  }
  const std::vector<SerialPortState> ports = ScanSerialPorts(dev.path.string(), sys.path.string());
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(SerialPortLine(ports[0]), device.string() + ": free");
  // A free device opens for the tool after the scan.
  EXPECT_NE(OpenSerialDevice(device.string(), &why), nullptr) << why;
}

// A by-id link names the device it leads to; a link that leads nowhere says so.
TEST(ScanSerialPorts, ByIdLinks) {
  test::TempDir dev("korv_dev");
  test::TempDir sys("korv_sys");
  std::ofstream(dev.path / "ttyACM0") << "";
  fs::create_directories(dev.path / "serial" / "by-id");
  const fs::path good = dev.path / "serial" / "by-id" / "usb-Pager_Cradle-if00";
  const fs::path gone = dev.path / "serial" / "by-id" / "usb-Unplugged-if00";
  fs::create_symlink("../../ttyACM0", good);
  fs::create_symlink("../../ttyACM9", gone);
  const std::vector<SerialPortState> ports = ScanSerialPorts(dev.path.string(), sys.path.string());
  ASSERT_EQ(ports.size(), 3u);
  const std::string acm = fs::canonical(dev.path / "ttyACM0").string();
  EXPECT_EQ(SerialPortLine(ports[0]), good.string() + " -> " + acm + ": free");
  EXPECT_EQ(SerialPortLine(ports[1]), gone.string() + ": no such device");
  EXPECT_EQ(SerialPortLine(ports[2]), (dev.path / "ttyACM0").string() + ": free");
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

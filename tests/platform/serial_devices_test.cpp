// The serial devices named to a technician whose port would not open, and the reason
// given for a device the user may not open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Ordinary files will do, as the listing goes by name. tty0, ttyprintk, null, the unnumbered
  // ttyS and ttyUSB1x with its trailing letter must be left out.
  for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyS1", "ttyS0", "ttyACM0", "tty0", "ttyprintk", "ttyS", "null",
                        "ttyUSB1x"})
    std::ofstream(dev.path / n) << "";
  fs::create_directories(dev.path / "serial" / "by-id");
  fs::create_symlink("../../ttyUSB2", dev.path / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2-if00-port0");
  const std::string d = dev.path.string();
  // Numbers are compared by value, so ttyUSB2 precedes ttyUSB10, which a plain text sort would
  // reverse. The linked device is also listed under its own name.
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

TEST(PermissionReason, NamesTheGroupThatOwnsTheDevice) {
  test::TempDir dir("korv_dev");
  const fs::path device = dir.path / "ttyUSB0";
  std::ofstream(device) << "";
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  // The expected name comes from the file itself, since the group of a new file depends on who
  // runs the test.
  const group* g = getgrgid(st.st_gid);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PermissionReason(device.string()),
            std::string("permission denied (the device belongs to group '") + g->gr_name + "'; is the user in it?)");
  // A device that cannot be examined has no known group, so the text falls back to dialout.
  EXPECT_EQ(PermissionReason((dir.path / "gone").string()), "permission denied (is the user in the dialout group?)");

  // Root is not stopped by mode 0, so the open below would not fail for lack of permission.
  if (geteuid() == 0) GTEST_SKIP() << "root opens every device";
  chmod(device.c_str(), 0);
  std::string why;
  EXPECT_EQ(OpenSerialDevice(device.string(), &why), nullptr);
  EXPECT_EQ(why, PermissionReason(device.string()));
}

}  // namespace
}  // namespace korv

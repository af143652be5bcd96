#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

// Bit rates outside the termios table go through the kernel's termios2 interface,
// where the architecture uses the generic layout.
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || \
                           defined(__riscv))
#define KORV_CUSTOM_RATES 1
#else
#define KORV_CUSTOM_RATES 0
#endif

namespace korv {

namespace {

#if KORV_CUSTOM_RATES
// Has to match the kernel's own structure field by field, since ioctl copies it as raw memory.
struct KernelTermios2 {
  tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
  speed_t c_ispeed, c_ospeed;
};
// The request number includes the size of the structure, so a changed field size would make a
// different request.
constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kBaudBits = 0x100F;  // CBAUD
constexpr tcflag_t kOtherRate = 0x1000;  // BOTHER
constexpr int kInputBaudShift = 16;      // IBSHIFT

// Reads the current settings, changes the rate alone and writes them back, so the framing and raw
// mode Configure has just set survive.
bool SetCustomRate(int fd, long rate) {
  KernelTermios2 t{};
  if (ioctl(fd, kGetTermios2, &t) != 0) return false;
  // The input rate has its own copy of the rate bits 16 places higher; both copies are cleared and
  // set so that the two directions run at the same rate.
  t.c_cflag &= ~(kBaudBits | (kBaudBits << kInputBaudShift));
  t.c_cflag |= kOtherRate | (kOtherRate << kInputBaudShift);
  t.c_ispeed = static_cast<speed_t>(rate);
  t.c_ospeed = static_cast<speed_t>(rate);
  return ioctl(fd, kSetTermios2, &t) == 0;
}

// 0 when the kernel refuses the request; PeerBitRate then falls back to the termios table.
long CurrentRate(int fd) {
  KernelTermios2 t{};
  return ioctl(fd, kGetTermios2, &t) == 0 ? static_cast<long>(t.c_ospeed) : 0;
}
#endif

constexpr long kHighestRate = 4000000;

struct RateRow {
  long rate;
  speed_t speed;
};
constexpr RateRow kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
#endif
};

// Leaves *speed alone when the table lacks the rate; Configure relies on this for its preset
// value.
bool SpeedFor(long rate, speed_t* speed) {
  for (const RateRow& row : kRates)
    if (row.rate == rate) {
      *speed = row.speed;
      return true;
    }
  return false;
}

long RateFor(speed_t speed) {
  for (const RateRow& row : kRates)
    if (row.speed == speed) return row.rate;
  return 0;
}

std::string Reason(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "permission denied (is the user in the dialout group?)";
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return "no such device";
    case EBUSY:
    case EWOULDBLOCK:
      return "in use by another program";
    default:
      return std::strerror(err);
  }
}

void SleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in ts, so the next round sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Errors with which a device says it is no longer there.
bool DeviceGone(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

// Waits for `events` on fd. A hung-up or failed descriptor still takes the full time
// so that it never spins; true when it reported a hang-up or an error.
bool WaitFor(int fd, short events, uint32_t ms) {
  pollfd p{fd, events, 0};
  int r;
  do r = poll(&p, 1, static_cast<int>(ms));
  while (r < 0 && errno == EINTR);
  const bool broken = r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  // poll returns at once on a broken descriptor, so the time is slept here instead; a caller's
  // loop keeps its pace.
  if (r > 0 && ((p.revents & events) == 0 || broken)) SleepMs(ms);
  return broken;
}

// What is waiting on a non-blocking descriptor; 0 when nothing is. *err gets the
// error of a failed read (0 when none).
size_t ReadSome(int fd, uint8_t* buffer, size_t n, int* err = nullptr) {
  // End of file and an empty queue both give 0 with *err 0. EAGAIN does reach *err, but DeviceGone
  // does not count it as a loss.
  if (err) *err = 0;
  for (;;) {
    const ssize_t r = read(fd, buffer, n);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && err) *err = errno;
    return 0;
  }
}

class SerialDevice : public ByteLine {
 public:
  // Takes ownership of fd; saved is what the destructor restores.
  SerialDevice(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~SerialDevice() override {
    // Unsent output is dropped rather than drained: a dead device never takes it.
    tcflush(fd_, TCIOFLUSH);
    // The settings go back before the exclusive mode and the lock are released; the other way
    // round, they could overwrite those of a program that has just opened the port.
    tcsetattr(fd_, TCSANOW, &saved_);
    tcflush(fd_, TCIOFLUSH);
    ioctl(fd_, TIOCNXCL);
    flock(fd_, LOCK_UN);
    close(fd_);
  }

  // Applies framing and a table rate in one tcsetattr, then a rate outside the table in a second
  // step. When that second step fails, the framing has already changed.
  bool Configure(const PortSettings& s, std::string* why) override {
    auto refuse = [&] {
      if (why) *why = "bit rate " + std::to_string(s.bitRate) + " not supported";
      return false;
    };
    if (!SupportedBitRate(s.bitRate)) return refuse();
    speed_t speed = B38400;
    const bool standard = SpeedFor(s.bitRate, &speed);
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return Fail(why);
    cfmakeraw(&t);
    // With software flow control off, the bytes 0x11 and 0x13 pass as data instead of stopping and
    // starting the line.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // Size, parity and stop bits are cleared first because the cases below only add bits. Hardware
    // flow control is off too, which leaves RTS to SetModemControl.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a cable without it still works; CREAD turns the receiver
    // on.
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.dataBits) {
      case 5: t.c_cflag |= CS5; break;
      case 6: t.c_cflag |= CS6; break;
      case 7: t.c_cflag |= CS7; break;
      default: t.c_cflag |= CS8; break;
    }
    // Odd parity needs both flags, as PARENB alone means even; other values of s.parity leave
    // parity off.
    if (s.parity == kParityOdd) t.c_cflag |= PARENB | PARODD;
    if (s.parity == kParityEven) t.c_cflag |= PARENB;
    if (s.stopBits != 1) t.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once with whatever has arrived, possibly nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return Fail(why);
#if KORV_CUSTOM_RATES
    if (!standard && !SetCustomRate(fd_, s.bitRate)) return refuse();
#else
    if (!standard) return refuse();
#endif
    return true;
  }

  void SetModemControl(bool dtr, bool rts) override {
    // A pseudo-terminal has no modem-control lines; that is not an error.
    int set = 0, clear = 0;
    (dtr ? set : clear) |= TIOCM_DTR;
    (rts ? set : clear) |= TIOCM_RTS;
    // These requests change only the lines named in the mask. With dtr true and rts false, DTR is
    // raised by the first call and RTS dropped by the second.
    if (set) ioctl(fd_, TIOCMBIS, &set);
    if (clear) ioctl(fd_, TIOCMBIC, &clear);
  }

  size_t Read(uint8_t* buffer, size_t n) override {
    if (!gone_.empty()) return 0;
    int err = 0;
    const size_t got = ReadSome(fd_, buffer, n, &err);
    if (DeviceGone(err)) Lose(std::strerror(err));
    return got;
  }

  // True when the byte was accepted into the output queue, which does not mean it has left the
  // line.
  bool Write(uint8_t byte) override {
    if (!gone_.empty()) return false;
    // A full output queue gets one bounded wait; once the line has stalled, later
    // bytes are only offered, so a dead device costs time once, not per byte.
    for (int waited = 0;;) {
      const ssize_t r = write(fd_, &byte, 1);
      if (r == 1) {
        stalled_ = false;
        return true;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && DeviceGone(errno)) {
        Lose(std::strerror(errno));
        return false;
      }
      // Waits of 10 ms add up to kStallMs, so the first byte to meet a full queue gives up after
      // 50 rounds. While stalled_ is set, a byte gets one attempt and fails at once; the next
      // accepted byte clears it.
      if ((r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || stalled_ || waited >= kStallMs) {
        stalled_ = true;
        return false;
      }
      WaitFor(fd_, POLLOUT, 10);
      waited += 10;
    }
  }

  // After a loss this returns without waiting, so a loop around it has to check Gone() or it will
  // spin.
  void WaitReadable(uint32_t ms) override {
    if (!gone_.empty()) return;
    if (WaitFor(fd_, POLLIN, ms)) Lose("the device hung up");
  }

  void Purge() override { tcflush(fd_, TCIOFLUSH); }

  std::string Gone() const override { return gone_; }

 private:
  // Keeps the first reason, since later errors merely follow from it. Nothing clears gone_, so a
  // replugged device needs a new object.
  void Lose(const std::string& why) {
    if (gone_.empty()) gone_ = why + " (unplugged?)";
  }

  // Reads errno, so it must be called directly after the failed call.
  bool Fail(std::string* why) {
    if (why) *why = Reason(errno);
    return false;
  }

  static constexpr int kStallMs = 500;
  int fd_;
  termios saved_;
  bool stalled_ = false;
  std::string gone_;
};

class PtyMaster : public PseudoTerminal {
 public:
  PtyMaster(int master, int peer, std::string path) : master_(master), peer_(peer), path_(std::move(path)) {}
  ~PtyMaster() override {
    close(peer_);
    close(master_);
  }
  const std::string& PeerPath() const override { return path_; }
  // Judges by line mode and echo alone; other raw settings are not looked at.
  bool PeerIsRaw() override {
    termios t{};
    if (tcgetattr(peer_, &t) != 0) return false;
    return (t.c_lflag & (ICANON | ECHO)) == 0;
  }
  long PeerBitRate() override {
#if KORV_CUSTOM_RATES
    // The kernel's number comes first because a rate outside the table has no speed constant that
    // RateFor could find.
    if (const long rate = CurrentRate(peer_)) return rate;
#endif
    termios t{};
    if (tcgetattr(peer_, &t) != 0) return 0;
    return RateFor(cfgetospeed(&t));
  }
  size_t Read(uint8_t* buffer, size_t n) override { return ReadSome(master_, buffer, n); }
  // Stops at a full queue or an error and returns the count taken; the caller can offer the rest
  // again from there.
  size_t Write(const uint8_t* bytes, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = write(master_, bytes + done, n - done);
      if (r > 0) {
        done += static_cast<size_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      break;
    }
    return done;
  }
  void WaitReadable(uint32_t ms) override { WaitFor(master_, POLLIN, ms); }

 private:
  int master_;
  int peer_;  // held open so the master never sees a hang-up between the peer's opens
  std::string path_;
};

}  // namespace

bool SupportedBitRate(long bitRate) {
  speed_t speed;
  if (SpeedFor(bitRate, &speed)) return true;
  // Where custom rates exist, 250000 passes though it is not in the table, while 0, negative rates
  // and 5000000 are refused.
  return KORV_CUSTOM_RATES && bitRate > 0 && bitRate <= kHighestRate;
}

namespace {

std::string NoName(const struct stat&) { return {}; }

std::string OwnerName(const struct stat& st) {
  std::array<char, 1024> buf{};
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(st.st_uid, &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(st.st_uid);
}

std::string GroupName(const struct stat& st) {
  std::array<char, 1024> buf{};
  group g{};
  group* found = nullptr;
  if (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(st.st_gid);
}

// The widest class of users that the mode lets read and write the device says what
// the technician can do about it: joining the group helps only where the group may.
struct AccessRule {
  mode_t readWrite;
  std::string_view before;
  std::string (*name)(const struct stat&);
  std::string_view after;
};
constexpr AccessRule kAccessRules[] = {
    {S_IROTH | S_IWOTH, "permission denied (though its mode lets every user read and write it)", NoName, ""},
    {S_IRGRP | S_IWGRP, "permission denied (the device belongs to group '", GroupName, "'; is the user in it?)"},
    {S_IRUSR | S_IWUSR, "permission denied (only its owner '", OwnerName, "' may open it)"},
};
constexpr std::string_view kNobodyMayOpen = "permission denied (its mode lets no user read and write it)";

}  // namespace

std::string PermissionReason(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Reason(EACCES);
  for (const AccessRule& rule : kAccessRules)
    if ((st.st_mode & rule.readWrite) == rule.readWrite)
      return std::string(rule.before) + rule.name(st) + std::string(rule.after);
  return std::string(kNobodyMayOpen);
}

namespace {

// "ttyUSB10" after "ttyUSB9": the digits at the end compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t i = s.size();
    while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
    // A name without digits gets -1 and so sorts before the same name with 0.
    return std::pair<std::string, long>(s.substr(0, i), i < s.size() ? std::stol(s.substr(i)) : -1);
  };
  return split(a) < split(b);
}

// A directory that cannot be opened gives an empty list. readdir promises no order, so the callers
// sort.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

namespace {

struct FoundDevice {
  std::string path;
  std::string target;  // by-id links
};

// A ttyS name exists for every port the kernel was told of; its type in sysfs is 0
// when no UART answers behind it. Without the file nothing is known: the name stays.
bool UartBehind(const std::string& sysRoot, const std::string& name) {
  const std::string path = sysRoot + "/class/tty/" + name + "/type";
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  std::array<char, 16> buf{};
  const ssize_t n = read(fd, buf.data(), buf.size() - 1);
  close(fd);
  if (n <= 0) return true;
  return std::strtol(buf.data(), nullptr, 10) != 0;
}

std::vector<FoundDevice> FindSerialDevices(const std::string& devRoot, const std::string& sysRoot) {
  std::vector<FoundDevice> out;
  const std::string byId = devRoot + "/serial/by-id";
  std::vector<std::string> links = Names(byId);
  std::sort(links.begin(), links.end());
  for (const std::string& l : links) {
    FoundDevice d{std::string(byId).append("/").append(l), {}};
    if (char* real = realpath(d.path.c_str(), nullptr)) {
      d.target = real;
      std::free(real);
    }
    out.push_back(std::move(d));
  }
  std::vector<std::string> ttys;
  for (const std::string& n : Names(devRoot))
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
      if (n.rfind(prefix, 0) == 0 && n.size() > std::strlen(prefix) &&
          n.find_first_not_of("0123456789", std::strlen(prefix)) == std::string::npos &&
          (std::strcmp(prefix, "ttyS") != 0 || UartBehind(sysRoot, n)))
        ttys.push_back(n);
  std::sort(ttys.begin(), ttys.end(), NaturalLess);
  for (const std::string& t : ttys) out.push_back({std::string(devRoot).append("/").append(t), {}});
  return out;
}

// Opens the device as OpenSerialDevice would, without setting it up, and lets it go.
PortAccess ProbeDevice(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == EBUSY) return PortAccess::Held;  // the exclusive use of another program
    *why = err == EACCES || err == EPERM ? PermissionReason(path) : Reason(err);
    return PortAccess::Refused;
  }
  PortAccess access = PortAccess::Free;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) access = errno == EWOULDBLOCK ? PortAccess::Held : PortAccess::Free;
  else flock(fd, LOCK_UN);
  close(fd);
  return access;
}

}  // namespace

std::vector<std::string> SerialDevicesPresent(const std::string& devRoot, const std::string& sysRoot) {
  std::vector<std::string> out;
  for (const FoundDevice& d : FindSerialDevices(devRoot, sysRoot))
    out.push_back(d.target.empty() ? d.path : d.path + " -> " + d.target);
  return out;
}

std::vector<SerialPortState> ScanSerialPorts(const std::string& devRoot, const std::string& sysRoot) {
  std::vector<SerialPortState> out;
  for (FoundDevice& d : FindSerialDevices(devRoot, sysRoot)) {
    SerialPortState s;
    s.access = ProbeDevice(d.path, &s.why);
    s.path = std::move(d.path);
    s.target = std::move(d.target);
    out.push_back(std::move(s));
  }
  return out;
}

SerialPortListing ListSerialPorts(const std::string& devRoot, const std::string& sysRoot) {
  SerialPortListing listing;
  for (const SerialPortState& p : ScanSerialPorts(devRoot, sysRoot)) listing.text += SerialPortLine(p) + "\n";
  listing.any = !listing.text.empty();
  if (!listing.any) listing.text = std::string(kTextNoSerialDevices) + "\n";
  return listing;
}

std::string SerialPortLine(const SerialPortState& s) {
  std::string line = s.target.empty() ? s.path : s.path + " -> " + s.target;
  switch (s.access) {
    case PortAccess::Free: return line + ": free";
    case PortAccess::Held: return line + ": " + Reason(EBUSY);
    case PortAccess::Refused: return line + ": " + s.why;
  }
  return line;
}

std::unique_ptr<ByteLine> OpenSerialDevice(const std::string& path, std::string* why) {
  auto fail = [&](int err) -> std::unique_ptr<ByteLine> {
    if (why) *why = err == EACCES || err == EPERM ? PermissionReason(path) : Reason(err);
    return nullptr;
  };
  // Non-blocking from the start: opening must not wait for a carrier.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // errno is passed as an argument and thus read before close can change it. Closing also drops
  // the lock if it was already taken.
  auto discard = [&](int err) {
    close(fd);
    return fail(err);
  };
  if (!isatty(fd)) {
    close(fd);
    if (why) *why = "not a serial device";
    return nullptr;
  }
  // The advisory lock also holds against root, whom TIOCEXCL does not stop.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return discard(errno == EWOULDBLOCK ? EBUSY : errno);
  if (ioctl(fd, TIOCEXCL) != 0) return discard(errno);
  termios saved{};
  // Read once the port is held, so that the saved state is not one a program respecting the lock
  // is still changing.
  if (tcgetattr(fd, &saved) != 0) return discard(errno);
  return std::make_unique<SerialDevice>(fd, saved);
}

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal(std::string* why) {
  auto fail = [&](int err) -> std::unique_ptr<PseudoTerminal> {
    if (why) *why = std::strerror(err);
    return nullptr;
  };
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return fail(errno);
  auto discard = [&](int err) {
    close(master);
    return fail(err);
  };
  // Both calls must succeed before the peer is opened; a locked peer refuses the open.
  if (grantpt(master) != 0 || unlockpt(master) != 0) return discard(errno);
  std::array<char, 128> name{};
  if (ptsname_r(master, name.data(), name.size()) != 0) return discard(errno);
  const int peer = open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (peer < 0) return discard(errno);
  // Makes the master non-blocking as well, so that ReadSome returns 0 on an empty queue and Write
  // stops at a full one.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return std::make_unique<PtyMaster>(master, peer, name.data());
}

}  // namespace korv

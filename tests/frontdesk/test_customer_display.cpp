/*
 * Drives CustomerDisplay against a pseudo-terminal posing as its serial port. It checks the exact
 * bytes sent for each lamp, and that show sends nothing once the port is closed. A port that
 * cannot be opened and a display that is off must not stop the sale either. com_set_devices points
 * the port list at the pty, and the second test empties it again.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include "frontdesk/CustomerDisplay.h"

using namespace kelvo;

namespace {

// A pseudo-terminal stands in for the display's serial line.
struct FakeDisplay {
  int master = -1, slave = -1;
  QString device;
  FakeDisplay() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      device = QString::fromLocal8Bit(name);
      termios t{};
      tcgetattr(slave, &t);
      // Raw mode makes the line discipline pass every byte through unchanged, with no echo or
      // newline translation.
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
      // A non-blocking master lets read poll and give up after waitMs.
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
  }
  ~FakeDisplay() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  QByteArray read(int expected, int waitMs = 2000) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Polls until expected bytes have arrived or time runs out, sleeping 5 ms when nothing is
    // there; it may return fewer bytes than asked.
    while (out.size() < expected && t.elapsed() < waitMs) {
      char buf[256];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) out.append(buf, n);
      else QThread::msleep(5);
    }
    return out;
  }
};

}  // namespace

TEST(CustomerDisplay, BytesForEachLampAndAnEmptyAmount) {
  FakeDisplay pty;
  ASSERT_FALSE(pty.device.isEmpty());
  com_set_devices({pty.device});
  CustomerDisplay d(true);
  EXPECT_EQ(d.open(), "顾显端口已打开");

  struct Case {
    CustomerDisplay::Lamp lamp;
    const char* text;
    QByteArray bytes;
  };
  // Each frame is ESC s with the lamp's digit (1, 2 or 4), then ESC Q A, the text and a carriage
  // return; empty text is sent as 0.
  const Case cases[] = {
      {CustomerDisplay::LinePrice, "12.50", QByteArray("\x1bs1\x1bQA12.50\r")},
      {CustomerDisplay::Total, "103.00", QByteArray("\x1bs2\x1bQA103.00\r")},
      {CustomerDisplay::Change, "7.00", QByteArray("\x1bs4\x1bQA7.00\r")},
      {CustomerDisplay::LinePrice, "", QByteArray("\x1bs1\x1bQA0\r")},
  };
  for (const Case& c : cases) {
    d.show(c.lamp, QString::fromLatin1(c.text));
    EXPECT_EQ(pty.read(c.bytes.size()), c.bytes) << c.text;
  }
  d.close();
  d.show(CustomerDisplay::Total, "1");  // after com_rest: swallowed
  // 200 ms with no byte counts as nothing sent.
  EXPECT_TRUE(pty.read(1, 200).isEmpty());
}

TEST(CustomerDisplay, OffOrMissingPort) {
  com_set_devices({"/nonexistent/ttyS9"});
  CustomerDisplay on(true);
  EXPECT_EQ(on.open(), "打开顾显端口失败");
  on.show(CustomerDisplay::Change, "1.00");  // no port: the sale goes on
  on.close();
  CustomerDisplay off(false);
  EXPECT_EQ(off.open(), "");
  com_set_devices({});
}

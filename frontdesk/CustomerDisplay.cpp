/*
 * Drives a customer display over a serial port held in one process-wide static. com_set_devices
 * supplies configured device names, com_init opens a port, com_send writes to it and com_rest
 * closes it. These functions report failures as std::runtime_error, and the CustomerDisplay
 * methods catch them so the sale goes on without the display.
 */
#include "frontdesk/CustomerDisplay.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <memory>
#include <stdexcept>

namespace kelvo {
namespace {

QStringList& configuredDevices() {
  static QStringList d;
  return d;
}

std::unique_ptr<QSerialPort>& port() {
  static std::unique_ptr<QSerialPort> p;
  return p;
}

// The number n is 1-based and uses the configured entry n when it is not blank. Otherwise it takes
// the nth of the available ports' system locations in sorted order, and gives an empty name when
// there is no such port.
QString deviceFor(int n) {
  const QStringList& conf = configuredDevices();
  if (n >= 1 && n <= conf.size() && !conf[n - 1].trimmed().isEmpty()) return conf[n - 1].trimmed();
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.systemLocation();
  names.sort();
  return n >= 1 && n <= names.size() ? names[n - 1] : QString();
}

}  // namespace

void com_set_devices(const QStringList& configured) { configuredDevices() = configured; }

int com_init(int portNumber, int baud) {
  const QString device = deviceFor(portNumber);
  if (device.isEmpty()) throw std::runtime_error("no serial device for the display");
  // The new port only replaces the stored one once it has opened. The previous port object is then
  // destroyed.
  auto p = std::make_unique<QSerialPort>();
  p->setPortName(device);
  if (!p->open(QIODevice::ReadWrite)) throw std::runtime_error(p->errorString().toStdString());
  // Line settings are applied after opening: 8 data bits, no parity, one stop bit, no flow
  // control.
  p->setBaudRate(baud);
  p->setDataBits(QSerialPort::Data8);
  p->setParity(QSerialPort::NoParity);
  p->setStopBits(QSerialPort::OneStop);
  p->setFlowControl(QSerialPort::NoFlowControl);
  port() = std::move(p);
  return 0;
}

bool com_send(const char* bytes, int count) {
  auto& p = port();
  if (!p || !p->isOpen()) throw std::runtime_error("display port not open");
  // A short write throws. The wait is capped at 200 ms and its result is not checked.
  if (p->write(bytes, count) != count) throw std::runtime_error(p->errorString().toStdString());
  // The display is slow and the bytes are few: wait until they are out.
  p->waitForBytesWritten(200);
  return true;
}

int com_rest() {
  auto& p = port();
  // With no port open this only returns 0.
  if (p) p->close();
  p.reset();
  return 0;
}

// A two-byte escape prefix followed by the lamp value as a single byte.
QByteArray CustomerDisplay::lampBytes(Lamp lamp) { return QByteArray("\x1bs", 2) + char(lamp); }

QByteArray CustomerDisplay::numberBytes(const QString& amountText) {
  // Empty text is sent as "0". The text is Latin-1 and ends with a carriage return, so "12.50"
  // becomes the prefix, "12.50" and '\r'.
  const QString text = amountText.isEmpty() ? QStringLiteral("0") : amountText;
  return QByteArray("\x1bQA", 3) + text.toLatin1() + '\r';
}

// Always opens port 1 at 2400 baud. The returned status message is empty when the display is
// disabled.
QString CustomerDisplay::open() {
  if (!enabled_) return {};
  try {
    com_init(1, 2400);
    return QStringLiteral("顾显端口已打开");
  } catch (const std::exception&) {
    return QStringLiteral("打开顾显端口失败");
  }
}

void CustomerDisplay::show(Lamp lamp, const QString& amountText) {
  if (!enabled_) return;
  try {
    // The lamp goes first; if its send throws, the number is not sent.
    const QByteArray a = lampBytes(lamp);
    com_send(a.constData(), a.size());
    const QByteArray b = numberBytes(amountText);
    com_send(b.constData(), b.size());
  } catch (const std::exception&) {
    // The sale goes on without the display.
  }
}

void CustomerDisplay::close() {
  if (!enabled_) return;
  try {
    com_rest();
  } catch (const std::exception&) {
  }
}

}  // namespace kelvo

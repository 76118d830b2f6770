#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo {

// The pole display's three calls. Port N is the device configured for it (KVconfig.ini
// [Set] DisplayPort names port 1), else the N-th serial device of the system.
void com_set_devices(const QStringList& configured);  // index 0 = port 1; empty entries use the default
int com_init(int port, int baud);                     // throws std::runtime_error when the port cannot open
bool com_send(const char* bytes, int count);          // throws std::runtime_error when not open or failing
int com_rest();

// What the till shows on the display, with the Part's byte protocol.
class CustomerDisplay {
public:
  enum Lamp : char { LinePrice = '1', Total = '2', Change = '4' };
  explicit CustomerDisplay(bool enabled) : enabled_(enabled) {}
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // Opening a sale screen: port 1, 2400 baud. Returns the text to show the cashier
  // ("顾显端口已打开" / "打开顾显端口失败"), empty when the display is off.
  QString open();
  void show(Lamp lamp, const QString& amountText);  // errors swallowed
  void close();                                      // errors swallowed

  static QByteArray lampBytes(Lamp lamp);
  static QByteArray numberBytes(const QString& amountText);

private:
  bool enabled_;
};

}  // namespace kelvo

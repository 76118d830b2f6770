#pragma once
#include <QDateTime>

namespace kelvo {

// Bill numbers, time stamps and sale numbers come from here so tests can fix the time.
class Clock {
public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
  QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
public:
  explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
  QDateTime now() const override { return t_; }
  void set(const QDateTime& t) { t_ = t; }
  void advance(qint64 msecs) { t_ = t_.addMSecs(msecs); }

private:
  QDateTime t_;
};

}  // namespace kelvo

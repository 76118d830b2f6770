#pragma once
#include <QDate>
#include <QString>
#include <memory>

#include "foundation/Clock.h"
#include "foundation/Db.h"

namespace kelvo {

// The process-wide values and the data module's connections (con1, and con_local at the
// till). One per program run; tests make their own with a fixed clock.
class Session {
public:
  explicit Session(const Clock& clock) : clock_(&clock) {}

  const Clock& clock() const { return *clock_; }
  // LoginDate with the current time of day: the stamp of records made today.
  QDateTime stamp() const { return QDateTime(LoginDate.isValid() ? LoginDate : clock_->today(), clock_->now().time()); }
  QDate workDate() const { return LoginDate.isValid() ? LoginDate : clock_->today(); }

  Db& db() { return *con1; }

  QString CurrentUserId;
  QString CurrentUserName;
  QDate LoginDate;
  QString MachineNo;
  // Back office.
  QString DatabaseName;
  QString PicturePath;
  // Front desk.
  QString WorkMode;  // "联机" or "脱机"
  bool IsOnline = true;
  QString TillWarehouseId;
  bool PrintReceipt = false;
  bool CustomerDisplayOn = false;
  bool SeeMe = true;
  QString ReturnPasswordDefault = QStringLiteral("888888");  // in force until one is set  // the till's sales queries show the cashier's own sales only
  ConnectionSettings LocalSettings;

  std::unique_ptr<Db> con1;
  std::unique_ptr<Db> con_local;

  static inline const QString kOnline = QStringLiteral("联机");
  static inline const QString kOffline = QStringLiteral("脱机");

private:
  const Clock* clock_;
};

}  // namespace kelvo

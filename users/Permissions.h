#pragma once
#include <QHash>
#include <QString>
#include <optional>

namespace kelvo {

class Db;
class Prompt;

// The flags of the logged-in user's permission set; nullopt when the set has no row
// (then nothing is restricted).
using Flags = QHash<QString, bool>;  // lower-case column name -> allowed
std::optional<Flags> backOfficeFlagsOf(Db& db, const QString& userId);
std::optional<Flags> frontDeskFlagsOf(Db& db, const QString& userId);

inline const QString kTillRefused = QStringLiteral(
    "您不能登陆收银程序：您所在的权限组别没有“登陆前台收银”的权限。\n请找管理员在后台的权限设置中开通，或换用收银员帐号登录。");
inline const QString kTillRefusedCaption = QStringLiteral("SORRY");

// The till's check after the login: false (after the message) when the set lacks dlsy.
bool mayUseTill(const std::optional<Flags>& frontDesk, Prompt& prompt);

// Users and permissions, system settings, backup, upgrade, the query analyser and the
// till's settings: these need their flag even when the set has no row of flags.
bool isAdministrativeFlag(const QString& flag);

// What the logged-in user may do, read once when a main window is shown. A failed read
// denies every flagged function; a set without a row of flags restricts only the
// administrative ones.
class Access {
 public:
  static Access backOffice(Db& db, const QString& userId);  // never throws
  static Access frontDesk(Db& db, const QString& userId);   // never throws
  Access() = default;  // nothing read yet: everything flagged is denied

  bool allows(const QString& flag) const;
  bool readFailed() const { return !read_; }
  const QString& error() const { return error_; }  // the database's text when the read failed
  const std::optional<Flags>& flags() const { return flags_; }

 private:
  bool read_ = false;
  std::optional<Flags> flags_;
  QString error_;
};

}  // namespace kelvo

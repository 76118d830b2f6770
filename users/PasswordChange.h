#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace kelvo {

class Db;
class Prompt;
class Session;

// The check behind TFormChangPWD: the old password against what is stored, the two new
// entries against each other.
class ChangePasswordLogic {
public:
  enum class Kind { LoginPassword, ReturnPassword };
  static inline const QString kOldWrong = QStringLiteral("输入的旧密码不正确");
  static inline const QString kNewDiffer = QStringLiteral("输入的新密码不一致，请重新输入");

  // expected gives the stored value when OK is pressed (the till reads it only then).
  ChangePasswordLogic(Prompt& prompt, Kind kind, std::function<QString()> expected)
      : prompt_(prompt), kind_(kind), expected_(std::move(expected)) {}

  bool accept(const QString& oldPassword, const QString& newPassword, const QString& newPassword2);
  Kind kind() const { return kind_; }

private:
  Prompt& prompt_;
  Kind kind_;
  std::function<QString()> expected_;
};

// The flows around the window. Each takes a function that shows the window (caption,
// logic) and returns the new password on success.
using PasswordDialog = std::function<std::optional<QString>(const QString& caption, ChangePasswordLogic& logic)>;

namespace passwords {
inline const QString kLoginChanged = QStringLiteral("登陆密码更改成功");
inline const QString kReturnChanged = QStringLiteral("退货密码更改成功");
inline const QString kLoginCaption = QStringLiteral("修改登陆密码");
inline const QString kReturnCaption = QStringLiteral("修改退货密码");
inline const QString kTillCaption = QStringLiteral("更改密码");
inline const QString kReturnRemark = QStringLiteral("前台退货密码");

QString storedLoginPassword(Db& db, const QString& userId);  // empty without a row
void storeLoginPassword(Db& db, const QString& userId, const QString& plain);

// Back office "登陆密码修改" and the till's "更改密码(2)". True when changed.
bool changeOwnPassword(Session& session, Prompt& prompt, const PasswordDialog& dialog, bool tillWindow = false);
// Back office "修改退货密码"; defaultPassword is the value in force while no row exists.
bool changeReturnPassword(Session& session, Prompt& prompt, const PasswordDialog& dialog,
                          const QString& defaultPassword);
}  // namespace passwords

}  // namespace kelvo

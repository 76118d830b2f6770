#pragma once
#include <QDate>
#include <QString>

namespace kelvo {

class Prompt;
class Session;

// TFormLogin's check of a user against usertable.
class LoginLogic {
public:
  enum class Result { Ignored, Rejected, Accepted };
  static inline const QString kWrongUserOrPassword = QStringLiteral(
      "用户名或密码错误！\n请检查用户编号和密码（注意大写锁定和输入法）后重新输入；忘记密码请找管理员重设。");
  // Offline on a till database that has not had its first download: it holds no user.
  static inline const QString kNoLocalUsers =
      QStringLiteral("本机的脱机数据库还没有用户资料，不能脱机登录。\n请先以联机模式登录，下载数据后再脱机使用。");

  LoginLogic(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

  // The identifier goes to the database as typed (its comparison ignores case). On success
  // sets CurrentUserId, CurrentUserName and LoginDate; an old MD5 digest is re-stored in
  // the current form.
  Result login(const QString& userId, const QString& password, const QDate& workDate);

private:
  Session& session_;
  Prompt& prompt_;
};

}  // namespace kelvo

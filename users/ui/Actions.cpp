/*
 * Builds the menu actions for password changes and the user and permission window, each entry
 * giving a name, caption, menu, permission flag and what it opens. Both password actions open
 * their dialog through one shared factory.
 */
#include "users/ui/Actions.h"

#include "foundation/AppConfig.h"
#include "users/PasswordChange.h"
#include "users/ui/TFormChangPWD.h"
#include "users/ui/TFormUserPurview.h"

namespace kelvo {
namespace {

// Binds the parent window into a callback, so the password logic can open the dialog with its own
// caption; the true turns on Enter moving from field to field.
PasswordDialog passwordDialog(QWidget* parent) {
  return [parent](const QString& caption, ChangePasswordLogic& logic) {
    return TFormChangPWD::run(parent, caption, logic, true);
  };
}

}  // namespace

QList<ActionDef> usersActions() {
  // clang-format off
  return {
      // name            caption          menu        qx flag  opens
      {"N13",           "登陆密码修改",  "密码管理", "",      command([](AppContext& c) {
                                                                  passwords::changeOwnPassword(c.session, c.prompt, passwordDialog(c.window)); })},
      {"actEditTHpwd",  "修改退货密码",  "密码管理", "thpwd", command([](AppContext& c) {
                                                                  passwords::changeReturnPassword(c.session, c.prompt, passwordDialog(c.window),
                                                                                                  c.config.returnPasswordDefault()); })},
      {"actUSER",       "用户及权限",    "系统设置", "ryzl",  child([](AppContext& c) { return new TFormUserPurview(c.session, c.prompt, c.config.initialPassword()); })},
  };
  // clang-format on
}

}  // namespace kelvo

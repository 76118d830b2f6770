#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "foundation/RowSet.h"
#include "users/Permissions.h"

namespace kelvo {

class Db;
class Prompt;
class Session;

// One check box of "权限资料设置": the flag column, its caption and its group.
struct FlagBox {
  QString column;
  QString caption;
  QString group;  // empty on the page "前台"
};
// In the order of the dialog (groups in order, boxes in order within a group).
const QList<FlagBox>& backOfficeFlagBoxes();
const QList<FlagBox>& frontDeskFlagBoxes();

struct PurviewSet {
  QString id;
  QString name;
  QString ppid;  // parent set, empty at the top
  QString text() const { return id + name; }
};

// The fields of "编辑人员资料".
struct UserFields {
  QString userid;
  QString username;
  QString sex;
  QDate birthday;  // invalid: none
  QString mobile;
  QString office;
  QString address;
  QString remark;
};

// The flags of one set as the dialog shows them; frontDesk is empty without a qtqx row.
struct SetFlags {
  Flags backOffice;
  std::optional<Flags> frontDesk;
};

// "用户及权限": permission sets, their flags and the users.
class UserPurviewLogic {
public:
  // Set messages.
  static inline const QString kSetEmpty = QStringLiteral("编号或名称不能为空");
  static inline const QString kSetExists = QStringLiteral("此权限编号已存在");
  static inline const QString kSetAdded = QStringLiteral("增加权限资料成功");
  static inline const QString kSetAddFailed = QStringLiteral("增加权限资料失败");
  static inline const QString kPresetSet = QStringLiteral("不可删除预设分组");
  static inline const QString kSetHasUsers = QStringLiteral("该权限组别中尚有用户，不能删除");
  static inline const QString kConfirmDeleteSet = QStringLiteral("你确定要删除这个权限组别吗？");
  static inline const QString kSetDeleted = QStringLiteral("删除权限组别成功");
  static inline const QString kSetDeleteFailed = QStringLiteral("删除权限组别,请重新操作");
  static inline const QString kFlagsSaved = QStringLiteral("更改权限成功");
  static inline const QString kFlagsFailed = QStringLiteral("更改权限失败，请重新操作");
  // User messages.
  static inline const QString kIdEmpty = QStringLiteral("编号不能为空");
  static inline const QString kNameEmpty = QStringLiteral("姓名不能为空");
  static inline const QString kSexEmpty = QStringLiteral("性别不能为空");
  static inline const QString kSexWrong = QStringLiteral("请输入正确的性别！");
  static inline const QString kIdUsed = QStringLiteral("该编号已经使用，请重新输入");
  static inline const QString kUserAdded = QStringLiteral("增加用户成功，初始密码为");
  static inline const QString kUserEdited = QStringLiteral("修改人员资料成功");
  static inline const QString kSelectUser = QStringLiteral("请先选中用户");
  static inline const QString kAdminKept = QStringLiteral("管理员帐号不能删除");
  static inline const QString kConfirmDeleteUser = QStringLiteral("你确定要删除这个用户吗？");
  static inline const QString kUserDeleted = QStringLiteral("删除用户成功");
  // A user needs a set: without one the programs would restrict nothing.
  static inline const QString kSelectSet = QStringLiteral("请先选中权限组别");

  static bool isPresetSet(const QString& id);
  static bool isAdmin(const QString& userid);

  UserPurviewLogic(Session& session, Prompt& prompt, QString initialPassword);

  // Sets. Reads report database errors and give an empty result.
  QList<PurviewSet> sets();
  // The dialog's check of a new set (trimmed code and name).
  bool checkNewSet(const QString& id, const QString& name);
  bool addSet(const QString& id, const QString& name);  // the transaction (after checkNewSet)
  bool checkSetName(const QString& name);
  bool renameSet(const QString& id, const QString& name);
  bool deleteSet(const QString& id);  // refusals, confirmation, transaction
  std::optional<SetFlags> setFlags(const QString& id);  // nullopt without a qx row
  bool saveSetFlags(const QString& id, const Flags& backOffice, const Flags& frontDesk);

  // Users: the list of one set, or of all users (empty id).
  RowSet users(const QString& purviewid = {});
  // The dialog's checks in order; adding also tests that the identifier is free.
  bool checkUser(const UserFields& f, bool adding);
  // The statements after checkUser; false (after the message) on failure.
  bool addUser(const UserFields& f, const QString& purviewid);
  bool editUser(const UserFields& f);
  // userid empty: none selected. True when deleted.
  bool deleteUser(const QString& userid);
  static UserFields userFromRow(const RowSet& rows, int row);

private:
  Db& db();
  std::optional<SetFlags> readSetFlags(const QString& id);  // throws DbError
  Session& session_;
  Prompt& prompt_;
  QString initialPassword_;
};

}  // namespace kelvo

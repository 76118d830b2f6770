/*
 * Backs the users-and-permissions screens. Permission sets live in purview, with one flag row each
 * in qx and qtqx, and users in usertable point at a set through purviewid. UserPurviewLogic pairs
 * check methods, which validate input and prompt, with the write methods that follow them. Each
 * write runs in a Transaction together with an audit record that describes the change using the
 * fixed captions, and reports failures through the Prompt instead of throwing. The two FlagBox
 * lists fix which columns are shown, read and written, so readSetFlags, saveSetFlags and the
 * journal text all work on the same columns.
 */
#include "users/UserPurview.h"

#include <QSet>

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {
namespace {

// rows points to n triples. The first entry is the column name, read as Latin-1; the other two are
// captions, read as UTF-8.
QList<FlagBox> makeBoxes(const char* const (*rows)[3], int n) {
  QList<FlagBox> out;
  for (int i = 0; i < n; ++i)
    out << FlagBox{QString::fromLatin1(rows[i][0]), QString::fromUtf8(rows[i][1]), QString::fromUtf8(rows[i][2])};
  return out;
}

// Columns of the user list; the password is never read into it.
const QString kUserColumns = QStringLiteral(
    "userid, username, sex, mobile, create_time, create_man, office, birthday, address, remark, purviewid");

// An invalid date, such as the default for an unfilled birthday, becomes a null QVariant of date
// type, so the column is bound as null rather than as an invalid date.
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }

// "开：a、b；关：c" for the journal.
QString onOffText(const QStringList& on, const QStringList& off) {
  QStringList parts;
  // Empty lists are dropped. A change with only boxes turned on gives just the "开：" part, and two
  // empty lists give an empty string.
  if (!on.isEmpty()) parts << QStringLiteral("开：") + on.join(QStringLiteral("、"));
  if (!off.isEmpty()) parts << QStringLiteral("关：") + off.join(QStringLiteral("、"));
  return parts.join(QStringLiteral("；"));
}

// What the journal says of a user: the fields of the dialog that differ from `before`
// (every filled one when there is no before); never the password.
struct UserText {
  QString before, after;
};
UserText userChanges(const std::optional<UserFields>& before, const UserFields& after) {
  // Valid dates are compared and shown as yyyy-MM-dd. An invalid date becomes an empty string, so
  // two unset birthdays compare equal.
  auto date = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); };
  const UserFields none;
  // Without a before, comparison is against an empty UserFields. Every filled field then differs,
  // and only now receives entries.
  const UserFields& b = before ? *before : none;
  const std::pair<const char*, std::pair<QString, QString>> fields[] = {
      {"姓名", {b.username, after.username}}, {"性别", {b.sex, after.sex}},
      {"生日", {date(b.birthday), date(after.birthday)}}, {"手机", {b.mobile, after.mobile}},
      {"职位", {b.office, after.office}},     {"地址", {b.address, after.address}},
      {"备注", {b.remark, after.remark}},
  };
  QStringList was, now;
  for (const auto& [caption, values] : fields) {
    // Equal values, including both empty, are skipped. For example, a username changed from "A" to
    // "B" with nothing else altered gives before "姓名 A" and after "姓名 B".
    if (values.first == values.second) continue;
    const QString c = QString::fromUtf8(caption) + u' ';
    if (before) was << c + values.first;
    now << c + values.second;
  }
  return {was.join(QStringLiteral("；")), now.join(QStringLiteral("；"))};
}

// The user's row of the list (none when gone).
RowSet readUser(Db& db, const QString& userid) {
  QSqlQuery q =
      db.exec(QStringLiteral("SELECT %1 FROM usertable WHERE userid = :userid").arg(kUserColumns), {{"userid", userid}});
  // The result is a RowSet snapshot, so callers can read it after further statements on the same
  // Db.
  return RowSet::fromQuery(q);
}

QString setText(const QString& purviewid) { return QStringLiteral("权限组别 ") + purviewid; }

}  // namespace

// Built on the first call and shared afterwards. Each column is used as a qx column name by
// readSetFlags and saveSetFlags, so it must exist in that table.
const QList<FlagBox>& backOfficeFlagBoxes() {
  static const char* const rows[][3] = {
      {"syhz", "收银汇总", "前台销售"},        {"spxsls", "商品销售流水", "前台销售"},
      {"spxshz", "商品销售汇总", "前台销售"},  {"spxsmx", "商品销售明细", "前台销售"},
      {"yhkxflscx", "优惠卡消费流水查询", "前台销售"}, {"yhkxfhz", "优惠卡消费汇总", "前台销售"},
      {"yhkxfph", "优惠卡消费排行", "前台销售"}, {"qtxsfz", "前台销售分组", "前台销售"},
      {"sdxst", "时段销售图", "前台销售"},     {"qtxsrbb", "前台销售日报表", "前台销售"},
      {"gyszl", "供应商资料", "基本资料"},     {"khzl", "客户资料", "基本资料"},
      {"spzl", "商品资料", "基本资料"},        {"lbzl", "类别资料", "基本资料"},
      {"ckzl", "仓库资料", "基本资料"},        {"spdb", "商品打包", "基本资料"},
      {"dbspcx", "打包商品查询", "基本资料"},  {"ypdm", "一品多码", "基本资料"},
      {"yhkzl", "优惠卡资料", "基本资料"},     {"yhklb", "优惠卡类别", "基本资料"},
      {"sjtz", "售价调整", "价格管理"},        {"cxtj", "促销调价", "价格管理"},
      {"sjtzjl", "售价调整记录", "价格管理"},  {"cxtjcx", "促销调价查询", "价格管理"},
      {"cgjh", "采购进货", "进货管理"},        {"cgth", "采购退货", "进货管理"},
      {"jhhz", "进货汇总", "进货管理"},        {"cgfk", "采购付款", "进货管理"},
      {"cgjckls", "采购进出库流水", "进货管理"}, {"pfch", "批发出货", "批发管理"},
      {"pfth", "批发退货", "批发管理"},        {"pfhz", "批发汇总", "批发管理"},
      {"pfsk", "批发收款", "批发管理"},        {"pfjckls", "批发进出库流水", "批发管理"},
      {"dbgl", "调拨管理", "调拨盘点"},        {"kcbg", "库存变更", "调拨盘点"},
      {"pddj", "盘点登记", "调拨盘点"},        {"pdsr", "盘点数据输入", "调拨盘点"},
      {"pdsjcx", "盘点数据查询", "调拨盘点"},  {"spdbcx", "商品调拨查询", "调拨盘点"},
      {"zygl", "自用管理", "自用报废"},        {"bfgl", "报废管理", "自用报废"},
      {"zybfcx", "自用报废查询", "自用报废"},  {"kccx", "库存查询", "库存查询"},
      {"spjcjl", "商品进出记录", "库存查询"},  {"tmdy", "条码打印", "库存查询"},
      {"kcjb", "库存警报", "库存查询"},        {"bqdy", "标签打印", "库存查询"},
      {"rjcl", "日结处理", "系统设置"},        {"sjkbf", "数据库备份", "系统设置"},
      {"bbsj", "报表设计", "系统设置"},        {"stsz", "系统设置", "系统设置"},
      {"ryzl", "用户及权限", "系统设置"},      {"cxfxq", "查询分析器", "系统设置"},
      {"upgrade", "数据库升级", "系统设置"},   {"thpwd", "退货密码修改", "密码管理"},
      {"bccx", "班次查询", "前台销售"},
  };
  static const QList<FlagBox> boxes = makeBoxes(rows, int(std::size(rows)));
  return boxes;
}

const QList<FlagBox>& frontDeskFlagBoxes() {
  // The front-desk boxes carry an empty third field.
  static const char* const rows[][3] = {
      {"dlsy", "登陆前台收银", ""}, {"qtxsls", "销售流水", ""}, {"qtsphz", "商品汇总", ""},
      {"qtsyhz", "收银汇总", ""},   {"qtkccx", "库存查询", ""}, {"qtxtsz", "系统设置", ""},
      {"qtkb", "开班交班", ""},     {"qtsfk", "收付款（备用金存取）", ""}, {"qtyjs", "交班前查看应收", ""},
  };
  static const QList<FlagBox> boxes = makeBoxes(rows, int(std::size(rows)));
  return boxes;
}

bool UserPurviewLogic::isPresetSet(const QString& id) {
  static const QSet<QString> presets{"01", "02", "03", "04"};
  // Trimmed first, so " 01 " counts as the preset "01".
  return presets.contains(id.trimmed());
}

bool UserPurviewLogic::isAdmin(const QString& userid) {
  // Surrounding spaces and case are ignored, so "admin " is treated as ADMIN.
  return userid.trimmed().toUpper() == QStringLiteral("ADMIN");
}

UserPurviewLogic::UserPurviewLogic(Session& session, Prompt& prompt, QString initialPassword)
    : session_(session), prompt_(prompt), initialPassword_(std::move(initialPassword)) {}

Db& UserPurviewLogic::db() { return session_.db(); }

QList<PurviewSet> UserPurviewLogic::sets() {
  QList<PurviewSet> out;
  try {
    auto q = db().exec(QStringLiteral("SELECT purviewid, p_name, ppid FROM purview ORDER BY purviewid"));
    while (q.next())
      out << PurviewSet{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
  } catch (const DbError& e) {
    // After an error the sets read so far are returned, which may be none.
    prompt_.dbError(e.text());
  }
  return out;
}

bool UserPurviewLogic::checkNewSet(const QString& id, const QString& name) {
  if (id.trimmed().isEmpty() || name.trimmed().isEmpty()) {
    prompt_.inform(kSetEmpty);
    return false;
  }
  try {
    // The id is compared trimmed, as addSet stores it. addSet does not repeat these checks itself.
    if (db().first(QStringLiteral("SELECT purviewid FROM purview WHERE purviewid = :purviewid"),
                   {{"purviewid", id.trimmed()}})) {
      prompt_.inform(kSetExists);
      return false;
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool UserPurviewLogic::addSet(const QString& id, const QString& name) {
  // The same trimmed code goes into purview, qx and qtqx, so the three rows match.
  const QString code = id.trimmed();
  try {
    Transaction tx(db());
    db().exec(QStringLiteral("INSERT INTO purview (purviewid, p_name) VALUES (:purviewid, :p_name)"),
              {{"purviewid", code}, {"p_name", name.trimmed()}});
    // The flag rows are inserted with only purviewid, so every flag column takes the table's
    // default.
    db().exec(QStringLiteral("INSERT INTO qx (purviewid) VALUES (:purviewid)"), {{"purviewid", code}});
    db().exec(QStringLiteral("INSERT INTO qtqx (purviewid) VALUES (:purviewid)"), {{"purviewid", code}});
    audit::record(session_, db(), {audit::action::PermissionsChanged, code, {}, QStringLiteral("增加 ") + name.trimmed()});
    tx.commit();
  } catch (const DbError&) {
    prompt_.inform(kSetAddFailed);
    return false;
  }
  prompt_.inform(kSetAdded);
  return true;
}

bool UserPurviewLogic::checkSetName(const QString& name) {
  if (name.trimmed().isEmpty()) {
    prompt_.inform(kSetEmpty);
    return false;
  }
  return true;
}

bool UserPurviewLogic::renameSet(const QString& id, const QString& name) {
  try {
    Transaction tx(db());
    // Read inside the transaction so the journal's before value is the name being overwritten.
    const QString before =
        db().scalar(QStringLiteral("SELECT p_name FROM purview WHERE purviewid = :purviewid"), {{"purviewid", id}})
            .toString();
    // A record is written only when a row changed and the name really differs. Renaming to the
    // same name, or an unknown id, commits without a record and still returns true.
    if (db().execAffected(QStringLiteral("UPDATE purview SET p_name = :p_name WHERE purviewid = :purviewid"),
                          {{"p_name", name.trimmed()}, {"purviewid", id}}) > 0 &&
        before != name.trimmed())
      audit::record(session_, db(), {audit::action::PermissionsChanged, id, before, name.trimmed()});
    tx.commit();
    return true;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
}

bool UserPurviewLogic::deleteSet(const QString& id) {
  // Sets 01 to 04 cannot be deleted at all.
  if (isPresetSet(id)) {
    prompt_.inform(kPresetSet);
    return false;
  }
  try {
    // This first check gives its message before the confirmation is asked. The DELETE below checks
    // again.
    if (db().first(QStringLiteral("SELECT userid FROM usertable WHERE purviewid = :purviewid LIMIT 1"),
                   {{"purviewid", id}})) {
      prompt_.inform(kSetHasUsers);
      return false;
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  if (!prompt_.confirm(kConfirmDeleteSet)) return false;
  try {
    Transaction tx(db());
    const QString name =
        db().scalar(QStringLiteral("SELECT p_name FROM purview WHERE purviewid = :purviewid"), {{"purviewid", id}})
            .toString();
    // A user may have joined the set since the check above: the statement checks again.
    const int deleted = db().execAffected(QStringLiteral("DELETE FROM purview WHERE purviewid = :purviewid AND NOT EXISTS "
                                         "(SELECT 1 FROM usertable WHERE usertable.purviewid = :inuse)"),
                          {{"purviewid", id}, {"inuse", id}});
    // When nothing was deleted because a user now belongs to the set, the empty transaction is
    // committed and the user is told. When nothing was deleted because the set was already gone,
    // the code continues and still clears the qx and qtqx rows for that id.
    if (deleted == 0 && db().first(QStringLiteral("SELECT userid FROM usertable WHERE purviewid = :purviewid LIMIT 1"),
                   {{"purviewid", id}})) {
      tx.commit();
      prompt_.inform(kSetHasUsers);
      return false;
    }
    for (const char* sql : {"DELETE FROM qx WHERE purviewid = :purviewid",
                            "DELETE FROM qtqx WHERE purviewid = :purviewid"})
      db().exec(QString::fromLatin1(sql), {{"purviewid", id}});
    // Journaled only when the purview row itself was removed, using the name read before the
    // delete.
    if (deleted > 0) audit::record(session_, db(), {audit::action::PermissionsChanged, id, name, QStringLiteral("删除")});
    tx.commit();
  } catch (const DbError&) {
    prompt_.inform(kSetDeleteFailed);
    return false;
  }
  prompt_.inform(kSetDeleted);
  return true;
}

// Returns nullopt when the set has no qx row. A missing qtqx row leaves frontDesk unset rather
// than failing the whole read. DbError propagates, so setFlags wraps it and saveSetFlags runs it
// inside its own try.
std::optional<SetFlags> UserPurviewLogic::readSetFlags(const QString& id) {
  auto qx = db().first(QStringLiteral("SELECT * FROM qx WHERE purviewid = :purviewid"), {{"purviewid", id}});
  if (!qx) return std::nullopt;
  SetFlags out;
  for (const FlagBox& b : backOfficeFlagBoxes()) out.backOffice.insert(b.column, qx->value(b.column).toInt() != 0);
  if (auto qt = db().first(QStringLiteral("SELECT * FROM qtqx WHERE purviewid = :purviewid"), {{"purviewid", id}})) {
    Flags f;
    for (const FlagBox& b : frontDeskFlagBoxes()) f.insert(b.column, qt->value(b.column).toInt() != 0);
    out.frontDesk = f;
  }
  return out;
}

std::optional<SetFlags> UserPurviewLogic::setFlags(const QString& id) {
  try {
    return readSetFlags(id);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return std::nullopt;
  }
}

bool UserPurviewLogic::saveSetFlags(const QString& id, const Flags& backOffice, const Flags& frontDesk) {
  // Column names come from the fixed lists; every value is bound.
  auto update = [&](const QString& table, const QList<FlagBox>& boxes, const Flags& flags) {
    QStringList sets;
    Params p;
    for (const FlagBox& b : boxes) {
      sets << b.column + QStringLiteral(" = :") + b.column;
      p << qMakePair(b.column, QVariant(flags.value(b.column) ? 1 : 0));
    }
    p << qMakePair(QStringLiteral("purviewid"), QVariant(id));
    return db().execAffected(
        QStringLiteral("UPDATE %1 SET %2 WHERE purviewid = :purviewid").arg(table, sets.join(QStringLiteral(", "))), p);
  };
  try {
    Transaction tx(db());
    // Read inside the transaction before any update, so the comparison reflects the values being
    // overwritten.
    const std::optional<SetFlags> before = readSetFlags(id);
    update(QStringLiteral("qx"), backOfficeFlagBoxes(), backOffice);
    // Zero affected rows means the set has no qtqx row, so one is inserted and the update runs
    // again. The qx count is not checked.
    if (update(QStringLiteral("qtqx"), frontDeskFlagBoxes(), frontDesk) == 0) {
      // A set made elsewhere without its front-desk row: store what was ticked.
      db().exec(QStringLiteral("INSERT INTO qtqx (purviewid) VALUES (:purviewid)"), {{"purviewid", id}});
      update(QStringLiteral("qtqx"), frontDeskFlagBoxes(), frontDesk);
    }
    // The journal names the boxes that changed, front-desk ones as "前台…".
    QStringList turnedOn, turnedOff;
    auto compare = [&](const QList<FlagBox>& boxes, const Flags& was, const Flags& now, const QString& prefix) {
      for (const FlagBox& b : boxes) {
        // A box counts as changed when its old and new values differ. With no earlier values every
        // old value is false, so only ticked boxes are journaled.
        if (was.value(b.column) == now.value(b.column)) continue;
        (now.value(b.column) ? turnedOn : turnedOff) << prefix + b.caption;
      }
    };
    compare(backOfficeFlagBoxes(), before ? before->backOffice : Flags(), backOffice, {});
    compare(frontDeskFlagBoxes(), before && before->frontDesk ? *before->frontDesk : Flags(), frontDesk,
            QStringLiteral("前台"));
    // The before text swaps the lists because boxes now off were on before. Turning kccx on and
    // stsz off records before "开：系统设置；关：库存查询" and after "开：库存查询；关：系统设置".
    if (!turnedOn.isEmpty() || !turnedOff.isEmpty())
      audit::record(session_, db(), {audit::action::PermissionsChanged, id, onOffText(turnedOff, turnedOn),
                                     onOffText(turnedOn, turnedOff)});
    tx.commit();
  } catch (const DbError&) {
    prompt_.inform(kFlagsFailed);
    return false;
  }
  prompt_.inform(kFlagsSaved);
  return true;
}

RowSet UserPurviewLogic::users(const QString& purviewid) {
  try {
    // An empty purviewid lists every user, ordered by userid. After an error an empty RowSet is
    // returned.
    QSqlQuery q = purviewid.isEmpty()
                      ? db().exec(QStringLiteral("SELECT %1 FROM usertable ORDER BY userid").arg(kUserColumns))
                      : db().exec(QStringLiteral("SELECT %1 FROM usertable WHERE purviewid = :purviewid ORDER BY userid")
                                      .arg(kUserColumns),
                                  {{"purviewid", purviewid}});
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

bool UserPurviewLogic::checkUser(const UserFields& f, bool adding) {
  if (f.userid.trimmed().isEmpty()) {
    prompt_.inform(kIdEmpty);
    return false;
  }
  if (f.username.trimmed().isEmpty()) {
    prompt_.inform(kNameEmpty);
    return false;
  }
  const QString sex = f.sex.trimmed();
  if (sex.isEmpty()) {
    prompt_.inform(kSexEmpty);
    return false;
  }
  // Only 男 or 女 is accepted, after trimming.
  if (sex != QStringLiteral("男") && sex != QStringLiteral("女")) {
    prompt_.inform(kSexWrong);
    return false;
  }
  // The duplicate-id check runs only when adding, using the trimmed id that addUser stores.
  if (!adding) return true;
  try {
    if (db().first(QStringLiteral("SELECT userid FROM usertable WHERE userid = :userid"),
                   {{"userid", f.userid.trimmed()}})) {
      prompt_.inform(kIdUsed);
      return false;
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool UserPurviewLogic::addUser(const UserFields& f, const QString& purviewid) {
  // A user must be added into a selected set. Nothing is checked or written without one.
  if (purviewid.isEmpty()) {
    prompt_.inform(kSelectSet);
    return false;
  }
  try {
    // Every new user gets the hash of initialPassword_. It is computed before the transaction, so
    // a failure starts none.
    const QString pwd = password::hash(initialPassword_);
    if (pwd.isEmpty()) throw DbError(QStringLiteral("password hashing failed"));
    Transaction tx(db());
    db().exec(QStringLiteral("INSERT INTO usertable (userid, username, sex, pwd, create_time, create_man, purviewid, "
                             "mobile, birthday, office, address, remark) VALUES (:userid, :username, :sex, :pwd, "
                             ":create_time, :create_man, :purviewid, :mobile, :birthday, :office, :address, :remark)"),
              {{"userid", f.userid.trimmed()},
               {"username", f.username.trimmed()},
               {"sex", f.sex.trimmed()},
               {"pwd", pwd},
               {"create_time", session_.stamp()},
               {"create_man", session_.CurrentUserId},
               {"purviewid", purviewid},
               {"mobile", f.mobile},
               {"birthday", dateOrNull(f.birthday)},
               {"office", f.office},
               {"address", f.address},
               {"remark", f.remark}});
    // Mirrors the trimmed fields that were written, so the journal shows the stored name and sex.
    UserFields stored = f;
    stored.username = f.username.trimmed();
    stored.sex = f.sex.trimmed();
    audit::record(session_, db(), {audit::action::UserChanged, f.userid.trimmed(), {},
                                   userChanges(std::nullopt, stored).after + u'；' + setText(purviewid)});
    tx.commit();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  // The message ends with initialPassword_ as given, telling the operator the new user's starting
  // password.
  prompt_.inform(kUserAdded + initialPassword_);
  return true;
}

bool UserPurviewLogic::editUser(const UserFields& f) {
  try {
    Transaction tx(db());
    // The row is matched by f.userid as given. The read sits inside the transaction so before is
    // exactly what the update replaces.
    const RowSet before = readUser(db(), f.userid);
    db().exec(QStringLiteral("UPDATE usertable SET username = :username, sex = :sex, mobile = :mobile, "
                             "birthday = :birthday, office = :office, address = :address, remark = :remark "
                             "WHERE userid = :userid"),
              {{"username", f.username.trimmed()},
               {"sex", f.sex.trimmed()},
               {"mobile", f.mobile},
               {"birthday", dateOrNull(f.birthday)},
               {"office", f.office},
               {"address", f.address},
               {"remark", f.remark},
               {"userid", f.userid}});
    if (before.rowCount() > 0) {
      // Re-read after the update so the journal compares stored values. With no earlier row,
      // nothing is journaled.
      const UserFields after = userFromRow(readUser(db(), f.userid), 0);
      const UserText change = userChanges(userFromRow(before, 0), after);
      if (!change.after.isEmpty() || !change.before.isEmpty())
        audit::record(session_, db(), {audit::action::UserChanged, f.userid, change.before, change.after});
    }
    tx.commit();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kUserEdited);
  return true;
}

bool UserPurviewLogic::deleteUser(const QString& userid) {
  // The ADMIN check comes before the empty check and the confirmation, so deleting ADMIN is
  // refused without asking.
  if (isAdmin(userid)) {
    prompt_.inform(kAdminKept);
    return false;
  }
  if (userid.isEmpty()) {
    prompt_.inform(kSelectUser);
    return false;
  }
  if (!prompt_.confirm(kConfirmDeleteUser)) return false;
  try {
    Transaction tx(db());
    const RowSet before = readUser(db(), userid);
    // A record is written only when a row was deleted and its earlier values were read. Its before
    // text lists every filled field plus the set, and its after text is "删除".
    if (db().execAffected(QStringLiteral("DELETE FROM usertable WHERE userid = :userid"), {{"userid", userid}}) > 0 &&
        before.rowCount() > 0)
      audit::record(session_, db(),
                    {audit::action::UserChanged, before.value(0, QStringLiteral("userid")).toString(),
                     userChanges(std::nullopt, userFromRow(before, 0)).after + u'；' +
                         setText(before.value(0, QStringLiteral("purviewid")).toString()),
                     QStringLiteral("删除")});
    tx.commit();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kUserDeleted);
  return true;
}

UserFields UserPurviewLogic::userFromRow(const RowSet& rows, int row) {
  UserFields f;
  // A row outside the RowSet gives an empty UserFields. Callers pass row 0 of a readUser result.
  if (row < 0 || row >= rows.rowCount()) return f;
  auto text = [&](const char* c) { return rows.value(row, QString::fromLatin1(c)).toString(); };
  f.userid = text("userid");
  f.username = text("username");
  f.sex = text("sex");
  const QVariant b = rows.value(row, QStringLiteral("birthday"));
  // A null birthday leaves f.birthday invalid, which dateOrNull and userChanges treat as unset.
  if (!b.isNull()) f.birthday = Db::toDateTime(b).date();
  f.mobile = text("mobile");
  f.office = text("office");
  f.address = text("address");
  f.remark = text("remark");
  return f;
}

}  // namespace kelvo

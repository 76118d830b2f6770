#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Dialect;
class Prompt;
class Session;

// The fields of "编辑优惠卡资料".
struct MemberFields {
  QString bh;
  QString vipid;
  QString vipname;
  QString sex;
  QString tel;
  QString mobile;
  QDate birthday;  // invalid: none
  QString address;
  QString remark;
  QString yhktypeid;
  bool stoped = false;

  static MemberFields fromRow(const RowSet& rows, int row);
};

// Whether the member editor serves a new card or an existing one.
enum class EditorMode { Add, Edit };

// The card chosen at the till, joined with its type: what the sale screen reads.
struct ChosenCard {
  QString bh;
  QString vipid;
  QString vipname;
  QString sex;
  QString tel;
  QString mobile;
  QString address;
  QString remark;
  QDate birthday;
  QString yhktypeid;
  double points = 0;   // vip.jf ("jffs" of the search)
  double balance = 0;  // stored value
  bool stoped = false;
  // The type's columns (yhktype): how the till prices and rewards the sale.
  int type = 0;
  double zkl = 1.0;
  bool jf = false;     // the type earns points
  bool jfzje = false;  // the type converts points into stored value
  double qzjf = 0;
  double zhje = 0;

  static ChosenCard fromRow(const RowSet& rows, int row);
};

// "优惠卡资料" of the back office and "查找优惠卡" of the till: the editor's checks, the
// search, batch creation, adding and converting points.
class MemberLogic {
public:
  // Editor.
  static inline const QString kCardEmpty = QStringLiteral("卡号不能为空");
  static inline const QString kNameEmpty = QStringLiteral("姓名不能为空");
  static inline const QString kTypeEmpty = QStringLiteral("优惠卡类别不能为空");
  static inline const QString kNumberEmpty = QStringLiteral("编号不能为空");
  static inline const QString kNumberExists = QStringLiteral("编号已存在");
  static inline const QString kCardExists = QStringLiteral("卡号已存在");
  static inline const QString kAdded = QStringLiteral("增加优惠卡资料成功");
  static inline const QString kEdited = QStringLiteral("修改优惠卡资料成功");
  static inline const QString kEditFailed = QStringLiteral("修改优惠卡资料失败,因为编号和卡号是不允许重复的");
  // Search.
  static inline const QString kBadCondition = QStringLiteral("查询条件不正确");
  // Batch creation.
  static inline const QString kBatchNumbersMissing = QStringLiteral("请输入起始和结束号码");
  static inline const QString kBatchNumberHint = QStringLiteral("号码只能是1-9任意一位数字开头,0开头或字母开头均无效");
  static inline const QString kBatchStartAfterEnd = QStringLiteral("起始号码不能大于结束号码");
  static inline const QString kBatchTooMany = QStringLiteral("一次最多只能增加100000张优惠卡");
  static inline const QString kBatchDone = QStringLiteral("批量增加成功!");
  static inline const QString kBatchFailed = QStringLiteral("批量增加失败,请重新操作");
  static constexpr qint64 kBatchLimit = 100000;
  // Points.
  static inline const QString kNotWholeNumber = QStringLiteral("不是有效的整数");
  static inline const QString kPointsNegative = QStringLiteral("积分必须大于等于0");
  static inline const QString kPointsAdded = QStringLiteral("增加成功，请刷新！");
  // Till.
  static inline const QString kChooseCard = QStringLiteral("请选择优惠卡");
  static inline const QString kCardStopped = QStringLiteral("此卡已停用");
  static inline const QString kCannotConvert = QStringLiteral("此卡不可以积分转金额");
  static inline const QString kConverted = QStringLiteral("转换成功");
  static inline const QString kConvertFailed = QStringLiteral("转换失败,请重新操作");

  MemberLogic(Session& session, Prompt& prompt);

  // Editor "确定", in order; false after the message. Adding also refuses a number or card
  // number that exists.
  bool check(const MemberFields& f, EditorMode mode);
  bool add(const MemberFields& f);   // insert, "增加优惠卡资料成功"; a database error is shown
  bool edit(const MemberFields& f);  // update by bh, either message

  // Back-office search: condition one of conditions(), operator one of operators() (other
  // texts are refused), value bound as typed.
  static const QStringList& conditions();
  static const QStringList& operators();
  std::optional<RowSet> search(const QString& condition, const QString& op, const QString& value,
                               bool includeStopped);

  // Batch creation: the dialog's check, then the transaction.
  struct BatchRange {
    qint64 start = 0;
    qint64 end = 0;
  };
  std::optional<BatchRange> checkBatch(const QString& start, const QString& end);
  bool createBatch(const QString& start, const QString& end, const QString& yhktypeid);

  // "增加积分" on a card: the typed text is checked, then added.
  bool addPoints(const QString& bh, const QString& text);

  // Till: the search by card number, name or mobile (stopped cards included), ignoring case.
  RowSet findAtTill(const QString& text);
  // Its statement, with the "%text%" pattern bound to :vipid, :vipname and :mobile.
  static QString tillSearchSql(const Dialect& d);
  // "确定" of the till on a row of findAtTill (-1: none): the card, or nullopt after a refusal.
  std::optional<ChosenCard> choose(const RowSet& rows, int row);
  // "积分转金额" on a row of findAtTill; true when converted (the caller searches again).
  bool convertPoints(const RowSet& rows, int row);

private:
  Db& db();
  Session& session_;
  Prompt& prompt_;
};

}  // namespace kelvo

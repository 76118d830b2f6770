#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;

// Vendors and clients share one shape; only names and texts differ.
enum class PartnerKind { Vendor, Client };

struct PartnerTable {
  QString table;   // vendor / client
  QString id;      // vid / cid
  QString name;    // vname / cname
  QString addr;    // vaddr / caddr
  QString report;  // VENDOR / CLIENT
  QString emptyText;
  QString addedText;
  QString changedText;
};
const PartnerTable& partnerTable(PartnerKind kind);

// Vendors for bill kinds jh, th, cg; clients for pfch, pfth, pf; none otherwise.
std::optional<PartnerKind> partnerKindOf(const QString& billKind);

// The fields of "编辑供应商资料" / "编辑客户资料".
struct PartnerFields {
  QString id;
  QString name;
  QString addr;
  QString tel;
  QString fax;
  QString man;
  QString remark;
  bool stoped = false;
};

// The search bar of a list: condition caption -> column from a fixed map, operator from
// the fixed list, the content always bound as :neirong.
const QStringList& partnerOperators();   // "=", "<>", ">", "<", ">=", "<=", "like"
const QStringList& partnerConditions();  // "所有", "编号", "名称"

// "供应商资料" / "客户资料".
class PartnerLogic {
 public:
  static inline const QString kNumberUsed = QStringLiteral("此编号已经使用");
  static inline const QString kNotOpenEdit = QStringLiteral("数据集还没打开，不能修改");
  static inline const QString kNothingSelected = QStringLiteral("没有选中任何记录，不能修改");

  PartnerLogic(Db& db, Prompt& prompt, PartnerKind kind) : db_(db), prompt_(prompt), kind_(kind) {}
  const PartnerTable& names() const { return partnerTable(kind_); }

  // The statement of "查找" (nullopt for a condition or operator not in the lists).
  std::optional<QString> searchSql(const QString& condition, const QString& op,
                                   bool includeStopped) const;
  // Runs it with the content bound; a condition or operator not in the lists lists nothing.
  RowSet search(const QString& condition, const QString& op, const QString& content,
                bool includeStopped);
  RowSet one(const QString& id);  // the list after adding or changing: that partner alone

  // False (message shown) leaves the dialog open.
  bool add(const PartnerFields& f);
  bool edit(const PartnerFields& f);

  // The partner picker: not stopped, number matching the text as typed (LIKE, so exact
  // unless the user types wildcards) or name containing it. Columns id, name of the kind.
  static RowSet pickerSearch(Db& db, PartnerKind kind, const QString& text);

 private:
  Db& db_;
  Prompt& prompt_;
  PartnerKind kind_;
};

}  // namespace kelvo

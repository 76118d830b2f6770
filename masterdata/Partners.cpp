/*
 * Maps vendor and client onto one set of table and column names, and runs the partner list's
 * search, add, edit and picker queries through them. Every statement takes its table and column
 * names from partnerTable, so one PartnerLogic serves both kinds, and user text enters only
 * through bound parameters. Database errors are caught and shown in search, add and edit, while
 * one and pickerSearch let them pass to the caller.
 */
#include "masterdata/Partners.h"

#include "masterdata/ChainRole.h"
#include "masterdata/BillKinds.h"

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/SearchBar.h"

namespace kelvo {

// Both tables are built on the first call and returned by reference, so the references handed out
// stay valid for the rest of the program.
const PartnerTable& partnerTable(PartnerKind kind) {
  static const PartnerTable vendor{"vendor",
                                   "vid",
                                   "vname",
                                   "vaddr",
                                   "VENDOR",
                                   QStringLiteral("供应商名称或编号不能为空"),
                                   QStringLiteral("增加供应商资料成功"),
                                   QStringLiteral("修改供应商资料成功")};
  static const PartnerTable client{"client",
                                   "cid",
                                   "cname",
                                   "caddr",
                                   "CLIENT",
                                   QStringLiteral("客户名称或编号不能为空"),
                                   QStringLiteral("增加客户资料成功"),
                                   QStringLiteral("修改客户资料成功")};
  return kind == PartnerKind::Vendor ? vendor : client;
}

// Case is ignored, so "CG" gives Vendor and "Pf" gives Client; any other kind is left to
// billKindPartner.
std::optional<PartnerKind> partnerKindOf(const QString& billKind) {
  const QString k = billKind.toLower();
  if (k == "cg") return PartnerKind::Vendor;
  if (k == "pf") return PartnerKind::Client;
  return billKindPartner(k);
}

const QStringList& partnerOperators() {
  return searchOperators();
}

const QStringList& partnerConditions() {
  static const QStringList c{QStringLiteral("所有"), QStringLiteral("编号"),
                             QStringLiteral("名称")};
  return c;
}

std::optional<QString> PartnerLogic::searchSql(const QString& condition, const QString& op,
                                               bool includeStopped) const {
  const PartnerTable& t = names();
  QString sql = QStringLiteral("SELECT * FROM %1 ").arg(t.table);
  bool where = false;
  // The condition "所有" adds no WHERE clause and therefore no :neirong placeholder.
  if (condition != partnerConditions().at(0)) {
    QString column;
    if (condition == partnerConditions().at(1))
      column = t.id;
    else if (condition == partnerConditions().at(2))
      column = t.name;
    else
      return std::nullopt;
    // The condition and operator are spliced into the SQL text, so both may come only from the
    // fixed lists. For example, 名称 with like on vendors, hiding stopped ones, gives "SELECT * FROM
    // vendor WHERE vname like :neirong AND stoped = 0 ".
    if (!partnerOperators().contains(op)) return std::nullopt;
    sql += QStringLiteral("WHERE %1 %2 :neirong ").arg(column, op);
    where = true;
  }
  // The stopped filter joins with AND when a condition has already opened the WHERE clause, and
  // opens it otherwise.
  if (!includeStopped)
    sql += where ? QStringLiteral("AND stoped = 0 ") : QStringLiteral("WHERE stoped = 0 ");
  return sql;
}

RowSet PartnerLogic::search(const QString& condition, const QString& op, const QString& content,
                            bool includeStopped) {
  const std::optional<QString> sql = searchSql(condition, op, includeStopped);
  // An unknown condition or operator lists nothing and shows no message.
  if (!sql) return RowSet({}, {});
  try {
    Params p;
    // The content is bound only when the statement has the placeholder, which "所有" lacks.
    if (sql->contains(QStringLiteral(":neirong")))
      p << qMakePair(QStringLiteral("neirong"), QVariant(content));
    QSqlQuery q = db_.exec(*sql, p);
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return RowSet();
  }
}

RowSet PartnerLogic::one(const QString& id) {
  const PartnerTable& t = names();
  QSqlQuery q =
      db_.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = :id").arg(t.table, t.id), {{"id", id}});
  return RowSet::fromQuery(q);
}

bool PartnerLogic::add(const PartnerFields& f) {
  const PartnerTable& t = names();
  try {
    // This runs before the checks and inside the try, so a DbError it raises is shown and nothing
    // is inserted.
    chain::refuseMasterDataWrite(db_);
    // The number is checked against existing rows before the emptiness check, and the dialog stays
    // open after either refusal.
    if (db_.first(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :id").arg(t.id, t.table),
                  {{"id", f.id}})) {
      prompt_.inform(kNumberUsed);
      return false;
    }
    if (f.name.trimmed().isEmpty() || f.id.trimmed().isEmpty()) {
      prompt_.inform(t.emptyText);
      return false;
    }
    // A new partner always starts as not stopped, whatever f.stoped holds.
    db_.exec(QStringLiteral("INSERT INTO %1 (%2,%3,%4,tel,fax,man,remark,stoped) "
                            "VALUES (:id,:name,:addr,:tel,:fax,:man,:remark,:stoped)")
                 .arg(t.table, t.id, t.name, t.addr),
             {{"id", f.id},
              {"name", f.name},
              {"addr", f.addr},
              {"tel", f.tel},
              {"fax", f.fax},
              {"man", f.man},
              {"remark", f.remark},
              {"stoped", 0}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(t.addedText);
  return true;
}

bool PartnerLogic::edit(const PartnerFields& f) {
  const PartnerTable& t = names();
  // This is checked before the try, so an empty name or number causes no database work. Unlike
  // add, there is no check for a number already in use; the row matching the id is changed.
  if (f.name.trimmed().isEmpty() || f.id.trimmed().isEmpty()) {
    prompt_.inform(t.emptyText);
    return false;
  }
  try {
    chain::refuseMasterDataWrite(db_);
    db_.exec(
        QStringLiteral("UPDATE %1 SET %2=:name,%3=:addr,tel=:tel,fax=:fax,man=:man,remark=:remark,"
                       "stoped=:stoped WHERE %4=:id")
            .arg(t.table, t.name, t.addr, t.id),
        {{"name", f.name},
         {"addr", f.addr},
         {"tel", f.tel},
         {"fax", f.fax},
         {"man", f.man},
         {"remark", f.remark},
         {"stoped", f.stoped ? 1 : 0},
         {"id", f.id}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(t.changedText);
  return true;
}

// The number is bound as typed, so LIKE matches it exactly unless it holds wildcards. The name is
// wrapped in %, so "abc" finds any name containing abc.
RowSet PartnerLogic::pickerSearch(Db& db, PartnerKind kind, const QString& text) {
  const PartnerTable& t = partnerTable(kind);
  QSqlQuery q = db.exec(QStringLiteral("SELECT %1,%2 FROM %3 WHERE (stoped = 0) AND ((%1 LIKE :id) "
                                       "OR (%2 LIKE :name)) ORDER BY %1")
                            .arg(t.id, t.name, t.table),
                        {{"id", text}, {"name", QLatin1Char('%') + text + QLatin1Char('%')}});
  return RowSet::fromQuery(q);
}

}  // namespace kelvo

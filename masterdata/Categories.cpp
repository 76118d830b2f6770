/*
 * Reads, edits and exports the two-level category table lbzl and builds a tree from its rows. Each
 * write trims and checks its input, refuses in a chain shop through refuseMasterDataWrite, runs
 * one statement and reports the outcome through Prompt, returning false to keep the dialog open. A
 * major category is a row without plbid, and addMajor is addMinor with no parent. tree takes the
 * rows read by list or pickerList and hangs the minors under their majors.
 */
#include "masterdata/Categories.h"

#include <QFile>
#include <QHash>
#include "masterdata/ChainRole.h"

#include "foundation/Db.h"
#include "foundation/Gbk.h"
#include "foundation/Prompt.h"

namespace kelvo {

RowSet CategoryLogic::list(bool includeStopped) {
  QString sql =
      QStringLiteral("SELECT lbid,(lbid || lbname) AS lbidname,lbname,plbid,stoped FROM lbzl");
  if (!includeStopped) sql += QStringLiteral(" WHERE stoped = 0");
  sql += QStringLiteral(" ORDER BY lbid");
  QSqlQuery q = db_.exec(sql);
  return RowSet::fromQuery(q);
}

RowSet CategoryLogic::pickerList() {
  QSqlQuery q = db_.exec(QStringLiteral("SELECT * FROM lbzl WHERE stoped = 0 ORDER BY lbid"));
  return RowSet::fromQuery(q);
}

bool CategoryLogic::addMajor(const QString& lbid, const QString& lbname) {
  return addMinor(QString(), lbid, lbname);
}

bool CategoryLogic::mayAddMinor(const RowSet& list, int currentRow) {
  if (!list.isOpen()) {
    prompt_.inform(kNotOpen);
    return false;
  }
  if (currentRow < 0 || currentRow >= list.rowCount()) {
    // No current node: nothing to put the minor category under.
    prompt_.inform(kNoData);
    return false;
  }
  // Only a row whose trimmed plbid is empty, a major, may take a minor, which keeps the tree at
  // two levels.
  if (!list.value(currentRow, QStringLiteral("plbid")).toString().trimmed().isEmpty()) {
    prompt_.inform(kMinorUnderMinor);
    return false;
  }
  return true;
}

bool CategoryLogic::addMinor(const QString& plbid, const QString& lbid, const QString& lbname) {
  const QString id = lbid.trimmed(), name = lbname.trimmed();
  if (id.isEmpty() || name.isEmpty()) {
    prompt_.inform(kEmpty);
    return false;
  }
  try {
    // In a chain shop this throws DbError, which is caught below, so the head office message is
    // shown like any database error.
    chain::refuseMasterDataWrite(db_);
    // Majors leave plbid out of the insert, so that column takes its default.
    if (plbid.isEmpty())
      db_.exec(
          QStringLiteral("INSERT INTO lbzl (lbid,lbname,stoped) VALUES (:lbid,:lbname,:stoped)"),
          {{"lbid", id}, {"lbname", name}, {"stoped", 0}});
    else
      db_.exec(
          QStringLiteral(
              "INSERT INTO lbzl (lbid,lbname,plbid,stoped) VALUES (:lbid,:lbname,:plbid,:stoped)"),
          {{"lbid", id}, {"lbname", name}, {"plbid", plbid}, {"stoped", 0}});
  } catch (const DbError& e) {
    // A duplicate lbid or any other database failure shows the database text and returns false.
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(plbid.isEmpty() ? kMajorAdded : kMinorAdded);
  return true;
}

bool CategoryLogic::edit(const QString& lbid, const QString& lbname, bool stoped) {
  const QString name = lbname.trimmed();
  if (lbid.trimmed().isEmpty() || name.isEmpty()) {
    prompt_.inform(kEmpty);
    return false;
  }
  try {
    chain::refuseMasterDataWrite(db_);
    // Only the name and stoped change; lbid is matched as passed, untrimmed.
    db_.exec(QStringLiteral("UPDATE lbzl SET lbname=:lbname,stoped=:stoped WHERE lbid=:lbid"),
             {{"lbname", name}, {"stoped", stoped ? 1 : 0}, {"lbid", lbid}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kChanged);
  return true;
}

QString CategoryLogic::nameForStopped(const QString& name, bool stoped) {
  // Ticking a name that already ends in the suffix keeps it, and unticking strips one trailing
  // copy: "饮料[停用]" unticked gives "饮料".
  if (stoped) return name.endsWith(kStoppedSuffix) ? name : name + kStoppedSuffix;
  return name.endsWith(kStoppedSuffix) ? name.left(name.size() - kStoppedSuffix.size()) : name;
}

QByteArray CategoryLogic::exportBytes(Db& db) {
  QByteArray out;
  QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM lbzl ORDER BY lbid"));
  // Every category, stopped ones included, in lbid order, whatever the shown list holds.
  while (q.next())
    out += toGbk(q.value(QStringLiteral("lbid")).toString() + QLatin1Char('\t') +
                 q.value(QStringLiteral("lbname")).toString()) +
           QByteArrayLiteral("\r\n");
  return out;
}

bool CategoryLogic::exportText(const RowSet& list, const QString& chosen) {
  if (!list.isOpen() || list.isEmpty()) {
    prompt_.inform(kNoData);
    return false;
  }
  QString path = chosen;
  // The extension is compared without case: "a.TXT" stays as it is, while "a" becomes "a.txt".
  if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) path += QStringLiteral(".txt");
  try {
    const QByteArray bytes = exportBytes(db_);
    QFile f(path);
    // A short write is reported as a failed export too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
      prompt_.inform(kExportFailed);
      return false;
    }
  } catch (const DbError&) {
    prompt_.inform(kExportFailed);
    return false;
  }
  prompt_.inform(kExported + path);
  return true;
}

QList<CategoryNode> CategoryLogic::tree(const RowSet& list, const QString& textField) {
  QList<CategoryNode> roots;
  QHash<QString, int> rootIndex;  // lower-case lbid of a root -> position
  QList<CategoryNode> minors;
  for (int r = 0; r < list.rowCount(); ++r) {
    CategoryNode n;
    n.lbid = list.value(r, QStringLiteral("lbid")).toString();
    n.lbname = list.value(r, QStringLiteral("lbname")).toString();
    n.plbid = list.value(r, QStringLiteral("plbid")).toString().trimmed();
    n.stoped = list.value(r, QStringLiteral("stoped")).toInt() != 0;
    n.text = list.value(r, textField).toString();
    if (n.plbid.isEmpty()) {
      // Keys are lower-cased so that a minor's plbid finds its major whatever the case.
      rootIndex.insert(n.lbid.toLower(), roots.size());
      roots << n;
    } else {
      minors << n;
    }
  }
  // Minors are placed only once every major is known, so row order does not matter; a minor whose
  // parent is not a major in the list is added as a root after the majors.
  for (const CategoryNode& m : minors) {
    const auto it = rootIndex.constFind(m.plbid.toLower());
    if (it != rootIndex.constEnd())
      roots[*it].children << m;
    else
      roots << m;
  }
  return roots;
}

}  // namespace kelvo

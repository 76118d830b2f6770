/*
 * Builds and runs the bill browser's header query for a bill kind code and lays out its grid.
 * kindQuery describes each kind's header table, identify filter, extra columns, joins and
 * ordering. headerSql wraps that in the standard creator and effective-by columns, the user joins
 * and a creation-time window, optionally narrowed to one bill number. refresh binds the window and
 * number and reads the rows, and billAt turns one chosen row into a map keyed by lower-cased
 * column name. columns gives twelve grid slots that each kind relabels or hides.
 */
#include "masterdata/BillBrowser.h"

#include "foundation/Db.h"

namespace kelvo {

namespace {

struct KindQuery {
  QString table;     // header table
  QString identify;  // value of identify where the table is shared
  QString columns;   // after the standard ones
  QString joins;     // after the user joins
  QString creatorAlias = QStringLiteral("createname");
  QString order{};   // ORDER BY clause, empty for none
};

std::optional<KindQuery> kindQuery(const QString& billKind) {
  const QString k = billKind.toLower();
  const QString wh = QStringLiteral("LEFT OUTER JOIN ckzl ON %1.ckid = ckzl.ckid ");
  if (k == "jh" || k == "th")
    return KindQuery{"cgjhzd", k, "cgjhzd.ckid, ckzl.ckname, cgjhzd.vid, vendor.vname, cgjhzd.bz",
                     wh.arg("cgjhzd") + "LEFT OUTER JOIN vendor ON cgjhzd.vid = vendor.vid "};
  if (k == "pfch" || k == "pfth")
    return KindQuery{"pfchzd", k == "pfch" ? "ch" : "th",
                     "pfchzd.ckid, ckzl.ckname, pfchzd.cid, client.cname, pfchzd.bz",
                     wh.arg("pfchzd") + "LEFT OUTER JOIN client ON pfchzd.cid = client.cid "};
  if (k == "db")
    return KindQuery{"dbzd",
                     {},
                     "dbzd.dcckid, c1.ckname, dbzd.djckid, c2.ckname AS djckname, dbzd.bz",
                     "LEFT OUTER JOIN ckzl c1 ON dbzd.dcckid = c1.ckid "
                     "LEFT OUTER JOIN ckzl c2 ON dbzd.djckid = c2.ckid "};
  if (k == "kcbg" || k == "pdsr")
    return KindQuery{"pdzd", k, "pdzd.ckid, ckzl.ckname, pdzd.pddjdh, pdzd.bz", wh.arg("pdzd")};
  if (k == "zy" || k == "bf")
    return KindQuery{"zybfzd", k, "zybfzd.ckid, ckzl.ckname, zybfzd.bz", wh.arg("zybfzd")};
  // These tables name their creator column createman, so the creator alias follows it.
  if (k == "sjtz") return KindQuery{"sjtzzd", {}, "sjtzzd.bz", {}, "createman"};
  if (k == "cxtj")
    return KindQuery{"cxtjzd",
                     {},
                     "cxtjzd.bz, cxtjzd.running, cxtjzd.begindate, cxtjzd.enddate",
                     {},
                     "createman"};
  // Only dabao selects the whole row and orders the result, by bill number.
  if (k == "dabao")
    return KindQuery{
        "dabaomaster", {}, "dabaomaster.*", {}, "createname", "ORDER BY dabaomaster.dh"};
  return std::nullopt;
}

}  // namespace

bool BillBrowserLogic::knows(const QString& billKind) {
  return kindQuery(billKind).has_value();
}

std::optional<QString> BillBrowserLogic::headerSql(const QString& billKind, bool withDh) {
  const std::optional<KindQuery> q = kindQuery(billKind);
  if (!q) return std::nullopt;
  const QString& t = q->table;
  QString sql;
  // dabaomaster's columns come from its *; only the two user names are added, and creatorAlias is
  // not used.
  if (t == QLatin1String("dabaomaster")) {
    sql = QStringLiteral("SELECT %1, u1.username AS createname, u2.username AS inureman ")
              .arg(q->columns);
  } else {
    sql = QStringLiteral(
              "SELECT %1.dh, %1.createid, u1.username AS %2, %1.ctime, %1.inure, %1.inureid, "
              "u2.username AS inureman, %1.inuretime, %3 ")
              .arg(t, q->creatorAlias, q->columns);
    // The grid's creator column reads createname whatever the kind calls it.
    if (q->creatorAlias != QLatin1String("createname"))
      sql += QStringLiteral(", u1.username AS createname ");
  }
  // The user joins come first so u1 and u2 exist; the kind's own joins follow them.
  sql += QStringLiteral(
             "FROM %1 LEFT OUTER JOIN usertable u1 ON %1.createid = u1.userid "
             "LEFT OUTER JOIN usertable u2 ON %1.inureid = u2.userid ")
             .arg(t) +
         q->joins;
  sql += QStringLiteral("WHERE %1.ctime >= :date1 AND %1.ctime <= :date2 ").arg(t);
  // Only kinds that share a table carry an identify, and it is pasted into the text as a literal.
  if (!q->identify.isEmpty()) sql += QStringLiteral("AND %1.identify = '%2' ").arg(t, q->identify);
  if (withDh) sql += QStringLiteral("AND %1.dh = :dh ").arg(t);
  return sql + q->order;
}

QList<BrowserColumn> BillBrowserLogic::columns(const QString& billKind) {
  QList<BrowserColumn> c{
      {"dh", QStringLiteral("单号")},           {"createid", QStringLiteral("创建人ID")},
      {"createname", QStringLiteral("创建人")}, {"ctime", QStringLiteral("创建时间")},
      {"inure", QStringLiteral("生效")},        {"inureid", QStringLiteral("生效人ID")},
      {"inureman", QStringLiteral("生效人")},   {"inuretime", QStringLiteral("生效时间")},
      {"ckid", QStringLiteral("仓库ID")},       {"ckname", QStringLiteral("仓库")},
      {"vid", QStringLiteral("供应商号")},      {"vname", QStringLiteral("供应商名")},
  };
  // hide takes a 1-based slot while c[] is 0-based: hide(12) blanks c[11], the vname slot, leaving
  // an empty, invisible column in its place.
  auto hide = [&](int pos) { c[pos - 1] = BrowserColumn{{}, {}, false}; };
  const QString k = billKind.toLower();
  if (k == "db") {
    // A transfer reuses slots: c[8] holds the out-warehouse id, c[9] keeps ckname (the c1 name),
    // and the vendor slots take the in-warehouse id and its name.
    c[8] = {"dcckid", QStringLiteral("调出仓库")};
    c[10] = {"djckid", QStringLiteral("调进仓库")};
    c[11] = {"djckname", QStringLiteral("仓库")};
  } else if (k == "kcbg" || k == "zy" || k == "bf") {
    hide(11);
    hide(12);
  } else if (k == "pdsr") {
    // Stock-take entries show the register number, 160 wide, in the vendor number slot.
    c[10] = {"pddjdh", QStringLiteral("盘点登记单号"), true, 160};
    hide(12);
  } else if (k == "pfch") {
    c[10] = {"cid", QStringLiteral("客户编号")};
    c[11] = {"cname", QStringLiteral("客户名称")};
  } else if (k == "pfth") {
    c[10] = {"cid", QStringLiteral("客户编号")};
    c[11] = {"cname", QStringLiteral("客户")};
  } else if (k == "sjtz" || k == "cxtj") {
    // Price and promotion bills show the remark in slot 9 and hide slots 10 to 12.
    c[8] = {"bz", QStringLiteral("备注")};
    hide(10);
    hide(11);
    hide(12);
  } else if (k == "dabao") {
    // Unlike hide, slots 9 to 12 keep their names and captions but are not shown.
    for (int p = 9; p <= 12; ++p) c[p - 1].visible = false;
  }
  return c;
}

QPair<QDate, QDate> BillBrowserLogic::monthRange(const QDate& today) {
  const QDate first(today.year(), today.month(), 1);
  // For a day in a 31-day month, the range runs from the 1st to the 31st.
  return {first, first.addMonths(1).addDays(-1)};
}

QPair<QDateTime, QDateTime> BillBrowserLogic::bounds(const QDate& from, const QDate& to) {
  // The upper bound is the last millisecond of `to`, so bills from that whole day still pass ctime
  // <= :date2.
  return {QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59, 999))};
}

RowSet BillBrowserLogic::refresh(Db& db, const QString& billKind, const QDate& from,
                                 const QDate& to, const QString& dh) {
  // A blank bill number means no dh filter; otherwise the untrimmed text is bound.
  const bool withDh = !dh.trimmed().isEmpty();
  const std::optional<QString> sql = headerSql(billKind, withDh);
  if (!sql) return RowSet();
  const auto [lo, hi] = bounds(from, to);
  Params p{{"date1", lo}, {"date2", hi}};
  if (withDh) p << qMakePair(QStringLiteral("dh"), QVariant(dh));
  QSqlQuery q = db.exec(*sql, p);
  return RowSet::fromQuery(q);
}

PickedBill BillBrowserLogic::billAt(const RowSet& rows, int row) {
  PickedBill b;
  // A row out of range gives an empty bill with an empty dh.
  if (row < 0 || row >= rows.rowCount()) return b;
  for (int c = 0; c < rows.columnCount(); ++c) {
    const QString name = rows.columns().at(c).toLower();
    // Names are lower-cased, and when two columns share a name the first one wins.
    if (!b.header.contains(name)) b.header.insert(name, rows.value(row, c));
  }
  b.dh = b.header.value(QStringLiteral("dh")).toString();
  return b;
}

}  // namespace kelvo

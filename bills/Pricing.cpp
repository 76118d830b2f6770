/*
 * Defines two bill types, price adjustment and promotion, which share one line table of old and
 * new retail, member and wholesale prices per goods. Posting an adjustment writes the new prices
 * into the goods catalogue at once. Posting a promotion only stores its days and sets running 1
 * with applied 0. applyDuePromotions later starts due promotions and ends finished or stopped
 * ones, changing goods prices and recording the prices to return to. Further helpers adapt the
 * generic goods-line dialog to price lines and build the two report queries.
 */
#include "bills/Pricing.h"

#include <QSqlRecord>

#include "masterdata/ChainRole.h"
#include "bills/BillLogic.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Log.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {

namespace {

// Every price read or written here passes through this rounding to 2 decimals, so the equality
// tests in the switch statements compare like with like.
Money currency(const QVariant& v) {
  return Money::fromVariant(v).rounded(2);
}

// One source row per goods: a goods entered twice (two windows at once) still updates once.
const char* kLinesByGoods =
    "(SELECT bm, MAX(sj) AS sj, MAX(hyj) AS hyj, MAX(pfj) AS pfj, MAX(newsj) AS newsj, MAX(newhyj) "
    "AS newhyj, "
    "MAX(newpfj) AS newpfj FROM sjtzdetail WHERE dh = :dh AND bm IS NOT NULL GROUP BY bm) a";

// All goods on the bill get their three new prices in one statement; a line whose code has no spzl
// row changes nothing.
void postPriceAdjustment(Db& db, const BillHeader& h) {
  db.exec(QStringLiteral("UPDATE spzl SET sj = a.newsj, hyj = a.newhyj, pfj = a.newpfj FROM %1 "
                         "WHERE spzl.bm = a.bm")
              .arg(QLatin1String(kLinesByGoods)),
          {{"dh", h.dh}});
}

// Posting writes the days alone (no time of day) and starts the promotion; its prices are
// switched by the duty, never here.
void postPromotionHeader(Db& db, const BillHeader& h) {
  // Both days come back invalid when the header row is missing.
  const auto [begin, end] = promotionDays(db, h.dh);
  // applied 0 leaves the promotion to applyDuePromotions, which picks it up once its begin day has
  // come.
  db.exec(QStringLiteral("UPDATE cxtjzd SET begindate = :b, enddate = :e, running = 1, applied = 0 "
                         "WHERE dh = :dh"),
          {{"b", begin}, {"e", end}, {"dh", h.dh}});
}

// Holds the settings both price bills share: no warehouse column, no numbering by login date, and
// the same line statements and columns.
BillType pricing() {
  using C = BillColumn;
  using F = BillColumn::Format;
  BillType b;
  b.lineTable = QStringLiteral("sjtzdetail");
  b.warehouses.column.clear();
  b.warehouses.onLines = false;
  b.numberedByLoginDate = false;
  // Both headers number their bills into the one line table.
  b.numberTables = {QStringLiteral("sjtzzd"), QStringLiteral("cxtjzd")};
  // The outer join keeps a line listed even when its goods no longer exist in spzl.
  b.lineQuery = QStringLiteral(
      "SELECT t.bm, s.tm, s.pm, s.dw, s.guige, t.jj, t.sj, t.hyj, t.pfj, t.newsj, t.newhyj, "
      "t.newpfj "
      "FROM sjtzdetail t LEFT OUTER JOIN spzl s ON t.bm = s.bm WHERE t.dh = :dh ORDER BY t.bm");
  b.columns = goodsColumns({C{"jj", QStringLiteral("进价"), F::Money, false, 70},
                            C{"sj", QStringLiteral("原售价"), F::Money, false, 70},
                            C{"newsj", QStringLiteral("新售价"), F::Money, false, 70},
                            C{"hyj", QStringLiteral("原会员价"), F::Money, false, 70},
                            C{"newhyj", QStringLiteral("新会员价"), F::Money, false, 70},
                            C{"pfj", QStringLiteral("批发价"), F::Money, false, 70},
                            C{"newpfj", QStringLiteral("新批发价"), F::Money, false, 70}});
  b.lineInsert = QStringLiteral(
      "INSERT INTO sjtzdetail (dh, bm, jj, sj, hyj, pfj, newsj, newhyj, newpfj) "
      "VALUES (:dh, :bm, :jj, :sj, :hyj, :pfj, :newsj, :newhyj, :newpfj)");
  // Only the new prices are editable; the old ones stay as they were filled in when the line was
  // entered.
  b.lineUpdate = QStringLiteral(
      "UPDATE sjtzdetail SET newsj = :newsj, newhyj = :newhyj, newpfj = :newpfj WHERE bm = :bm AND "
      "dh = :dh");
  // Bundles and stopped goods can be repriced.
  b.entry.bundleRefusal.clear();
  b.entry.stoppedRefusal.clear();
  // hyj and pfj travel in extra, and their presence there is what priceLineInput takes as the sign
  // of a new line.
  b.entry.fill = [](Db& db, const BillHeader&, const QSqlRecord& goods, GoodsLineInput& in) {
    // The old prices as the goods carry them now, at currency precision.
    in.jj = currency(goods.value(QStringLiteral("jj")));
    in.sj = currency(goods.value(QStringLiteral("sj")));
    in.extra.insert(QStringLiteral("hyj"), db.money(currency(goods.value(QStringLiteral("hyj")))));
    in.extra.insert(QStringLiteral("pfj"), db.money(currency(goods.value(QStringLiteral("pfj")))));
  };
  // Returns an empty text to accept the line, otherwise the refusal text. Any negative price is
  // refused, a zero retail price is refused, and zero member or wholesale prices pass; e.g. newsj
  // 0 with newhyj 5 gives kZeroRetailPrice.
  b.lineValues = [](Db& db, const BillHeader&, const GoodsLine&, LineValues& v) {
    // If any of the three new prices is absent, the line is refused with the zero-retail text.
    for (const char* k : {"newsj", "newhyj", "newpfj"})
      if (!v.contains(QLatin1String(k))) return kZeroRetailPrice;
    const Money sj = currency(v.value(QStringLiteral("newsj")));
    const Money hyj = currency(v.value(QStringLiteral("newhyj")));
    const Money pfj = currency(v.value(QStringLiteral("newpfj")));
    if (sj < Money() || hyj < Money() || pfj < Money()) return kNegativePrice;
    if (sj == Money()) return kZeroRetailPrice;
    // The rounded values replace the typed ones, so the line stores prices at 2 decimals.
    v.insert(QStringLiteral("newsj"), db.money(sj));
    v.insert(QStringLiteral("newhyj"), db.money(hyj));
    v.insert(QStringLiteral("newpfj"), db.money(pfj));
    return QString();
  };
  b.ownDialog = true;
  b.quantity.checked = false;
  b.texts.deleteQuestion = QStringLiteral("你确定要删除这张售价调整单吗？");
  b.texts.posted = QStringLiteral("生效成功");
  b.texts.postFailed = QStringLiteral("生效失败，请重新操作");
  b.texts.alreadyPosted = QStringLiteral("此单已经生效");
  b.browse.creatorAlias = QStringLiteral("createman");
  b.browse.columnChanges = {{9, {"bz", QStringLiteral("备注")}}, {10, {}}, {11, {}}, {12, {}}};
  return b;
}

// The text is trimmed and lowercased, so "1", "TRUE" and "t" count as on; any other value, null
// included, counts as off.
bool flagOn(const QVariant& v) {
  const QString s = v.toString().trimmed().toLower();
  return s == u"1" || s == u"true" || s == u"t";
}

}  // namespace

// The type is built once on first use from the shared base, then specialised.
const BillType& priceAdjustment() {
  static const BillType t = [] {
    BillType b = pricing();
    b.kind = QStringLiteral("sjtz");
    b.caption = QStringLiteral("售价调整");
    b.headerTable = QStringLiteral("sjtzzd");
    b.lineKind = BillLineKind::PriceAdjustment;
    b.stampedByLoginDate = true;  // numbered by today, stamped by the login date
    b.texts.postQuestion = QStringLiteral("确定要生效这张售价调整单吗？");
    // The checks run in the order listed: already posted, bill missing, no lines.
    b.checks = {checkPosted(QStringLiteral("此单已经生效")), checkNoBill(),
                checkLines(QStringLiteral("内容为空，不能生效"))};
    b.post = postPriceAdjustment;
    b.reports = {QStringLiteral("SJTZ")};
    b.browse.columns = QStringLiteral("sjtzzd.bz");
    return b;
  }();
  return t;
}

// The days and the running state are stored as header extras, so they live on the cxtjzd row
// beside the usual header fields.
const BillType& promotion() {
  static const BillType t = [] {
    BillType b = pricing();
    b.kind = QStringLiteral("cxtj");
    b.caption = QStringLiteral("促销调价");
    b.headerTable = QStringLiteral("cxtjzd");
    b.lineKind = BillLineKind::Promotion;
    b.stampedByLoginDate = false;
    b.headerExtras = {QStringLiteral("begindate"), QStringLiteral("enddate"),
                      QStringLiteral("running")};
    b.texts.postQuestion = QStringLiteral("确定要生效这张促销调价单吗？");
    b.checks = {checkPosted(QStringLiteral("此单已经生效")), checkNoBill(),
                BillCheck{BillCheck::What::Custom, QStringLiteral("开始日期和结束日期不能是同一天"),
                          [](Db& db, const BillHeader& h) {
                            // The lambda returns true to refuse; missing days are refused here
                            // too, which is why this check runs before the ordering check below.
                            const auto [begin, end] = promotionDays(db, h.dh);
                            return !begin.isValid() || !end.isValid() || begin == end;
                          }},
                BillCheck{BillCheck::What::Custom, QStringLiteral("开始日期不能大于结束日期"),
                          [](Db& db, const BillHeader& h) {
                            const auto [begin, end] = promotionDays(db, h.dh);
                            // Invalid dates have already been refused above, so this compares two
                            // real days.
                            return begin > end;
                          }},
                checkLines(QStringLiteral("内容为空，不能生效"))};
    // Posting sets the days and running only; postPromotion then tries an immediate switch.
    b.post = postPromotionHeader;
    b.browse.columns =
        QStringLiteral("cxtjzd.bz, cxtjzd.running, cxtjzd.begindate, cxtjzd.enddate");
    return b;
  }();
  return t;
}

// A new line is recognised by hyj in extra and starts with its new prices equal to the current
// ones. Otherwise the bill's stored line with the same code supplies all seven prices, and the
// result is marked existing.
PriceLineInput priceLineInput(const BillLogic& bill, const GoodsLineInput& in) {
  PriceLineInput p{in.bm, in.tm, in.pm, in.dw, in.guige, in.jj, in.sj, {}, {}, {}, {}, {}, false};
  if (in.extra.contains(QStringLiteral("hyj"))) {
    // A new line: the goods' prices now, and the new ones start there.
    p.hyj = currency(in.extra.value(QStringLiteral("hyj")));
    p.pfj = currency(in.extra.value(QStringLiteral("pfj")));
    p.newsj = p.sj;
    p.newhyj = p.hyj;
    p.newpfj = p.pfj;
    return p;
  }
  const RowSet& l = bill.lines();
  for (int row = 0; row < l.rowCount(); ++row) {
    // Codes are compared case-insensitively, so "ab01" finds a line stored as "AB01".
    if (bill.lineCode(row).compare(in.bm, Qt::CaseInsensitive) != 0) continue;
    auto m = [&](const char* c) { return currency(l.value(row, QString::fromLatin1(c))); };
    return PriceLineInput{in.bm,       in.tm,       in.pm,    in.dw,    in.guige,
                          m("jj"),     m("sj"),     m("hyj"), m("pfj"), m("newsj"),
                          m("newhyj"), m("newpfj"), true};
  }
  // No stored line matched: only the purchase and retail prices are set, the rest stay zero, and
  // existing stays false, so savePriceLine saves it as a new line.
  return p;
}

// The new prices go through addLineValues as text with 4 decimals; lineValues then checks them and
// rounds them to 2.
GoodsLine priceLine(BillLogic& bill, const PriceLineInput& line) {
  bill.addLineValues({{QStringLiteral("newsj"), line.newsj.toString(4)},
                      {QStringLiteral("newhyj"), line.newhyj.toString(4)},
                      {QStringLiteral("newpfj"), line.newpfj.toString(4)}});
  return GoodsLine{line.bm, Money(), line.jj, Money(), line.sj};
}

// nullopt whenever BillLogic refuses the entry.
std::optional<PriceLineInput> preparePriceLine(BillLogic& bill, const QString& entry) {
  const auto in = bill.prepareAdd(entry);
  if (!in) return std::nullopt;
  return priceLineInput(bill, *in);
}

std::optional<PriceLineInput> preparePriceLineEdit(BillLogic& bill, int row) {
  const auto in = bill.prepareEdit(row);
  if (!in) return std::nullopt;
  return priceLineInput(bill, *in);
}

// Existing lines go through lineUpdate, which rewrites only the three new prices.
bool savePriceLine(BillLogic& bill, const PriceLineInput& line) {
  const GoodsLine l = priceLine(bill, line);
  return line.existing ? bill.updateLine(l) : bill.saveLine(l);
}

// Both days start at today, which the same-day check refuses, so the end day must be moved before
// posting.
bool newPromotion(BillLogic& bill, Session& session) {
  if (!bill.newBill()) return false;
  const QDate today = session.clock().today();
  bill.setHeaderExtra(QStringLiteral("begindate"), today);
  bill.setHeaderExtra(QStringLiteral("enddate"), today);
  return true;
}

// A missing header gives two invalid dates; any time of day is dropped.
std::pair<QDate, QDate> promotionDays(Db& db, const QString& dh) {
  const auto r = db.first(QStringLiteral("SELECT begindate, enddate FROM cxtjzd WHERE dh = :dh"),
                          {{"dh", dh}});
  if (!r) return {};
  return {Db::toDateTime(r->value(0)).date(), Db::toDateTime(r->value(1)).date()};
}

// Switches right after posting, so a promotion beginning today changes prices now; switch errors
// are only logged.
bool postPromotion(BillLogic& bill, Session& session) {
  if (!bill.post()) return false;
  applyDuePromotionsQuietly(session.db(), session.clock().today());
  return true;
}

// The checks run in order: bill open, bill posted, still running, master data writable, then the
// question.
bool stopPromotion(BillLogic& bill, Session& session, Prompt& prompt) {
  const BillHeader& h = bill.header();
  if (h.dh.isEmpty()) {
    prompt.inform(QStringLiteral("请先打开单据"));
    return false;
  }
  if (!h.posted) {
    prompt.inform(QStringLiteral("单据未生效，不能终止"));
    return false;
  }
  Db& db = session.db();
  const QString ended = QStringLiteral("此单已经终止，不能操作");
  // promotionState is 0 for an unposted or missing bill, and 2 or 3 for an ended one; all of these
  // count as already ended.
  if (promotionState(db, h.dh) != 1) {
    prompt.inform(ended);
    return false;
  }
  if (chain::masterDataReadOnly(db)) {
    prompt.inform(chain::kKeptByHeadOffice);
    return false;
  }
  if (!prompt.confirm(QStringLiteral("确定要终止这张促销调价单吗？"))) return false;
  {
    Transaction t(db);
    // Ended or stopped elsewhere since the question: nothing to stop.
    if (db.execAffected(
            QStringLiteral(
                "UPDATE cxtjzd SET running = 3 WHERE dh = :dh AND running = 1 AND inure = 1"),
            {{"dh", h.dh}}) != 1) {
      // Nothing was changed, but the transaction is still committed before the refusal.
      t.commit();
      prompt.inform(ended);
      return false;
    }
    audit::record(session, db, {audit::action::PromotionStopped, h.dh});
    t.commit();
  }
  // The stopped bill now has running 3 with applied still 1, so this call selects it as ending and
  // returns its goods' prices.
  applyDuePromotionsQuietly(db, session.clock().today());
  prompt.inform(QStringLiteral("终止成功"));
  return true;
}

// Returns running only for a posted bill and 0 otherwise.
int promotionState(Db& db, const QString& dh) {
  const auto r =
      db.first(QStringLiteral("SELECT inure, running FROM cxtjzd WHERE dh = :dh"), {{"dh", dh}});
  if (!r || !flagOn(r->value(0))) return 0;
  return r->value(1).toInt();
}

// Any other value, 0 included, has no text.
QString promotionStateText(int running) {
  switch (running) {
    case 1:
      return QStringLiteral("正在运行");
    case 2:
      return QStringLiteral("程序终止");
    case 3:
      return QStringLiteral("手动终止");
    default:
      return {};
  }
}

PromotionSwitches applyDuePromotions(Db& db, const QDate& today) {
  PromotionSwitches done;
  // A shop's prices come down from the head office, which switches its promotions itself.
  if (chain::masterDataReadOnly(db)) return done;
  // On a database server every machine switches by the server's date: one machine whose
  // clock is wrong would otherwise end or start the whole shop's promotions for good. The
  // embedded database has no other clock than the machine's.
  const Dialect& dialect = db.dialect();
  // An empty server-date expression means the embedded database, which switches by the date it is
  // given.
  const bool byServer = !dialect.serverDate().isEmpty();
  QDate day = today;
  if (byServer) {
    day = Db::toDateTime(db.scalar(QStringLiteral("SELECT ") + dialect.serverDate())).date();
    // A machine two days ahead of the server switches nothing; the result reports the refusal and
    // the server's day.
    if (!day.isValid() || qAbs(today.daysTo(day)) > 1) {
      qCWarning(logDb).noquote() << QStringLiteral(
                                        "promotion prices: this machine's date %1 is more than a day away from the "
                                        "database server's date %2; no promotion switched")
                                        .arg(today.toString(Qt::ISODate), day.toString(Qt::ISODate));
      done.clockRefused = true;
      done.serverDate = day;
      return done;
    }
  }
  // These bounds are bound as parameters only in the embedded case; on a server the SQL uses the
  // server's date instead.
  const QDateTime start(day, QTime(0, 0));
  const QDateTime tomorrow(day.addDays(1), QTime(0, 0));
  // The day's bounds in the statements: the server's date inside them, else bound values.
  const QString todayAt = byServer ? dialect.serverDate() : QStringLiteral(":today");
  const QString tomorrowAt = byServer ? dialect.serverDate(1) : QStringLiteral(":tomorrow");
  // Adds the day parameters only when the statements use placeholders rather than the server date.
  auto withDay = [&](Params p, bool withTomorrow) {
    if (byServer) return p;
    p << qMakePair(QStringLiteral("today"), QVariant(start));
    if (withTomorrow) p << qMakePair(QStringLiteral("tomorrow"), QVariant(tomorrow));
    return p;
  };
  // Selects unfinished posted promotions that are no longer running, are past their end day, or
  // are unapplied and begin before tomorrow.
  QStringList ending, starting;
  {
    // The one read when nothing is due: finished promotions (applied 2) lie outside the index
    // range. Read to the end and closed before any switch writes.
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT dh, applied, running, enddate FROM cxtjzd WHERE applied < 2 AND inure = 1 AND "
            "(COALESCE(running, 0) <> 1 OR enddate < %1 OR (applied = 0 AND begindate < %2)) "
            "ORDER BY begindate, dh")
            .arg(todayAt, tomorrowAt),
        withDay({}, true));
    while (q.next()) {
      // For example, running 1, applied 0, begun today and ending later is starting; a running
      // promotion whose end day is before today is ending.
      const bool ends = q.value(2).toInt() != 1 || Db::toDateTime(q.value(3)) < start;
      (ends ? ending : starting) << q.value(0).toString();
    }
    q.finish();
  }
  // Ends first: a goods leaving one promotion and entering another today keeps the new one.
  for (const QString& dh : ending) {
    // Each switch has its own transaction, and the claiming update re-checks the conditions; when
    // another machine has already switched the bill, claimed is 0 and it is skipped.
    Transaction t(db);
    const int claimed = db.execAffected(
        QStringLiteral(
            "UPDATE cxtjzd SET applied = 2, running = CASE WHEN running = 1 THEN 2 ELSE running "
            "END "
            "WHERE dh = :dh AND applied < 2 AND (COALESCE(running, 0) <> 1 OR enddate < %1)")
            .arg(todayAt),
        withDay({{"dh", dh}}, false));
    if (claimed != 1) continue;
    // Promotions that started while this one was on remember this one's prices as the old
    // ones: they get the prices from before this one.
    db.exec(QStringLiteral("UPDATE sjtzdetail SET sj = a.sj, hyj = a.hyj, pfj = a.pfj FROM %1 "
                           "WHERE sjtzdetail.bm = a.bm AND sjtzdetail.dh <> :dh2 "
                           "AND sjtzdetail.dh IN (SELECT dh FROM cxtjzd WHERE applied = 1) "
                           "AND COALESCE(sjtzdetail.sj, 0) = COALESCE(a.newsj, 0) "
                           "AND COALESCE(sjtzdetail.hyj, 0) = COALESCE(a.newhyj, 0) "
                           "AND COALESCE(sjtzdetail.pfj, 0) = COALESCE(a.newpfj, 0)")
                .arg(QLatin1String(kLinesByGoods)),
            {{"dh", dh}, {"dh2", dh}});
    // Prices return only where the goods still carry this promotion's prices and no other
    // promotion on now gave the same ones.
    const int restored = db.execAffected(
        QStringLiteral(
            "UPDATE spzl SET sj = a.sj, hyj = a.hyj, pfj = a.pfj FROM %1 WHERE spzl.bm = a.bm "
            "AND COALESCE(spzl.sj, 0) = COALESCE(a.newsj, 0) AND COALESCE(spzl.hyj, 0) = "
            "COALESCE(a.newhyj, 0) "
            "AND COALESCE(spzl.pfj, 0) = COALESCE(a.newpfj, 0) "
            "AND NOT EXISTS (SELECT 1 FROM sjtzdetail o JOIN cxtjzd c ON c.dh = o.dh "
            "WHERE c.applied = 1 AND o.bm = a.bm AND o.dh <> :dh2 "
            "AND COALESCE(o.newsj, 0) = COALESCE(a.newsj, 0) AND COALESCE(o.newhyj, 0) = "
            "COALESCE(a.newhyj, 0) "
            "AND COALESCE(o.newpfj, 0) = COALESCE(a.newpfj, 0))")
            .arg(QLatin1String(kLinesByGoods)),
        {{"dh", dh}, {"dh2", dh}});
    Q_UNUSED(restored);
    t.commit();
    ++done.ended;
  }
  for (const QString& dh : starting) {
    Transaction t(db);
    // Claiming re-checks that today lies within the days, so a promotion stopped or moved since
    // the read is not started.
    const int claimed =
        db.execAffected(QStringLiteral("UPDATE cxtjzd SET applied = 1 WHERE dh = :dh AND applied = "
                                       "0 AND inure = 1 AND running = 1 "
                                       "AND begindate < %1 AND enddate >= %2")
                            .arg(tomorrowAt, todayAt),
                        withDay({{"dh", dh}}, true));
    if (claimed != 1) continue;
    // The prices to return to are the ones the goods carry now, not those when the line was
    // entered.
    db.exec(QStringLiteral(
                "UPDATE sjtzdetail SET sj = spzl.sj, hyj = spzl.hyj, pfj = spzl.pfj FROM spzl "
                "WHERE sjtzdetail.dh = :dh AND spzl.bm = sjtzdetail.bm"),
            {{"dh", dh}});
    // When a goods appears on two lines, the MAX values win, e.g. newsj 5 and 6 give 6; because
    // endings ran first, the old prices recorded just before are already the restored ones.
    db.exec(QStringLiteral("UPDATE spzl SET sj = a.newsj, hyj = a.newhyj, pfj = a.newpfj FROM %1 "
                           "WHERE spzl.bm = a.bm")
                .arg(QLatin1String(kLinesByGoods)),
            {{"dh", dh}});
    t.commit();
    ++done.started;
  }
  return done;
}

// Inside an open transaction nothing is switched and an empty result comes back; database errors
// are logged and also give an empty result.
PromotionSwitches applyDuePromotionsQuietly(Db& db, const QDate& today) {
  // Never inside another piece of work's transaction: the next call does it.
  if (db.transactionDepth() > 0) return {};
  try {
    return applyDuePromotions(db, today);
  } catch (const DbError& e) {
    qCWarning(logDb).noquote() << "promotion prices:" << e.text();
    return {};
  }
}

// Lists each line of posted price adjustments with its goods, filtered by creation day.
QueryDefinition priceRecordQuery() {
  QueryDefinition d;
  d.select = QStringLiteral(
      "SELECT sd.dh, sd.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, sd.jj, sd.sj, sd.newsj, sd.hyj, "
      "sd.newhyj, "
      "sd.pfj, sd.newpfj, sz.ctime, sz.inuretime FROM sjtzdetail sd JOIN sjtzzd sz ON sd.dh = "
      "sz.dh "
      "LEFT OUTER JOIN spzl ON spzl.bm = sd.bm");
  d.where = {QStringLiteral("sz.inure = 1")};
  d.dateColumn = QStringLiteral("sz.ctime");
  d.tail = QStringLiteral("ORDER BY sz.ctime, sd.dh, sd.bm");
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("sd.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("单号"), QStringLiteral("sd.dh")}});
  return d;
}

// Builds its own statement, since a promotion matches a period by overlap rather than by one date
// column.
QueryDefinition promotionQuery() {
  QueryDefinition d;
  d.dateColumn = QStringLiteral("c.begindate");  // shows the days; the statement below uses them
  d.bar = SearchBar({{QStringLiteral("所有"), {}},
                     {QStringLiteral("编码"), QStringLiteral("s.bm")},
                     {QStringLiteral("条码"), QStringLiteral("spzl.tm")},
                     {QStringLiteral("名称"), QStringLiteral("spzl.pm")},
                     {QStringLiteral("单号"), QStringLiteral("s.dh")}});
  d.build = [](const Dialect& dialect, const QueryInput& in) {
    QueryStatement st;
    QStringList where{QStringLiteral("c.inure = 1")};
    // Promotions whose days meet the period.
    if (in.range.to.isValid()) {
      where << QStringLiteral("c.begindate < :date2");
      // Each side of the period adds its bound only when set; with both unset every posted
      // promotion is listed.
      st.params << qMakePair(QStringLiteral("date2"), QVariant(in.range.end()));
    }
    if (in.range.from.isValid()) {
      where << QStringLiteral("c.enddate >= :date1");
      st.params << qMakePair(QStringLiteral("date1"), QVariant(in.range.start()));
    }
    if (in.term.active()) {
      where << in.term.sql(dialect);
      st.params << in.term.params();
    }
    st.sql = QStringLiteral(
                 "SELECT s.dh, c.begindate, c.enddate, c.running, s.bm, spzl.tm, spzl.pm, spzl.dw, "
                 "spzl.guige, s.sj, "
                 "s.newsj, s.hyj, s.newhyj, s.pfj, s.newpfj FROM sjtzdetail s JOIN cxtjzd c ON "
                 "c.dh = s.dh "
                 "LEFT OUTER JOIN spzl ON spzl.bm = s.bm WHERE ") +
             where.join(QStringLiteral(" AND ")) +
             QStringLiteral(" ORDER BY c.begindate, s.dh, s.bm");
    return st;
  };
  return d;
}

}  // namespace kelvo

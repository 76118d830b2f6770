/*
 * Builds three report definitions over closed sales tied to member cards: each sold line, totals
 * per card and goods, and a ranking of cards by amount spent. All three keep only headers with js
 * = 1 and filter their days on SaleMaster.xsdate. The detail and the summary share the card
 * condition from cardCondition(); the ranking has no condition bar.
 */
#include "analysis/CardRecords.h"

#include "foundation/Dialect.h"

namespace kelvo {

SearchBar cardCondition() {
  return SearchBar({{QStringLiteral("优惠卡编号"), QStringLiteral("vip.bh")},
                    {QStringLiteral("优惠卡号"), QStringLiteral("vip.vipid")},
                    {QStringLiteral("姓名"), QStringLiteral("vip.vipname")},
                    {QStringLiteral("手机"), QStringLiteral("vip.mobile")}},
                   {QStringLiteral("=")});
}

QueryDefinition cardSpendingDetail() {
  QueryDefinition def;
  def.select = QStringLiteral(
      "SELECT SaleMaster.xsdate, SaleDetail.bm, spzl.tm, spzl.pm, spzl.dw, SaleDetail.sl, SaleDetail.sjsj, "
      "SaleDetail.sjxj FROM SaleDetail INNER JOIN SaleMaster ON SaleDetail.dh = SaleMaster.dh "
      "LEFT OUTER JOIN vip ON SaleMaster.vipid = vip.vipid LEFT OUTER JOIN spzl ON SaleDetail.bm = spzl.bm");
  def.where = {QStringLiteral("SaleMaster.js = 1")};
  def.dateColumn = QStringLiteral("SaleMaster.xsdate");
  // Sorting by sale number and then line id keeps one sale's lines together, in the order they
  // were entered, within each date.
  def.tail = QStringLiteral("ORDER BY SaleMaster.xsdate, SaleDetail.dh, SaleDetail.saleid");
  def.bar = cardCondition();
  return def;
}

QueryDefinition cardSpendingSummary() {
  QueryDefinition def;
  def.select = QStringLiteral(
      "SELECT SaleMaster.vipid, SaleDetail.bm, spzl.tm, spzl.pm, spzl.dw, SUM(COALESCE(SaleDetail.sl, 0)) AS sl, "
      "SUM(COALESCE(SaleDetail.sjxj, 0)) AS sjxj FROM SaleDetail LEFT OUTER JOIN spzl ON SaleDetail.bm = spzl.bm "
      "INNER JOIN SaleMaster ON SaleDetail.dh = SaleMaster.dh LEFT OUTER JOIN vip ON SaleMaster.vipid = vip.vipid");
  def.where = {QStringLiteral("SaleMaster.js = 1")};
  def.dateColumn = QStringLiteral("SaleMaster.xsdate");
  // Every plain column in the select is grouped along with the code, so a code without an spzl row
  // still forms one group, with null names.
  def.tail = QStringLiteral("GROUP BY SaleMaster.vipid, SaleDetail.bm, spzl.tm, spzl.pm, spzl.dw "
                            "ORDER BY SaleMaster.vipid, SaleDetail.bm");
  def.bar = cardCondition();
  return def;
}

QueryDefinition cardSpendingRanking() {
  QueryDefinition def;
  // SaleDetail is outer-joined, so a closed sale without lines still ranks, with an amount of 0
  // through COALESCE.
  def.select = QStringLiteral(
      "SELECT SaleMaster.vipid, vip.vipname, vip.mobile, SUM(COALESCE(SaleDetail.sjxj, 0)) AS sjxj FROM SaleMaster "
      "LEFT OUTER JOIN vip ON SaleMaster.vipid = vip.vipid LEFT OUTER JOIN SaleDetail ON SaleMaster.dh = SaleDetail.dh");
  def.where = {QStringLiteral("SaleMaster.js = 1")};
  def.dateColumn = QStringLiteral("SaleMaster.xsdate");
  // Ties on amount fall back to the card number, so equal spenders keep a fixed order.
  def.tail = QStringLiteral("GROUP BY SaleMaster.vipid, vip.vipname, vip.mobile ORDER BY sjxj DESC, SaleMaster.vipid");
  return def;
}

}  // namespace kelvo

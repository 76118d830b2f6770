#include "members/ConversionLog.h"

namespace kelvo {

QueryDefinition conversionLog() {
  QueryDefinition def;
  // The card's own number comes under another name: the log's is the one shown.
  def.select = QStringLiteral(
      "SELECT vip.bh, jfzjejl.vipid, vip.vipid AS vip_vipid, vip.vipname, jfzjejl.yuanjf, jfzjejl.zhjf, jfzjejl.zhje, "
      "vip.yhktypeid, vip.tel, vip.mobile, jfzjejl.zhdate, jfzjejl.zhtime, jfzjejl.userid "
      "FROM jfzjejl LEFT OUTER JOIN vip ON vip.vipid = jfzjejl.vipid");
  def.tail = QStringLiteral("ORDER BY jfzjejl.zhdate, jfzjejl.zhtime");
  return def;
}

}  // namespace kelvo

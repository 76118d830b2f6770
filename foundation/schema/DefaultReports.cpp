/*
 * Builds the built-in report templates in code and serialises them for the report table. Small
 * helpers make columns, text, lines, bands and the page footer. listReport and billReport assemble
 * the two common A4 layouts, and receipt, barcodeLabel and shelfLabel build the special ones.
 * entries pairs each report name with its remark and a builder, and is rebuilt on every lookup.
 * The public functions match names case-insensitively, and addDefaultReports writes one row per
 * entry.
 */
#include "foundation/Db.h"
#include "foundation/Report.h"
#include "foundation/ReportDefaults.h"
#include "foundation/schema/Schema.h"

namespace kelvo::report {
namespace {

// Column written "field:title:width:flags" where flags are r (right), c (centre),
// $ (two decimals), q (quantity, up to two decimals), d (date), t (date and time),
// S (sum under the table), N (count under the table).
Column col(const QString& spec) {
  // Missing parts read as empty through value(), so "pm:名称" gives width 0 and no flags. Flags
  // apply in this order and later ones win: with "d" or "t" the column is centred and
  // date-formatted even if "$" is present, and with both S and N the total is Count. For example,
  // "xj:金额:22:$S" gives a right-aligned two-decimal column of width 22 that is summed.
  const QStringList p = spec.split(u':');
  Column c;
  c.field = p.value(0);
  c.title = p.value(1);
  c.width = p.value(2).toDouble();
  const QString f = p.value(3);
  if (f.contains(u'r')) c.align = Align::Right;
  if (f.contains(u'c')) c.align = Align::Center;
  if (f.contains(u'$')) { c.format = QStringLiteral("#,##0.00"); c.align = Align::Right; }
  if (f.contains(u'q')) { c.format = QStringLiteral("0.##"); c.align = Align::Right; }
  if (f.contains(u'd')) { c.format = QStringLiteral("yyyy-MM-dd"); c.align = Align::Center; }
  if (f.contains(u't')) { c.format = QStringLiteral("yyyy-MM-dd hh:mm"); c.align = Align::Center; }
  if (f.contains(u'S')) c.total = Column::Total::Sum;
  if (f.contains(u'N')) c.total = Column::Total::Count;
  return c;
}

// Places a text object at x,y with width w and height h in the page's units; size, bold and
// alignment are stored exactly as passed.
Object text(double x, double y, double w, double h, const QString& t, double size = 0, bool bold = false,
            Align a = Align::Left) {
  Object o;
  o.rect = QRectF(x, y, w, h);
  o.text = t;
  o.font.size = size;
  o.font.bold = bold;
  o.align = a;
  return o;
}

// A horizontal line is stored as a rect of zero height from (x1,y) to (x2,y).
Object hline(double x1, double x2, double y, double width = 0.3) {
  Object o;
  o.type = Object::Type::Line;
  o.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
  o.lineWidth = width;
  return o;
}

Band band(Band::Type t, double h, QList<Object> objects = {}) {
  Band b;
  b.type = t;
  b.height = h;
  b.objects = std::move(objects);
  return b;
}

// A thin rule at the top, then two halves of the content width: the print date and time on the
// left, and the page number of the page count right-aligned on the right.
Band pageFooter(double contentW) {
  return band(Band::Type::PageFooter, 8,
              {hline(0, contentW, 1, 0.2),
               text(0, 2, contentW / 2, 5, QStringLiteral("打印时间：[DATE|yyyy-MM-dd] [TIME]"), 8),
               text(contentW / 2, 2, contentW / 2, 5, QStringLiteral("第 [PAGE] 页 / 共 [PAGES] 页"), 8, false,
                    Align::Right)});
}

// Rows are 6.5 high under a 7.5 header, and each spec string becomes one column through col.
Band table(const QStringList& cols) {
  Band d;
  d.type = Band::Type::Detail;
  d.height = 6.5;
  d.headerHeight = 7.5;
  for (const QString& s : cols) d.columns << col(s);
  return d;
}

// A list: title, the conditions the window hands over (when any), the table with totals,
// page numbers.
Template listReport(const QString& title, const QStringList& cols, bool landscape = false,
                    const QString& subtitle = {}) {
  Template t;
  t.title = title;
  t.page = a4Page(landscape);
  // w is the printable width, the page width less both side margins; every object below is laid
  // out against it.
  const double w = t.page.size().width() - t.page.marginLeft - t.page.marginRight;
  // The title band is 14 high, or 20 when the subtitle line is placed at 12 below the title.
  t.bands << band(Band::Type::Title, subtitle.isEmpty() ? 14 : 20,
                  {text(0, 0, w, 10, title, 16, true, Align::Center)});
  if (!subtitle.isEmpty()) t.bands.last().objects << text(0, 12, w, 6, subtitle, 9);
  t.bands << table(cols);
  t.bands << pageFooter(w);
  return t;
}

// A bill: title, header values in two columns, lines with totals, the total in words,
// signatures.
Template billReport(const QString& title, const QStringList& headerLeft, const QStringList& headerRight,
                    const QStringList& cols, const QString& totalField) {
  Template t;
  t.title = title;
  t.page = a4Page();
  const double w = t.page.size().width() - t.page.marginLeft - t.page.marginRight;
  // A short rule, 56 wide and centred at w/2, sits under the title at 11.
  t.bands << band(Band::Type::Title, 14, {text(0, 0, w, 10, title, 18, true, Align::Center),
                                          hline(w / 2 - 28, w / 2 + 28, 11, 0.4)});
  // The header is sized for the longer side at 6.5 per line plus 3, so three lines a side give
  // 22.5. Left values take 58% of the width and right ones start at 60%, leaving a small gap.
  Band h = band(Band::Type::Header, 6.5 * qMax(headerLeft.size(), headerRight.size()) + 3);
  for (int i = 0; i < headerLeft.size(); ++i) h.objects << text(0, i * 6.5, w * 0.58, 6, headerLeft[i], 10);
  for (int i = 0; i < headerRight.size(); ++i) h.objects << text(w * 0.6, i * 6.5, w * 0.4, 6, headerRight[i], 10);
  t.bands << h;
  t.bands << table(cols);
  // totalField goes into the SUM expression of the amount in figures, so it names the table column
  // whose sum the bill shows. The signature line is split into thirds across the width.
  Band s = band(Band::Type::Summary, 30,
                {text(0, 2, w * 0.7, 7, QStringLiteral("合计金额（大写）：[memo_rmb]"), 10, true),
                 text(w * 0.7, 2, w * 0.3, 7, QStringLiteral("小写：￥[SUM(%1)|#,##0.00]").arg(totalField), 10, true,
                      Align::Right),
                 text(0, 11, w, 6, QStringLiteral("备注：[bz]"), 9),
                 text(0, 21, w / 3, 6, QStringLiteral("制单：[username]"), 10),
                 text(w / 3, 21, w / 3, 6, QStringLiteral("审核：[inurename]"), 10),
                 text(2 * w / 3, 21, w / 3, 6, QStringLiteral("经手人："), 10)});
  t.bands << s;
  t.bands << pageFooter(w);
  return t;
}

Template receipt() {
  Template t;
  t.title = QStringLiteral("销售小票");
  // A 58 roll with 32 raw columns. Among the templates built here, only this one and the drawer
  // template set the raw byte fields.
  t.page = rollPage(58);
  t.font.size = 8;
  const double w = t.page.width - t.page.marginLeft - t.page.marginRight;
  t.rawColumns = 32;
  t.rawPrefix = QByteArray("\x1c\x26", 2);       // Chinese character mode
  t.rawSuffix = QByteArray("\x1d\x56\x42\x00", 4);  // feed and cut where a cutter exists
  t.bands << band(Band::Type::Title, 9, {text(0, 0, w, 7, QStringLiteral("欢迎光临"), 12, true, Align::Center)});
  Object machine = text(w * 0.55, 4, w * 0.45, 4, QString(), 8);
  machine.name = QStringLiteral("memo_machineid");
  machine.text = QStringLiteral("[memo_machineid]");
  // The header is 22 high: the bill number, cashier and till number, the time, then column titles
  // for quantity, price and amount between rules at 13.5 and 20.
  Band head = band(Band::Type::Header, 22,
                   {text(0, 0, w, 4, QStringLiteral("单号：[dh]"), 8),
                    text(0, 4, w * 0.55, 4, QStringLiteral("收银员：[syyid]"), 8),
                    text(w * 0.55, 4, w * 0.45, 4, QStringLiteral("机号：[memo_machineid]"), 8),
                    text(0, 8, w, 4, QStringLiteral("时间：[xstime|yyyy-MM-dd hh:mm:ss]"), 8),
                    hline(0, w, 13.5, 0.2),
                    text(0, 15, w * 0.4, 4, QStringLiteral("数量"), 8),
                    text(w * 0.4, 15, w * 0.3, 4, QStringLiteral("单价"), 8, false, Align::Right),
                    text(w * 0.7, 15, w * 0.3, 4, QStringLiteral("金额"), 8, false, Align::Right),
                    hline(0, w, 20, 0.2)});
  t.bands << head;
  // Each sale line takes two rows: the name across the full width, then quantity, price and amount
  // below it in the same 40/30/30 split the header titles use.
  t.bands << band(Band::Type::Detail, 8.5,
                  {text(0, 0, w, 4, QStringLiteral("[pm]"), 8),
                   text(0, 4, w * 0.4, 4, QStringLiteral("[sl|0.##]"), 8),
                   text(w * 0.4, 4, w * 0.3, 4, QStringLiteral("[sjsj|0.00]"), 8, false, Align::Right),
                   text(w * 0.7, 4, w * 0.3, 4, QStringLiteral("[sjxj|0.00]"), 8, false, Align::Right)});
  // The summary is 48 high: amounts in two columns on rows at 2, 6, 10 and 14, payment lines after
  // them, a rule at 35.5 and two closing lines.
  Band summary = band(Band::Type::Summary, 48,
                  {hline(0, w, 1, 0.2),
                   text(0, 2, w / 2, 4, QStringLiteral("件数：[SUM(sl)|0.##]"), 8),
                   text(w / 2, 2, w / 2, 4, QStringLiteral("应收：[yingshou|0.00]"), 8, false, Align::Right),
                   text(0, 6, w / 2, 4, QStringLiteral("优惠：[youhui|0.00]"), 8),
                   text(w / 2, 6, w / 2, 4, QStringLiteral("实收：[shishou|0.00]"), 8, true, Align::Right),
                   text(0, 10, w / 2, 4, QStringLiteral("收款：[shoukuan|0.00]"), 8),
                   text(w / 2, 10, w / 2, 4, QStringLiteral("找零：[zhaohui|0.00]"), 8, false, Align::Right),
                   text(0, 14, w / 2, 4, QStringLiteral("刷卡：[shuaka|0.00]"), 8),
                   text(w / 2, 14, w / 2, 4, QStringLiteral("会员卡：[vipxf|0.00]"), 8, false, Align::Right),
                   hline(0, w, 35.5, 0.2),
                   text(0, 37, w, 5, QStringLiteral("谢谢惠顾，欢迎再次光临"), 9, false, Align::Center),
                   text(0, 42, w, 4, QStringLiteral("请保留小票作为退换凭证"), 7, false, Align::Center)});
  // Each payment of the sale on its own line, by the names the till fills in.
  for (int i = 0; i < 4; ++i) {
    // Four slots sit at 18.5, 22.5, 26.5 and 30.5, and the last ends at 34.5, just above the rule.
    // Each is named memo_pay1 to memo_pay4 so the till can fill it by name.
    Object pay = text(0, 18.5 + 4 * i, w, 4, QStringLiteral("[memo_pay%1]").arg(i + 1), 8);
    pay.name = QStringLiteral("memo_pay%1").arg(i + 1);
    summary.objects << pay;
  }
  t.bands << summary;
  return t;
}

// One 40×30 label per detail with no side margins: name and spec across the top, an EAN-13 barcode
// of the tm field in the middle, and the price along the bottom.
Template barcodeLabel() {
  Template t;
  t.title = QStringLiteral("条码标签");
  t.page = labelPage(40, 30);
  t.page.marginLeft = t.page.marginRight = 0;
  Band d = band(Band::Type::Detail, 30,
                {text(1.5, 1, 37, 5, QStringLiteral("[pm]"), 8, true, Align::Center),
                 text(1.5, 6, 37, 3.5, QStringLiteral("[guige] [dw]"), 6, false, Align::Center)});
  Object bc;
  bc.type = Object::Type::Barcode;
  bc.rect = QRectF(3, 10, 34, 13);
  bc.text = QStringLiteral("[tm]");
  bc.symbology = QStringLiteral("ean13");
  d.objects << bc;
  d.objects << text(1.5, 23.5, 37, 5.5, QStringLiteral("￥[sj|0.00]"), 11, true, Align::Center);
  t.bands << d;
  return t;
}

Template shelfLabel() {
  Template t;
  t.title = QStringLiteral("货架标签");
  t.page.kind = Page::Kind::Label;
  t.page.width = 210;
  t.page.height = 297;
  t.page.marginLeft = t.page.marginRight = 4;
  t.page.marginTop = t.page.marginBottom = 6.5;
  t.page.across = 3;
  t.page.down = 8;
  t.page.gapX = t.page.gapY = 2;
  // The label size comes from the A4 sheet: (210 − 2×4 margins − 2×2 gaps) / 3 = 66 wide, and (297
  // − 2×6.5 margins − 7×2 gaps) / 8 = 33.75 high, matching across, down and the gaps set above.
  const double w = (210 - 8 - 4) / 3.0;
  const double h = (297 - 13 - 14) / 8.0;
  // frame outlines the whole label, and head is a filled bar 7 high across its top, listed before
  // the name text that sits inside it.
  Object frame;
  frame.type = Object::Type::Rect;
  frame.rect = QRectF(0, 0, w, h);
  frame.lineWidth = 0.3;
  Object head;
  head.type = Object::Type::Rect;
  head.rect = QRectF(0, 0, w, 7);
  head.fill = true;
  head.lineWidth = 0.3;
  Band d = band(Band::Type::Detail, h,
                {frame, head, text(2, 0.5, w - 4, 6, QStringLiteral("[pm]"), 10, true, Align::Center),
                 text(2, 8, w * 0.5, 4.5, QStringLiteral("规格：[guige]"), 7),
                 text(2, 12.5, w * 0.5, 4.5, QStringLiteral("单位：[dw]"), 7),
                 text(2, 17, w * 0.5, 4.5, QStringLiteral("会员价：[hyj|0.00]"), 7),
                 text(w * 0.45, 8, w * 0.55 - 2, 10, QStringLiteral("￥[sj|0.00]"), 18, true, Align::Right)});
  Object bc;
  bc.type = Object::Type::Barcode;
  // The barcode fills the right 55% below the price, from 19 down to 1 short of the label's bottom
  // (h − 20 high). Its digits are hidden because the tm text at the bottom left prints them.
  bc.rect = QRectF(w * 0.45, 19, w * 0.55 - 2, h - 20);
  bc.text = QStringLiteral("[tm]");
  bc.symbology = QStringLiteral("code128");
  bc.showText = false;
  d.objects << bc;
  d.objects << text(2, h - 7.5, w * 0.45, 5, QStringLiteral("[tm]"), 7);
  t.bands << d;
  return t;
}

// name is the report's key in the report table, remark is stored beside it, and build makes the
// template only when called.
struct Entry {
  QString name;
  QString remark;
  std::function<Template()> build;
};

// The leading columns shared by most bills; each bill appends its own quantity, price and amount
// columns.
const QStringList kBillLines{"bm:编码:22", "tm:条码:28", "pm:名称:0", "guige:规格:18", "dw:单位:11:c"};

QList<Entry> entries() {
  // bill and list return builders, not templates, so nothing is laid out until an entry's build is
  // called. Every bill built through bill has the same three lines a side, with partner as the
  // second line on the left.
  auto bill = [](const QString& title, const QString& partner, const QStringList& cols, const QString& total) {
    return [=] {
      return billReport(title,
                        {QStringLiteral("单号：[dh]"), partner, QStringLiteral("仓库：[ckname]")},
                        {QStringLiteral("日期：[ctime|yyyy-MM-dd]"), QStringLiteral("制单人：[username]"),
                         QStringLiteral("生效时间：[inuretime|yyyy-MM-dd hh:mm]")},
                        cols, total);
    };
  };
  auto list = [](const QString& title, const QStringList& cols, bool landscape = false, const QString& sub = {}) {
    return [=] { return listReport(title, cols, landscape, sub); };
  };
  const QString vendor = QStringLiteral("供应商：[vname]");
  const QString client = QStringLiteral("客户：[cname]");
  const QString cond = QStringLiteral("查询条件：[memo_type] [memo_id]");
  // The order here is the order defaultReportNames returns and the order addDefaultReports inserts
  // in.
  return {
      {"CGJH", "采购进货单", bill("采购进货单", vendor, kBillLines + QStringList{"sl:数量:16:qS", "jj:进价:18:$", "xj:金额:22:$S"}, "xj")},
      {"CGTH", "采购退货单", bill("采购退货单", vendor, kBillLines + QStringList{"sl:数量:16:qS", "jj:进价:18:$", "xj:金额:22:$S"}, "xj")},
      {"CGFK", "采购付款", list("采购付款", {"dh:单号:34", "ctime:日期:24:d", "vname:供应商:0", "jjzj:金额:26:$S", "fukuantime:付款时间:28:t", "fukuanremark:备注:30"})},
      {"CGJCKLS", "采购进出库流水", list("采购进出库流水", {"dh:单号:34", "ctime:日期:22:d", "vname:供应商:34", "bm:编码:22", "pm:名称:0", "sl:数量:18:qS", "jj:进价:20:$", "xj:金额:24:$S"}, true)},
      {"CZRZ", "操作日志", list("操作日志", {"ts:时间:30:t", "machine:机器:14", "userid:用户:14", "action:操作:22", "object:对象:24", "oldvalue:原值:20", "newvalue:新值:20", "reason:原因:0"}, true)},
      {"JHHZ", "进货汇总", list("进货汇总", {"bm:编码:24", "tm:条码:30", "pm:名称:0", "dw:单位:12:c", "sl:数量:20:qS", "xj:金额:26:$S"})},
      {"PFCH", "批发出货单", bill("批发出货单", client, kBillLines + QStringList{"sl:数量:16:qS", "sj:单价:18:$", "xj:金额:22:$S"}, "xj")},
      {"PFCH2", "批发出货单（不含条码）", bill("批发出货单", client, {"bm:编码:24", "pm:名称:0", "guige:规格:22", "dw:单位:12:c", "sl:数量:18:qS", "sj:单价:20:$", "xj:金额:24:$S"}, "xj")},
      {"PFTH", "批发退货单", bill("批发退货单", client, kBillLines + QStringList{"sl:数量:16:qS", "sj:单价:18:$", "xj:金额:22:$S"}, "xj")},
      {"PFSK", "批发收款", list("批发收款", {"dh:单号:34", "ctime:日期:24:d", "cname:客户:0", "sjzj:金额:26:$S", "shoukuantime:收款时间:28:t", "shoukuanremark:备注:30"})},
      {"PFHZ", "批发汇总", list("批发汇总", {"bm:编码:24", "tm:条码:30", "pm:名称:0", "dw:单位:12:c", "sl:数量:20:qS", "xj:金额:26:$S"})},
      {"PFJCKLS", "批发进出库流水", list("批发进出库流水", {"dh:单号:34", "ctime:日期:22:d", "cname:客户:34", "bm:编码:22", "pm:名称:0", "sl:数量:18:qS", "sj:单价:20:$", "xj:金额:24:$S"}, true)},
      {"CKDB", "仓库调拨单", [] {
         // Written out in full because its left header names both warehouses instead of a partner
         // and one warehouse, and the sum it shows is of jjxj.
         return billReport(QStringLiteral("仓库调拨单"),
                           {QStringLiteral("单号：[dh]"), QStringLiteral("调出仓库：[dcckid] [dcckname]"), QStringLiteral("调入仓库：[djckid] [djckname]")},
                           {QStringLiteral("日期：[ctime|yyyy-MM-dd]"), QStringLiteral("制单人：[username]"),
                            QStringLiteral("生效时间：[inuretime|yyyy-MM-dd hh:mm]")},
                           kBillLines + QStringList{"sl:数量:15:qS", "jj:进价:16:$", "jjxj:进价金额:20:$S", "sjxj:售价金额:20:$S"}, "jjxj");
       }},
      {"ZYGL", "自用单", bill("自用单", QStringLiteral("经手人：[username]"), kBillLines + QStringList{"sl:数量:16:qS", "jj:进价:18:$", "xj:金额:22:$S"}, "xj")},
      {"BFGL", "报废单", bill("报废单", QStringLiteral("经手人：[username]"), kBillLines + QStringList{"sl:数量:16:qS", "jj:进价:18:$", "xj:金额:22:$S"}, "xj")},
      {"ZYBFCX", "自用报废查询", list("自用报废查询", {"bm:编码:24", "tm:条码:30", "pm:名称:0", "dw:单位:12:c", "sl:数量:20:qS", "xj:金额:26:$S"})},
      {"PDSR", "盘点数据输入", list("盘点数据输入单", {"bm:编码:22", "tm:条码:28", "pm:名称:0", "guige:规格:18", "dw:单位:11:c", "cbj:进价:17:$", "sj:售价:17:$", "factsl:盘点数量:20:qS"}, false, QStringLiteral("单号：[dh]　仓库：[ckid] [ckname]　盘点登记单：[pddjdh]　制单人：[username]"))},
      {"PDCX", "盘点查询", list("盘点明细表", {"bm:编码:20", "pm:名称:0", "dw:单位:10:c", "cbj:成本价:16:$", "pcsl:电脑库存:18:qS", "factsl:盘点库存:18:qS", "yksl:盈亏数量:18:qS", "pccbj:盘点前成本:22:$S", "factcbj:盘点后成本:22:$S", "pcsj:盘点前售价:22:$S", "factsj:盘点后售价:22:$S"}, true, QStringLiteral("盘点登记单：[dh]　仓库：[ckid] [ckname]　登记时间：[c_time|yyyy-MM-dd hh:mm]"))},
      {"SPJCJL", "商品进出记录", list("商品进出记录", {"bm:编码:24", "pm:名称:0", "sl:数量:20:qS", "rq:日期:34:t", "bz:摘要:30", "dh:单号:34"})},
      {"STOCK", "库存查询", list("库存查询", {"ckid:仓库:16", "bm:编码:22", "tm:条码:28", "pm:名称:0", "dw:单位:11:c", "kcsl:库存数量:20:qS", "cbj:成本价:18:$", "xj:库存金额:24:$S"}, true)},
      {"KCJB", "库存警报", list("库存警报", {"bm:编码:22", "tm:条码:28", "pm:名称:0", "dw:单位:12:c", "kcsl:库存数量:20:q", "sx:上限:18:q", "xx:下限:18:q"})},
      {"SJTZ", "售价调整单", bill("售价调整单", QStringLiteral("摘要：[bz]"), {"bm:编码:20", "pm:名称:0", "dw:单位:10:c", "sj:原售价:16:$", "newsj:新售价:16:$", "hyj:原会员价:17:$", "newhyj:新会员价:17:$", "pfj:原批发价:17:$", "newpfj:新批发价:17:$"}, "newsj")},
      {"SJTZJL", "售价调整记录", list("售价调整记录", {"dh:单号:34", "inuretime:生效时间:28:t", "bm:编码:22", "pm:名称:0", "sj:原售价:18:$", "newsj:新售价:18:$", "hyj:原会员价:18:$", "newhyj:新会员价:18:$"}, true)},
      {"SPZL", "商品资料", list("商品资料", {"bm:编码:20", "tm:条码:28", "pm:名称:0", "guige:规格:20", "dw:单位:11:c", "jj:进价:17:$", "sj:售价:17:$", "hyj:会员价:17:$", "pfj:批发价:17:$"}, true)},
      {"VENDOR", "供应商资料", list("供应商资料", {"vid:编号:18", "vname:供应商名称:0", "man:联系人:22", "tel:电话:30", "fax:传真:28", "vaddr:地址:60"}, true)},
      {"CLIENT", "客户资料", list("客户资料", {"cid:编号:18", "cname:客户名称:0", "man:联系人:22", "tel:电话:30", "fax:传真:28", "caddr:地址:60"}, true)},
      {"USERTABLE", "用户资料", list("用户资料", {"userid:用户编号:24", "username:用户名:30", "p_name:权限组:30", "sex:性别:12:c", "mobile:手机:30", "office:职务:0"})},
      {"VIP", "会员资料", list("会员资料", {"vipid:卡号:28", "vipname:姓名:24", "sex:性别:11:c", "mobile:手机:28", "yhktypename:卡类型:24", "jf:积分:20:qS", "balance:余额:24:$S", "address:地址:0"}, true)},
      {"VIPJELS", "优惠卡消费明细", list("优惠卡消费明细", {"xsdate:日期:22:d", "bm:编码:22", "tm:条码:28", "pm:品名:0", "dw:单位:11:c", "sl:数量:18:qS", "sjsj:售价:20:$", "sjxj:小计:24:$S"}, false, cond)},
      {"VIPXFHZ", "优惠卡消费汇总", list("优惠卡消费汇总", {"vipid:优惠卡号:28", "bm:编码:22", "tm:条码:28", "pm:名称:0", "dw:单位:11:c", "sl:数量:18:qS", "sjxj:小计:24:$S"}, false, cond)},
      {"VIPXFPH", "优惠卡消费排行", list("优惠卡消费排行", {"[ROW]:名次:14:c", "vipid:优惠卡号:34", "vipname:姓名:0", "mobile:手机:30", "sjxj:小计:30:$S"})},
      {"QTXSLS", "前台销售流水", list("前台销售流水", {"dh:单号:36", "xsdate:日期:22:d", "syyid:收银员:18", "username:姓名:20", "vipid:会员卡:26", "yingshou:应收:20:$S", "youhui:优惠:18:$S", "shishou:实收:20:$S", "shuaka:刷卡:18:$S", "vipxf:卡消费:18:$S", "cash:现金:20:$S"}, true)},
      {"SYHZCX", "收银汇总查询", list("收银汇总查询", {"syyid:收银员:18", "username:姓名:0", "yingshou:应收:24:$S", "youhui:优惠:22:$S", "shishou:实收:24:$S", "shuaka:银联:22:$S", "vipxf:卡消费:22:$S", "cash:实收现金:24:$S"}, true)},
      {"SPXSHZ", "商品销售汇总", list("商品销售汇总", {"bm:编码:22", "tm:条码:28", "pm:名称:0", "dw:单位:12:c", "sl:数量:20:qS", "jjtot:成本总计:24:$S", "sjtot:销售总计:24:$S", "lrtot:利润总计:24:$S"}, true)},
      {"SPXSMX", "商品销售明细", list("商品销售明细", {"dh:单号:36", "xsdate:日期:22:d", "xstime:时间:16:c", "bm:编码:22", "pm:名称:0", "sl:数量:18:qS", "jj:成本价:18:$", "sjsj:销售价:20:$", "sjxj:小计:24:$S"}, true)},
      {"QTXSFZ", "前台销售分组", list("前台销售分组", {"id:编号:24", "name:名称:0", "sumsl:数量:22:qS", "sumjj:成本:26:$S", "sumsjxj:销售额:26:$S", "sumlr:利润:26:$S"})},
      {"QTXSRBB", "前台销售日报表", list("前台销售日报表", {"xsdate:日期:0:d", "yingshou:应收:30:$S", "youhui:优惠:28:$S", "shishou:实收:30:$S", "shuaka:刷卡:28:$S", "vipxf:卡消费:28:$S"})},
      {"TMDY", "条码标签（40×30毫米）", barcodeLabel},
      {"BQDY", "货架标签（A4，每页24个）", shelfLabel},
      {"QTSALEREPORT", "前台销售小票（58毫米）", receipt},
  };
}

}  // namespace

// Names in entries' order. OPENCASHBOX and Untitled are not among them, so addDefaultReports never
// writes those two.
QStringList defaultReportNames() {
  QStringList out;
  for (const Entry& e : entries()) out << e.name;
  return out;
}

// Returns the first case-insensitive match's remark; an unknown name gives an empty string.
QString defaultReportRemark(const QString& name) {
  for (const Entry& e : entries())
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) return e.remark;
  return {};
}

// The two special names are checked before entries. Any other name is built fresh and serialised,
// and an unknown name gives an empty byte array.
QByteArray defaultReport(const QString& name) {
  if (name.compare(u"OPENCASHBOX", Qt::CaseInsensitive) == 0) return drawerKickTemplate();
  if (name.compare(u"Untitled", Qt::CaseInsensitive) == 0) return emptyTemplate();
  for (const Entry& e : entries())
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) return serialize(e.build());
  return {};
}

// A title band 12 high and a detail band 6 high, both without objects; the remaining aggregate
// values follow Band's field order.
QByteArray emptyTemplate() {
  Template t;
  t.bands << Band{Band::Type::Title, 12, {}, {}, 7, true, QStringLiteral("合计")};
  t.bands << Band{Band::Type::Detail, 6, {}, {}, 7, true, QStringLiteral("合计")};
  return serialize(t);
}

// No bands are added, so the serialised template carries little besides its page and the raw
// prefix bytes.
QByteArray drawerKickTemplate() {
  Template t;
  t.title = QStringLiteral("打开钱箱");
  t.page = rollPage(58);
  t.rawPrefix = QByteArray("\x1b\x70\x00\x19\xfa", 5);  // ESC p 0: pulse pin 2
  return serialize(t);
}

}  // namespace kelvo::report

namespace kelvo::schema {

// Inserts one row. The file and the remark are looked up separately, and each lookup rebuilds
// entries.
void addDefaultReport(Db& db, const QString& name) {
  db.exec(QStringLiteral("INSERT INTO report (ReportName, ReportFile, Remark) VALUES (:name, :file, :remark)"),
          {{"name", name}, {"file", report::defaultReport(name)}, {"remark", report::defaultReportRemark(name)}});
}

// One insert per name in entries' order; no transaction is opened here, so a caller that wants
// all-or-nothing wraps the call in one.
void addDefaultReports(Db& db) {
  for (const QString& name : report::defaultReportNames()) addDefaultReport(db, name);
}

}  // namespace kelvo::schema

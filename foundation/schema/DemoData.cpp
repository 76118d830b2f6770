/*
 * Fills a fresh database with a demo shop in one transaction: shop name, warehouses, a two-level
 * category tree, vendors, clients, goods with stock, discount-card types, members and till users.
 * The goods come from crossing every size variant with every base goods, and loose goods take only
 * the plain size. Each goods' other prices are derived from its retail price by fixed ratios. The
 * caller supplies the clock for all timestamps and the password hash that every till user gets,
 * and the commit is the last step.
 */
#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Pinyin.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"

namespace kelvo::schema {
namespace {

// category must be one of the four-digit category ids inserted below, or the goods point at no
// category.
struct DemoGoods {
  const char* category;
  const char* name;
  const char* unit;
  // An empty spec marks loose goods sold by weight: they get no barcode, the scale flags set,
  // fixed stock, and only the plain variant.
  const char* spec;
  double price;  // retail
};

// A small shop's shelves: base goods, each sold in a few sizes below.
const DemoGoods kGoods[] = {
    {"0101", "可口可乐", "瓶", "500ml", 3.0},      {"0101", "百事可乐", "瓶", "500ml", 3.0},
    {"0101", "雪碧", "瓶", "500ml", 3.0},          {"0101", "芬达橙味", "瓶", "500ml", 3.0},
    {"0101", "农夫山泉", "瓶", "550ml", 2.0},      {"0101", "康师傅冰红茶", "瓶", "500ml", 3.0},
    {"0101", "统一绿茶", "瓶", "500ml", 3.0},      {"0101", "王老吉凉茶", "罐", "310ml", 3.5},
    {"0101", "红牛维生素功能饮料", "罐", "250ml", 6.0}, {"0101", "椰树椰汁", "罐", "245ml", 4.0},
    {"0102", "伊利纯牛奶", "盒", "250ml", 3.5},    {"0102", "蒙牛纯牛奶", "盒", "250ml", 3.5},
    {"0102", "光明酸奶", "杯", "200g", 4.5},       {"0102", "旺仔牛奶", "罐", "245ml", 4.5},
    {"0102", "养乐多", "瓶", "100ml", 2.5},        {"0201", "康师傅红烧牛肉面", "袋", "105g", 3.5},
    {"0201", "统一老坛酸菜面", "袋", "121g", 3.5}, {"0201", "今麦郎一桶半", "桶", "145g", 5.0},
    {"0201", "白象大骨面", "袋", "75g", 2.5},      {"0202", "金龙鱼大米", "袋", "5kg", 39.9},
    {"0202", "五常稻花香米", "袋", "2.5kg", 45.0}, {"0202", "香满园面粉", "袋", "2.5kg", 16.8},
    {"0202", "鲁花花生油", "桶", "5L", 139.0},     {"0202", "金龙鱼调和油", "桶", "5L", 79.9},
    {"0203", "海天酱油", "瓶", "500ml", 9.9},      {"0203", "恒顺香醋", "瓶", "500ml", 7.5},
    {"0203", "太太乐鸡精", "袋", "200g", 9.8},     {"0203", "老干妈风味豆豉", "瓶", "280g", 11.5},
    {"0203", "中盐精制盐", "袋", "400g", 2.5},     {"0203", "太古白砂糖", "袋", "454g", 8.5},
    {"0301", "奥利奥饼干", "盒", "116g", 8.9},     {"0301", "乐事薯片原味", "袋", "70g", 7.5},
    {"0301", "旺旺雪饼", "袋", "84g", 6.5},        {"0301", "达利园蛋黄派", "盒", "300g", 12.8},
    {"0301", "德芙巧克力", "条", "43g", 7.9},      {"0301", "大白兔奶糖", "袋", "227g", 19.9},
    {"0301", "好丽友派", "盒", "204g", 14.5},      {"0301", "三只松鼠每日坚果", "袋", "25g", 5.9},
    {"0401", "青岛啤酒", "罐", "330ml", 4.5},      {"0401", "雪花啤酒", "罐", "330ml", 3.5},
    {"0401", "燕京啤酒", "瓶", "600ml", 4.0},      {"0401", "红星二锅头", "瓶", "500ml", 19.0},
    {"0402", "中华香烟", "包", "20支", 45.0},      {"0402", "红塔山香烟", "包", "20支", 10.0},
    {"0501", "清风抽纸", "提", "3包", 12.9},       {"0501", "维达卷纸", "提", "10卷", 29.9},
    {"0501", "立白洗衣粉", "袋", "1.6kg", 19.9},   {"0501", "蓝月亮洗衣液", "瓶", "3kg", 49.9},
    {"0501", "白猫洗洁精", "瓶", "1.5kg", 13.5},   {"0502", "高露洁牙膏", "支", "140g", 12.9},
    {"0502", "佳洁士牙膏", "支", "120g", 11.9},    {"0502", "海飞丝洗发水", "瓶", "400ml", 49.9},
    {"0502", "舒肤佳香皂", "块", "115g", 5.5},     {"0502", "六神花露水", "瓶", "195ml", 15.8},
    {"0101", "加多宝凉茶", "罐", "310ml", 3.5},    {"0101", "脉动维生素饮料", "瓶", "600ml", 4.5},
    {"0102", "安慕希酸奶", "盒", "205g", 5.5},     {"0201", "思念水饺", "袋", "500g", 13.9},
    {"0201", "三全汤圆", "袋", "400g", 10.5},      {"0203", "李锦记蚝油", "瓶", "510g", 12.5},
    {"0301", "卫龙辣条", "袋", "106g", 3.5},       {"0301", "洽洽香瓜子", "袋", "260g", 9.9},
    {"0401", "哈尔滨啤酒", "罐", "330ml", 3.8},    {"0501", "威露士消毒液", "瓶", "1L", 36.9},
    {"0502", "飘柔洗发水", "瓶", "400ml", 32.9},   {"0502", "云南白药牙膏", "支", "120g", 24.9},
    {"0601", "散装鸡蛋", "公斤", "", 12.0},        {"0601", "散装大米", "公斤", "", 5.6},
    {"0601", "散装白糖", "公斤", "", 9.0},         {"0601", "猪肉五花", "公斤", "", 32.0},
    {"0601", "西红柿", "公斤", "", 6.8},           {"0601", "土豆", "公斤", "", 3.6},
};

// Sizes that multiply the packed goods to a shelf of about two hundred items.
struct Variant {
  const char* suffix;
  // Multiplies the base retail price. For example 可口可乐 at 3.0 becomes 72.0 as a case and 11.4 as a
  // pack.
  double factor;
  const char* unit;  // nullptr keeps the goods' unit
};
// The variant with factor 1 must stay first, because loose goods pass only when factor is 1.0.
// There are 72 base goods and 6 of them are loose, so 72 + 66 + 66 = 204 goods are made.
const Variant kVariants[] = {{"", 1.0, nullptr}, {"(整箱)", 24.0, "箱"}, {"(四连包)", 3.8, "组"}};

// Left-pads body12 to twelve digits, weights the digits 1,3,1,3… from the left and appends (10 -
// sum % 10) % 10. For 690123400000 the sum is 51, so the check digit is 9. body12 must be
// non-negative and have at most twelve digits.
QString ean13(qint64 body12) {
  const QString digits = QString::number(body12).rightJustified(12, u'0');
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (digits[i].unicode() - '0') * (i % 2 ? 3 : 1);
  return digits + QString::number((10 - sum % 10) % 10);
}

}  // namespace

void addDemoData(Db& db, const Clock& clock, const QString& userPasswordHash) {
  Transaction tx(db);
  const QDateTime now = clock.now();
  // Converts each statement from UTF-8, so literal Chinese text inside SQL survives.
  auto exec = [&](const char* sql, const Params& p) { db.exec(QString::fromUtf8(sql), p); };

  // A shop name: the first start of the back office then asks the demo only for a new ADMIN
  // password.
  exec("INSERT INTO syspara (paraname, parameter, remark) VALUES ('dm', :name, :remark)",
       {{"name", QString::fromUtf8("幸福超市（演示）")}, {"remark", QString::fromUtf8("店名")}});
  // Only warehouses 01 and 02 receive stock below; 03 stays empty.
  for (auto [id, name] : {std::pair{"01", "总仓"}, {"02", "门店"}, {"03", "批发库"}}) {
    exec("INSERT INTO ckzl (ckid, ckname, upsl, downsl, upje, downje) VALUES (:id, :name, 100000, 0, 5000000, 0)",
         {{"id", id}, {"name", QString::fromUtf8(name)}});
  }
  // Parents are listed before their children. A four-character id takes its first two characters
  // as parent, and a two-character id gets an empty parent.
  const std::pair<const char*, const char*> cats[] = {
      {"01", "饮料乳品"}, {"0101", "饮料"},   {"0102", "乳品"},     {"02", "粮油食品"}, {"0201", "方便食品"},
      {"0202", "米面粮油"}, {"0203", "调味品"}, {"03", "休闲食品"}, {"0301", "饼干糖果"}, {"04", "烟酒"},
      {"0401", "酒类"},     {"0402", "香烟"},   {"05", "日化用品"}, {"0501", "清洁用品"}, {"0502", "个人护理"},
      {"06", "生鲜散装"},   {"0601", "散装称重"}};
  for (auto [id, name] : cats) {
    const QString lbid = QString::fromLatin1(id);
    exec("INSERT INTO lbzl (lbid, lbname, plbid, stoped) VALUES (:id, :name, :p, 0)",
         {{"id", lbid}, {"name", QString::fromUtf8(name)}, {"p", lbid.size() > 2 ? lbid.left(2) : QString()}});
  }
  const char* vendors[] = {"华北饮料批发公司", "顺发粮油贸易行", "美佳日化经销部", "金穗食品有限公司", "城东烟酒批发"};
  // The count of 5 must match both name arrays; goods later take vendors V001–V005 in turn, so all
  // five ids must exist.
  for (int i = 0; i < 5; ++i) {
    exec("INSERT INTO vendor (vid, vname, vaddr, tel, man, stoped) VALUES (:id, :name, :addr, :tel, :man, 0)",
         {{"id", QStringLiteral("V%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
          {"name", QString::fromUtf8(vendors[i])},
          {"addr", QStringLiteral("工业路%1号").arg(10 + i * 7)},
          {"tel", QStringLiteral("0311-8600%1").arg(1200 + i)},
          {"man", QStringList{"王经理", "李经理", "张经理", "赵经理", "刘经理"}[i]}});
  }
  const char* clients[] = {"幸福里便利店", "学府路小卖部", "红星食堂", "东方宾馆"};
  // Ids C001–C004 are made with the same zero-padding as vendors.
  for (int i = 0; i < 4; ++i) {
    exec("INSERT INTO client (cid, cname, caddr, tel, man, stoped) VALUES (:id, :name, :addr, :tel, :man, 0)",
         {{"id", QStringLiteral("C%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
          {"name", QString::fromUtf8(clients[i])},
          {"addr", QStringLiteral("和平街%1号").arg(3 + i * 11)},
          {"tel", QStringLiteral("1390000%1").arg(1000 + i)},
          {"man", QStringList{"周老板", "吴老板", "郑师傅", "孙经理"}[i]}});
  }

  // Prepared once and run for each of the 204 goods.
  Prepared goods(db, QStringLiteral(
      "INSERT INTO spzl (bm, tm, pm, py, dw, guige, jj, sj, hyj, pfj, lbid, tj, vid, stoped, nokc, sz, sztype, "
      "db, sx, xx, cx, ctime, c_userid, lut, luu) VALUES (:bm, :tm, :pm, :py, :dw, :guige, :jj, :sj, :hyj, :pfj, "
      ":lbid, 0, :vid, 0, 0, :sz, :sztype, 0, :sx, :xx, 0, :t, 'ADMIN', :t, 'ADMIN')"));
  Prepared stock(db, QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES (:bm, :ckid, :kcsl, :cbj, :xj)"));
  // code becomes each goods' bm, running 100000–100203. n counts goods across all variants and
  // drives the barcode, vendor and stock quantity.
  int code = 100000;
  int n = 0;
  // Variants form the outer loop, so all plain sizes get the lower codes and barcodes before the
  // cases and packs.
  for (const Variant& v : kVariants) {
    for (const DemoGoods& g : kGoods) {
      const bool loose = QByteArray(g.spec).isEmpty();
      if (loose && v.factor != 1.0) continue;
      const QString name = QString::fromUtf8(g.name) + QString::fromUtf8(v.suffix);
      // Retail is rounded to one decimal. Purchase price is 78% rounded to cents; member price
      // (95%) and wholesale price (88%) are derived the same way. For 红牛 at 6.0 these give 4.68,
      // 5.7 and 5.28.
      const double sj = qRound64(g.price * v.factor * 10) / 10.0;
      const double jj = qRound64(sj * 0.78 * 100) / 100.0;
      const QString bm = QString::number(code++);
      // n % 5 cycles the vendor over V001–V005.
      const QString vid = QStringLiteral("V%1").arg(n % 5 + 1, 3, 10, QLatin1Char('0'));
      goods.run({{"bm", bm},
                 {"tm", loose ? QString() : ean13(690123400000LL + n)},
                 {"pm", name},
                 {"py", PinyinCode(name)},
                 {"dw", QString::fromUtf8(v.unit ? v.unit : g.unit)},
                 {"guige", QString::fromUtf8(g.spec)},
                 {"jj", jj},
                 {"sj", sj},
                 {"hyj", qRound64(sj * 0.95 * 10) / 10.0},
                 {"pfj", qRound64(sj * 0.88 * 100) / 100.0},
                 {"lbid", QString::fromLatin1(g.category)},
                 {"vid", vid},
                 {"sz", loose ? 1 : 0},
                 {"sztype", loose ? 1 : 0},
                 {"sx", 500},
                 {"xx", 5},
                 {"t", now}});
      // Loose goods hold 50. Other goods hold 20–79; for n = 10, (70 % 60) + 20 gives 30.
      const double qty = loose ? 50 : 20 + (n * 7) % 60;
      // Stock value xj is quantity times purchase price, so it matches cbj.
      stock.run({{"bm", bm}, {"ckid", "01"}, {"kcsl", qty}, {"cbj", jj}, {"xj", qty * jj}});
      // The store gets half the main warehouse's quantity; for example 30 there gives 15 here.
      stock.run({{"bm", bm}, {"ckid", "02"}, {"kcsl", qty / 2}, {"cbj", jj}, {"xj", qty / 2 * jj}});
      ++n;
    }
  }

  // The members below take card types 01–03, so these three rows must exist.
  exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, bz, jf, jfzje, qzjf, zhje) VALUES "
       "('01', '会员价卡', 1, 1, '按会员价销售', 1, 1, 100, 5)", {});
  exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, bz, jf, jfzje, qzjf, zhje) VALUES "
       "('02', '九五折卡', 2, 0.95, '整单九五折', 0, 0, 0, 0)", {});
  exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, bz, jf, jfzje, qzjf, zhje) VALUES "
       "('03', '积分卡', 3, 1, '消费积分', 1, 1, 200, 10)", {});
  const char* members[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄敏", "周杰", "吴婷"};
  // The card number is used as both bh and vipid. Sex alternates starting with 男, and jf = (i *
  // 37) % 500, so i = 9 gives 333. Only i = 0, 3, 6 and 9 get a balance, of 100, 400, 700 and
  // 1000.
  for (int i = 0; i < 10; ++i) {
    const QString no = QString::number(80000001 + i);
    exec("INSERT INTO vip (bh, vipid, vipname, sex, mobile, ctime, createid, stoped, yhktypeid, jf, balance) "
         "VALUES (:bh, :vipid, :name, :sex, :mobile, :t, 'ADMIN', 0, :type, :jf, :balance)",
         {{"bh", no},
          {"vipid", no},
          {"name", QString::fromUtf8(members[i])},
          {"sex", i % 2 ? QStringLiteral("女") : QStringLiteral("男")},
          {"mobile", QStringLiteral("1380000%1").arg(1000 + i)},
          {"t", now},
          {"type", QStringLiteral("0%1").arg(i % 3 + 1)},
          {"jf", (i * 37) % 500},
          {"balance", i % 3 == 0 ? 100.0 * (i + 1) : 0.0}});
  }
  // A cashier and two salespeople for the till, with the initial password.
  const std::tuple<const char*, const char*, const char*> users[] = {
      {"1001", "收银员小刘", "03"}, {"2001", "营业员小王", "04"}, {"2002", "营业员小李", "04"}};
  // All three users get the caller's hash, so they share one initial password.
  for (auto [id, name, set] : users) {
    exec("INSERT INTO usertable (userid, username, pwd, purviewid, sex, create_time, create_man) "
         "VALUES (:id, :name, :pwd, :set, :sex, :t, 'ADMIN')",
         {{"id", id}, {"name", QString::fromUtf8(name)}, {"pwd", userPasswordHash}, {"set", set},
          {"sex", QStringLiteral("女")}, {"t", now}});
  }
  // Committing last keeps the demo rows together as one transaction.
  tx.commit();
}

}  // namespace kelvo::schema

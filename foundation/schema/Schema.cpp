#include "foundation/schema/Schema.h"

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Transaction.h"
#include "foundation/schema/LastReceipt.h"

namespace kelvo::schema {
namespace {

// Columns written as "name KIND" pairs separated by commas: T text, D decimal, F flag
// (default 0), I integer, DT date-time, B bytes, ID line-order identity. A trailing "!"
// makes the column NOT NULL; "D0" is a decimal that defaults to 0.
QList<Column> cols(const char* spec) {
  QList<Column> out;
  for (const QString& part : QString::fromLatin1(spec).split(u',', Qt::SkipEmptyParts)) {
    const QStringList bits = part.simplified().split(u' ');
    Q_ASSERT(bits.size() == 2);
    QString kind = bits[1];
    Column c{bits[0], Kind::Text, false, {}};
    if (kind.endsWith(u'!')) {
      c.notNull = true;
      kind.chop(1);
    }
    const bool zero = kind == u"D0";
    if (zero) kind.chop(1);
    if (kind == u"T") c.kind = Kind::Text;
    else if (kind == u"X") c.kind = Kind::ExactText;
    else if (kind == u"D") c.kind = Kind::Decimal;
    else if (kind == u"F") { c.kind = Kind::Flag; c.defaultValue = QStringLiteral("0"); }
    else if (kind == u"I") c.kind = Kind::Integer;
    else if (kind == u"DT") c.kind = Kind::DateTime;
    else if (kind == u"B") c.kind = Kind::Blob;
    else if (kind == u"ID") c.kind = Kind::Identity;
    else Q_ASSERT_X(false, "schema", "unknown column kind");
    if (zero) c.defaultValue = QStringLiteral("0");
    out << c;
  }
  return out;
}

// Half of each stock page stays free: a stocktake's review rewrites every row of a
// warehouse in one transaction, and in a shop with one warehouse that is every row of a page.
constexpr int kStockFillFactor = 50;

Index idx(const char* name, QStringList columns, bool unique = false) {
  return Index{QString::fromLatin1(name), std::move(columns), unique};
}

// The closed sales' lines by sale, with what the summaries add up: a month of a chain's
// sales (hundreds of thousands of lines found through their sales' days) is read from the
// index alone, sale by sale, instead of the whole line table being hashed against them.
Index saleLinesIndex() {
  return Index{QStringLiteral("ix_saledetail_dh_sums"), {QStringLiteral("dh")}, false, false,
               {QStringLiteral("bm"), QStringLiteral("sl"), QStringLiteral("jj"), QStringLiteral("sjxj")}};
}

// An index of rows written by the hundred thousand in one statement (a stocktake's snapshot,
// its review's movements): its first `folded` columns keyed by their text lowered once per
// row, where comparing citext keys lowers both sides of every comparison on the way down.
Index foldedIdx(const char* name, QStringList columns, int folded) {
  return Index{QString::fromLatin1(name), std::move(columns), false, false, {}, folded};
}

// The goods pickers search name, pinyin, code and barcode for a part of their text; the
// till's card search card number, name and mobile.
Index containsIdx(const char* name, const char* column) {
  return Index{QString::fromLatin1(name), {QString::fromLatin1(column)}, false, true};
}

const char* kBackOfficeFlags =
    "syhz spxsls spxshz spxsmx yhkxflscx yhkxfhz yhkxfph gyszl khzl spzl lbzl ckzl ryzl spdb "
    "dbspcx ypdm yhklb yhkzl sjtz cxtj sjtzjl cxtjcx cgjh cgth jhhz cgfk cgjckls pfch pfth pfhz "
    "pfsk pfjckls dbgl spdbcx kcbg pddj pdsr pdsjcx bfgl zygl zybfcx kccx spjcjl rjcl sjkbf bbsj "
    "stsz thpwd tmdy kcjb qtxsfz sdxst bqdy qtxsrbb cxfxq upgrade bccx";
// qtkb opens and hands over a shift, qtsfk puts cash in or takes it out of the drawer, qtyjs
// sees the expected figures before counting.
const char* kFrontDeskFlags = "dlsy qtxsls qtsphz qtsyhz qtkccx qtxtsz qtkb qtsfk qtyjs";

QList<Column> flagColumns(const QStringList& names) {
  QList<Column> out;
  for (const QString& n : names) out << Column{n, Kind::Flag, true, QStringLiteral("0")};
  return out;
}

QList<Table> buildTables() {
  // Columns every bill header shares; some headers leave out identify and ckid.
  const QList<Column> billHead = cols("dh T!, createid T, ctime DT, inure F, inureid T, inuretime DT, bz T");
  const QList<Column> billKindWarehouse = cols("identify T, ckid T");
  const QList<Column> saleMaster = cols(
      "dh T!, xsdate DT, xstime DT, syyid T, yyyid T, ckid T, vipid T, js I, yingshou D, "
      "shishou D, youhui D, shoukuan D, zhaohui D, shuaka D, vipxf D, vipzc D, jf D, upload F, shiftid T");
  const QList<Column> saleDetail = cols(
      "saleid ID, dh T!, bm T, sl D, jj D, spsj D, sjsj D, ysxj D, sjxj D, zkl D, yyyid T, upload F");

  QList<Table> t;
  // Master data, stock, users and system tables.
  t << Table{"spzl",
             cols("bm T!, tm T, pm T, py T, dw T, guige T, jj D, sj D, hyj D, pfj D, lbid T, tj F, "
                  "vid T, stoped F, nokc F, sz F, sztype F, db F, dbtm T, sx D, xx D, cx F, CG T, "
                  "ctime DT, c_userid T, lut DT, luu T, lastjhdate DT"),
             {"bm"},
             {idx("ix_spzl_tm", {"tm"}), idx("ix_spzl_py", {"py"}), idx("ix_spzl_pm", {"pm", "bm"}),
              idx("ix_spzl_lbid", {"lbid"}), idx("ix_spzl_vid", {"vid"}), containsIdx("ix_spzl_pm_part", "pm"),
              containsIdx("ix_spzl_py_part", "py"), containsIdx("ix_spzl_bm_part", "bm"),
              containsIdx("ix_spzl_tm_part", "tm")}};
  t << Table{"lbzl", cols("lbid T!, lbname T, plbid T, stoped F"), {"lbid"}, {idx("ix_lbzl_plbid", {"plbid"})}};
  t << Table{"ypdm", cols("bmid ID, bm T!, fztm T!"), {},
             {idx("ux_ypdm_fztm", {"fztm"}, true), idx("ix_ypdm_bm", {"bm"})}};
  // shop: in a chain, the code of the shop the warehouse belongs to ("" the head office's own,
  // or a shop outside a chain); every sale, bill and stock row reaches its shop through it.
  t << Table{"ckzl",
             cols("ckid T!, ckname T, upsl D, downsl D, upje D, downje D") +
                 QList<Column>{{QStringLiteral("shop"), Kind::Text, true, QStringLiteral("''")}},
             {"ckid"}, {}};
  t << Table{"vendor", cols("vid T!, vname T, vaddr T, tel T, fax T, man T, remark T, stoped F"), {"vid"}, {}};
  t << Table{"client", cols("cid T!, cname T, caddr T, tel T, fax T, man T, remark T, stoped F"), {"cid"}, {}};
  t << Table{"yhktype",
             cols("yhktypeid T!, yhktypename T, type I, zkl D, bz T, jf F, jfzje F, qzjf D, zhje D"),
             {"yhktypeid"}, {}};
  t << Table{"vip",
             cols("bh T!, vipid T!, vipname T, sex T, tel T, mobile T, address T, remark T, "
                  "birthday DT, ctime DT, createid T, stoped F, yhktypeid T, jf D0!, balance D0!"),
             {"bh"},
             {idx("ux_vip_vipid", {"vipid"}, true), idx("ix_vip_mobile", {"mobile"}),
              containsIdx("ix_vip_vipid_part", "vipid"), containsIdx("ix_vip_vipname_part", "vipname"),
              containsIdx("ix_vip_mobile_part", "mobile")}};
  // Every sale, posting and review changes kcsl and xj: neither is in an index, and the pages
  // keep room, so such a change rewrites the row within its page and no index.
  // A cost price is always there (0 when unknown): the stock report reads per goods and cost
  // price in the order of ix_stock_bm_cbj, and one warehouse's stock in code order through
  // ix_stock_ckid.
  t << Table{"stock", cols("bm T!, ckid T!, kcsl D, cbj D0!, xj D"), {"bm", "ckid"},
             {idx("ix_stock_ckid", {"ckid", "bm"}), idx("ix_stock_bm_cbj", {"bm", "cbj"})}, kStockFillFactor};
  t << Table{"usertable",
             cols("userid T!, username T, pwd T, purviewid T, sex T, mobile T, birthday DT, "
                  "office T, address T, remark T, create_time DT, create_man T"),
             {"userid"}, {idx("ix_usertable_purviewid", {"purviewid"})}};
  t << Table{"purview", cols("purviewid T!, p_name T, ppid T"), {"purviewid"}, {}};
  t << Table{"qx", cols("purviewid T!") + flagColumns(backOfficeFlags()), {"purviewid"}, {}};
  t << Table{"qtqx", cols("purviewid T!") + flagColumns(frontDeskFlags()), {"purviewid"}, {}};
  t << Table{"syspara", cols("paraname T!, parameter T, remark T, pwd T, yesorno F"), {"paraname"}, {}};
  t << Table{"report", cols("ReportName T!, ReportFile B, Remark T"), {"ReportName"}, {}};
  t << Table{"lut", cols("LastUpdateTime DT"), {}, {}};
  // The tills: in a till's local database its own identity, in the main database every till
  // registered, one per machine number (the number is part of every sale number).
  t << Table{"till", cols("tillid T!, machineno T!, registered DT"), {"tillid"},
             {idx("ux_till_machineno", {"machineno"}, true)}};

  // Bills: header and lines.
  t << Table{"cgjhzd",
             billHead + billKindWarehouse +
                 cols("vid T, jjzj D, fukuan F, fukuantime DT, fukuanID T, fukuanCaozuo T, fukuanremark T"),
             {"dh"}, {idx("ix_cgjhzd_ctime", {"ctime"}), idx("ix_cgjhzd_vid", {"vid"})}};
  t << Table{"cgjhdetail", cols("jhid ID, dh T!, bm T, jj D, sl D, sj D, xj D, ckid T"), {},
             {idx("ix_cgjhdetail_dh", {"dh"}), idx("ix_cgjhdetail_bm", {"bm"})}};
  t << Table{"pfchzd",
             billHead + billKindWarehouse +
                 cols("cid T, jjzj D, sjzj D, shoukuan F, shoukuantime DT, shoukuanID T, "
                      "shoukuanCaozuo T, shoukuanremark T"),
             {"dh"}, {idx("ix_pfchzd_ctime", {"ctime"}), idx("ix_pfchzd_cid", {"cid"})}};
  t << Table{"pfchdetail", cols("pfid ID, dh T!, bm T, jj D, sl D, sj D, xj D, ckid T"), {},
             {idx("ix_pfchdetail_dh", {"dh"}), idx("ix_pfchdetail_bm", {"bm"})}};
  t << Table{"dbzd", billHead + cols("dcckid T, djckid T"), {"dh"},
             {idx("ix_dbzd_ctime", {"ctime"}), idx("ix_dbzd_inuretime", {"inuretime"})}};
  t << Table{"dbdetail", cols("dbid ID, dh T!, bm T, sl D, jj D, sj D"), {},
             {idx("ix_dbdetail_dh", {"dh"}), idx("ix_dbdetail_bm", {"bm"})}};
  t << Table{"zybfzd", billHead + billKindWarehouse + cols("jjzj D, sjzj D"), {"dh"},
             {idx("ix_zybfzd_ctime", {"ctime"})}};
  t << Table{"zybfdetail", cols("zybfid ID, dh T!, bm T, sl D, jj D, sj D"), {},
             {idx("ix_zybfdetail_dh", {"dh"}), idx("ix_zybfdetail_bm", {"bm"})}};
  t << Table{"pdzd", billHead + billKindWarehouse + cols("pddjdh T"), {"dh"},
             {idx("ix_pdzd_ctime", {"ctime"}), idx("ix_pdzd_pddjdh", {"pddjdh"})}};
  t << Table{"pddetail", cols("pdid ID, dh T!, bm T, pcsl D, FactSL D, cbj D, sj D"), {},
             {idx("ix_pddetail_dh", {"dh"}), idx("ix_pddetail_bm", {"bm"})}};
  t << Table{"pddj", cols("dh T!, ckid T, c_time DT, CreateID T, inure F, inureid T, inuretime DT"),
             {"dh"}, {}};
  t << Table{"pddjdetail", cols("dh T!, bm T, pcsl D, cbj D, sj D"), {},
             {foldedIdx("ix_pddjdetail_dh", {"dh", "bm"}, 2)}};
  t << Table{"sjtzzd", billHead, {"dh"}, {idx("ix_sjtzzd_ctime", {"ctime"})}};
  t << Table{"sjtzdetail",
             cols("dh T!, bm T, jj D, sj D, hyj D, pfj D, newsj D, newhyj D, newpfj D"), {},
             {idx("ix_sjtzdetail_dh", {"dh"}), idx("ix_sjtzdetail_bm", {"bm"})}};
  // applied: 0 the promotion's prices not yet on its goods, 1 on, 2 done (ended or restored).
  t << Table{"cxtjzd",
             billHead + cols("begindate DT, enddate DT, running I") +
                 QList<Column>{{QStringLiteral("applied"), Kind::Integer, true, QStringLiteral("0")}},
             {"dh"},
             {idx("ix_cxtjzd_running", {"running"}), idx("ix_cxtjzd_applied", {"applied", "inure"})}};
  t << Table{"dabaomaster",
             billHead + cols("dbbm T, dbtm T, dbmc T, dbdw T, dblsj D, dbhyj D, dbpfj D, tj F, lbid T"),
             {"dh"}, {idx("ix_dabaomaster_dbtm", {"dbtm"})}};
  t << Table{"dabaodetail", cols("dh T!, bm T, sl D, dbbm T"), {},
             {idx("ix_dabaodetail_dh", {"dh"}), idx("ix_dabaodetail_dbbm", {"dbbm"})}};

  // Front-desk sales: open and closed.
  t << Table{"SaleMaster_temp", saleMaster, {"dh"},
             {idx("ix_salemaster_temp_date", {"xsdate", "js"}), idx("ix_salemaster_temp_upload", {"upload", "js"}),
              idx("ix_salemaster_temp_shift", {"shiftid"})}};
  t << Table{"SaleDetail_temp", saleDetail, {},
             {idx("ix_saledetail_temp_dh", {"dh"}), idx("ix_saledetail_temp_bm", {"bm"})}};
  t << Table{"SaleMaster", saleMaster, {"dh"},
             {idx("ix_salemaster_date", {"xsdate", "js"}), idx("ix_salemaster_shift", {"shiftid"})}};
  t << Table{"SaleDetail", saleDetail, {}, {saleLinesIndex(), idx("ix_saledetail_bm", {"bm"})}};

  // Tenders the shop takes. kind says which header amount a payment fills: 0 cash (shoukuan),
  // 1 bank card and every tender the till does not process itself (shuaka), 2 a card's
  // balance (vipxf); so the header's amounts keep adding up whatever the tenders.
  t << Table{"tender",
             cols("code T!, name T!, kind I!, givechange F, opendrawer F, refund F, counted F, sortno I, active F"),
             {"code"}, {}};
  // Each payment of a sale (both while open and after the daily closing): amounts add up to
  // shishou + zhaohui; ref is what the cashier typed from the slip. closed is set by the daily
  // closing with the sale's move: a chain shop sends a payment up with its sale, not before.
  t << Table{"salepay", cols("dh T!, seq I!, tender T!, amount D0!, ref T, closed F!"), {"dh", "seq"},
             {idx("ix_salepay_tender", {"tender"})}};
  // Shifts: status 0 open, 1 closed; upload 0 not yet sent (an offline till), 1 opened here
  // or sent, 2 sent here by an offline till. A closed shift is never changed: zreport keeps the
  // report as printed; corrections are later shiftevent rows of kind "correction".
  t << Table{"shift",
             cols("shiftid T!, machineno T, ckid T, syyid T!, opened DT, closed DT, openfloat D0!, status I!, "
                  "closerid T, blind F, zreport T, upload F"),
             {"shiftid"}, {idx("ix_shift_opened", {"opened"}), idx("ix_shift_status", {"status", "machineno"})}};
  t << Table{"shiftcount", cols("shiftid T!, tender T!, expected D0!, counted D0!, diff D0!, detail T"),
             {"shiftid", "tender"}, {}};
  // What happens at the till besides sales: paid in/out, drawer opened, reprint, void...
  t << Table{"shiftevent",
             cols("shiftid T!, seq I!, ts DT, userid T, kind T!, tender T, amount D0!, reason T, object T"),
             {"shiftid", "seq"}, {idx("ix_shiftevent_kind", {"kind"})}};

  // Logs.
  t << Table{"spjcjl", cols("bm T, sl D, rq DT, bz T, dh T"), {},
             {foldedIdx("ix_spjcjl_bm", {"bm", "rq"}, 1), foldedIdx("ix_spjcjl_dh", {"dh"}, 1)}};
  t << Table{"vipxfls", cols("dh T, vipid T, xfje D, yue D, xfdate DT, xftime T, bz T"), {},
             {idx("ix_vipxfls_vipid", {"vipid"}), idx("ix_vipxfls_dh", {"dh"})}};
  t << Table{"jfzjejl", cols("vipid T, zhdate DT, zhtime DT, userid T, zhjf D, zhje D, yuanjf D"), {},
             {idx("ix_jfzjejl_vipid", {"vipid"})}};
  t << Table{"rjjl", cols("ID ID, rj_time DT, rj_id T, sale_date DT"), {}, {}};

  // Our own bookkeeping.
  t << Table{"schema_version", cols("version I!, applied DT"), {}, {}};
  // Every barcode in use, main (spzl.tm) or extra (ypdm.fztm): its key makes a barcode
  // unique across both tables even when two machines save at once. Kept by triggers.
  t << Table{"tm_registry", cols("code T!, src T!, bm T!"), {"code"}, {idx("ix_tm_registry_bm", {"bm"})}};
  // The journal of overrides and sensitive changes: rows only ever added, each machine's a
  // hash chain numbered by seq.
  t << Table{"audit",
             cols("id ID, chain X!, seq I!, ts DT, machine X, program X, userid X, username X, action X, "
                  "object X, oldvalue X, newvalue X, reason X, prevhash X, hash X!"),
             {},
             {idx("ux_audit_chain_seq", {"chain", "seq"}, true), idx("ix_audit_ts", {"ts"}),
              idx("ix_audit_object", {"object"}), idx("ix_audit_userid", {"userid", "ts"})}};
  return t;
}

QString columnType(const Dialect& d, Kind k) {
  switch (k) {
    case Kind::Text: return d.textType();
    case Kind::ExactText: return d.exactTextType();
    case Kind::Decimal: return d.decimalType();
    case Kind::Flag: return d.flagType();
    case Kind::Integer: return d.integerType();
    case Kind::DateTime: return d.dateTimeType();
    case Kind::Blob: return d.blobType();
    case Kind::Identity: return {};
  }
  return {};
}

// Keeps tm_registry in step with spzl.tm and ypdm.fztm; an insert that meets a barcode
// already registered fails the statement that changed spzl or ypdm.
QStringList barcodeRegistryTriggers(const Dialect& d) {
  const QString addMain = QStringLiteral(
      "INSERT INTO tm_registry (code, src, bm) SELECT trim(NEW.tm), 'spzl', NEW.bm "
      "WHERE COALESCE(trim(NEW.tm), '') <> ''");
  const QString dropMain = QStringLiteral("DELETE FROM tm_registry WHERE bm = OLD.bm AND src = 'spzl'");
  const QString addExtra = QStringLiteral(
      "INSERT INTO tm_registry (code, src, bm) SELECT trim(NEW.fztm), 'ypdm', NEW.bm "
      "WHERE COALESCE(trim(NEW.fztm), '') <> ''");
  const QString dropExtra = QStringLiteral(
      "DELETE FROM tm_registry WHERE bm = OLD.bm AND src = 'ypdm' AND code = trim(OLD.fztm)");
  QStringList out;
  out << d.rowTrigger("tr_spzl_tm_ins", "spzl", "INSERT", {addMain});
  out << d.rowTrigger("tr_spzl_tm_upd", "spzl", "UPDATE OF tm, bm", {dropMain, addMain});
  out << d.rowTrigger("tr_spzl_tm_del", "spzl", "DELETE", {dropMain});
  out << d.rowTrigger("tr_ypdm_tm_ins", "ypdm", "INSERT", {addExtra});
  out << d.rowTrigger("tr_ypdm_tm_upd", "ypdm", "UPDATE OF fztm, bm", {dropExtra, addExtra});
  out << d.rowTrigger("tr_ypdm_tm_del", "ypdm", "DELETE", {dropExtra});
  return out;
}

// The stocktake's views: an entry bill's lines with their goods, and the counts of a
// registration per goods (posted entry bills only).
QStringList stocktakeViews() {
  return {QStringLiteral("DROP VIEW IF EXISTS view_pdsjsr"), QStringLiteral("DROP VIEW IF EXISTS view_pdsjcx"),
          QStringLiteral("CREATE VIEW view_pdsjsr AS SELECT p.pdid AS pdid, p.dh AS dh, p.bm AS bm, s.tm AS tm, "
                         "s.pm AS pm, s.guige AS guige, s.dw AS dw, p.cbj AS cbj, p.sj AS sj, p.FactSL AS factsl "
                         "FROM pddetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm"),
          QStringLiteral("CREATE VIEW view_pdsjcx AS SELECT h.pddjdh AS pddjdh, d.bm AS bm, "
                         "SUM(COALESCE(d.FactSL, 0)) AS factsl FROM pdzd h JOIN pddetail d ON d.dh = h.dh "
                         "WHERE h.identify = 'pdsr' AND h.inure = 1 AND h.pddjdh IS NOT NULL AND d.bm IS NOT NULL "
                         "GROUP BY h.pddjdh, d.bm")};
}

// One open shift a till, whatever opens it at the same moment. Shifts an offline till
// uploads (upload 2) stay out: that till's own database kept them apart.
QString openShiftPerTill() {
  return QStringLiteral(
      "CREATE UNIQUE INDEX IF NOT EXISTS ux_shift_open ON shift (machineno) WHERE status = 0 AND upload = 1");
}

QStringList auditAppendOnly(const Dialect& d) {
  return d.appendOnly(QStringLiteral("audit"), QStringLiteral("操作日志只能添加，不能修改或删除"));
}

}  // namespace

const Column* Table::column(const QString& n) const {
  for (const Column& c : columns)
    if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

const QStringList& backOfficeFlags() {
  static const QStringList f = QString::fromLatin1(kBackOfficeFlags).split(u' ');
  return f;
}

const QStringList& frontDeskFlags() {
  static const QStringList f = QString::fromLatin1(kFrontDeskFlags).split(u' ');
  return f;
}

const QList<Table>& tables() {
  static const QList<Table> t = buildTables();
  return t;
}

const Table* table(const QString& name) {
  for (const Table& t : tables())
    if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

namespace {
QString createTable(const Dialect& d, const Table& t, const QString& name) {
  QStringList defs;
  for (const Column& c : t.columns) {
    if (c.kind == Kind::Identity) {
      defs << d.identityColumn(c.name);
      continue;
    }
    QString def = c.name + u' ' + columnType(d, c.kind);
    if (c.notNull) def += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty()) def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    defs << def;
  }
  if (!t.key.isEmpty()) defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.key.join(u", "));
  return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(name, defs.join(QStringLiteral(",\n  ")));
}

QStringList indexKeys(const Dialect& d, const Index& i) {
  QStringList keys = i.columns;
  for (int k = 0; k < i.foldedColumns && k < keys.size(); ++k) {
    const QString key = d.sortKeyWithoutCase(keys[k]);
    if (key != keys[k]) keys[k] = u'(' + key + u')';
  }
  return keys;
}

QStringList createIndexes(const Dialect& d, const Table& t) {
  QStringList out;
  for (const Index& i : t.indexes) {
    if (i.contains) {
      out << d.containsIndex(i.name, t.name, i.columns.first());
      continue;
    }
    out << QStringLiteral("CREATE %1INDEX %2 ON %3 %4")
               .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, t.name,
                    d.indexColumns(indexKeys(d, i), i.carried));
  }
  return out;
}

// The indexes with folded keys of the tables named, made again in their latest form.
void refoldIndexes(Db& db, const QStringList& tableNames) {
  const Dialect& d = db.dialect();
  for (const QString& name : tableNames) {
    const Table& t = *table(name);
    for (const Index& i : t.indexes) {
      if (i.foldedColumns == 0) continue;
      db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(i.name));
      db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(i.name, t.name, indexKeys(d, i).join(u", ")));
    }
  }
}
}  // namespace

const PartIndex& goodsTextIndex() {
  static const PartIndex ix{QStringLiteral("goods_text"), QStringLiteral("spzl"), QStringLiteral("bm"),
                            {{QStringLiteral("names"), {QStringLiteral("pm"), QStringLiteral("py")}},
                             {QStringLiteral("codes"), {QStringLiteral("bm"), QStringLiteral("tm")}}}};
  return ix;
}

QStringList createStatements(const Dialect& d) {
  QStringList out = d.prepareSchema();
  for (const Table& t : tables()) {
    out << createTable(d, t, t.name);
    if (t.fillFactor > 0) out << d.leaveRoomForUpdates(t.name, t.fillFactor, false);
    out << createIndexes(d, t);
  }
  out << barcodeRegistryTriggers(d);
  out << d.createPartIndex(goodsTextIndex());
  out << stocktakeViews();
  out << auditAppendOnly(d);
  out << openShiftPerTill();
  out << d.readOnlyRole();
  return out;
}

Inspection inspect(Db& db) {
  Inspection out;
  if (!hasSchema(db)) {
    out.state = db.dialect().tables(db).isEmpty() ? Inspection::State::Empty : Inspection::State::Foreign;
    return out;
  }
  out.version = storedVersion(db);
  out.state = out.version > kSchemaVersion   ? Inspection::State::Newer
              : out.version < kSchemaVersion ? Inspection::State::Older
                                             : Inspection::State::Current;
  return out;
}

bool hasSchema(Db& db) { return db.dialect().tableExists(db, QStringLiteral("schema_version")); }

int storedVersion(Db& db) {
  if (!hasSchema(db)) return 0;
  return db.scalar(QStringLiteral("SELECT MAX(version) FROM schema_version")).toInt();
}

int upgrade(Db& db, const QList<UpgradeStep>& steps, const std::function<void(const QString&)>& log) {
  int done = 0;
  int version = storedVersion(db);
  for (const UpgradeStep& step : steps) {
    if (step.toVersion <= version) continue;
    Transaction tx(db);
    if (log) log(QStringLiteral("升级到版本 %1: %2").arg(step.toVersion).arg(step.description));
    step.apply(db);
    db.exec(QStringLiteral("INSERT INTO schema_version (version, applied) VALUES (:v, :t)"),
            {{"v", step.toVersion}, {"t", QDateTime::currentDateTime()}});
    tx.commit();
    version = step.toVersion;
    ++done;
  }
  return done;
}

const QList<UpgradeStep>& upgradeSteps() {
  // Version 1 was the first schema; createSchema writes the latest, later versions append
  // their step here.
  static const QList<UpgradeStep> steps{
      {2, QStringLiteral("商品名称、拼音、编码、条码的模糊查找索引，库存汇总索引"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         for (const QString& sql : d.prepareSchema()) db.exec(sql);
         for (const Table& t : tables())
           for (const Index& i : t.indexes)
             if (i.contains)
               for (const QString& sql : d.containsIndex(i.name, t.name, i.columns.first()))
                 db.exec(sql);
         // The stock report sums per goods and cost price from this index alone.
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_stock_bm_cbj ON stock (bm, cbj, kcsl)"));
       }},
      {3, QStringLiteral("会员卡余额与积分不再为空（默认0），收银机身份表"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         // Amounts that SQL adds to: NULL + x stays NULL and the credit is lost.
         const Table& vip = *table(QStringLiteral("vip"));
         QStringList all;
         for (const Column& c : vip.columns) all << c.name;
         for (const QString& sql :
              d.setNotNullDefault(vip.name, {QStringLiteral("jf"), QStringLiteral("balance")}, QStringLiteral("0"), all,
                                  QStringLiteral("vip_upgrade"), createTable(d, vip, QStringLiteral("vip_upgrade")),
                                  createIndexes(d, vip)))
           db.exec(sql);
         const Table& till = *table(QStringLiteral("till"));
         if (!d.tableExists(db, till.name)) {
           db.exec(createTable(d, till, till.name));
           for (const QString& sql : createIndexes(d, till)) db.exec(sql);
         }
       }},
      {4, QStringLiteral("盘点数据输入与盘点比较的视图"),
       [](Db& db) {
         for (const QString& sql : stocktakeViews()) db.exec(sql);
       }},
      {5, QStringLiteral("促销调价的价格切换状态"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         if (!d.columnExists(db, QStringLiteral("cxtjzd"), QStringLiteral("applied"))) {
           db.exec(QStringLiteral("ALTER TABLE cxtjzd ADD COLUMN applied %1 NOT NULL DEFAULT 0").arg(d.integerType()));
           // Promotions that ended or were stopped before have nothing left to switch.
           db.exec(QStringLiteral("UPDATE cxtjzd SET applied = 2 WHERE running IN (2, 3)"));
         }
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_cxtjzd_applied ON cxtjzd (applied, inure)"));
       }},
      {6, QStringLiteral("调拨按生效时间查询的索引"),
       [](Db& db) {
         // The transfer query selects posted transfers by their posting time.
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_dbzd_inuretime ON dbzd (inuretime)"));
       }},
      {8, QStringLiteral("收银查找优惠卡的模糊查找索引（卡号、姓名、手机）"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         const Table& vip = *table(QStringLiteral("vip"));
         for (const Index& i : vip.indexes)
           if (i.contains)
             for (const QString& sql : d.containsIndex(i.name, vip.name, i.columns.first()))
               db.exec(sql);
       }},
      {9, QStringLiteral("商品的最后进货日期随进货单、退货单生效保存在商品资料中"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         if (!d.columnExists(db, QStringLiteral("spzl"), QStringLiteral("lastjhdate")))
           db.exec(QStringLiteral("ALTER TABLE spzl ADD COLUMN lastjhdate %1").arg(d.dateTimeType()));
         fillLastReceiptDates(db);
       }},
      {10, QStringLiteral("商品选择的任意长度模糊查找索引（名称、拼音、编码、条码）"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         for (const QString& sql : d.dropPartIndex(goodsTextIndex())) db.exec(sql);
         for (const QString& sql : d.createPartIndex(goodsTextIndex())) db.exec(sql);
       }},
      {12, QStringLiteral("库存数量不在索引中，库存表留出更新空间（盘点审核、销售与单据生效更快）"),
       [](Db& db) {
         // The stock report's index without the quantity: a change of quantity then touches no index.
         db.exec(QStringLiteral("DROP INDEX IF EXISTS ix_stock_bm_cbj"));
         for (const QString& sql : db.dialect().leaveRoomForUpdates(QStringLiteral("stock"), kStockFillFactor, true))
           db.exec(sql);
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_stock_bm_cbj ON stock (bm, cbj)"));
       }},
      {13, QStringLiteral("商品选择的模糊查找更快（索引的查找方式）"),
       [](Db& db) {
         for (const QString& sql : db.dialect().refreshPartIndex(goodsTextIndex())) db.exec(sql);
       }},
      {14, QStringLiteral("查询分析器的只读角色"),
       [](Db& db) {
         for (const QString& sql : db.dialect().readOnlyRole()) db.exec(sql);
       }},
      {15, QStringLiteral("操作日志（只能添加，每台机器一条校验链）"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         const Table& audit = *table(QStringLiteral("audit"));
         if (!d.tableExists(db, audit.name)) {
           db.exec(createTable(d, audit, audit.name));
           for (const QString& sql : createIndexes(d, audit)) db.exec(sql);
         }
         for (const QString& sql : auditAppendOnly(d)) db.exec(sql);
         // Its print layout for a shop made before.
         if (!db.first(QStringLiteral("SELECT 1 FROM report WHERE ReportName = 'CZRZ'")))
           addDefaultReport(db, QStringLiteral("CZRZ"));
       }},
      {16, QStringLiteral("收款方式、销售的分项付款、收银班次与交班"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         for (const char* name : {"tender", "salepay", "shift", "shiftcount", "shiftevent"}) {
           const Table& t = *table(QString::fromLatin1(name));
           if (d.tableExists(db, t.name)) continue;
           db.exec(createTable(d, t, t.name));
           for (const QString& sql : createIndexes(d, t)) db.exec(sql);
         }
         for (const char* name : {"SaleMaster_temp", "SaleMaster"})
           if (!d.columnExists(db, QString::fromLatin1(name), QStringLiteral("shiftid")))
             db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN shiftid %2").arg(QString::fromLatin1(name), d.textType()));
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salemaster_temp_shift ON SaleMaster_temp (shiftid)"));
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salemaster_shift ON SaleMaster (shiftid)"));
         // The new rights follow the ones closest to them: whoever sells opens shifts, whoever
         // sets the till up moves cash and sees the expected figures, the sales summary's users
         // query shifts.
         const QList<std::pair<const char*, std::pair<const char*, const char*>>> rights{
             {"qtqx", {"qtkb", "dlsy"}}, {"qtqx", {"qtsfk", "qtxtsz"}}, {"qtqx", {"qtyjs", "qtxtsz"}},
             {"qx", {"bccx", "syhz"}}};
         for (const auto& [tableName, flag] : rights) {
           const QString t = QString::fromLatin1(tableName), f = QString::fromLatin1(flag.first);
           if (d.columnExists(db, t, f)) continue;
           db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 NOT NULL DEFAULT 0").arg(t, f, d.flagType()));
           db.exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(t, f, QString::fromLatin1(flag.second)));
         }
         db.exec(openShiftPerTill());
         addDefaultTenders(db);
       }},
      {17, QStringLiteral("操作日志的记录写得更快（文字按原样比较）"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         if (d.exactTextType() == d.textType()) return;
         // The same bytes in another type: no row is rewritten, the three indexes on those
         // columns are built again.
         QStringList alter;
         for (const Column& c : table(QStringLiteral("audit"))->columns)
           if (c.kind == Kind::ExactText)
             alter << QStringLiteral("ALTER COLUMN %1 TYPE %2").arg(c.name, d.exactTextType());
         db.exec(QStringLiteral("ALTER TABLE audit ") + alter.join(QStringLiteral(", ")));
       }},
      {18, QStringLiteral("商品按名称排序时翻到任意一页都快"),
       [](Db& db) {
         // The list ordered by name reads by (name, code): with the code in the index a jump
         // far into that order or its reverse walks the index instead of sorting the table.
         db.exec(QStringLiteral("DROP INDEX IF EXISTS ix_spzl_pm"));
         db.exec(QStringLiteral("CREATE INDEX ix_spzl_pm ON spzl (pm, bm)"));
       }},
      {19, QStringLiteral("仓库所属门店（总部按门店查看各店数据）"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         if (!d.columnExists(db, QStringLiteral("ckzl"), QStringLiteral("shop")))
           db.exec(QStringLiteral("ALTER TABLE ckzl ADD COLUMN shop %1 NOT NULL DEFAULT ''").arg(d.textType()));
         // A shop already in a chain: its warehouses are its own (the change goes up with them).
         const auto role = db.first(QStringLiteral("SELECT parameter FROM syspara WHERE paraname = 'ChainRole'"));
         const auto code = db.first(QStringLiteral("SELECT parameter FROM syspara WHERE paraname = 'ChainShop'"));
         if (role && code && role->value(0).toString().trimmed() == u"shop")
           db.exec(QStringLiteral("UPDATE ckzl SET shop = :code WHERE shop = ''"),
                   {{"code", code->value(0).toString().trimmed()}});
       }},
      {20, QStringLiteral("库存成本价不再为空（默认0），库存报表按需读取"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         // One warehouse's stock in code order through its index.
         db.exec(QStringLiteral("DROP INDEX IF EXISTS ix_stock_ckid"));
         db.exec(QStringLiteral("CREATE INDEX ix_stock_ckid ON stock (ckid, bm)"));
         // A missing cost price is 0 (SQLite copies the table under its new definition).
         const Table& stock = *table(QStringLiteral("stock"));
         QStringList all;
         for (const Column& c : stock.columns) all << c.name;
         for (const QString& sql : d.setNotNullDefault(stock.name, {QStringLiteral("cbj")}, QStringLiteral("0"), all,
                                                       QStringLiteral("stock_upgrade"),
                                                       createTable(d, stock, QStringLiteral("stock_upgrade")),
                                                       createIndexes(d, stock)))
           db.exec(sql);
       }},
      {21, QStringLiteral("前台销售汇总按日期查找销售明细更快（连锁总部）"),
       [](Db& db) {
         // Replaces the index on the sale number alone: every look-up by sale still uses it.
         const Index ix = saleLinesIndex();
         db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON SaleDetail %2")
                     .arg(ix.name, db.dialect().indexColumns(ix.columns, ix.carried)));
         db.exec(QStringLiteral("DROP INDEX IF EXISTS ix_saledetail_dh"));
       }},
      {22, QStringLiteral("盘点登记明细与商品进出记录的索引按小写编码（盘点登记与审核更快）"),
       [](Db& db) {
         // Only where the key differs from the column: SQLite's indexes stay as they are.
         if (db.dialect().sortKeyWithoutCase(QStringLiteral("bm")) == u"bm") return;
         refoldIndexes(db, {QStringLiteral("pddjdetail"), QStringLiteral("spjcjl")});
       }},
      {23, QStringLiteral("销售的付款随日结标记（连锁门店的付款与其销售一同上传）"),
       [](Db& db) {
         const Dialect& d = db.dialect();
         if (!d.columnExists(db, QStringLiteral("salepay"), QStringLiteral("closed")))
           db.exec(QStringLiteral("ALTER TABLE salepay ADD COLUMN closed %1 NOT NULL DEFAULT 0").arg(d.flagType()));
         // Payments of sales closed before: their sales have moved already.
         db.exec(QStringLiteral("UPDATE salepay SET closed = 1 WHERE closed = 0 AND dh IN (SELECT dh FROM SaleMaster)"));
       }},
      {24, QStringLiteral("商品选择查找一串相同数字（如88888）更快（模糊查找索引重建）"),
       [](Db& db) {
         // The index now holds the runs of one digit: made again from the goods.
         const Dialect& d = db.dialect();
         for (const QString& sql : d.dropPartIndex(goodsTextIndex())) db.exec(sql);
         for (const QString& sql : d.createPartIndex(goodsTextIndex())) db.exec(sql);
         // The statistics of the new index at once: searches leave out the parts nearly every
         // goods holds by them.
         for (const QString& sql : d.refreshStatistics(goodsTextIndex().table)) db.exec(sql);
       }},
  };
  return steps;
}

}  // namespace kelvo::schema

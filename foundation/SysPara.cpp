/*
 * Reads and writes the syspara table of shop parameters, one row per paraname. Every typed reader
 * goes through raw, which gives nullopt when the row is absent. flag and decimal then parse the
 * text and fall back to the reader's default when the row is absent, and decimal also falls back
 * when the text does not parse. A few readers narrow the range further because their values feed
 * arithmetic.
 */
#include "foundation/SysPara.h"

#include <QDir>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"

namespace kelvo {

// Uses two statements: a lookup by paraname decides between UPDATE and INSERT, so an existing row
// is rewritten in place, remark included.
void SetSysPara(Db& db, const QString& name, const QString& value, const QString& remark) {
  const bool exists =
      db.first(QStringLiteral("SELECT paraname FROM syspara WHERE paraname = :paraname"), {{"paraname", name}})
          .has_value();
  if (exists) {
    db.exec(QStringLiteral("UPDATE syspara SET parameter = :parameter, remark = :remark WHERE paraname = :paraname"),
            {{"parameter", value}, {"remark", remark}, {"paraname", name}});
  } else {
    db.exec(QStringLiteral("INSERT INTO syspara (paraname, parameter, remark) VALUES (:paraname, :parameter, :remark)"),
            {{"paraname", name}, {"parameter", value}, {"remark", remark}});
  }
}

// Only the first matching row is read. A row whose parameter is NULL reads as an empty string, not
// as nullopt.
std::optional<QString> SysPara::raw(const QString& name) const {
  auto row = db_.first(QStringLiteral("SELECT parameter FROM syspara WHERE paraname = :name"), {{"name", name}});
  if (!row) return std::nullopt;
  return row->value(0).toString();
}

// Yes for any text that parses as a non-zero number after trimming: "-1" and "2.5" are yes, while
// "0", "" and "yes" are no.
bool SysPara::readFlag(const QString& value) {
  bool ok = false;
  const double n = value.trimmed().toDouble(&ok);
  return ok && n != 0;
}

// A present row never falls back to def: a value that does not parse reads as no, even when def is
// true.
bool SysPara::flag(const char* name, bool def) const {
  const auto v = raw(QString::fromLatin1(name));
  return v ? readFlag(*v) : def;
}

// Unlike flag, a value that does not parse falls back to def; for example, "abc" stored for zdzk
// gives 0.7.
double SysPara::decimal(const char* name, double def) const {
  const auto v = raw(QString::fromLatin1(name));
  if (!v) return def;
  bool ok = false;
  const double d = v->trimmed().toDouble(&ok);
  return ok ? d : def;
}

QString SysPara::sztm() const { return raw(QStringLiteral("sztm")).value_or(QStringLiteral("22")); }

double SysPara::jfbl() const {
  const double v = decimal("jfbl", 10);
  // A negative stored rate is also replaced by 10.
  return v > 0 ? v : 10;  // a rate of zero would divide by zero at checkout
}

// For example, "2" gives 2, while "7", "-1" or "x" each give 1.
int SysPara::xsws() const {
  const auto v = raw(QStringLiteral("xsws"));
  if (!v) return 1;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  // Used as rounding digits: only a small integer is taken.
  return ok && n >= 0 && n <= 4 ? n : 1;
}

double SysPara::zdzk() const { return decimal("zdzk", 0.7); }
bool SysPara::daohang() const { return flag("daohang", false); }
std::optional<QString> SysPara::dm() const { return raw(QStringLiteral("dm")); }
// A shop that set no picture folder: "pic" in the programs' data folder.
QString SysPara::picpath() const {
  return raw(QStringLiteral("picpath")).value_or(QDir(AppConfig::dataFolder()).filePath(QStringLiteral("pic")));
}
bool SysPara::seeme() const { return flag("seeme", true); }
bool SysPara::bxsyyy() const { return flag("bxsyyy", false); }
bool SysPara::tjzsyh() const { return flag("tjzsyh", false); }

int SysPara::cbhs() const {
  const auto v = raw(QStringLiteral("cbhs"));
  if (!v) return 0;
  // Any value other than exactly 1 after trimming, unparseable text included, means 0.
  return v->trimmed().toInt() == 1 ? 1 : 0;
}

bool SysPara::kctx() const { return flag("kctx", false); }
std::optional<QString> SysPara::tuiHuoPwd() const { return raw(QStringLiteral("TuiHuoPWD")); }
bool SysPara::czyy() const { return flag("czyy", false); }
bool SysPara::zdkb() const { return flag("zdkb", true); }

bool SysPara::mdjb() const { return flag("mdjb", false); }

// An absent row gives the built-in reasons. A present row is split into lines, trimmed, and blank
// lines dropped, so a row of only blank lines gives an empty list rather than the defaults.
QStringList SysPara::sfkyy() const {
  const auto stored = raw(QStringLiteral("sfkyy"));
  if (!stored) return {QStringLiteral("补充零钱"), QStringLiteral("存入银行"), QStringLiteral("日常支出"),
                       QStringLiteral("其他")};
  QStringList out;
  for (const QString& line : stored->split(u'\n'))
    if (!line.trimmed().isEmpty()) out << line.trimmed();
  return out;
}

bool SysPara::kxsk() const { return flag("kxsk", true); }
// Parsed the same way as sfkyy, with its own built-in reasons used only when the row is absent.
QStringList SysPara::czyylb() const {
  const auto stored = raw(QStringLiteral("czyylb"));
  if (!stored) return {QStringLiteral("顾客退货"), QStringLiteral("收银错误"), QStringLiteral("顾客取消"),
                       QStringLiteral("换零钱"), QStringLiteral("店长批准")};
  QStringList out;
  for (const QString& line : stored->split(u'\n'))
    if (!line.trimmed().isEmpty()) out << line.trimmed();
  return out;
}

}  // namespace kelvo

/*
 * Gathers the shop-wide parameters and this machine's two configuration keys, and stores them.
 * load() reads each parameter through SysPara, and any parameter that fails to read falls back to
 * a default. save() checks the discount and point rate first. It then writes every parameter with
 * SetSysPara inside one Transaction, journals each value that changed, and writes the
 * configuration file before committing. If anything fails, the configuration text is put back and
 * a message is shown. The session's machine number and picture path are updated only after a
 * successful save.
 */
#include "backoffice/SystemSettings.h"

#include <QDir>

#include "foundation/AppConfig.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Log.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"

namespace kelvo {
namespace {

// Only DbError is caught here, so any other exception still reaches the caller; the default is
// returned in place of an unreadable value.
template <typename T, typename Read>
T readOr(T def, Read read) {
  try {
    return read();
  } catch (const DbError& e) {
    qCWarning(logDb).noquote() << "system settings: a parameter could not be read:" << e.text();
    return def;
  }
}

// Up to 12 significant digits with no trailing zeros: 10.0 gives "10" and 0.85 gives "0.85".
QString decimalText(double v) { return QString::number(v, 'g', 12); }

// The parsed number is written out even when parsing fails, in which case it is 0. Both "abc" and
// "-2" return false.
bool positiveNumber(const QString& text, double* value) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (value) *value = v;
  return ok && v > 0;
}

// True is stored as "-1" and false as "0".
QString flagText(bool v) { return v ? QStringLiteral("-1") : QStringLiteral("0"); }

// The settings as the journal shows them, by parameter (or configuration key) name.
QList<std::pair<QString, QString>> journalTexts(const SystemSettingsValues& v) {
  // Flags are journaled as readable yes/no words rather than as the stored "-1"/"0".
  auto yesNo = [](bool b) { return b ? QStringLiteral("是") : QStringLiteral("否"); };
  // save() compares two of these lists by position, so the names must stay in the same order in
  // both.
  return {{QStringLiteral("sztm"), v.sztm},
          {QStringLiteral("jfbl"), v.jfbl},
          {QStringLiteral("xsws"), QString::number(v.xsws)},
          {QStringLiteral("zdzk"), v.zdzk},
          {QStringLiteral("daohang"), yesNo(v.daohang)},
          {QStringLiteral("dm"), v.dm},
          {QStringLiteral("picpath"), v.picpath},
          {QStringLiteral("seeme"), yesNo(v.seeme)},
          {QStringLiteral("bxsyyy"), yesNo(v.bxsyyy)},
          {QStringLiteral("tjzsyh"), yesNo(v.tjzsyh)},
          {QStringLiteral("cbhs"), QString::number(v.cbhs)},
          {QStringLiteral("kctx"), yesNo(v.kctx)},
          {QStringLiteral("czyy"), yesNo(v.czyy)},
          {QStringLiteral("czyylb"), v.czyylb.join(u'\n')},
          {QStringLiteral("zdkb"), yesNo(v.zdkb)},
          {QStringLiteral("mdjb"), yesNo(v.mdjb)},
          {QStringLiteral("sfkyy"), v.sfkyy.join(u'\n')},
          {QStringLiteral("useskin"), yesNo(v.skin)},
          {QStringLiteral("machine"), v.machine}};
}

}  // namespace

SystemSettings::SystemSettings(Session& session, AppConfig& config, Prompt& prompt)
    : session_(session), config_(config), prompt_(prompt) {}

SystemSettingsValues SystemSettings::load() {
  SystemSettingsValues v;
  v.skin = config_.useSkin();
  // The machine key comes from the DataConfig section of the ini file, defaulting to "01".
  v.machine = config_.ini().value(QStringLiteral("DataConfig"), QStringLiteral("machine"), QStringLiteral("01")).trimmed();
  // A key that is present but blank or only spaces also becomes "01".
  if (v.machine.isEmpty()) v.machine = QStringLiteral("01");
  SysPara p(session_.db());
  v.sztm = readOr<QString>(QStringLiteral("22"), [&] { return p.sztm(); });
  // A missing rate reads as 10 and is shown as "10".
  v.jfbl = decimalText(readOr<double>(10, [&] { return p.jfbl(); }));
  // Any nonzero stored value shows as 1, so a stored 2 displays as one decimal place.
  v.xsws = readOr<int>(1, [&] { return p.xsws(); }) == 0 ? 0 : 1;
  // Shown with two decimals: the default 0.7 becomes "0.70".
  v.zdzk = QString::number(readOr<double>(0.7, [&] { return p.zdzk(); }), 'f', 2);
  // With no dm row, p.dm() gives nullopt and the shop name shows as empty.
  v.dm = readOr<std::optional<QString>>(std::nullopt, [&] { return p.dm(); }).value_or(QString());
  // The default picture folder is "pic" inside the data folder.
  v.picpath = readOr<QString>(QDir(AppConfig::dataFolder()).filePath(QStringLiteral("pic")), [&] { return p.picpath(); });
  v.cbhs = readOr<int>(0, [&] { return p.cbhs(); });
  v.daohang = readOr<bool>(false, [&] { return p.daohang(); });
  v.seeme = readOr<bool>(true, [&] { return p.seeme(); });
  v.bxsyyy = readOr<bool>(false, [&] { return p.bxsyyy(); });
  v.tjzsyh = readOr<bool>(false, [&] { return p.tjzsyh(); });
  v.kctx = readOr<bool>(false, [&] { return p.kctx(); });
  v.czyy = readOr<bool>(false, [&] { return p.czyy(); });
  v.czyylb = readOr<QStringList>({}, [&] { return p.czyylb(); });
  v.zdkb = readOr<bool>(true, [&] { return p.zdkb(); });
  v.mdjb = readOr<bool>(false, [&] { return p.mdjb(); });
  v.sfkyy = readOr<QStringList>({}, [&] { return p.sfkyy(); });
  return v;
}

// Must parse as a number and lie strictly between 0 and 1: "0.85" passes, while "1", "0" and "abc"
// fail.
bool SystemSettings::discountValid(const QString& text) {
  double v = 0;
  return positiveNumber(text, &v) && v < 1;
}

bool SystemSettings::save(const SystemSettingsValues& v) {
  if (!discountValid(v.zdzk)) {
    prompt_.inform(kDiscountRefused);
    return false;
  }
  double jfbl = 0;
  // The parsed rate is kept so it is stored in the normalized form, e.g. " 5.0 " becomes "5".
  if (!positiveNumber(v.jfbl, &jfbl)) {
    prompt_.inform(kPointRateRefused);
    return false;
  }
  const QString machine = v.machine.trimmed();
  // Stored as the short decimal form of the typed discount, so ".5" is stored as "0.5".
  const QString zdzk = decimalText(v.zdzk.trimmed().toDouble());
  // The whole ini text is kept so both failure paths can restore the configuration exactly.
  const QString previousConfig = config_.ini().text();
  // What is stored, in the forms load() gives, for the journal's new values.
  SystemSettingsValues after = v;
  // Mirrors load(): an empty machine is journaled as "01".
  after.machine = machine.isEmpty() ? QStringLiteral("01") : machine;
  after.sztm = v.sztm.trimmed();
  after.jfbl = decimalText(jfbl);
  after.xsws = v.xsws == 0 ? 0 : 1;
  // Uses the same two-decimal form load() gives, so a stored "0.5" is journaled as "0.50" on both
  // sides and does not count as a change.
  after.zdzk = QString::number(zdzk.toDouble(), 'f', 2);
  after.dm = v.dm.trimmed();
  after.picpath = v.picpath.trimmed();
  after.cbhs = v.cbhs == 1 ? 1 : 0;
  // Blank reasons are dropped and the rest trimmed, so "  a \n\n b" is stored as "a\nb".
  after.czyylb.clear();
  for (const QString& r : v.czyylb)
    if (!r.trimmed().isEmpty()) after.czyylb << r.trimmed();
  after.sfkyy.clear();
  for (const QString& r : v.sfkyy)
    if (!r.trimmed().isEmpty()) after.sfkyy << r.trimmed();
  Db& db = session_.db();
  try {
    Transaction tx(db);
    // Compared with the values in force: a parameter first stored with the value the
    // programs already used is no change.
    const auto was = journalTexts(load());
    const auto now = journalTexts(after);
    SetSysPara(db, QStringLiteral("sztm"), v.sztm.trimmed(), QStringLiteral("散装条码前缀"));
    SetSysPara(db, QStringLiteral("jfbl"), decimalText(jfbl), QStringLiteral("多少钱积一分"));
    SetSysPara(db, QStringLiteral("xsws"), QString::number(v.xsws == 0 ? 0 : 1), QStringLiteral("前台小数保留位数"));
    SetSysPara(db, QStringLiteral("zdzk"), zdzk, QStringLiteral("前台最低折扣"));
    SetSysPara(db, QStringLiteral("daohang"), flagText(v.daohang), QStringLiteral("是否使用导航"));
    // No shop name: the till keeps its own caption rather than showing an empty one.
    if (v.dm.trimmed().isEmpty())
      db.exec(QStringLiteral("DELETE FROM syspara WHERE paraname = 'dm'"));
    else
      SetSysPara(db, QStringLiteral("dm"), v.dm.trimmed(), QStringLiteral("店名"));
    SetSysPara(db, QStringLiteral("picpath"), v.picpath.trimmed(), QStringLiteral("本地图片路径"));
    SetSysPara(db, QStringLiteral("seeme"), flagText(v.seeme), QStringLiteral("前台只能看自己的收银记录"));
    SetSysPara(db, QStringLiteral("bxsyyy"), flagText(v.bxsyyy), QStringLiteral("前台必须看营业员"));
    SetSysPara(db, QStringLiteral("tjzsyh"), flagText(v.tjzsyh), QStringLiteral("是否允许特价商品整数优惠"));
    SetSysPara(db, QStringLiteral("cbhs"), QString::number(v.cbhs == 1 ? 1 : 0), QStringLiteral("成本核算方式式"));
    SetSysPara(db, QStringLiteral("kctx"), flagText(v.kctx), QStringLiteral("库存提醒"));
    SetSysPara(db, QStringLiteral("czyy"), flagText(v.czyy), QStringLiteral("收银特殊操作须填原因"));
    SetSysPara(db, QStringLiteral("czyylb"), after.czyylb.join(u'\n'), QStringLiteral("收银特殊操作的原因"));
    SetSysPara(db, QStringLiteral("zdkb"), flagText(v.zdkb), QStringLiteral("收银时自动开班"));
    SetSysPara(db, QStringLiteral("mdjb"), flagText(v.mdjb), QStringLiteral("交班盲点"));
    SetSysPara(db, QStringLiteral("sfkyy"), after.sfkyy.join(u'\n'), QStringLiteral("收付款的原因"));
    // Pairs entries by index, which works because both lists come from journalTexts and name the
    // same keys in the same order.
    for (qsizetype i = 0; i < now.size(); ++i)
      if (was[i].second != now[i].second)
        audit::record(session_, db, {audit::action::SettingsChanged, now[i].first, was[i].second, now[i].second});
    config_.ini().setBool(QStringLiteral("skin"), QStringLiteral("useskin"), v.skin);
    config_.ini().setValue(QStringLiteral("DataConfig"), QStringLiteral("machine"), machine);
    QString why;
    // A failure to write the file is turned into a DbError so it takes the same path as a database
    // failure, leaving the transaction uncommitted.
    if (!config_.save(&why)) throw DbError(why);
    // The file is already written at this point, so a failed commit must undo it separately.
    try {
      tx.commit();
    } catch (const DbError&) {
      // The parameters stay as they were: so does the file.
      config_.ini().setText(previousConfig);
      config_.save();
      throw;
    }
  } catch (const DbError& e) {
    config_.ini().setText(previousConfig);
    qCWarning(logDb).noquote() << "system settings not saved:" << e.text();
    prompt_.inform(kSettingsSaveFailed);
    return false;
  }
  // The session takes the trimmed machine text as entered, not the "01" fallback.
  session_.MachineNo = machine;
  session_.PicturePath = v.picpath.trimmed();
  return true;
}

}  // namespace kelvo

#pragma once
#include <QString>
#include <QStringList>

namespace kelvo {

class AppConfig;
class Prompt;
class Session;

inline const QString kSettingsSaveFailed = QStringLiteral("修改系统设置失败，请重新修改");
inline const QString kDiscountRefused = QStringLiteral("折扣只能少于1或大于0");
inline const QString kPointRateRefused = QStringLiteral("每分金额必须大于0");

// What the system settings window shows and stores.
struct SystemSettingsValues {
  QString machine;
  QString sztm;
  QString jfbl;  // money per point, as typed
  int xsws = 1;  // 0 "没有小数", 1 "保留一位"
  QString zdzk;  // lowest discount, as typed
  QString dm;
  QString picpath;
  int cbhs = 0;  // 0 "成本价", 1 "最新进价"
  bool skin = false;
  bool daohang = false;
  bool seeme = true;
  bool bxsyyy = false;
  bool tjzsyh = false;
  bool kctx = false;
  bool czyy = false;     // till overrides ask for a reason
  QStringList czyylb;    // the reasons offered, one a line
  bool zdkb = true;      // selling without a shift opens one by itself
  bool mdjb = false;     // blind count at handover
  QStringList sfkyy;     // reasons of cash put in or taken out, one a line
};

// The shop-wide parameters and this machine's two configuration keys.
class SystemSettings {
 public:
  SystemSettings(Session& session, AppConfig& config, Prompt& prompt);

  // The values in force: a parameter without a row, or one that cannot be read, shows the
  // value the programs use in its place.
  SystemSettingsValues load();

  // A discount strictly between 0 and 1.
  static bool discountValid(const QString& text);
  // Checks, then stores every parameter in one transaction and the configuration file; the
  // configuration is written before the commit, so a failure anywhere leaves both as they
  // were. False (after the message) when refused or failed.
  bool save(const SystemSettingsValues& v);

 private:
  Session& session_;
  AppConfig& config_;
  Prompt& prompt_;
};

}  // namespace kelvo

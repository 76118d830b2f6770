/*
 * A dialog of public widgets for the shop-wide settings and this machine's number and skin:
 * display fills the widgets from a SystemSettingsValues, and values() reads them back into one.
 * checkDiscount and logic_ stay private behind these.
 */
#pragma once
#include <QDialog>

#include "backoffice/SystemSettings.h"

class QCheckBox;
class QPlainTextEdit;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelvo {

// "系统设置": the shop-wide parameters and this machine's number and skin.
class TFormSysSet : public QDialog {
  Q_OBJECT
 public:
  TFormSysSet(Session& session, AppConfig& config, Prompt& prompt, QWidget* parent = nullptr);

  SystemSettingsValues values() const;
  void confirm();  // "确定"

  QLineEdit* edt_machine;
  QLineEdit* edt_sztm;
  QLineEdit* edt_jfbl;
  QComboBox* cbb_xsws;
  QLineEdit* edt_zdzk;
  QLineEdit* edt_DM;
  QLineEdit* edt_PicPath;
  QComboBox* cbb_cbhs;
  QCheckBox* chk_skin;
  QCheckBox* chk_daohang;
  QCheckBox* chk_SeeMe;
  QCheckBox* chk_BXSYYY;
  QCheckBox* chk_TJZSYH;
  QCheckBox* chk_kctx;
  QCheckBox* chk_czyy = nullptr;
  QPlainTextEdit* mmo_czyylb = nullptr;
  QCheckBox* chk_zdkb = nullptr;
  QCheckBox* chk_mdjb = nullptr;
  QPlainTextEdit* mmo_sfkyy = nullptr;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

 private:
  void display(const SystemSettingsValues& v);
  void checkDiscount();
  // Both are held by reference, so the AppConfig and Prompt passed to the constructor must outlive
  // the dialog.
  AppConfig& config_;
  Prompt& prompt_;
  SystemSettings logic_;
};

}  // namespace kelvo

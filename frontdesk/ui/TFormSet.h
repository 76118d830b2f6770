/*
 * Declares the modal system-settings dialog; it holds references to the session, prompt and config
 * it is given and keeps the edit widgets for save to read.
 */
#pragma once
#include <QDialog>

class QLineEdit;
class QComboBox;
class QCheckBox;

namespace kelvo {
class AppConfig;
class Session;
class Prompt;
}

namespace kelvo::frontdesk {

// "系统设置": the till's machine number, warehouse, receipt, display and skin.
class TFormSet : public QDialog {
  Q_OBJECT
public:
  TFormSet(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent = nullptr);

private:
  void save();
  void designReceipt();
  Session& session_;
  Prompt& prompt_;
  AppConfig& config_;
  QLineEdit* edt_machineid;
  QComboBox* cbb_ckid;
  QCheckBox* chk_print;
  QCheckBox* chk_gx;
  QCheckBox* chk_skin;
  QCheckBox* chk_kxsk;
};

}  // namespace kelvo::frontdesk

#pragma once
#include <QDialog>
#include <QList>

#include "backoffice/FirstRun.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kelvo {
class AppConfig;
class Prompt;
class Session;
}  // namespace kelvo

namespace kelvo::backoffice {

// "首次设置": one step for each thing the new shop lacks (shop name, first warehouse, this
// machine's number, a new ADMIN password), stored together at the last of them; then, for an
// empty catalogue, the goods import is offered.
class TFormFirstRun : public QDialog {
  Q_OBJECT
 public:
  TFormFirstRun(Session& session, AppConfig& config, Prompt& prompt, const FirstRunNeeds& needs,
                QWidget* parent = nullptr);

  // The steps shown, by their page names (page_shop, page_warehouse, page_machine,
  // page_password, page_import).
  QStringList steps() const;
  QString currentStep() const;
  FirstRunValues values() const;
  bool saved() const { return saved_; }

  void next();  // "下一步" / "完成"
  void back();  // "上一步"

  QLineEdit *edt_shopName, *edt_ckid, *edt_ckname, *edt_machine, *edt_pwd, *edt_pwd2;
  QPushButton *btn_back, *btn_next, *btn_cancel, *btn_importGoods;

 protected:
  void reject() override;  // asks before leaving an unfinished set-up

 private:
  bool checkPage(const QString& page);
  void showPage(int index);
  void openImport();

  Session& session_;
  Prompt& prompt_;
  FirstRun logic_;
  FirstRunNeeds needs_;
  QStackedWidget* pages_;
  QLabel* lbl_step;
  QList<QWidget*> shown_;  // the pages of this shop's steps, in order
  int current_ = 0;
  bool saved_ = false;
};

// After the login: leads ADMIN through the steps this shop lacks; another user is told what is
// missing and who sets it. False when ADMIN left the set-up unfinished (the program ends).
bool runFirstRun(Session& session, AppConfig& config, Prompt& prompt, QWidget* parent = nullptr);

}  // namespace kelvo::backoffice

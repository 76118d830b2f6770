#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include "frontdesk/TillShell.h"

class QLabel;
class QPushButton;
class QGridLayout;

namespace kelvo {
class AppConfig;
class Session;
class Prompt;
}

namespace kelvo::frontdesk {

class TFormSale;
class TFormSALETOUCH;

// The till's launcher: large picture buttons pressed by number.
class TFormMain : public QMainWindow {
  Q_OBJECT
public:
  TFormMain(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent = nullptr);
  // Once after the login: false when the user may not use the till (the program then ends).
  bool prepare();
  QPushButton* button(const QString& name) const { return buttons_.value(name); }
  // The two cashier screens, each created on first use (null when not open).
  TFormSale* saleScreen() const;
  TFormSALETOUCH* touchScreen() const;

  // What the launcher's own buttons do (frontdesk/ui/TillActions.cpp).
  TillShell& shell() { return shell_; }
  // "收银(1)" or "收银(触摸)": after the machine checks, the screen shown without blocking;
  // a till without machine number or warehouse ends the program.
  void openCashierScreen(bool touch);
  void openSettings();
  void changePassword();
  void chooseSkin();

protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void applyStates();
  void run(const QString& name);

  Session& session_;
  Prompt& prompt_;
  AppConfig& config_;
  TillShell shell_;
  QHash<QString, QPushButton*> buttons_;
  QLabel* lbl_mode;
  QLabel* lbl_setup;  // what a new shop still lacks before this till can sell
  QLabel* img1;
  QGridLayout* grid_;
  bool quitting_ = false;
  QPointer<TFormSale> sale_;
  QPointer<TFormSALETOUCH> touch_;
};

}  // namespace kelvo::frontdesk

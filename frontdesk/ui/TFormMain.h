#pragma once
#include <QMainWindow>

class QLabel;

namespace kelvo {
class Session;
class Prompt;
}

namespace kelvo::frontdesk {

// The till's main window.
class TFormMain : public QMainWindow {
  Q_OBJECT
public:
  TFormMain(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  // Reads the user's front-desk permissions; false (after the message) when the user may
  // not use the till: the program then ends.
  bool prepare();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  Session& session_;
  Prompt& prompt_;
  QLabel* lbl_mode;
};

}  // namespace kelvo::frontdesk

#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvo {
class Session;
class Prompt;
}

namespace kelvo::frontdesk {

// "下载数据": master data from the main database into the till's local one.
class TFormDownLoad : public QDialog {
  Q_OBJECT
public:
  TFormDownLoad(Session& session, Prompt& prompt, QWidget* parent = nullptr);

private:
  void start();
  Session& session_;
  Prompt& prompt_;
  QLabel* lbl1;
  QProgressBar* pb1;
  QPushButton* btn1;
};

// "上传数据": the sales paid offline into the main database.
class TFormUpLoad : public QDialog {
  Q_OBJECT
public:
  TFormUpLoad(Session& session, QWidget* parent = nullptr);

private:
  void start();
  Session& session_;
  QLabel* lbl1;
  QPushButton* btn1;
  QProgressBar* pb1;
  QLabel* lblCount;
};

}  // namespace kelvo::frontdesk

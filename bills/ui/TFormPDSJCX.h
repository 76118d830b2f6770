#pragma once
#include <QDialog>
#include <QWidget>
#include <optional>

#include "bills/Stocktake.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kelvo {

class DataGrid;
class GridLoader;
class Session;
class Prompt;

// "盘点审核询问": how goods nobody counted are treated; nothing on "取消".
class TFormPDSHXW : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPDSHXW(QWidget* parent = nullptr);
  std::optional<StocktakeQuery::Mode> mode() const { return mode_; }
  QPushButton* btn_zj;
  QPushButton* btn_hl;
  QPushButton* btn_cancel;

 private:
  std::optional<StocktakeQuery::Mode> mode_;
};

// "盘点数据查询": registrations of a period, the snapshot against the counts, the review.
class TFormPDSJCX : public QWidget {
  Q_OBJECT
 public:
  TFormPDSJCX(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormPDSJCX() override;

  void refresh();                   // "刷新"
  void showDetails(CountedRows which);  // "所有", "未盘点", "已盘点"
  void review();                    // "审核"
  // The review after the question (the dialog's choice).
  void reviewAs(StocktakeQuery::Mode mode);
  void deleteRegistration();        // pop-up "删除"
  void print();                     // "打印"
  void exportDetails();             // "导出"
  void locate();                    // "数据定位"
  void finishLoading();
  StocktakeQuery& logic() { return logic_; }
  QString currentRegistration() const;

  QPushButton* btn_close;
  QPushButton* btn_INURE;
  QPushButton* btn_EXCEL;
  QPushButton* btn_PRING;
  QPushButton* btn_DW;
  QDateEdit* dtp1;
  QDateEdit* dtp2;
  QCheckBox* chk_ysh;
  QPushButton* btn_refresh;
  DataGrid* DBGridEh1;
  QLineEdit* dbedtdh;
  QLineEdit* dbedt_ckid;
  QMenu* pm1;
  QPushButton* btn_YPD;
  QPushButton* btn_WPD;
  QPushButton* btn_ALL;
  DataGrid* DBGridEh2;

 private:
  void guarded(const std::function<void()>& action);
  void registrationChanged();
  Session& session_;
  Prompt& prompt_;
  StocktakeQuery logic_;
  GridLoader* loader_;
};

}  // namespace kelvo

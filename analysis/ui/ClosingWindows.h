/*
 * Declares the daily closing dialog and the closing records window. The dialog owns its
 * DailyClosing logic and its widgets as members, and it exposes the grid, the date box and the
 * reason label through getters. The records window is a QueryWindow that adds only its
 * constructor.
 */
#pragma once
// "日结处理" and "日结记录查询".
#include <QDialog>

#include "analysis/DailyClosing.h"
#include "foundation/ui/QueryWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvo {

class DataGrid;

class TFormRJCL : public QDialog {
  Q_OBJECT
public:
  TFormRJCL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void refresh();      // "刷新": the open dates anew
  void closeChosen();  // "日结"
  DataGrid* grid() const { return DBGridEh1; }
  QLineEdit* dateBox() const { return dbedt_xsdata; }
  QLabel* reasonLabel() const { return lbl_reason; }

private:
  void rowChanged();
  // Built before the widgets. It holds the session and prompt that the dialog uses for its queries
  // and messages.
  DailyClosing logic_;
  DataGrid* DBGridEh1 = nullptr;
  QLineEdit* dbedt_xsdata = nullptr;
  QLabel* lbl_reason = nullptr;
  QPushButton* btn_rj = nullptr;
};

class TFormRJJL : public QueryWindow {
  Q_OBJECT
public:
  TFormRJJL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo

#pragma once
#include <QWidget>
#include <functional>

#include "backoffice/ReportTemplates.h"

class QLineEdit;
class QPushButton;
class QMenu;
class QDialog;

namespace kelvo {

class Session;
class Prompt;
class DataGrid;

// "报表设置": the stored templates, their names and remarks, the designer and export.
class TFormReportDesign : public QWidget {
  Q_OBJECT
public:
  TFormReportDesign(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void reload();          // "刷新"
  void addReport();       // "新增"
  void editReport();      // "修改"
  void deleteReport();    // "删除"
  void designReport();    // "编辑报表" and double click
  void exportReport();    // "导出报表"

  ReportTemplates& logic() { return logic_; }
  int currentRow() const;

  // How modal dialogs run (tests answer them without a screen); default exec().
  std::function<int(QDialog&)> runDialog;
  // Where "导出报表" writes; default: the save dialog.
  std::function<QString()> askExportFile;

  DataGrid* DBGridEh1;
  QLineEdit* dbedtReportName;
  QPushButton* btn_add;
  QPushButton* btn_edit;
  QPushButton* btn_delete;
  QPushButton* btn_refresh;
  QPushButton* btn_close;
  QMenu* PopupMenu1;

private:
  void followCurrent();
  Session& session_;
  Prompt& prompt_;
  ReportTemplates logic_;
};

}  // namespace kelvo

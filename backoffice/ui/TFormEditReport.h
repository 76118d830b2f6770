#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kelvo {

class ReportTemplates;

// "编辑报表名称": the name (not editable when changing a remark) and the remark.
class TFormEditReport : public QDialog {
  Q_OBJECT
public:
  TFormEditReport(ReportTemplates& logic, QWidget* parent = nullptr);
  void setValues(const QString& name, const QString& remark, bool nameEditable);
  QString reportName() const;
  QString remark() const;
  void confirm();  // "确定": refuses an empty name

  QLineEdit* edt_ReportName;
  QLineEdit* edt_Remark;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

private:
  ReportTemplates& logic_;
};

}  // namespace kelvo

#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;

namespace kelvo {

// "编辑权限资料": code and name of a permission set.
class TFormEditPurview : public QDialog {
  Q_OBJECT
public:
  // check runs on "确定" with the typed code and name; the dialog closes only when it agrees.
  using Check = std::function<bool(const QString& id, const QString& name)>;
  TFormEditPurview(Check check, QWidget* parent = nullptr);
  void setValues(const QString& id, const QString& name, bool idReadOnly);
  QString id() const;
  QString name() const;

private:
  void tryAccept();
  Check check_;
  QLineEdit* edt_Pid;
  QLineEdit* edt_Pname;
};

}  // namespace kelvo

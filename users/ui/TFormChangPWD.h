#pragma once
#include <QDialog>
#include <optional>

#include "users/PasswordChange.h"

class QLineEdit;

namespace kelvo {

// "更改密码": old password, new password twice.
class TFormChangPWD : public QDialog {
  Q_OBJECT
public:
  // enterKeys: Enter moves field to field and confirms at the last (the back office's window).
  TFormChangPWD(ChangePasswordLogic& logic, bool enterKeys, QWidget* parent = nullptr);
  // The new password the caller stores: edt_NewPWD for a login password, edt_NewPWD2 for
  // the return password (equal by then).
  QString newPassword() const;

  // Shows the window modally; the new password on success.
  static std::optional<QString> run(QWidget* parent, const QString& caption, ChangePasswordLogic& logic,
                                    bool enterKeys);

private:
  void tryAccept();
  ChangePasswordLogic& logic_;
  QLineEdit* edt_OldPWD;
  QLineEdit* edt_NewPWD;
  QLineEdit* edt_NewPWD2;
};

}  // namespace kelvo

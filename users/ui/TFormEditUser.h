/*
 * Declares the dialog for one user's details. setFields loads a UserFields record and the editing
 * flag, and fields() reads the widgets back. The Check callback stored at construction takes a
 * record and returns a bool.
 */
#pragma once
#include <QDialog>
#include <functional>

#include "users/UserPurview.h"

class QLineEdit;
class QComboBox;
class QDateEdit;

namespace kelvo {

// "编辑人员资料": one user's details. The identifier is fixed when editing.
class TFormEditUser : public QDialog {
  Q_OBJECT
public:
  using Check = std::function<bool(const UserFields&)>;
  TFormEditUser(Check check, QWidget* parent = nullptr);
  void setFields(const UserFields& f, bool editing);
  UserFields fields() const;

private:
  void tryAccept();
  Check check_;
  QLineEdit* lbledt_userid;
  QLineEdit* lbledt_username;
  QComboBox* cbb_sex;
  QDateEdit* Dedt_birthday;
  QLineEdit* lbledt_mobile;
  QLineEdit* lbledt_office;
  QLineEdit* lbledt_address;
  QLineEdit* lbledt_remark;
};

}  // namespace kelvo

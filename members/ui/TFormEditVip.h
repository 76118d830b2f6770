#pragma once
#include <QDialog>

#include "members/Members.h"

class QLineEdit;
class QComboBox;
class QDateEdit;
class QCheckBox;
class QPushButton;

namespace kelvo {

class Db;

// "编辑优惠卡资料", the same dialog in both programs. In the back office Enter in the card
// number moves on; at the till it does not (a scanner ends with Enter).
class TFormEditVip : public QDialog {
  Q_OBJECT
public:
  enum class Variant { BackOffice, Till };
  TFormEditVip(MemberLogic& logic, Db& db, Prompt& prompt, EditorMode mode, Variant variant,
               QWidget* parent = nullptr);
  void setFields(const MemberFields& f);
  MemberFields fields() const;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void pickType();
  void tryAccept();
  MemberLogic& logic_;
  Db& db_;
  Prompt& prompt_;
  EditorMode mode_;
  Variant variant_;
  QLineEdit* edt_bh;
  QLineEdit* edt_vipid;
  QLineEdit* edt_vipname;
  QComboBox* cbb_sex;
  QLineEdit* edt_tel;
  QLineEdit* edt_mobile;
  QDateEdit* Dedt_birthday;
  QLineEdit* edt_address;
  QLineEdit* edt_remark;
  QLineEdit* edt_yhktypeid;
  QPushButton* btn_yhktype;
  QCheckBox* chk_stop;
};

}  // namespace kelvo

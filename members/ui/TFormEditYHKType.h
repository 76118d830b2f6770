#pragma once
#include <QDialog>

#include "members/CardTypes.h"

class QLineEdit;
class QRadioButton;
class QCheckBox;
class QDoubleSpinBox;

namespace kelvo {

// "编辑优惠卡类别": a new type (code typed and checked when the box is left) or an existing
// one (code read-only). OK only after CardTypeLogic::check.
class TFormEditYHKType : public QDialog {
  Q_OBJECT
public:
  TFormEditYHKType(CardTypeLogic& logic, bool editing, QWidget* parent = nullptr);
  void setType(const CardType& t);  // as stored
  CardType type() const;

private:
  void chooseKind(int kind);  // the rule of the kind buttons
  void codeLeft();
  void tryAccept();
  CardTypeLogic& logic_;
  bool editing_;
  bool checkingCode_ = false;
  QLineEdit* edt_id;
  QLineEdit* edt_name;
  QRadioButton* rb_HYJ;
  QRadioButton* rb_ZKJ;
  QRadioButton* rb_JFK;
  QDoubleSpinBox* edt_zkl;
  QCheckBox* chk_JF;
  QLineEdit* edt_BZ;
  QCheckBox* chk_jfzje;
  QDoubleSpinBox* edt_qzjf;
  QDoubleSpinBox* edt_zhje;
};

}  // namespace kelvo

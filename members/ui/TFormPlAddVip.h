#pragma once
#include <QDialog>

#include "members/Members.h"

class QLineEdit;

namespace kelvo {

// "优惠卡批量增加": the start and end numbers; OK only after MemberLogic::checkBatch.
class TFormPlAddVip : public QDialog {
  Q_OBJECT
public:
  explicit TFormPlAddVip(MemberLogic& logic, QWidget* parent = nullptr);
  QString startText() const;
  QString endText() const;

private:
  void tryAccept();
  MemberLogic& logic_;
  QLineEdit* edt1;
  QLineEdit* edt2;
};

}  // namespace kelvo

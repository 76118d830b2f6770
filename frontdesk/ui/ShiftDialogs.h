#pragma once
// The till's shift dialogs: "开班" (float), "收付款" (cash in or out with a reason) and
// "交班" (count by denomination or total, other tenders' slips, close and print the Z report).
#include <QDialog>
#include <QList>

#include "foundation/ui/ShiftReportPrint.h"
#include "frontdesk/ShiftLogic.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kelvo {
class Session;
class Prompt;
}  // namespace kelvo

namespace kelvo::frontdesk {

class TFormKB : public QDialog {
  Q_OBJECT
 public:
  TFormKB(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  QLineEdit* floatBox() const { return edt_float; }
  void accept() override;
  const QString& openedShift() const { return opened_; }

 private:
  ShiftLogic logic_;
  Prompt& prompt_;
  QLineEdit* edt_float = nullptr;
  QString opened_;
};

class TFormSFK : public QDialog {
  Q_OBJECT
 public:
  TFormSFK(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  QRadioButton* inButton() const { return rb_in; }
  QLineEdit* amountBox() const { return edt_amount; }
  QComboBox* reasonBox() const { return cbb_reason; }
  void accept() override;

 private:
  ShiftLogic logic_;
  Prompt& prompt_;
  QRadioButton* rb_in = nullptr;
  QRadioButton* rb_out = nullptr;
  QLineEdit* edt_amount = nullptr;
  QComboBox* cbb_reason = nullptr;
};

class TFormJB : public QDialog {
  Q_OBJECT
 public:
  TFormJB(Session& session, Prompt& prompt, const QString& receiptPrinter,
          QWidget* parent = nullptr);
  bool hasShift() const { return !shiftId_.isEmpty(); }
  QList<QSpinBox*> pieceBoxes() const { return pieces_; }
  QLineEdit* countedBox(const QString& tender) const;
  QLabel* expectedLabel(const QString& tender) const;
  void accept() override;  // "交班"
  void reveal();           // "显示应有": after the count in a blind count

 private:
  void piecesChanged();
  void showDifferences();
  QList<ShiftLogic::Count> counts() const;

  ShiftLogic logic_;
  Prompt& prompt_;
  QString receiptPrinter_;
  QString shiftId_;
  bool blind_ = false;
  QList<shift::TenderFigure> figures_;
  QList<QSpinBox*> pieces_;
  QList<QLineEdit*> counted_;
  QList<QLabel*> expected_;
  QList<QLabel*> diffs_;
};

}  // namespace kelvo::frontdesk

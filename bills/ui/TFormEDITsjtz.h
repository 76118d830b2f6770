#pragma once
#include <QDialog>

#include "bills/Pricing.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvo {

// "编辑售价调整": the goods with its prices, and the three new prices.
class TFormEDITsjtz : public QDialog {
  Q_OBJECT
 public:
  explicit TFormEDITsjtz(const PriceLineInput& in, QWidget* parent = nullptr);
  // The input with the new prices as typed; a box that does not read as an amount keeps
  // the price it started with.
  PriceLineInput result() const;

  QLineEdit* edt_newsj;
  QLineEdit* edt_newhyj;
  QLineEdit* edt_newpfj;
  QPushButton* btn_OK;
  QPushButton* btn_CANCEL;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PriceLineInput in_;
};

}  // namespace kelvo

#pragma once
// The till's small amount and quantity dialogs and the typed-amount helpers.
#include <QDialog>
#include <functional>
#include <optional>

#include "foundation/Money.h"
#include "frontdesk/SaleLogic.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QGroupBox;

namespace kelvo {
class CustomerDisplay;
class DataGrid;
class Prompt;
class Session;
}  // namespace kelvo

namespace kelvo::frontdesk {


// A typed amount: thousands separators allowed, empty is zero when emptyIsZero.
std::optional<Money> parseAmount(const QString& text, bool emptyIsZero = false);
// "25.5", "100", "-3.25": the plain number text of the previous-sale labels and the display.
QString plainNumber(Money m);
// The conversion error of a text that is not a number.
QString notANumber(const QString& text);

// "特显": the amount to pay, full screen; any key or click closes it. A digit or point that
// closes it is the start of the amount tendered: typed() hands it on to the checkout.
class TFormTeXian : public QDialog {
  Q_OBJECT
public:
  // A negative amount is a refund: "请退款" and the amount to pay back.
  TFormTeXian(Money amount, QWidget* parent = nullptr);
  const QString& typed() const { return typed_; }

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  QString typed_;
};

// "整单打折" (and "单品打折"): a rate 0 < k <= 1, not below the shop's lowest rate.
class TFormZDDZ : public QDialog {
  Q_OBJECT
public:
  TFormZDDZ(Money lowest, Prompt& prompt, QWidget* parent = nullptr);
  Money rate() const { return rate_; }
  void pressPoint();
  void pressOk();

private:
  Money lowest_;
  Prompt& prompt_;
  Money rate_;
  QLineEdit* edt_ZK;
};

// "银联": the amount paid by bank card, never zero.
class TFormYINLIAN : public QDialog {
  Q_OBJECT
public:
  explicit TFormYINLIAN(Prompt& prompt, QWidget* parent = nullptr);
  Money amount() const { return amount_; }

private:
  void pressOk();
  Prompt& prompt_;
  Money amount_;
  QLineEdit* edt_je;
};

// "整数优惠": the amount after the reduction.
class TFormZSYH : public QDialog {
  Q_OBJECT
public:
  TFormZSYH(Money preset, Prompt& prompt, QWidget* parent = nullptr);
  Money amount() const { return amount_; }

private:
  void pressOk();
  Prompt& prompt_;
  Money amount_;
  QLineEdit* edt_JE;
};

// "请输入退货数量": the count of items returned ("1" or "-1"), given back negative.
class TFormTuiHuoSL : public QDialog {
  Q_OBJECT
public:
  static inline const QString kZeroReturn = QStringLiteral("退货数量不能为0，请输入退回的件数");
  explicit TFormTuiHuoSL(Prompt& prompt, QWidget* parent = nullptr);
  Money quantity() const { return quantity_; }

private:
  void pressOk();
  Prompt& prompt_;
  Money quantity_;
  QLineEdit* edt_sl;
};

}  // namespace kelvo::frontdesk

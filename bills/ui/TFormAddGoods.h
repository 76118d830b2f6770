/*
 * Declares the dialog that edits one bill line: it is built from the session, the prompt, the bill
 * kind and the line's starting input, and an optional front-desk flag. Quantity, price and amount
 * entries feed private handlers that keep the figures shown. line() and amounts() give back the
 * result.
 */
#pragma once
#include <QDialog>

#include "bills/AddGoods.h"
#include "masterdata/Pickers.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "增加商品": one bill line (quantity, price, amount) with the kind's quantity rule.
class TFormAddGoods : public QDialog {
  Q_OBJECT
 public:
  TFormAddGoods(Session& session, Prompt& prompt, const QString& billKind, const GoodsLineInput& in,
                bool frontDesk = false, QWidget* parent = nullptr);
  ~TFormAddGoods() override;
  void pressOk();
  void toggleHistory();
  GoodsLine line() const;
  // A reference into the dialog, valid only while the dialog lives; copy it before the dialog is
  // destroyed.
  const LineAmounts& amounts() const { return amounts_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void quantityOrPriceEntered();
  void amountEdited(const QString& text);
  void showAmounts(bool quantity, bool price, bool amount);

  Session& session_;
  Prompt& prompt_;
  QString kind_;
  bool frontDesk_;
  QString bm_;
  Money sj_;
  LineAmounts amounts_;
  QLabel* lbl_sj;
  QLineEdit* edt_sl;
  QLineEdit* edt_jj;
  QLineEdit* edt_xj;
  QPushButton* btn_MORE;
  QPushButton* btn_ok_ = nullptr;
  QWidget* pnl3;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo

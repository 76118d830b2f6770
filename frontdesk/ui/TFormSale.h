#pragma once
#include "frontdesk/ui/TFormSaleBase.h"

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace kelvo::frontdesk {

// "前台收银": the keyboard till. Codes and barcodes are typed or scanned into edt_tm.
class TFormSale : public TFormSaleBase {
  Q_OBJECT
public:
  TFormSale(Session& session, Prompt& prompt, QWidget* parent = nullptr);

protected:
  bool handleKey(QKeyEvent* e, QObject* watched) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void lineChanged() override;
  void closing() override;
  void arrange(bool compact) override;

private:
  void placeGoodsFields(int perRow);  // the current line's fields, perRow to a row

  QHBoxLayout* top_;
  QGridLayout* goodsGrid_;
  QList<std::pair<QLabel*, QLabel*>> goodsFields_;  // caption and value
  QVBoxLayout *right_, *bottom_;
  QWidget *rightWidget_, *buttonPanel_;
  QLabel *lbl_bm, *lbl_tm, *lbl_pm, *lbl_dw, *lbl_guige, *lbl_sj, *lbl_hyj;
};

}  // namespace kelvo::frontdesk

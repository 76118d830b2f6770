#pragma once
#include "foundation/RowSet.h"
#include "frontdesk/ui/TFormSaleBase.h"

class QGridLayout;

namespace kelvo::frontdesk {

// "前台销售-触摸模式": the same sale as the keyboard till, entered by touching category and
// goods panels.
class TFormSALETOUCH : public TFormSaleBase {
  Q_OBJECT
public:
  static constexpr int kTypeColumns = 5, kTypeRows = 2;
  static constexpr int kGoodsColumns = 5, kGoodsRows = 7;
  TFormSALETOUCH(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void chooseCategory(int row);  // index into the categories
  void touchGoods(const QString& bm);
  void pageUp();
  void pageDown();
  int goodsPage() const { return goodsPage_; }

protected:
  void arrange(bool compact) override;

private:
  void showCategories();
  void showGoods();

  RowSet categories_;
  RowSet goods_;
  int category_ = -1;
  int categoryPage_ = 0;
  int goodsPage_ = 0;
  QWidget* DBCtrlGrid_type;
  QWidget* DBCtrlGrid_goods;
  QList<QPushButton*> typePanels_;
  QList<QPushButton*> goodsPanels_;
  QPushButton *btn_PAGEUP, *btn_PAGEDOWN, *btn_typeUp, *btn_typeDown;
  QLineEdit* dbedtlbid;
};

}  // namespace kelvo::frontdesk

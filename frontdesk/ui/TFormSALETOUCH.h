#pragma once
#include "foundation/RowSet.h"
#include "frontdesk/ui/TFormSaleBase.h"

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace kelvo::frontdesk {

// "前台销售-触摸模式": the same sale as the keyboard till, entered by touching category and
// goods panels.
class TFormSALETOUCH : public TFormSaleBase {
  Q_OBJECT
public:
  // The panels on a screen of 1024x768 or more; a small screen (an old till's 800x600) shows
  // fewer a page.
  static constexpr int kTypeColumns = 5, kTypeRows = 2;
  static constexpr int kGoodsColumns = 5, kGoodsRows = 7;
  static constexpr int kSmallTypeColumns = 3, kSmallGoodsColumns = 3, kSmallGoodsRows = 5;
  static constexpr int kSmallGoodsSide = 270;  // the goods side's width on a small screen
  TFormSALETOUCH(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void chooseCategory(int row);  // index into the categories
  void touchGoods(const QString& bm);
  void pageUp();
  void pageDown();
  int goodsPage() const { return goodsPage_; }
  int goodsPerPage() const { return goodsColumns_ * goodsRows_; }
  int categoriesPerPage() const { return typeColumns_ * typeRows_; }

protected:
  void arrange(bool compact) override;

private:
  void showCategories();
  void showGoods();
  // The first columns x rows panels in the grid, the others out of it.
  static void placePanels(QGridLayout* grid, const QList<QPushButton*>& panels, int columns, int rows);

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
  int typeColumns_ = kTypeColumns, typeRows_ = kTypeRows;
  int goodsColumns_ = kGoodsColumns, goodsRows_ = kGoodsRows;
  QWidget *goodsSide_, *infoPanel_, *lastPanel_, *buttonPanel_;
  QHBoxLayout *columns_, *infoRow_, *totalRow_;
  QVBoxLayout *left_, *right_, *foot_;
};

}  // namespace kelvo::frontdesk

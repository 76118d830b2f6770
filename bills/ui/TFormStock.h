#pragma once
#include <functional>
#include <QWidget>

#include "bills/StockQuery.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QMenu;

namespace kelvo {

class DataGrid;
class Session;

// "库存报表": stock per warehouse or summed over all warehouses. The back office shows it
// as a child window; the till shows the reduced copy (StockDesk::FrontDesk) modally.
class TFormStock : public QWidget {
  Q_OBJECT
public:
  TFormStock(Session& session, Prompt& prompt, StockDesk desk = StockDesk::BackOffice, QWidget* parent = nullptr);
  ~TFormStock() override;
  // The till's "库存查询": a new window per use, shown modally.
  static void runFrontDesk(Session& session, Prompt& prompt, QWidget* parent);

  void find();
  void showDetail();
  void exportList();
  void printList();
  StockReport& report() { return report_; }
  DataGrid* grid() const { return DBGridEh1; }
  // "查找" shows the stock on demand: the grid holds the rows around what is shown
  // (report().shown()), read a block at a time by key; the first rows show at once, the
  // count and sums follow right after (finishLoading() takes them now). Print and export read
  // every row from the database. Block size and blocks held (tests make them small).
  void setPaging(int blockRows, int maxBlocks = 16);
  void finishLoading();
  // The grid's pop-up menu: N1 "商品进出记录" hands the current goods to this opener
  // (back office only).
  QMenu* pm_stock = nullptr;
  std::function<void(const QString& bm)> openMovementLog;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void conditionChanged();
  void quit();

  Session& session_;
  Prompt& prompt_;
  StockReport report_;
  QComboBox* cbb_ckid;
  QComboBox* cbb_shop = nullptr;  // at a chain's head office
  QComboBox* cbb_tiaojian;
  QComboBox* cbb_gjz;
  QLineEdit* edt_neirong;
  DataGrid* DBGridEh1;
  QLineEdit* dbedtbm;
  QTimer* totals_;
};

}  // namespace kelvo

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
  // The rows of a block read at a time (the first screen's among them).
  void setPaging(int firstRows);
  // The count and sums of a long list, read after its first rows were shown.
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
};

}  // namespace kelvo

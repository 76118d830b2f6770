#pragma once
#include <QWidget>
#include <functional>

#include "masterdata/Goods.h"

class QComboBox;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QToolButton;
class QLabel;
class QTimer;
class QMenu;

namespace kelvo {

class DataGrid;
enum class ScaleMake;

// "商品资料": the goods list with its search bar, add/edit dialog, print, export, labels and
// the two scale exports.
class TFormSPZL : public QWidget {
  Q_OBJECT
public:
  TFormSPZL(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void find();
  void addGoods();
  void editGoods();
  void exportList();
  void importGoods();
  void printList();
  void printBarcode();
  void exportScale(ScaleMake make);
  GoodsList& list() { return list_; }
  DataGrid* grid() const { return DBGridEh1; }
  // "查找" shows the goods found on demand: the grid holds the rows around what is shown
  // (list().shown()), read a block at a time by code, the count comes from the database at
  // once; export streams the list from the database. Block size and blocks held (tests make
  // them small).
  void setPaging(int blockRows, int maxBlocks = 16);
  bool loading() const { return false; }  // nothing is read in the background any more
  void finishLoading() {}
  // The grid's pop-up menu; its "商品进出记录" hands the current goods to this opener.
  QMenu* pm_goods = nullptr;
  std::function<void(const QString& bm)> openMovementLog;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void showRows();
  void conditionChanged();

  Session& session_;
  Prompt& prompt_;
  GoodsList list_;
  QComboBox* cbb_tiaojian;
  QComboBox* cbb_gjz;
  QLineEdit* edt_neirong;
  QCheckBox* chk_stoped;
  DataGrid* DBGridEh1;
  QLineEdit* dbedt_bm;
};

}  // namespace kelvo

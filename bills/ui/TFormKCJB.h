#pragma once
#include <QWidget>

#include "bills/StockQuery.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace kelvo {

class DataGrid;
class Session;

// "库存警报": stock above the goods' upper or below their lower limit.
class TFormKCJB : public QWidget {
  Q_OBJECT
public:
  TFormKCJB(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormKCJB() override;

  void refresh();
  void showDetail();
  void exportList();
  void printList();
  DataGrid* grid() const { return DBGridEh1; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  // The limit column follows the radio buttons at once; the rows wait for "刷新".
  void showLimitColumn();

  Session& session_;
  Prompt& prompt_;
  bool filled_ = false;
  QComboBox* cbb_ckid;
  QComboBox* cbb_shop = nullptr;  // at a chain's head office
  QRadioButton* rb_sx;
  QRadioButton* rb_xx;
  DataGrid* DBGridEh1;
  QLineEdit* dbedtbm;
};

}  // namespace kelvo

#pragma once
#include <QDialog>

#include "foundation/RowSet.h"
#include "masterdata/Pickers.h"

class QLineEdit;
class QLabel;
class QTimer;

namespace kelvo {

class GridLoader;

class DataGrid;
class Session;
class Prompt;

// "选择商品": goods by part of the name or pinyin (front desk: also code and barcode).
class TFormSelectSP : public QDialog {
  Q_OBJECT
 public:
  TFormSelectSP(Session& session, Prompt& prompt, const QString& billKind, bool frontDesk,
                QWidget* parent = nullptr);
  ~TFormSelectSP() override;
  void search();
  void pressOk();
  std::optional<PickedGoods> chosen() const;
  DataGrid* grid() const { return DBGridEh1; }
  // The search shows the first rows at once and reads the rest in batches (for an empty
  // search text, the one the dialog opens with, a batch as the view reaches the end).
  void setPaging(int firstRows, int batchRows);
  bool loading() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Session& session_;
  Prompt& prompt_;
  QString kind_;
  bool frontDesk_;
  bool searched_ = false;
  QString searchedText_;  // what the rows on show were searched for
  QTimer* typing_;        // searches a moment after the last key
  PagedRows rows_;
  GridLoader* loader_;
  QLineEdit* edt_tiaojian;
  DataGrid* DBGridEh1;
  QLineEdit* dbedtbm;
};

}  // namespace kelvo

#pragma once
#include <QWidget>

class QComboBox;

namespace kelvo {

class DataGrid;
class Prompt;
class Session;

// "库存提醒": each warehouse's limits beside its stock quantity and value, shown at start
// when the parameter kctx is on. Reads the rows when first shown. At a chain's head office
// with the "门店" box and column.
class TFormKctx : public QWidget {
  Q_OBJECT
public:
  TFormKctx(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  DataGrid* grid() const { return DBGridEh1; }
  QComboBox* shopBox() const { return cbb_shop; }
  QSize sizeHint() const override { return cbb_shop ? QSize(780, 270) : QSize(720, 240); }

protected:
  void showEvent(QShowEvent* e) override;

private:
  void load();

  Session& session_;
  Prompt& prompt_;
  bool opened_ = false;
  QComboBox* cbb_shop = nullptr;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo

#pragma once
#include <QWidget>

namespace kelvo {

class DataGrid;
class Prompt;
class Session;

// "库存提醒": each warehouse's limits beside its stock quantity and value, shown at start
// when the parameter kctx is on. Reads the rows when first shown.
class TFormKctx : public QWidget {
  Q_OBJECT
public:
  TFormKctx(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  DataGrid* grid() const { return DBGridEh1; }
  QSize sizeHint() const override { return {720, 240}; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  Session& session_;
  Prompt& prompt_;
  bool opened_ = false;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo

#pragma once
#include <QWidget>

#include "members/CardTypes.h"

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "优惠卡类别": the list of card types, a child window of the back office.
class TFormYHKType : public QWidget {
  Q_OBJECT
public:
  TFormYHKType(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void refresh();
  DataGrid* grid() const { return DBGridEh1; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  void addType();
  void editType();
  Prompt& prompt_;
  CardTypeLogic logic_;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo

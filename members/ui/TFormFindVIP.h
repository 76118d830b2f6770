#pragma once
#include <QDialog>
#include <optional>

#include "members/Members.h"

class QLineEdit;

namespace kelvo {

class DataGrid;
class Session;

// "查找优惠卡" of the till: find a card by number, name or mobile, add or edit one, convert
// points. OK leaves the chosen card (with its type's columns) in chosen().
class TFormFindVIP : public QDialog {
  Q_OBJECT
public:
  TFormFindVIP(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  const std::optional<ChosenCard>& chosen() const { return chosen_; }
  DataGrid* grid() const { return DBGridEh1; }
  void find();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void choose();
  void addMember();
  void editMember();
  void convertPoints();
  int currentRow() const;

  Session& session_;
  Prompt& prompt_;
  MemberLogic logic_;
  std::optional<ChosenCard> chosen_;
  QLineEdit* edt1;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo

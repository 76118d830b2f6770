#pragma once
#include <QWidget>
#include <optional>

#include "members/Members.h"

class QComboBox;
class QLineEdit;
class QCheckBox;
class QPushButton;

namespace kelvo {

class DataGrid;
class Session;

// "优惠卡资料": search, new, edit, batch creation, points, export and print of member
// cards; a child window of the back office.
class TFormVIP : public QWidget {
  Q_OBJECT
public:
  TFormVIP(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  DataGrid* grid() const { return DBGridEh1; }
  void find();

  // Test seam for the input box of "增加积分": returns the text, nullopt when cancelled.
  using PointsAsker = std::function<std::optional<QString>(QWidget* parent)>;
  void setPointsAsker(PointsAsker asker) { askPoints_ = std::move(asker); }

private:
  void conditionChanged();
  void addMember();
  void editMember();
  void exportList();
  void printList();
  void batchAdd();
  void addPoints();
  bool listHasRows() const;

  Session& session_;
  Prompt& prompt_;
  MemberLogic logic_;
  PointsAsker askPoints_;
  bool searched_ = false;
  QComboBox* cbb_tiaojian;
  QComboBox* cbb_gjz;
  QLineEdit* edt_neirong;
  QCheckBox* chk_stoped;
  QPushButton* btn_jfzjejl;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo

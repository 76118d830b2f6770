#pragma once
#include <QDialog>
#include <optional>

#include "members/CardTypes.h"

class QLineEdit;

namespace kelvo {

class DataGrid;

// "选择优惠卡类别": the type picker of both programs. OK only with a type chosen; the
// caller reads chosen().
class TFormselectyhktype : public QDialog {
  Q_OBJECT
public:
  TFormselectyhktype(Db& db, Prompt& prompt, QWidget* parent = nullptr);
  std::optional<CardTypeChoice> chosen() const;
  // Shows the picker; the chosen type, or nullopt when cancelled.
  static std::optional<CardTypeChoice> pick(Db& db, Prompt& prompt, QWidget* parent);

private:
  void tryAccept();
  DataGrid* DBGridEh1;
  QLineEdit* dbedt_yhktypeid;
};

}  // namespace kelvo

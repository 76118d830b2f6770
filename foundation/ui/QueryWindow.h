#pragma once
// The shared query window: "从"/"到" days, the search bar (condition, operator, content),
// "刷新", "导出", "打印", "退出" and a read-only grid with sums under its columns.
//
// A query window is its QueryDefinition (foundation/Query.h: statement, conditions, date
// column) plus a QueryWindowSpec (caption, grid columns, report name):
//
//   auto* w = new QueryWindow(session, prompt, purchaseSummary(),
//                             {"TFormJHHZ", "进货汇总", jhhzColumns(), "JHHZ"});
//
// A window with boxes of its own (a warehouse, say) derives from QueryWindow, adds them to
// extraBoxes() and returns their values from values(); the statement binds them.
//
// A definition with a page key is shown on demand: the grid holds only the rows around what
// is shown, read by key; the count and the sums come from one statement, a title click
// orders the list in the database, and export streams every row from it.
#include <QHash>
#include <QVariant>
#include <QWidget>

#include "foundation/Query.h"
#include "foundation/ui/DataGrid.h"

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace kelvo {

class Session;
class Prompt;
class GridLoader;

struct QueryWindowSpec {
  QString objectName;          // TFormXXX
  QString caption;             // window title and tab
  QList<GridColumn> columns;   // with their footers (Sum, Count)
  QString reportName;          // template of "打印"; empty: no print button
  int firstCondition = 0;      // condition chosen at start; -1: the box starts empty ("所有")
};

class QueryWindow : public QWidget {
  Q_OBJECT
public:
  QueryWindow(Session& session, Prompt& prompt, QueryDefinition definition, QueryWindowSpec spec,
              QWidget* parent = nullptr);

  void refresh();      // "刷新"
  void exportList();   // "导出"
  void printList();    // "打印"
  // Rows read at first and per batch afterwards (tests and benches make them small); for a
  // list shown on demand the rows of a block.
  void setPaging(int firstRows, int batchRows);
  // Reads whatever is left of the list now.
  void finishLoading();
  bool loading() const { return !onDemand() && logic_.hasMore(); }
  bool onDemand() const { return !logic_.definition().pageKey.isEmpty(); }

  QueryLogic& logic() { return logic_; }
  DataGrid* grid() const { return DBGridEh1; }
  QDateEdit* fromPicker() const { return dtp1; }
  QDateEdit* toPicker() const { return dtp2; }
  QComboBox* conditionBox() const { return cbb_tiaojian; }
  QComboBox* operatorBox() const { return cbb_gjz; }
  QLineEdit* contentBox() const { return edt_neirong; }

protected:
  // Where a derived window puts boxes of its own, before the condition box.
  QHBoxLayout* extraBoxes() const { return extra_; }
  // The row of buttons ("刷新", "导出", ["打印"], stretch, "退出").
  QHBoxLayout* buttonBar() const { return bar_; }
  // The values of those boxes, handed to the statement as QueryInput::values.
  virtual QHash<QString, QVariant> values() const { return {}; }

private:
  void conditionChanged();

  Session& session_;
  Prompt& prompt_;
  QueryLogic logic_;
  QueryWindowSpec spec_;
  QDateEdit* dtp1 = nullptr;
  QDateEdit* dtp2 = nullptr;
  QComboBox* cbb_tiaojian = nullptr;
  QComboBox* cbb_gjz = nullptr;
  QLineEdit* edt_neirong = nullptr;
  QHBoxLayout* extra_ = nullptr;
  QHBoxLayout* bar_ = nullptr;
  DataGrid* DBGridEh1 = nullptr;
  GridLoader* loader_ = nullptr;
};

}  // namespace kelvo

#pragma once
#include <QColor>
#include <QDate>
#include <QWidget>
#include <functional>

#include "foundation/Export.h"
#include "foundation/RowSet.h"

class QTableView;
class QLabel;
class QSortFilterProxyModel;
class QAbstractItemModel;

namespace kelvo {

class RowSetModel;
class KeyedListModel;
class KeyedList;
class Prompt;

// How one column of a grid shows its field.
struct GridColumn {
  enum class Format { Auto, Text, Money, Quantity, Integer, Date, DateTime, Flag };
  QString field;   // column name in the dataset (without case)
  QString title;   // header text, also the export title
  Format format = Format::Auto;  // Money/Quantity: two decimals; Date: yyyy-MM-dd
  enum class Footer { None, Sum, Count } footer = Footer::None;
  int width = 0;   // 0: fit
  bool visible = true;
};

// Picks rows of a dataset (the row index is into the RowSet, not the sorted view).
using RowPredicate = std::function<bool(const RowSet& rows, int row)>;

// The shared read-only list of every window (the DBGridEh1 of the windows): row numbers,
// click-to-sort titles, a footer with sums and counts ("记录：N"), export to .xlsx.
class DataGrid : public QWidget {
  Q_OBJECT
public:
  explicit DataGrid(QWidget* parent = nullptr);

  void setColumns(QList<GridColumn> columns);  // before or after setData
  const QList<GridColumn>& columns() const { return columns_; }
  void setData(RowSet rows);                   // replaces the rows; keeps the columns
  // The rows after a change the caller knows, shown row by row (no reset of the view):
  // `count` rows inserted at, changed from or removed at `row` of the rows shown before. A
  // change that does not fit them replaces all the rows (setData).
  enum class RowsChange { Inserted, Changed, Removed };
  void changeData(RowSet rows, RowsChange change, int row, int count);
  // The rows shown. A list shown on demand is read whole for this (keep it to small lists
  // and tests; windows use rowCount() and value()).
  const RowSet& data() const;
  // A long list shown while it is still being read: further rows of data()'s columns,
  // and the number of rows the whole list has, for the footer's count meanwhile (-1:
  // count the rows shown; setData clears it).
  void appendData(const QList<QVariantList>& rows);
  void appendData(QList<QVariantList>&& rows);  // moved into the model, not copied
  void setTotalRows(int total);
  void setCountField(const QString& field);   // column whose footer shows "记录：N" (default: first)
  // While the rest of a list is still being read, sums and count would be those of the rows
  // shown so far: they show "…" instead until pending is turned off (setData clears it).
  void setFootersPending(bool pending);
  // While a read for the grid is still running (the rest of a list arriving in batches) an
  // empty grid does not yet say that it is empty.
  void setReading(bool reading);
  // What the grid's empty area says now: "没有记录" while it has no rows and no read is
  // running; empty otherwise.
  QString emptyText() const;

  // Rows for which the predicate holds get this background (stopped cards, say).
  void setRowBackground(RowPredicate predicate, QColor colour);

  // A long list shown on demand: the grid asks the list for the rows it paints, a title
  // click orders the list in the database, the footer shows the list's count and sums and
  // export streams the rows from the database. The list stays the caller's; call
  // listChanged() after it was opened again, listRowChanged() after a row was read again.
  void setList(KeyedList* list);
  KeyedList* list() const { return list_; }
  void listChanged();
  void listRowChanged(int row);
  // Rows and values as shown, either way the grid holds them.
  int rowCount() const;
  QVariant value(int row, const QString& field) const;

  int currentRow() const;                     // index into data(), -1 when none
  void setCurrentRow(int row);                // index into data()
  QVariant currentValue(const QString& field) const;
  bool hasCurrent() const { return currentRow() >= 0; }
  QTableView* view() const { return view_; }

  // The visible columns as shown (titles, values in data order).
  QStringList visibleTitles() const;
  QList<QVariantList> visibleRows() const;
  // Export pattern of every list: refuses an empty or unopened dataset with
  // "数据集尚未打开或为空，不能导出", else asks for a file (the window's title and the day,
  // in the user's documents) and writes .xlsx.
  void exportWithDialog(Prompt& prompt);
  bool exportXlsx(const QString& path, QString* error = nullptr, const ExportProgress& progress = {}) const;
  // Writes the chosen file and tells the person where it went, or why it did not.
  void exportTo(const QString& chosen, Prompt& prompt) const;
  QString defaultExportPath(const QDate& day) const;

signals:
  void currentRowChanged(int row);
  void activated(int row);  // double-click or Enter
  // A list shown on demand could not read the rows asked for (the window tells the person).
  void readFailed(const QString& text);

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void updateFooter();
  void emptinessChanged();
  void watchModel(QAbstractItemModel* model);
  void placeFooter();
  void connectSelection();
  QVariantList shownRow(const QVariantList& source, const QList<int>& map) const;
  QTableView* view_;
  QWidget* footer_;
  QList<QLabel*> footerCells_;
  RowSetModel* model_;
  QSortFilterProxyModel* proxy_;
  QList<GridColumn> columns_;
  QString countField_;
  KeyedList* list_ = nullptr;
  KeyedListModel* listModel_ = nullptr;
  mutable RowSet whole_;  // data() of a list shown on demand, read when asked
  mutable bool wholeRead_ = false;
  int totalRows_ = -1;
  bool footersPending_ = false;
  bool reading_ = false;
  bool shownEmpty_ = false;  // emptyText() when the viewport was last asked to paint
};

}  // namespace kelvo

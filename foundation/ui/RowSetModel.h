#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <functional>

#include "foundation/RowSet.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo {

// Shows a RowSet through the grid's column list. Sorting uses the raw values (UserRole).
class RowSetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void setColumns(const QList<GridColumn>& columns);
  void setRows(RowSet rows);
  void appendRows(const QList<QVariantList>& rows);  // rows with the columns of rows()
  void appendRows(QList<QVariantList>&& rows);       // the same, moved in without a copy
  // The rows after a change the caller made to rows(): `count` rows inserted at, changed from
  // or removed at `row`; the view hears of those rows only. False (nothing done) when the new
  // rows do not fit that change.
  bool changeRows(RowSet rows, DataGrid::RowsChange change, int row, int count);
  const RowSet& rows() const { return rows_; }
  const QList<GridColumn>& columns() const { return columns_; }
  int sourceColumn(int column) const { return column >= 0 && column < map_.size() ? map_[column] : -1; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.rowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_.size(); }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  static QString display(const QVariant& v, GridColumn::Format format);
  // Rows for which the predicate holds get this background (none: nullptr).
  void setRowBackground(RowPredicate predicate, QColor colour);

private:
  void remap();
  RowSet rows_;
  QList<GridColumn> columns_;
  QList<int> map_;  // grid column -> RowSet column
  RowPredicate rowPredicate_;
  QColor rowColour_;
};

}  // namespace kelvo

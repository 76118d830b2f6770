#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <functional>

#include "foundation/KeyedList.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo {

// Shows a KeyedList through the grid's column list: the view asks for the rows it paints
// and the list reads their block when it does not hold it. A click on a title orders the
// list by that column in the database.
class KeyedListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setList(KeyedList* list);
  KeyedList* list() const { return list_; }
  void setColumns(const QList<GridColumn>& columns);
  const QList<GridColumn>& columns() const { return columns_; }
  // After the list was opened again.
  void reset();
  void rowChanged(int row);
  int sourceColumn(int column) const {
    return column >= 0 && column < map_.size() ? map_[column] : -1;
  }
  void setRowBackground(RowPredicate predicate, QColor colour);
  // Marks the list's places between events (KeyedList::markNext), one step at a time,
  // after it is set, opened again or ordered: a jump far into the list then reads from the
  // nearest mark. A transaction open meanwhile stops the marking.
  void markBetweenEvents();
  // A read that failed while the view painted: told once, after the paint.
  std::function<void(const QString& text)> onError;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : columns_.size();
  }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  void remap();
  void failed(const QString& text) const;
  void markStep();
  bool marking_ = false;
  KeyedList* list_ = nullptr;
  QList<GridColumn> columns_;
  QList<int> map_;
  RowPredicate rowPredicate_;
  QColor rowColour_;
  mutable bool errorPending_ = false;
};

}  // namespace kelvo

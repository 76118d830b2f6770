/*
 * Exposes a KeyedList as a table model through the grid's column list. map_ turns grid columns
 * into list column indexes (-1 when unknown or there is no list). setList, reset and sort each
 * rebuild the model and then queue marking steps, one per event-loop pass, until markNext reports
 * none left. data reads rows lazily, and DbErrors from it or from sort reach onError through
 * failed after the current event.
 */
#include "foundation/ui/KeyedListModel.h"

#include <QBrush>
#include <QTimer>

#include "foundation/ui/RowSetModel.h"

namespace kelvo {

void KeyedListModel::setList(KeyedList* list) {
  beginResetModel();
  list_ = list;
  remap();
  endResetModel();
  markBetweenEvents();
}

void KeyedListModel::markBetweenEvents() {
  // marking_ keeps at most one step queued, so repeated resets do not start parallel chains.
  if (marking_ || !list_) return;
  marking_ = true;
  QTimer::singleShot(0, this, [this] { markStep(); });
}

void KeyedListModel::markStep() {
  marking_ = false;
  if (!list_) return;
  bool more = false;
  try {
    more = list_->markNext();
  } catch (const DbError&) {
    return;  // later jumps only count from farther
  }
  if (more) markBetweenEvents();
}

void KeyedListModel::setColumns(const QList<GridColumn>& columns) {
  beginResetModel();
  columns_ = columns;
  remap();
  endResetModel();
}

void KeyedListModel::reset() {
  beginResetModel();
  // With no columns set, every list column is shown, with its field name as its title.
  if (columns_.isEmpty() && list_)
    for (const QString& c : list_->columns()) columns_ << GridColumn{c, c};
  remap();
  endResetModel();
  markBetweenEvents();
}

void KeyedListModel::rowChanged(int row) {
  // max keeps the right edge at column 0 when there are no columns.
  emit dataChanged(index(row, 0), index(row, std::max(0, int(columns_.size()) - 1)));
}

void KeyedListModel::setRowBackground(RowPredicate predicate, QColor colour) {
  beginResetModel();
  rowPredicate_ = std::move(predicate);
  rowColour_ = colour;
  endResetModel();
}

void KeyedListModel::remap() {
  map_.clear();
  for (const GridColumn& c : columns_) map_ << (list_ ? list_->columnIndex(c.field) : -1);
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
  // A closed list shows no rows, whatever count it holds.
  return parent.isValid() || !list_ || !list_->isOpen() ? 0 : list_->count();
}

void KeyedListModel::failed(const QString& text) const {
  // Many cells failing in one paint give a single onError call, and errorPending_ clears only when
  // the queued call runs.
  if (errorPending_) return;
  errorPending_ = true;
  // Not inside the paint that asked for the row.
  QTimer::singleShot(0, const_cast<KeyedListModel*>(this), [this, text] {
    errorPending_ = false;
    if (onError) onError(text);
  });
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !list_) return {};
  if (role != Qt::DisplayRole && role != Qt::UserRole && role != Qt::BackgroundRole &&
      role != Qt::TextAlignmentRole)
    return {};
  const QVariantList* row = nullptr;
  try {
    row = list_->row(index.row());
  } catch (const DbError& e) {
    failed(e.text());
    return {};
  }
  if (!row) return {};
  const GridColumn& col = columns_[index.column()];
  const QVariant v = row->value(sourceColumn(index.column()));
  switch (role) {
    case Qt::DisplayRole:
      return RowSetModel::display(v, col.format);
    case Qt::UserRole:
      return v;
    case Qt::BackgroundRole:
      // The predicate sees a one-row RowSet built from this row, hence index 0.
      if (rowPredicate_ && rowPredicate_(RowSet(list_->columns(), {*row}), 0))
        return QBrush(rowColour_);
      return {};
    case Qt::TextAlignmentRole: {
      const bool numeric = col.format == GridColumn::Format::Money ||
                           col.format == GridColumn::Format::Quantity ||
                           col.format == GridColumn::Format::Integer ||
                           (col.format == GridColumn::Format::Auto &&
                            (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                             v.typeId() == QMetaType::Double));
      return QVariant::fromValue(
          Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
      return {};
  }
}

QVariant KeyedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1.
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < columns_.size() ? columns_[section].title : QVariant();
}

void KeyedListModel::sort(int column, Qt::SortOrder order) {
  if (!list_ || !list_->isOpen()) return;
  const QString field =
      column >= 0 && column < columns_.size() ? columns_[column].field : QString();
  // Fields compare case-insensitively. An empty field (a column out of range) matches whatever the
  // direction. Sorted by "Name" ascending, an ascending click on "name" does nothing.
  const bool same = list_->sortColumn().compare(field, Qt::CaseInsensitive) == 0 &&
                    (field.isEmpty() || list_->sortDescending() == (order == Qt::DescendingOrder));
  if (same) return;
  beginResetModel();
  try {
    list_->sortBy(field, order == Qt::DescendingOrder);
  } catch (const DbError& e) {
    // endResetModel still runs after a failure, so the begin/end pair stays matched.
    failed(e.text());
  }
  endResetModel();
  markBetweenEvents();
}

}  // namespace kelvo

/*
 * Presents a RowSet as a table whose columns come from a GridColumn list rather than from the row
 * set itself. map_ keeps, for each grid column, the index that rows_.columnIndex gives for its
 * field, and remap rebuilds it whenever the columns or the row set's fields may have changed.
 * Replacing columns, rows or the row colouring resets the whole model. appendRows and changeRows
 * instead send insert, remove or change signals for the exact rows involved. data formats each
 * value by its column's format, hands back the raw value under Qt::UserRole, and colours rows
 * through a caller-supplied predicate.
 */
#include "foundation/ui/RowSetModel.h"

#include <QBrush>
#include <QLocale>

#include "foundation/Db.h"

namespace kelvo {

void RowSetModel::setColumns(const QList<GridColumn>& columns) {
  beginResetModel();
  columns_ = columns;
  remap();
  endResetModel();
}

void RowSetModel::setRows(RowSet rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Columns are taken from the rows only while none are set; later setRows calls keep the existing
  // column list.
  if (columns_.isEmpty()) {
    // Without a column list every field shows under its own name.
    for (const QString& c : rows_.columns()) columns_ << GridColumn{c, c};
  }
  remap();
  endResetModel();
}

// The rows are copied into a temporary so the move overload does the work.
void RowSetModel::appendRows(const QList<QVariantList>& rows) { appendRows(QList<QVariantList>(rows)); }

void RowSetModel::appendRows(QList<QVariantList>&& rows) {
  if (rows.isEmpty()) return;
  const int from = rows_.rowCount();
  // New rows always go at the end: 10 rows plus 3 inserts rows 10–12.
  beginInsertRows({}, from, from + int(rows.size()) - 1);
  rows_.append(std::move(rows));
  endInsertRows();
}

bool RowSetModel::changeRows(RowSet rows, DataGrid::RowsChange change, int row, int count) {
  using C = DataGrid::RowsChange;
  // after is the row count the new set must have, and last is the highest allowed start row. For
  // 10 rows, Removed at 8 with count 2 expects 8 rows and allows row ≤ 8, Inserted allows row
  // 0–10, and Changed needs row + count ≤ 10.
  const int before = rows_.rowCount();
  const int after = change == C::Inserted ? before + count : change == C::Removed ? before - count : before;
  const int last = change == C::Inserted ? before : before - count;
  // Rows added to none may bring their columns (the grid's columns stay as they are).
  const bool newColumns = rows.columns() != rows_.columns();
  // On any mismatch false is returned before anything is touched. Different fields are accepted
  // only when inserting into an empty model that already has grid columns.
  if (count <= 0 || row < 0 || row > last || rows.rowCount() != after ||
      (newColumns && !(change == C::Inserted && before == 0 && !columns_.isEmpty())))
    return false;
  switch (change) {
    case C::Inserted:
      beginInsertRows({}, row, row + count - 1);
      // The row set is swapped between the begin and end calls so views see the old count before
      // and the new count after.
      rows_ = std::move(rows);
      if (newColumns) remap();
      endInsertRows();
      break;
    case C::Removed:
      beginRemoveRows({}, row, row + count - 1);
      rows_ = std::move(rows);
      endRemoveRows();
      break;
    case C::Changed:
      rows_ = std::move(rows);
      // The changed range spans every grid column; std::max keeps the last column at 0 when there
      // are no columns.
      emit dataChanged(index(row, 0), index(row + count - 1, std::max(0, int(columns_.size()) - 1)));
      break;
  }
  return true;
}

void RowSetModel::setRowBackground(RowPredicate predicate, QColor colour) {
  // A reset is used because the new predicate can change the background of any row.
  beginResetModel();
  rowPredicate_ = std::move(predicate);
  rowColour_ = colour;
  endResetModel();
}

void RowSetModel::remap() {
  map_.clear();
  for (const GridColumn& c : columns_) map_ << rows_.columnIndex(c.field);
}

namespace {
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Null gives empty text. Money and Quantity show two decimals, so 3.456 becomes "3.46", and text
// that is not a number passes through unchanged. Flag shows a check mark for any non-zero value.
QString RowSetModel::display(const QVariant& v, GridColumn::Format format) {
  if (v.isNull()) return {};
  switch (format) {
    case GridColumn::Format::Money:
    case GridColumn::Format::Quantity: {
      bool ok = false;
      const double d = v.toDouble(&ok);
      return ok ? QString::number(d, 'f', 2) : v.toString();
    }
    case GridColumn::Format::Integer:
      return QString::number(v.toLongLong());
    case GridColumn::Format::Date: {
      const QDateTime dt = Db::toDateTime(v);
      return dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    }
    case GridColumn::Format::DateTime: {
      const QDateTime dt = Db::toDateTime(v);
      return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
    }
    case GridColumn::Format::Flag:
      return v.toInt() != 0 ? QStringLiteral("✓") : QString();
    case GridColumn::Format::Text:
      return v.toString();
    case GridColumn::Format::Auto:
      // In Auto, only floating values are rounded to two decimals; integers and strings keep their
      // plain text.
      if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return QString::number(v.toDouble(), 'f', 2);
      if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
      return v.toString();
  }
  // Reached only for a format value outside the listed cases.
  return v.toString();
}

QVariant RowSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int src = sourceColumn(index.column());
  const QVariant v = rows_.value(index.row(), src);
  const GridColumn& col = columns_[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      return display(v, col.format);
    case Qt::UserRole:
      return v;
    case Qt::BackgroundRole:
      // The predicate gets the whole row set and the row number and is asked again each time a
      // view requests the background.
      if (rowPredicate_ && rowPredicate_(rows_, index.row())) return QBrush(rowColour_);
      return {};
    case Qt::TextAlignmentRole: {
      // Auto decides by the stored value's type, so a number held as a string stays left-aligned.
      const bool numeric = col.format == GridColumn::Format::Money || col.format == GridColumn::Format::Quantity ||
                           col.format == GridColumn::Format::Integer ||
                           (col.format == GridColumn::Format::Auto && isNumber(v));
      return QVariant::fromValue(Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
      return {};
  }
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1.
  if (orientation == Qt::Vertical) return section + 1;  // row numbers
  // Sections outside the grid columns get no title.
  return section >= 0 && section < columns_.size() ? columns_[section].title : QVariant();
}

}  // namespace kelvo

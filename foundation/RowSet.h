#pragma once
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace kelvo {

// A dataset the logic hands to a grid, a report or an export: column names and rows.
// "Not open" and "open but empty" are both refused by printing and export.
class RowSet {
public:
  RowSet() = default;
  RowSet(QStringList columns, QList<QVariantList> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)), open_(true) {}
  static RowSet fromQuery(QSqlQuery& query);  // reads every row; column names in lower case

  bool isOpen() const { return open_; }
  bool isEmpty() const { return rows_.isEmpty(); }
  int rowCount() const { return rows_.size(); }
  int columnCount() const { return columns_.size(); }
  const QStringList& columns() const { return columns_; }
  const QList<QVariantList>& rows() const { return rows_; }
  int columnIndex(const QString& name) const;  // without case; -1 when absent
  QVariant value(int row, int column) const;
  QVariant value(int row, const QString& column) const;
  void append(QVariantList row) { rows_.append(std::move(row)); }
  void close() {
    rows_.clear();
    open_ = false;
  }

private:
  QStringList columns_;
  QList<QVariantList> rows_;
  bool open_ = false;
};

}  // namespace kelvo

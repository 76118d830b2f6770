/*
 * Holds query results as lower-case column names and rows of variants. PagedRows drives a Reader
 * callback page by page in key order. open reads the first page, and each later read passes the
 * key of the last row seen so that it starts after it. fetchMore keeps the new rows in rows(),
 * while takeMore hands them over without keeping them.
 */
#include "foundation/RowSet.h"

#include <QSqlRecord>

namespace kelvo {

RowSet RowSet::fromQuery(QSqlQuery& q) {
  const QSqlRecord rec = q.record();
  QStringList cols;
  for (int i = 0; i < rec.count(); ++i) cols << rec.fieldName(i).toLower();
  QList<QVariantList> rows;
  while (q.next()) {
    QVariantList r;
    r.reserve(cols.size());
    for (int i = 0; i < cols.size(); ++i) r << q.value(i);
    rows << std::move(r);
  }
  return RowSet(cols, std::move(rows));
}

// This is a linear scan ignoring case, and with duplicate names the first column wins.
int RowSet::columnIndex(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant RowSet::value(int row, int column) const {
  // Out-of-range indexes give a null QVariant. A row shorter than the column list gives null for
  // its missing cells.
  if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) return {};
  return rows_[row][column];
}

QVariant RowSet::value(int row, const QString& column) const { return value(row, columnIndex(column)); }

void RowSet::append(QList<QVariantList>&& rows) {
  // An empty set takes the whole list in one move instead of appending row by row.
  if (rows_.isEmpty()) {
    rows_ = std::move(rows);
    return;
  }
  for (QVariantList& r : rows) rows_.append(std::move(r));
  rows.clear();
}

PagedRows::Page PagedRows::Page::of(RowSet rows, int maxRows, const QString& key) {
  Page page;
  // A page is the end only when everything was asked for or it came back short. A page of exactly
  // maxRows (say 50 of 50) is not the end, so one more read follows; it returns no rows and next()
  // then clears more_ through got.isEmpty().
  page.end = maxRows < 0 || rows.rowCount() < maxRows;
  if (!rows.isEmpty()) page.last = rows.value(rows.rowCount() - 1, key);
  page.rows = std::move(rows);
  return page;
}

void PagedRows::open(Reader reader, int firstRows) {
  // The reader runs before any member changes, so if it throws, the previous reader, rows and key
  // stay in place.
  Page page = reader({}, firstRows);
  reader_ = std::move(reader);
  rows_ = std::move(page.rows);
  last_ = page.last;
  // A negative firstRows has already read everything, so nothing more is pending.
  more_ = firstRows >= 0 && !page.end;
}

void PagedRows::close() {
  reader_ = nullptr;
  rows_.close();
  more_ = false;
}

QList<QVariantList> PagedRows::next(int maxRows) {
  if (!more_) return {};
  Page page = reader_(last_, maxRows);
  QList<QVariantList> got = page.rows.takeRows();
  // An empty page carries a null key; the previous key is kept so that a later read still starts
  // after the last row seen.
  if (!page.last.isNull()) last_ = page.last;
  more_ = maxRows >= 0 && !page.end && !got.isEmpty();
  return got;
}

QList<QVariantList> PagedRows::fetchMore(int maxRows) {
  QList<QVariantList> got = next(maxRows);
  // The fetched rows are copied into rows_ and also returned to the caller.
  rows_.append(QList<QVariantList>(got));
  return got;
}

QList<QVariantList> PagedRows::takeMore(int maxRows) { return next(maxRows); }

}  // namespace kelvo

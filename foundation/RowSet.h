#pragma once
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>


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
  void append(QList<QVariantList>&& rows);  // moved in, not copied
  QList<QVariantList> takeRows() { return std::exchange(rows_, {}); }  // leaves the set open and empty
  void close() {
    rows_.clear();
    open_ = false;
  }

private:
  QStringList columns_;
  QList<QVariantList> rows_;
  bool open_ = false;
};

// A long list read a page at a time in the order of a key, each page a statement of its
// own: the first page shows at once, and between pages the window stays usable and other
// statements may run on the connection.
class PagedRows {
public:
  struct Page {
    RowSet rows;
    QVariant last;     // the key of the page's last row (in key order)
    bool end = false;  // no rows after this page

    // The page of `rows` read with at most maxRows (all when negative), keyed by the
    // column `key`: it ends the list when it came back short.
    static Page of(RowSet rows, int maxRows, const QString& key);
  };
  // The page of at most maxRows rows (all that are left when negative) whose key is after
  // `after` (null: from the first row).
  using Reader = std::function<Page(const QVariant& after, int maxRows)>;

  // Reads the first page; firstRows < 0 reads the whole list. Throws DbError and then
  // leaves the rows as they were.
  void open(Reader reader, int firstRows);
  void close();
  const RowSet& rows() const { return rows_; }
  bool hasMore() const { return more_; }
  // Reads up to maxRows further rows (all that are left when negative) and returns them.
  QList<QVariantList> fetchMore(int maxRows);
  // The same for a caller that keeps the rows itself (a grid's model): they are handed
  // over, not kept here as well, so rows() stays at what was read before.
  QList<QVariantList> takeMore(int maxRows);

private:
  QList<QVariantList> next(int maxRows);

  Reader reader_;
  RowSet rows_;
  QVariant last_;
  bool more_ = false;
};

}  // namespace kelvo

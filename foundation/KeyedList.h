#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

#include "foundation/Db.h"
#include "foundation/RowSet.h"

namespace kelvo {

// A statement a list reads on demand: a SELECT whose result columns are named, without
// ORDER BY or LIMIT, its values, and the result columns that order it and make each row
// unique (never NULL).
struct ListSource {
  struct KeyTerm {
    QString column;
    bool descending = false;
  };
  QString sql;
  Params params;
  QList<KeyTerm> key;
  // The count and the sums (in the order of the sum columns) by a statement of its own, on
  // the same values, where counting through `sql` would be slow (it groups, say). Empty:
  // counted through `sql`.
  QString totalsSql;
  // The key columns of the same rows, where reading them alone costs far less than reading
  // `sql` (a jump's OFFSET counts over it while the list is in its key's order). Empty: `sql`.
  QString keySql;
  // The same rows made all at once, for ordering by one of `sortedColumns`: `sql` may make a
  // row at a time, cheap for a block in key order, dear when every row is made to be ordered.
  QString sortedSql;
  QStringList sortedColumns;
};

// A long list that keeps only the rows around what is shown: the length from one
// aggregate statement (which also gives the sums), then blocks of rows read by key next to
// the blocks already held ("the N rows after / before this row"); a jump far from them
// finds the row's key by its place (an OFFSET over the key columns alone, counted from the
// nearest end or mark: markNext) and reads from there. At most maxBlocks blocks are kept; the least recently used go first. Sorting by a
// column reads again in that order from the database: that column, then the key; rows
// without a value in it come first. Descending is exactly that order backwards. Every read
// throws DbError.
class KeyedList {
 public:
  KeyedList() = default;

  void setBlockRows(int rows) { blockRows_ = std::max(1, rows); }
  void setMaxBlocks(int blocks) { maxBlocks_ = std::max(2, blocks); }
  int blockRows() const { return blockRows_; }

  // Reads the first rows and then the count and the sums of `sumColumns` in one statement.
  // Totals::Later leaves the count and the sums to recount() when the first block is full
  // (a shorter one is the whole list and gives them itself): the first rows can be shown
  // before a count over a long list; until then count() is the rows read. On failure the
  // list stays as it was.
  enum class Totals { AtOpen, Later };
  void open(Db& db, ListSource source, const QStringList& sumColumns = {}, Totals totals = Totals::AtOpen);
  void close();
  bool isOpen() const { return open_; }

  int count() const { return count_; }
  // The count and the sums wait for recount() (opened with Totals::Later).
  bool totalsPending() const { return totalsPending_; }
  // Runs the aggregate statement again (the count and the sums); the rows held stay.
  void recount();
  const QStringList& columns() const { return columns_; }
  int columnIndex(const QString& name) const;
  // The sum of a column named at open (0 for any other).
  double sum(const QString& column) const;

  // The row at a place of the list, read with its block when it is not held; nullptr past
  // the end (or when the list shrank meanwhile).
  const QVariantList* row(int position);
  QVariant value(int position, const QString& column);
  QVariant value(int position, int column);

  // Orders by a result column (empty: the key's order). False, nothing read, for a column
  // the list does not have. The count stays.
  bool sortBy(const QString& column, bool descending = false);
  const QString& sortColumn() const { return sortColumn_; }
  bool sortDescending() const { return descending_; }

  // Reads the row at a place again by its key (after it was edited). False when it is no
  // longer in the list (it keeps its old values then).
  bool reread(int position);

  // Every row in the order shown, `chunk` rows per statement (one statement streamed where
  // the source makes its rows at once: ListSource::sortedSql), handed to `take` and not
  // kept (false from take stops). Reads nothing into the blocks held.
  void forEach(int chunk, const std::function<bool(QList<QVariantList>&& rows)>& take);
  // The rows after `last` (a row of the list; nullptr: from the first), up to `limit`, in
  // the order shown; not kept.
  QList<QVariantList> readAfter(const QVariantList* last, int limit) {
    return readFrom(last, true, false, limit);
  }
  // The whole list at once (print, the scale files, small lists).
  RowSet readAll();

  // Every row in the order shown through one statement, where the source makes its rows at
  // once (streams(): ListSource::sortedSql): read a chunk at a time, none kept. While one is
  // open nothing else of the list reads (see row()).
  bool streams() const { return open_ && !source_.sortedSql.isEmpty(); }
  class Stream {
   public:
    explicit Stream(KeyedList& list);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Up to `chunk` further rows; empty at the end. Throws DbError.
    QList<QVariantList> next(int chunk);

   private:
    KeyedList& list_;
    QList<int> segments_;
    int segment_ = 0;
    std::unique_ptr<QSqlQuery> query_;
    int width_ = 0;
  };

  // Marks the list's places one markRows() apart by their keys, a few a call (a list's
  // marks in about eight calls, none passing much more than markStepRows()), from the start on
  // (nothing for a list shorter than four marks apart, nor with markRows() 0, as at first: a
  // list whose statement costs as much for a few rows as for all of them, an aggregate, would
  // read it whole for each mark): a jump far from every block then counts its OFFSET from the
  // nearest mark instead of from an end of the list. Where the engine walks a cursor
  // (Dialect::walkRows) a call is one request walking on from where the call before stopped;
  // otherwise a statement a mark. True while marks are left to make. A jump marks its place
  // too. Ordering, opening, closing and a count that changed forget the marks. With marks
  // asked for, a list opened with its count at once (no sums, no statement of its own for
  // them) is counted by walking its keys where the engine can, as fast as its count: at
  // least kOpeningMarks marks long, it keeps the marks of that walk, so even a jump at once
  // counts from a mark.
  bool markNext();
  void setMarkRows(int rows) { markRows_ = std::max(0, rows); }
  // The rows a step of the marks passes at most (100,000 at first).
  void setMarkStepRows(int rows) { markStepRows_ = std::max(1, rows); }
  // Orders (result columns) marked between events once the shown one is, as if the list
  // were ordered by them: ordered so later, ascending or descending, the list has its marks
  // at once. They are kept until the list is opened again, closed or its count changes.
  void setMarkAhead(const QStringList& columns) { markAhead_ = columns; }
  int markRows() const { return markRows_; }
  int marks() const { return int(marks_.size()); }

  // For tests and benches: the rows held now, and the statements run since the open.
  int heldRows() const;
  int statements() const { return statements_; }

 private:
  enum class Segment { All, Null, Value };
  struct Block {
    QList<QVariantList> rows;
    qint64 used = 0;
  };
  QList<Segment> segments() const;
  Segment segmentOf(const QVariantList& row) const;
  // Up to `limit` rows after (forward) or before `from` (nullptr: from the list's start or
  // end; inclusive: `from` itself too), in list order.
  QList<QVariantList> readFrom(const QVariantList* from, bool forward, bool inclusive, int limit);
  QList<QVariantList> readSegment(Segment s, const QVariantList* from, bool forward, bool inclusive,
                                  int limit);
  // The conditions putting a row of segment `s` after (forward) or before `from` (inclusive:
  // or at it), with their values added to `params`.
  QStringList segmentWhere(Segment s, const QVariantList* from, bool forward, bool inclusive, Params& params);
  // The key columns of the row `offset` rows after `from` (nullptr: `offset` rows from the
  // segment's start) in a segment, backward: before it (nullptr: from its end), as a row with
  // only those values.
  std::optional<QVariantList> keyAt(Segment s, const QVariantList* from, int offset, bool forward);
  // Where segment `s` starts in the list, and its length.
  std::pair<int, int> segmentSpan(Segment s);
  void forgetMarks();
  void forgetShownMarks();  // the shown order's, not those of the orders marked ahead
  // A step of markNext() in the order shown, or in an order marked ahead: true while marks
  // are left to make in it.
  bool markStep();
  bool markAheadStep();
  // The count of the list `source` opens by walking its keys from a cursor, where the engine
  // has one, with the key of every markRows()-th row on the way (by place); nullopt: counted
  // by its statement then.
  std::optional<int> countByWalking(Db& db, const ListSource& source, std::map<int, QVariantList>& marks);
  // The statement of the key columns of segment `s` in its order, after `from` (nullptr: from
  // its start), backward: before it; its values in `params`.
  QString keysStatement(Segment s, const QVariantList* from, bool forward, Params& params);
  // A row with only the key columns of `s` (given in their order) filled in.
  QVariantList keyRow(Segment s, const QVariantList& keys) const;
  QString walkToken(Segment s, int place) const;
  // A step of the marks of segment `s` (starting at place `from`) by walking the engine's
  // cursor of its keys, from the place `next` on, none at or after `stop`; false where the
  // engine has no such walk (nothing was made then), or a mark to make by a statement.
  enum class WalkStep { Walked, Unavailable, OneByStatement };
  WalkStep walkMarks(Segment s, int from, int next, int stop);
  int marksPerStep() const;
  static constexpr int kOpeningMarks = 20;
  void streamEach(int chunk, const std::function<bool(QList<QVariantList>&&)>& take);
  RowSet read(const QString& sql, const Params& params);
  int nulls();
  void load(int position);
  void store(int start, QList<QVariantList> rows);
  std::map<int, Block>::iterator blockHolding(int position);
  QList<int> orderColumns(Segment s) const;  // column indexes, in order
  // The statement of the rows in the order shown (ListSource::sortedSql or sql).
  const QString& rowsSql() const;
  QList<bool> orderDescending(Segment s) const;

  Db* db_ = nullptr;
  ListSource source_;
  bool open_ = false;
  int blockRows_ = 200;
  int maxBlocks_ = 16;
  QStringList columns_;
  QList<int> keyColumns_;
  QStringList sumColumns_;
  QString totalsSql_;
  QList<double> sums_;
  int count_ = 0;
  QString sortColumn_;
  int sortIndex_ = -1;
  bool descending_ = false;
  int nulls_ = 0;  // rows without a value in the sort column, -1 until a jump needs it
  bool totalsPending_ = false;
  std::map<int, Block> blocks_;
  qint64 clock_ = 0;
  int statements_ = 0;
  struct Mark {
    Segment segment;
    QVariantList key;
  };
  std::map<int, Mark> marks_;  // by place in the list
  int markRows_ = 0;
  int markStepRows_ = 100000;
  int markSegment_ = 0;   // the segment (of segments()) marks are being made in
  bool marksDone_ = false;
  int markSerial_ = 0;    // counts the times the marks were forgotten
  int walkAt_ = -1;       // the place the cursor of the marks' walk stands on
  bool catchingUp_ = false;  // the last step walked over places marked before
  QStringList markAhead_;
  struct Ahead {
    std::map<int, Mark> marks;  // by place in the ascending order
    int segment = 0;
    int nulls = -1;
    bool done = false;
  };
  std::map<int, Ahead> ahead_;  // by column
  bool streaming_ = false;  // forEach reads one statement through (streamEach)
};

// The statement without its last ORDER BY (outside brackets and quotes), for a list that
// orders it itself.
QString withoutOrder(const QString& sql);

}  // namespace kelvo

#include "foundation/KeyedList.h"

#include "foundation/Dialect.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <climits>
#include <utility>

namespace kelvo {
namespace {

bool plainName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(name).hasMatch();
}

// Ordered by the key (or by its first column, either way): one segment, never NULL.
bool keyOrder(int sortIndex, const QList<int>& keyColumns) {
  return sortIndex < 0 || (!keyColumns.isEmpty() && sortIndex == keyColumns.first());
}

QString wrapped(const QString& sql) {
  return QStringLiteral("SELECT * FROM (%1) kl").arg(sql);
}

}  // namespace

QString withoutOrder(const QString& sql) {
  int depth = 0;
  int cut = -1;
  QChar quote;
  for (int i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'\'' || c == u'"')
      quote = c;
    else if (c == u'(')
      ++depth;
    else if (c == u')')
      --depth;
    else if (depth == 0 && (c == u'O' || c == u'o') &&
             sql.mid(i, 8).compare(QStringLiteral("ORDER BY"), Qt::CaseInsensitive) == 0 &&
             (i == 0 || sql[i - 1].isSpace()))
      cut = i;
  }
  return cut < 0 ? sql : sql.left(cut).trimmed();
}

int KeyedList::columnIndex(const QString& name) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

double KeyedList::sum(const QString& column) const {
  for (int i = 0; i < sumColumns_.size(); ++i)
    if (sumColumns_[i].compare(column, Qt::CaseInsensitive) == 0) return sums_.value(i);
  return 0;
}

RowSet KeyedList::read(const QString& sql, const Params& params) {
  ++statements_;
  return db_->readAll(sql, params);
}

void KeyedList::open(Db& db, ListSource source, const QStringList& sumColumns, Totals totals) {
  Db* was = db_;
  db_ = &db;
  QStringList order;
  for (const ListSource::KeyTerm& k : source.key) {
    if (!plainName(k.column)) throw DbError(QStringLiteral("列名“%1”不能用于排序").arg(k.column));
    order << QStringLiteral("kl.") + k.column +
                 (k.descending ? QStringLiteral(" DESC") : QString());
  }
  QStringList sums;
  for (const QString& c : sumColumns) {
    if (!plainName(c)) throw DbError(QStringLiteral("列名“%1”不能求和").arg(c));
    sums << QStringLiteral("SUM(kl.%1)").arg(c);
  }
  const QString totalsSql =
      !source.totalsSql.isEmpty()
          ? source.totalsSql
          : QStringLiteral("SELECT COUNT(*)%1 FROM (%2) kl")
                .arg(sums.isEmpty() ? QString() : QStringLiteral(", ") + sums.join(u", "), source.sql);
  statements_ = 0;
  RowSet first, counted;
  bool later = false;
  std::optional<int> walked;
  std::map<int, QVariantList> walkedMarks;
  QList<int> keyColumns;
  try {
    first = read(wrapped(source.sql) + QStringLiteral(" ORDER BY ") + order.join(u", ") +
                     QStringLiteral(" LIMIT %1").arg(blockRows_),
                 source.params);
    for (const ListSource::KeyTerm& k : source.key) {
      const int i = first.columnIndex(k.column);
      if (i < 0) throw DbError(QStringLiteral("列表没有键列“%1”").arg(k.column));
      keyColumns << i;
    }
    later = totals == Totals::Later;
    if (!later && sumColumns.isEmpty() && source.totalsSql.isEmpty() && first.rowCount() >= blockRows_)
      walked = countByWalking(db, source, walkedMarks);
    if (!later && !walked) counted = read(totalsSql, source.params);
  } catch (const DbError&) {
    db_ = was;
    throw;
  }
  source_ = std::move(source);
  totalsSql_ = totalsSql;
  open_ = true;
  columns_ = first.columns();
  keyColumns_ = keyColumns;
  sumColumns_ = sumColumns;
  sums_.clear();
  totalsPending_ = later && first.rowCount() >= blockRows_;
  if (later && first.rowCount() < blockRows_) {
    // The first block is the whole list.
    for (const QString& c : sumColumns) {
      const int i = first.columnIndex(c);
      double sum = 0;
      for (int r = 0; r < first.rowCount(); ++r) sum += first.value(r, i).toDouble();
      sums_ << sum;
    }
    count_ = first.rowCount();
  } else if (totalsPending_) {
    for (int i = 0; i < sumColumns.size(); ++i) sums_ << 0.0;
    count_ = first.rowCount();
  } else if (walked) {
    count_ = *walked;
  } else {
    for (int i = 0; i < sumColumns.size(); ++i) sums_ << counted.value(0, i + 1).toDouble();
    count_ = counted.value(0, 0).toInt();
  }
  sortColumn_.clear();
  sortIndex_ = -1;
  descending_ = false;
  nulls_ = 0;
  blocks_.clear();
  forgetMarks();
  // A long list keeps the marks its count walked past: a jump at once then counts from one.
  // A shorter one is marked between events, as after ordering.
  if (walked && count_ >= kOpeningMarks * markRows_) {
    for (const auto& [place, key] : walkedMarks)
      if (place < count_ - markRows_ / 2) marks_[place] = Mark{Segment::All, keyRow(Segment::All, key)};
    marksDone_ = true;
  }
  if (!first.isEmpty()) store(0, first.takeRows());
}

std::optional<int> KeyedList::countByWalking(Db& db, const ListSource& source, std::map<int, QVariantList>& marks) {
  if (markRows_ <= 0) return std::nullopt;
  // The key columns alone in the key's order: the same rows as the count's.
  QStringList names, order;
  for (const ListSource::KeyTerm& k : source.key) {
    names << QStringLiteral("kl.") + k.column;
    order << names.last() + (k.descending ? QStringLiteral(" DESC") : QString());
  }
  const QString sql = QStringLiteral("SELECT %1 FROM (%2) kl ORDER BY %3")
                          .arg(names.join(u", "), source.keySql.isEmpty() ? source.sql : source.keySql, order.join(u", "));
  auto token = [this](int place) {
    return QStringLiteral("keyed list %1 opening, after %2").arg(quintptr(this)).arg(place);
  };
  // A mark every markRows() rows, a request asking for many of them at once.
  constexpr int kStepsARequest = 64;
  qint64 walked = 0;
  int place = -1;  // the row the cursor stands on
  for (;;) {
    QList<int> skips;
    QList<int> places;
    for (int i = 0; i < kStepsARequest; ++i) {
      skips << (place < 0 && i == 0 ? markRows_ : markRows_ - 1);
      places << (places.isEmpty() ? place : places.last()) + skips.last() + 1;
    }
    const std::optional<Dialect::RowWalk> walk =
        db.dialect().walkRows(db, sql, source.params, place < 0 ? QString() : token(place), token(places.last()), skips);
    if (!walk) {
      marks.clear();
      return std::nullopt;
    }
    ++statements_;
    for (int i = 0; i < walk->rows.size(); ++i) marks[places[i]] = walk->rows[i];
    walked += walk->walked;
    if (walk->end) return int(walked);
    place = places.last();
  }
}

void KeyedList::recount() {
  if (!open_) return;
  const RowSet totals = read(totalsSql_, source_.params);
  const int was = count_;
  count_ = totals.value(0, 0).toInt();
  if (count_ != was) forgetMarks();
  for (int i = 0; i < sums_.size(); ++i) sums_[i] = totals.value(0, i + 1).toDouble();
  totalsPending_ = false;
}

int KeyedList::nulls() {
  if (nulls_ < 0)
    nulls_ = read(QStringLiteral("SELECT COUNT(*) FROM (%1) kl WHERE kl.%2 IS NULL")
                      .arg(rowsSql(), columns_[sortIndex_]),
                  source_.params)
                 .value(0, 0)
                 .toInt();
  return nulls_;
}

void KeyedList::close() {
  open_ = false;
  blocks_.clear();
  forgetMarks();
  count_ = 0;
  sums_.clear();
  totalsPending_ = false;
}

QList<KeyedList::Segment> KeyedList::segments() const {
  if (keyOrder(sortIndex_, keyColumns_)) return {Segment::All};
  return descending_ ? QList<Segment>{Segment::Value, Segment::Null}
                     : QList<Segment>{Segment::Null, Segment::Value};
}

KeyedList::Segment KeyedList::segmentOf(const QVariantList& row) const {
  if (keyOrder(sortIndex_, keyColumns_)) return Segment::All;
  return row.value(sortIndex_).isNull() ? Segment::Null : Segment::Value;
}

QList<int> KeyedList::orderColumns(Segment s) const {
  QList<int> out;
  if (s == Segment::Value) out << sortIndex_;
  out << keyColumns_;
  return out;
}

QList<bool> KeyedList::orderDescending(Segment s) const {
  // Descending is the ascending order read backwards, ties and rows without a value
  // included: an index on the column then serves both.
  QList<bool> out;
  if (s == Segment::Value) out << descending_;
  for (const ListSource::KeyTerm& k : source_.key)
    out << (k.descending != descending_);
  return out;
}

const QString& KeyedList::rowsSql() const {
  const bool sorted = sortIndex_ >= 0 && !source_.sortedSql.isEmpty() &&
                      source_.sortedColumns.contains(columns_[sortIndex_]);
  return sorted ? source_.sortedSql : source_.sql;
}

QList<QVariantList> KeyedList::readSegment(Segment s, const QVariantList* from, bool forward,
                                           bool inclusive, int limit) {
  if (limit <= 0) return {};
  const QList<int> cols = orderColumns(s);
  const QList<bool> desc = orderDescending(s);
  auto name = [&](int i) { return QStringLiteral("kl.") + columns_[cols[i]]; };
  Params params = source_.params;
  const QStringList where = segmentWhere(s, from, forward, inclusive, params);
  QStringList order;
  for (int i = 0; i < cols.size(); ++i)
    order << name(i) + (desc[i] == forward ? QStringLiteral(" DESC") : QString());
  QString sql = wrapped(rowsSql());
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY ") + order.join(u", ") + QStringLiteral(" LIMIT %1").arg(limit);
  QList<QVariantList> rows = read(sql, params).takeRows();
  if (!forward) std::reverse(rows.begin(), rows.end());
  return rows;
}

QStringList KeyedList::segmentWhere(Segment s, const QVariantList* from, bool forward, bool inclusive,
                                    Params& params) {
  const QList<int> cols = orderColumns(s);
  const QList<bool> desc = orderDescending(s);
  auto name = [&](int i) { return QStringLiteral("kl.") + columns_[cols[i]]; };
  QStringList where;
  if (s == Segment::Null)
    where << QStringLiteral("kl.") + columns_[sortIndex_] + QStringLiteral(" IS NULL");
  if (s == Segment::Value) where << name(0) + QStringLiteral(" IS NOT NULL");
  if (from) {
    // (k1 > :a) OR (k1 = :a AND k2 > :b) OR ..., with the first term's bound said once more
    // on its own so that an index on it is used.
    int uses = 0;
    auto bind = [&](int term) {
      const QString p = QStringLiteral("klb%1").arg(uses++);
      params << qMakePair(p, from->value(cols[term]));
      return u':' + p;
    };
    auto cmp = [&](int term, bool orEqual) {
      const bool down = desc[term] == forward;  // descending in the direction read
      return down ? (orEqual ? QStringLiteral(" <= ") : QStringLiteral(" < "))
                  : (orEqual ? QStringLiteral(" >= ") : QStringLiteral(" > "));
    };
    QStringList any;
    for (int i = 0; i < cols.size(); ++i) {
      QStringList all;
      for (int j = 0; j < i; ++j) all << name(j) + QStringLiteral(" = ") + bind(j);
      all << name(i) + cmp(i, inclusive && i == cols.size() - 1) + bind(i);
      any << u'(' + all.join(QStringLiteral(" AND ")) + u')';
    }
    where << name(0) + cmp(0, true) + bind(0);
    where << u'(' + any.join(QStringLiteral(" OR ")) + u')';
  }
  return where;
}

QList<QVariantList> KeyedList::readFrom(const QVariantList* from, bool forward, bool inclusive,
                                        int limit) {
  QList<Segment> segs = segments();
  if (!forward) std::reverse(segs.begin(), segs.end());
  int i = from ? int(segs.indexOf(segmentOf(*from))) : 0;
  QList<QVariantList> out;
  for (bool first = true; i < segs.size() && out.size() < limit; ++i, first = false) {
    QList<QVariantList> part =
        readSegment(segs[i], first ? from : nullptr, forward, inclusive, limit - int(out.size()));
    if (forward) {
      for (QVariantList& r : part) out.append(std::move(r));
    } else {
      part.append(std::move(out));
      out = std::move(part);
    }
  }
  return out;
}

QString KeyedList::keysStatement(Segment s, const QVariantList* from, bool forward, Params& params) {
  const QList<int> cols = orderColumns(s);
  const QList<bool> desc = orderDescending(s);
  QStringList names, order;
  for (int i = 0; i < cols.size(); ++i) {
    names << QStringLiteral("kl.") + columns_[cols[i]];
    order << names.last() + (desc[i] == forward ? QStringLiteral(" DESC") : QString());
  }
  params = source_.params;
  const QStringList where = segmentWhere(s, from, forward, false, params);
  const bool keyOnly = s == Segment::All && !source_.keySql.isEmpty();
  QString sql = QStringLiteral("SELECT %1 FROM (%2) kl").arg(names.join(u", "), keyOnly ? source_.keySql : rowsSql());
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  return sql + QStringLiteral(" ORDER BY ") + order.join(u", ");
}

QVariantList KeyedList::keyRow(Segment s, const QVariantList& keys) const {
  const QList<int> cols = orderColumns(s);
  QVariantList row;
  for (int i = 0; i < columns_.size(); ++i) row << QVariant();
  for (int i = 0; i < cols.size(); ++i) row[cols[i]] = keys.value(i);
  return row;
}

std::optional<QVariantList> KeyedList::keyAt(Segment s, const QVariantList* from, int offset, bool forward) {
  Params params;
  const QString sql = keysStatement(s, from, forward, params) + QStringLiteral(" LIMIT 1 OFFSET %1").arg(offset);
  RowSet got = read(sql, params);
  if (got.isEmpty()) return std::nullopt;
  return keyRow(s, got.takeRows().first());
}

std::map<int, KeyedList::Block>::iterator KeyedList::blockHolding(int position) {
  auto it = blocks_.upper_bound(position);
  if (it == blocks_.begin()) return blocks_.end();
  --it;
  return position < it->first + it->second.rows.size() ? it : blocks_.end();
}

void KeyedList::store(int start, QList<QVariantList> rows) {
  if (start < 0) {
    rows.remove(0, std::min<qsizetype>(rows.size(), -start));
    start = 0;
  }
  if (rows.isEmpty()) return;
  const int end = start + int(rows.size());
  // Blocks the new one overlaps go (the list may have changed since they were read).
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    const int s = it->first, e = s + int(it->second.rows.size());
    it = (s < end && start < e) ? blocks_.erase(it) : std::next(it);
  }
  blocks_[start] = Block{std::move(rows), ++clock_};
  while (int(blocks_.size()) > maxBlocks_) {
    auto oldest = std::min_element(
        blocks_.begin(), blocks_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    blocks_.erase(oldest);
  }
}

void KeyedList::load(int position) {
  // Next to a block held: the rows between it and the place, and a block's worth more,
  // read by key from that block's edge (never into the block on the other side).
  auto next = blocks_.upper_bound(position);
  auto prev = next == blocks_.begin() ? blocks_.end() : std::prev(next);
  const int prevEnd = prev == blocks_.end() ? -1 : prev->first + int(prev->second.rows.size());
  const int afterGap = prevEnd < 0 ? INT_MAX : position - prevEnd;
  const int beforeGap = next == blocks_.end() ? INT_MAX : next->first - position;
  if (afterGap < blockRows_ && afterGap <= beforeGap) {
    const QVariantList last = prev->second.rows.last();
    int limit = afterGap + blockRows_;
    if (next != blocks_.end()) limit = std::min(limit, next->first - prevEnd);
    store(prevEnd, readFrom(&last, true, false, limit));
    return;
  }
  if (beforeGap <= blockRows_) {
    const QVariantList first = next->second.rows.first();
    const int start = next->first;
    int limit = std::min(start, beforeGap + blockRows_ - 1);
    if (prevEnd >= 0) limit = std::min(limit, start - prevEnd);
    QList<QVariantList> rows = readFrom(&first, false, false, limit);
    const int n = int(rows.size());
    store(start - n, std::move(rows));
    return;
  }
  if (position < blockRows_) {
    store(0, readFrom(nullptr, true, false, position + blockRows_));
    return;
  }
  if (count_ - position <= blockRows_) {
    QList<QVariantList> rows =
        readFrom(nullptr, false, false, std::max(blockRows_, count_ - position));
    const int n = int(rows.size());
    store(count_ - n, std::move(rows));
    return;
  }
  // Far from every block: the key of the row at that place, counted from the nearest end of
  // its segment or mark in it, then the rows from it.
  Segment s = Segment::All;
  if (!keyOrder(sortIndex_, keyColumns_)) {
    const auto [nullFrom, nullRows] = segmentSpan(Segment::Null);
    s = position >= nullFrom && position < nullFrom + nullRows ? Segment::Null : Segment::Value;
  }
  const auto [from, size] = segmentSpan(s);
  const int offset = position - from;
  bool forward = offset <= size / 2;
  int distance = forward ? offset : size - 1 - offset;
  const QVariantList* mark = nullptr;
  auto consider = [&](std::map<int, Mark>::const_iterator it) {
    if (it == marks_.end() || it->second.segment != s) return;
    const int d = std::abs(position - it->first);
    if (d < distance || (d == distance && !mark)) {
      distance = d;
      forward = it->first <= position;
      mark = &it->second.key;
    }
  };
  auto above = marks_.lower_bound(position);
  consider(above);
  if (above != marks_.begin()) consider(std::prev(above));
  std::optional<QVariantList> key;
  if (mark && distance == 0) key = *mark;
  else key = mark ? keyAt(s, mark, distance - 1, forward) : keyAt(s, nullptr, distance, forward);
  if (key) marks_[position] = Mark{s, *key};
  if (!key) {
    // The list shrank since it was counted: its end then.
    QList<QVariantList> rows = readFrom(nullptr, false, false, blockRows_);
    const int n = int(rows.size());
    store(count_ - n, std::move(rows));
    return;
  }
  store(position, readFrom(&*key, true, true, blockRows_));
}

const QVariantList* KeyedList::row(int position) {
  if (!open_ || position < 0 || position >= count_) return nullptr;
  auto it = blockHolding(position);
  // While every row streams through one statement no other may run on the connection
  // (PostgreSQL would drop the stream's rest): a row not held shows once it is over.
  if (it == blocks_.end() && streaming_) return nullptr;
  if (it == blocks_.end()) {
    load(position);
    it = blockHolding(position);
    if (it == blocks_.end()) return nullptr;
  }
  it->second.used = ++clock_;
  return &it->second.rows[position - it->first];
}

QVariant KeyedList::value(int position, int column) {
  const QVariantList* r = row(position);
  return r ? r->value(column) : QVariant();
}

QVariant KeyedList::value(int position, const QString& column) {
  const int c = columnIndex(column);
  return c < 0 ? QVariant() : value(position, c);
}

bool KeyedList::sortBy(const QString& column, bool descending) {
  if (!open_) return false;
  int index = -1;
  if (!column.isEmpty()) {
    index = columnIndex(column);
    if (index < 0 || !plainName(columns_[index])) return false;
  }
  if (index == sortIndex_ && (index < 0 || descending == descending_)) return true;
  // The marks of an order marked ahead stay for when the list is ordered so again.
  if (marksDone_ && sortIndex_ >= 0 && markAhead_.contains(columns_[sortIndex_], Qt::CaseInsensitive)) {
    Ahead& a = ahead_[sortIndex_];
    a.marks.clear();
    for (const auto& [place, mark] : marks_) a.marks[descending_ ? count_ - 1 - place : place] = mark;
    a.nulls = nulls_;
    a.segment = 0;
    a.done = true;
  }
  sortIndex_ = index;
  sortColumn_ = index < 0 ? QString() : columns_[index];
  descending_ = index >= 0 && descending;
  // Rows without a value are counted when a jump far from the rows held needs to know
  // where they end: reading from either end does not, and the count reads the whole list.
  nulls_ = index >= 0 && !keyColumns_.contains(index) ? -1 : 0;
  blocks_.clear();
  forgetShownMarks();
  // An order marked ahead: its marks, in this direction.
  const auto ahead = ahead_.find(sortIndex_);
  if (sortIndex_ >= 0 && ahead != ahead_.end() && ahead->second.done) {
    for (const auto& [place, mark] : ahead->second.marks) marks_[descending_ ? count_ - 1 - place : place] = mark;
    if (ahead->second.nulls >= 0) nulls_ = ahead->second.nulls;
    marksDone_ = true;
  }
  return true;
}

std::pair<int, int> KeyedList::segmentSpan(Segment s) {
  if (s == Segment::All) return {0, count_};
  const int none = nulls();                               // counted when first needed
  const int nullFrom = descending_ ? count_ - none : 0;  // the rows without a value
  if (s == Segment::Null) return {nullFrom, none};
  return {descending_ ? 0 : none, count_ - none};
}

void KeyedList::forgetMarks() {
  forgetShownMarks();
  ahead_.clear();
}

void KeyedList::forgetShownMarks() {
  marks_.clear();
  markSegment_ = 0;
  marksDone_ = false;
  ++markSerial_;  // a walk left open for the marks forgotten is not gone on with
  walkAt_ = -1;
  catchingUp_ = false;
}

QString KeyedList::walkToken(Segment s, int place) const {
  return QStringLiteral("keyed list %1 marks %2, order %3%4, part %5 after %6")
      .arg(quintptr(this))
      .arg(markSerial_)
      .arg(sortIndex_)
      .arg(descending_ ? QStringLiteral(" desc") : QString())
      .arg(int(s))
      .arg(place);
}

int KeyedList::marksPerStep() const {
  // A list's marks in about eight steps, none passing much more than markStepRows() rows:
  // the screen answers between them.
  const int perStep = count_ / (8 * markRows_);
  return std::clamp(perStep, 1, std::max(1, markStepRows_ / markRows_));
}

bool KeyedList::markNext() {
  if (!open_ || markRows_ <= 0) return false;
  // No segment of a list this short is marked: not even its rows without a value counted.
  if (count_ < 4 * markRows_) return false;
  if (streaming_) return true;  // later: no statement beside the stream
  // Not inside another's transaction (a window waiting for an answer in the middle of it).
  if (db_->transactionDepth() > 0) return false;
  if (!marksDone_ && markStep()) return true;
  return markAheadStep();
}

bool KeyedList::markAheadStep() {
  for (const QString& name : markAhead_) {
    const int c = columnIndex(name);
    if (c < 0 || c == sortIndex_ || !plainName(columns_[c]) || keyOrder(c, keyColumns_)) continue;
    if (!ahead_.count(c)) ahead_[c].nulls = keyColumns_.contains(c) ? 0 : -1;
    Ahead& a = ahead_[c];
    if (a.done) continue;
    // A step as if the list were ordered by it, ascending; then the order shown again.
    const int shownIndex = std::exchange(sortIndex_, c);
    const bool shownDescending = std::exchange(descending_, false);
    const int shownNulls = std::exchange(nulls_, a.nulls);
    std::map<int, Mark> shownMarks = std::exchange(marks_, std::move(a.marks));
    const int shownSegment = std::exchange(markSegment_, a.segment);
    marksDone_ = false;
    bool more = true;
    auto putBack = [&] {
      a.marks = std::exchange(marks_, std::move(shownMarks));
      a.segment = std::exchange(markSegment_, shownSegment);
      a.nulls = std::exchange(nulls_, shownNulls);
      a.done = !more;
      sortIndex_ = shownIndex;
      descending_ = shownDescending;
      marksDone_ = true;
    };
    try {
      more = markStep();
    } catch (...) {
      putBack();
      throw;
    }
    putBack();
    return true;
  }
  return false;
}

bool KeyedList::markStep() {
  const QList<Segment> segs = segments();
  while (markSegment_ < segs.size()) {
    const Segment s = segs[markSegment_];
    const auto [from, size] = segmentSpan(s);
    // A jump within the reach of an end costs no more than one between marks.
    if (size < 4 * markRows_) {
      ++markSegment_;
      continue;
    }
    // The first place one markRows() apart from the segment's start not marked yet (a jump
    // may have marked one further on), counted on from the mark before it.
    int next = from + markRows_;
    for (auto it = marks_.find(next); it != marks_.end() && it->second.segment == s; it = marks_.find(next))
      next += markRows_;
    const QVariantList* last = next - markRows_ > from ? &marks_.at(next - markRows_).key : nullptr;
    const int stop = from + size - markRows_ / 2;  // no mark this near the segment's end
    if (next >= stop) {
      ++markSegment_;
      continue;
    }
    const WalkStep walked = walkMarks(s, from, next, stop);
    if (walked == WalkStep::Walked) return true;
    // A statement a mark, each counting on from the one before.
    QList<int> places;
    const int many = walked == WalkStep::OneByStatement ? 1 : marksPerStep();
    for (int p = next; p < stop && places.size() < many; p += markRows_) places << p;
    for (int p : places) {
      const std::optional<QVariantList> key =
          last ? keyAt(s, last, markRows_ - 1, true) : keyAt(s, nullptr, markRows_, true);
      if (!key) {
        ++markSegment_;  // the segment is shorter than counted
        break;
      }
      last = &(marks_[p] = Mark{s, *key}).key;
    }
    return true;
  }
  marksDone_ = true;
  return false;
}

KeyedList::WalkStep KeyedList::walkMarks(Segment s, int from, int next, int stop) {
  // The walk never starts after a mark: comparing every row passed with it costs ten times
  // the walk on citext keys. Ended meanwhile (a read of the list ran), it starts again at
  // the segment's start and passes over the places marked, as far as a step goes; ended
  // again before it caught up (the person scrolls on), the next mark comes from a statement
  // counting on from the last, so that the marks go on between the reads.
  KeyedCursor* open = db_->keyedCursor();
  const bool goesOn = walkAt_ >= from && open && open->ownTransaction && open->next == walkToken(s, walkAt_);
  const bool far = next - from > markStepRows_;
  if (!goesOn && far && catchingUp_) {
    catchingUp_ = false;
    return WalkStep::OneByStatement;
  }
  int at = goesOn ? walkAt_ : from - 1;  // the place of the row the cursor stands on
  QList<int> skips, places;
  int budget = markStepRows_;
  for (int target = next; target < stop && places.size() < marksPerStep(); target += markRows_) {
    const int skip = target - at - 1;
    if (skip >= budget) {
      // Far behind: as far as the step goes, marking the row it stops at.
      if (places.isEmpty()) {
        skips << budget - 1;
        places << at + budget;
        catchingUp_ = true;
      }
      break;
    }
    catchingUp_ = false;
    skips << skip;
    places << target;
    budget -= skip + 1;
    at = target;
  }
  if (places.isEmpty()) return WalkStep::Unavailable;
  Params params;
  const QString sql = keysStatement(s, nullptr, true, params);
  const std::optional<Dialect::RowWalk> walk = db_->dialect().walkRows(
      *db_, sql, params, goesOn ? walkToken(s, walkAt_) : QString(), walkToken(s, places.last()), skips);
  if (!walk) return WalkStep::Unavailable;
  ++statements_;
  for (int i = 0; i < walk->rows.size(); ++i) marks_[places[i]] = Mark{s, keyRow(s, walk->rows[i])};
  walkAt_ = places.last();
  if (walk->rows.size() < places.size()) {
    ++markSegment_;  // the segment is shorter than counted
    walkAt_ = -1;
  }
  return WalkStep::Walked;
}

bool KeyedList::reread(int position) {
  auto it = blockHolding(position);
  if (it == blocks_.end()) return false;
  QVariantList& held = it->second.rows[position - it->first];
  QStringList where;
  Params params = source_.params;
  for (int i = 0; i < keyColumns_.size(); ++i) {
    const QString p = QStringLiteral("klk%1").arg(i);
    where << QStringLiteral("kl.%1 = :%2").arg(columns_[keyColumns_[i]], p);
    params << qMakePair(p, held.value(keyColumns_[i]));
  }
  RowSet got =
      read(wrapped(source_.sql) + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
           params);
  if (got.isEmpty()) return false;
  held = got.takeRows().first();
  return true;
}

void KeyedList::forEach(int chunk, const std::function<bool(QList<QVariantList>&&)>& take) {
  if (!open_) return;
  if (!source_.sortedSql.isEmpty()) {
    streamEach(chunk, take);
    return;
  }
  QVariantList last;
  for (bool first = true;; first = false) {
    QList<QVariantList> rows = readFrom(first ? nullptr : &last, true, false, chunk);
    const bool end = rows.size() < chunk;
    if (!rows.isEmpty()) last = rows.last();
    if (!rows.isEmpty() && !take(std::move(rows))) return;
    if (end) return;
  }
}

void KeyedList::streamEach(int chunk, const std::function<bool(QList<QVariantList>&&)>& take) {
  Stream stream(*this);
  for (;;) {
    QList<QVariantList> rows = stream.next(chunk);
    if (rows.isEmpty() || !take(std::move(rows))) return;
  }
}

KeyedList::Stream::Stream(KeyedList& list) : list_(list) {
  for (const Segment s : list.segments()) segments_ << int(s);
  list_.streaming_ = true;
}

KeyedList::Stream::~Stream() { list_.streaming_ = false; }

QList<QVariantList> KeyedList::Stream::next(int chunk) {
  // The statement whose rows are made all at once, read once, front to back, per segment
  // (rows without a value in the sort column stay where the list shows them).
  chunk = std::max(1, chunk);
  QList<QVariantList> rows;
  while (rows.size() < chunk) {
    if (!query_) {
      if (segment_ >= segments_.size()) break;
      const auto s = Segment(segments_[segment_]);
      const QList<int> cols = list_.orderColumns(s);
      const QList<bool> desc = list_.orderDescending(s);
      Params params = list_.source_.params;
      const QStringList where = list_.segmentWhere(s, nullptr, true, false, params);
      QStringList order;
      for (int i = 0; i < cols.size(); ++i)
        order << QStringLiteral("kl.") + list_.columns_[cols[i]] + (desc[i] ? QStringLiteral(" DESC") : QString());
      QString sql = wrapped(list_.source_.sortedSql);
      if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
      sql += QStringLiteral(" ORDER BY ") + order.join(u", ");
      ++list_.statements_;
      query_ = std::make_unique<QSqlQuery>(list_.db_->stream(sql, params));
      width_ = query_->record().count();
    }
    if (query_->next()) {
      QVariantList r;
      r.reserve(width_);
      for (int i = 0; i < width_; ++i) r << query_->value(i);
      rows << std::move(r);
      continue;
    }
    if (query_->lastError().isValid()) throw DbError(query_->lastError().text());
    query_.reset();
    ++segment_;
  }
  return rows;
}

RowSet KeyedList::readAll() {
  if (!open_) return {};
  RowSet all(columns_, {});
  forEach(2000, [&](QList<QVariantList>&& rows) {
    all.append(std::move(rows));
    return true;
  });
  return all;
}

int KeyedList::heldRows() const {
  int n = 0;
  for (const auto& [start, block] : blocks_) n += int(block.rows.size());
  return n;
}

}  // namespace kelvo

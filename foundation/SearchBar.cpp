#include "foundation/SearchBar.h"

#include <QHash>
#include <QLocale>

#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"

namespace kelvo {

const QStringList& searchOperators() {
  static const QStringList o{"=", "<>", ">", "<", ">=", "<=", "like"};
  return o;
}

QString operatorWord(const QString& op) {
  static const QHash<QString, QString> words{
      {QStringLiteral("="), QStringLiteral("等于")},      {QStringLiteral("<>"), QStringLiteral("不等于")},
      {QStringLiteral(">"), QStringLiteral("大于")},      {QStringLiteral("<"), QStringLiteral("小于")},
      {QStringLiteral(">="), QStringLiteral("大于等于")}, {QStringLiteral("<="), QStringLiteral("小于等于")},
      {QStringLiteral("like"), QStringLiteral("包含")}};
  return words.value(op.trimmed().toLower(), op);
}

QString SearchTerm::sqlOn(const Dialect& d, const QString& expr, const QString& param) const {
  const QString p = u':' + param;
  if (op == u"like") return d.likeWithoutCase(expr, p);
  // parse() took the operator from the fixed list; a term made by hand must do the same.
  if (!searchOperators().contains(op)) throw DbError(searchmsg::kNoOperator);
  return QStringLiteral("%1 %2 %3").arg(expr, op, p);
}

QString SearchTerm::sql(const Dialect& d, const QString& param) const {
  return field ? sqlOn(d, field->column, param) : QString();
}

Params SearchTerm::params(const QString& param) const {
  if (!field) return {};
  // The dialect's LIKE reads a backslash as the escape character: a typed one matches itself.
  if (op == u"like") return {qMakePair(param, QVariant(like::userPattern(value.toString())))};
  return {qMakePair(param, value)};
}

SearchBar::SearchBar(QList<SearchField> fields, QStringList operators)
    : fields_(std::move(fields)), operators_(std::move(operators)) {
  // Only operators of the fixed list can ever reach a statement.
  operators_.removeIf([](const QString& o) { return !searchOperators().contains(o); });
}

QStringList SearchBar::conditions() const {
  QStringList out;
  for (const SearchField& f : fields_) out << f.caption;
  return out;
}

std::optional<SearchTerm> SearchBar::parse(const QString& condition, const QString& op, const QString& content,
                                           QString* refusal) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].caption == condition) return parse(i, op, content, refusal);
  return parse(-1, op, content, refusal);
}

std::optional<SearchTerm> SearchBar::parse(int condition, const QString& op, const QString& content,
                                           QString* refusal) const {
  auto refuse = [refusal](const QString& why) -> std::optional<SearchTerm> {
    if (refusal) *refusal = why;
    return std::nullopt;
  };
  if (fields_.isEmpty()) return SearchTerm{};
  if (condition < 0 || condition >= fields_.size()) return refuse(searchmsg::kNoOperator);
  const SearchField& f = fields_[condition];
  SearchTerm t;
  if (f.column.isEmpty()) return t;  // "所有": operator and content are not looked at
  t.op = op.trimmed().toLower();
  if (!operators_.contains(t.op)) return refuse(searchmsg::kNoOperator);
  t.field = f;
  t.value = content;
  if (f.kind == SearchField::Kind::Number) {
    // Compared as a number on both engines: letters are refused here rather than compared
    // as text (SQLite) or failing in the server (PostgreSQL).
    if (t.op == u"like") return refuse(searchmsg::kNumberLike.arg(f.caption));
    bool ok = false;
    const double n = QLocale::c().toDouble(content.trimmed(), &ok);
    if (!ok) return refuse(searchmsg::kNotNumber.arg(f.caption));
    t.value = n;
  }
  return t;
}

}  // namespace kelvo

#pragma once
// The search bar of the lists and query windows: a condition chosen from a fixed list of
// captions, an operator from a fixed list, and the content as typed. The caption picks the
// column from a fixed map and the content is always bound, so nothing typed reaches the
// statement's text.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "foundation/Db.h"

namespace kelvo {

class Dialect;

// "=", "<>", ">", "<", ">=", "<=", "like"
const QStringList& searchOperators();
// What the operator box shows for an operator of that list: 等于, 不等于, 大于, 小于, 大于等于,
// 小于等于, 包含 (like: the person still types the wildcards). The operator itself is what
// searches are parsed from; anything else is shown as it is.
QString operatorWord(const QString& op);

namespace searchmsg {
inline const QString kNoOperator = QStringLiteral("请选择比较符");
// "%1" is the condition's caption: "数量必须是数字", "数量不能用like查找".
inline const QString kNotNumber = QStringLiteral("%1必须是数字");
inline const QString kNumberLike = QStringLiteral("%1不能用like查找");
}  // namespace searchmsg

// One condition of the list: its caption, the column (or expression) it compares, and
// whether the content is read as a number. An empty column is the "所有" entry: no
// condition at all.
struct SearchField {
  enum class Kind { Text, Number };
  QString caption;
  QString column;
  Kind kind = Kind::Text;
};

// A checked search: the field, an operator from the list and the value to bind.
struct SearchTerm {
  std::optional<SearchField> field;  // none: "所有"
  QString op;                        // lower case, from the bar's operators
  QVariant value;                    // a double for number fields, else the text as typed

  bool active() const { return field.has_value(); }
  // `expr` compared with the parameter `:param`; "like" ignores case on both engines. An
  // operator outside the fixed list throws DbError.
  QString sqlOn(const Dialect& dialect, const QString& expr, const QString& param = QStringLiteral("neirong")) const;
  // The field's own column compared.
  QString sql(const Dialect& dialect, const QString& param = QStringLiteral("neirong")) const;
  // The bound value under `param` (nothing when inactive).
  Params params(const QString& param = QStringLiteral("neirong")) const;
};

class SearchBar {
public:
  // `fields` in the order the condition box lists them; `operators` a subset of
  // searchOperators() in the order the operator box lists them.
  // Without fields: no search bar, every search reads all.
  SearchBar() = default;
  explicit SearchBar(QList<SearchField> fields, QStringList operators = searchOperators());

  const QList<SearchField>& fields() const { return fields_; }
  QStringList conditions() const;  // the captions
  const QStringList& operators() const { return operators_; }

  // The search as typed, by caption or by index into conditions(). nullopt, with the reason
  // in *refusal, for a condition or operator outside the lists, or a number field whose
  // content is not a number or is compared with "like". No statement is built then.
  std::optional<SearchTerm> parse(const QString& condition, const QString& op, const QString& content,
                                  QString* refusal = nullptr) const;
  std::optional<SearchTerm> parse(int condition, const QString& op, const QString& content,
                                  QString* refusal = nullptr) const;

private:
  QList<SearchField> fields_;
  QStringList operators_;
};

}  // namespace kelvo

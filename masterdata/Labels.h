#pragma once
// Barcode labels (TFormTMDY "条码打印") and shelf labels (TFormBQDY "标签打印"). The goods
// rows to print are kept in memory for the window's life: no shared work table.
#include <QString>
#include <optional>

#include "foundation/RowSet.h"

namespace kelvo {

class Session;
class Prompt;

// The goods whose code or barcode is the trimmed text (every column of spzl).
RowSet goodsByCodeOrBarcode(Session& session, const QString& code);

class BarcodeLabels {
public:
  BarcodeLabels(Session& session, Prompt& prompt);
  // "查找": the grid's rows.
  void find(const QString& code);
  const RowSet& found() const { return found_; }
  // "打印": the goods rows repeated countText times. A count that is not an integer
  // gives text + "不是有效的整数" and nullopt; 0 or less gives no rows (printing refuses).
  std::optional<RowSet> labelRows(const QString& code, const QString& countText);

private:
  Session& session_;
  Prompt& prompt_;
  RowSet found_;
};

class ShelfLabels {
public:
  ShelfLabels(Session& session, Prompt& prompt);
  // "查找": adds the goods when exactly one matches (again when found again).
  bool add(const QString& code);
  const RowSet& collected() const { return collected_; }

private:
  Session& session_;
  Prompt& prompt_;
  RowSet collected_;
};

}  // namespace kelvo

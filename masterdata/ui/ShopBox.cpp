/*
 * Adds the shop filter to windows when chain::showsShops says to show shops. It provides a combo
 * box whose item data is the shop value, helpers that copy that value into statement parameters,
 * and a shop column for grids.
 */
#include "masterdata/ui/ShopBox.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>

#include "foundation/Prompt.h"
#include "masterdata/ChainShops.h"

namespace kelvo {

bool windowsShowShops(Db& db, Prompt& prompt) {
  try {
    // A read failure is shown to the user and counts as showing no shops, so the window is built
    // without the box.
    return chain::showsShops(db);
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return false;
  }
}

QComboBox* addShopBox(Db& db, Prompt& prompt, QHBoxLayout* row, QWidget* parent) {
  if (!windowsShowShops(db, prompt)) return nullptr;
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("cbb_shop"));
  // "全部" carries an empty string as its data, so choosing it yields "" from shopBoxValue.
  box->addItem(QStringLiteral("全部"), QString());
  try {
    // If loading the choices fails, the box still appears, holding only "全部".
    for (const QString& shop : chain::shopChoices(db)) box->addItem(shop, shop);
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }
  auto* label = new QLabel(chain::kShopCaption, parent);
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  label->setBuddy(box);
  box->setAccessibleName(chain::kShopCaption);
  row->addWidget(label);
  row->addWidget(box);
  return box;
}

// A null box (no shops shown) also gives an empty string.
QString shopBoxValue(const QComboBox* box) { return box ? box->currentData().toString() : QString(); }

void putShopValue(const QComboBox* box, QHash<QString, QVariant>& values) {
  // Without a box the key is left out of values entirely rather than set to empty.
  if (box) values.insert(chain::kShopValue, shopBoxValue(box));
}

QList<GridColumn> withShopColumn(QList<GridColumn> columns, int at) {
  // at is clamped to the list bounds. At -1 the column goes first; at 99 on a five-column list it
  // goes at index 5, last.
  columns.insert(std::clamp(at, 0, int(columns.size())),
                 GridColumn{chain::kShopValue, chain::kShopCaption, GridColumn::Format::Text, GridColumn::Footer::None, 60});
  return columns;
}

}  // namespace kelvo

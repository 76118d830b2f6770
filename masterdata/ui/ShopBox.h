#pragma once
// The "门店" box and column of the head office's windows (masterdata/ChainShops.h): a shop or
// a lone shop's windows have neither.
#include <QHash>
#include <QList>
#include <QVariant>

#include "foundation/ui/DataGrid.h"

class QComboBox;
class QHBoxLayout;
class QWidget;

namespace kelvo {

class Db;
class Prompt;

// Whether the windows of this database show shops (a read failure is shown: no shops then).
bool windowsShowShops(Db& db, Prompt& prompt);
// At the head office: the labelled box ("" every shop, then each shop and "总部") added to
// `row`; nullptr elsewhere.
QComboBox* addShopBox(Db& db, Prompt& prompt, QHBoxLayout* row, QWidget* parent);
// The box's choice as the statements' value (chain::kShopValue), when there is a box.
void putShopValue(const QComboBox* box, QHash<QString, QVariant>& values);
QString shopBoxValue(const QComboBox* box);
// The "门店" column at `at`.
QList<GridColumn> withShopColumn(QList<GridColumn> columns, int at = 0);

}  // namespace kelvo

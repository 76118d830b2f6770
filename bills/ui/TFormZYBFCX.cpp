/*
 * Self-use and scrap query: a query window over selfUseScrapQuery() with six goods columns, plus a
 * two-button type group whose choice values() passes to the query as "identify".
 */
#include "bills/ui/TFormZYBFCX.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "bills/SelfUseScrap.h"

namespace kelvo {

namespace {

// The code column counts rows in the footer; quantity and subtotal are summed.
QList<GridColumn> columns() {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  return {GridColumn{"bm", QStringLiteral("编码"), F::Text, Foot::Count, 90},
          GridColumn{"tm", QStringLiteral("条码"), F::Text, Foot::None, 120},
          GridColumn{"pm", QStringLiteral("名称"), F::Text, Foot::None, 200},
          GridColumn{"dw", QStringLiteral("单位"), F::Text, Foot::None, 50},
          GridColumn{"sl", QStringLiteral("数量"), F::Quantity, Foot::Sum, 80},
          GridColumn{"xj", QStringLiteral("小计"), F::Money, Foot::Sum, 100}};
}

}  // namespace

TFormZYBFCX::TFormZYBFCX(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, selfUseScrapQuery(),
                  {QStringLiteral("TFormZYBFCX"), QStringLiteral("自用报废查询"), columns(), QStringLiteral("ZYBFCX")},
                  parent) {
  auto* box = new QGroupBox(QStringLiteral("类型"), this);
  box->setObjectName(QStringLiteral("rg_type"));
  auto* l = new QHBoxLayout(box);
  rb_zy = new QRadioButton(QStringLiteral("自用"), box);
  rb_zy->setObjectName(QStringLiteral("rb_zy"));
  rb_bf = new QRadioButton(QStringLiteral("报废"), box);
  rb_bf->setObjectName(QStringLiteral("rb_bf"));
  // Self-use starts checked, so a fresh window queries "zy".
  rb_zy->setChecked(true);
  l->addWidget(rb_zy);
  l->addWidget(rb_bf);
  // The group sits among the query window's extra boxes.
  extraBoxes()->addWidget(box);
}

QHash<QString, QVariant> TFormZYBFCX::values() const {
  // Only the scrap button is tested: whenever it is unchecked, "zy" is sent.
  return {{QStringLiteral("identify"), rb_bf->isChecked() ? QStringLiteral("bf") : QStringLiteral("zy")}};
}

}  // namespace kelvo

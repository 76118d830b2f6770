/*
 * Stocktake count entry built on the shared bill window. A new bill must first be tied to an open
 * registration, whose warehouse and number preset its header, and that number is shown read-only
 * above the lines. Away from the till the window can also import a handheld terminal's file;
 * progress shows in three labels, and afterwards the lines are reloaded from the database whatever
 * the outcome. Line edits go through editGoodsLine with the till flag.
 */
#include "bills/ui/TFormPDSJSR.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "bills/StockCount.h"
#include "bills/ui/TFormPDDJ.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/TFormSJDW.h"
#include "bills/ui/BillPickers.h"

namespace kelvo {

TFormPDSJSR::TFormPDSJSR(Session& session, Prompt& prompt, bool atTill, QWidget* parent)
    : TFormBill(stocktakeEntry(), session, prompt, parent), atTill_(atTill) {
  setObjectName(QStringLiteral("TFormPDSJSR"));
  logic().setAtTill(atTill);
  btn_add->setText(QStringLiteral("新增单"));
  btn_del->setText(QStringLiteral("删除单"));
  btn_selectck->hide();  // the registration's warehouse
  btn_dw = addToolButton(QStringLiteral("数据定位"), "btn_dw", QStringLiteral("DW.png"));
  connect(btn_dw, &QPushButton::clicked, this, [this] { guarded([this] { locate(); }); });
  // At the till no import button is made, so btn_pdj stays null.
  if (!atTill) {
    btn_pdj = addToolButton(QStringLiteral("盘点机导入"), "btn_pdj", QStringLiteral("pdj.png"));
    connect(btn_pdj, &QPushButton::clicked, this, [this] { guarded([this] { importFile(); }); });
  }

  edt_pddjdh = new QLineEdit(this);
  edt_pddjdh->setObjectName(QStringLiteral("edt_pddjdh"));
  edt_pddjdh->setReadOnly(true);
  auto* regLabel = new QLabel(QStringLiteral("盘点登记单"), this);
  regLabel->setBuddy(edt_pddjdh);
  lbl_tot = new QLabel(this);
  lbl_tot->setObjectName(QStringLiteral("lbl_tot"));
  lbl_n = new QLabel(QStringLiteral("现在是第"), this);
  lbl_n->setObjectName(QStringLiteral("lbl_n"));
  lbl_num = new QLabel(this);
  lbl_num->setObjectName(QStringLiteral("lbl_num"));
  for (QLabel* l : {lbl_tot, lbl_n, lbl_num}) l->hide();  // until an import starts
  auto* row = new QHBoxLayout;
  row->addWidget(regLabel);
  row->addWidget(edt_pddjdh, 1);
  row->addSpacing(20);
  row->addWidget(lbl_tot);
  row->addWidget(lbl_n);
  row->addWidget(lbl_num);
  row->addStretch(1);
  // Below the header boxes, above the lines.
  if (auto* main = qobject_cast<QVBoxLayout*>(layout())) main->insertLayout(3, row);
  showState();
}

void TFormPDSJSR::showState() {
  TFormBill::showState();
  if (!edt_pddjdh) return;  // the base shows its state before this window's boxes exist
  const BillHeader& h = logic().header();
  edt_pddjdh->setText(h.extras.value(QStringLiteral("pddjdh")).toString());
  // The registration box is enabled only while the bill is unposted.
  edt_pddjdh->setEnabled(logic().state() == BillLogic::State::Unposted);
}

// No registration chosen means no new bill. The preset carries the warehouse and, under the extras
// key pddjdh, the registration number that showState reads back. markChanged runs only when
// newBill succeeds.
void TFormPDSJSR::addBill() {
  const auto reg = pickRegistration(this, session_, prompt_, atTill_);
  if (!reg) return;
  BillHeader preset;
  preset.ckid = reg->ckid;
  preset.ckname = reg->ckname;
  preset.extras.insert(QStringLiteral("pddjdh"), reg->dh);
  edt_mohu->clear();
  if (logic().newBill(preset)) markChanged();
  showState();
  if (logic().state() == BillLogic::State::Unposted) edt_mohu->setFocus();
}

void TFormPDSJSR::locate() {
  if (!logic().lines().isOpen() || logic().lines().isEmpty()) {
    prompt_.inform(QStringLiteral("没有数据,不能定位"));
    return;
  }
  LocateGoods(*grid(), this);
}

// The header is checked for import before any file is asked for. A cancelled dialog returns
// silently, an unopenable file shows the import's unreadable message, and a readable file is read
// whole.
void TFormPDSJSR::importFile() {
  StocktakeImport importer(session_, prompt_);
  if (!importer.mayImport(logic().header())) return;
  const QString path = files::openFileName(this, QStringLiteral("盘点机导入"),
                                           QStringLiteral("盘点机文件 (*.txt *.csv *.dat);;所有文件 (*)"));
  if (path.isEmpty()) return;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    prompt_.inform(StocktakeImport::kUnreadable);
    return;
  }
  importBytes(f.readAll());
}

bool TFormPDSJSR::importBytes(const QByteArray& bytes) {
  StocktakeImport importer(session_, prompt_);
  setCursor(Qt::WaitCursor);
  const bool done = importer.importFile(logic().header(), bytes, [this](int line, int lines) {
    lbl_tot->setText(QStringLiteral("从文件导入的数据共有:") + QString::number(lines));
    lbl_num->setText(QString::number(line));
    for (QLabel* l : {lbl_tot, lbl_n, lbl_num}) {
      l->show();
      l->repaint();
    }
  });
  unsetCursor();
  // Whatever happened: the lines as the database holds them, the bill as it stands.
  logic().reloadLines();
  showState();
  return done;
}

// Line edits use the till's dialogs when atTill_ is set, with the kind of this window's bill type.
std::optional<GoodsLine> TFormPDSJSR::lineDialog(const GoodsLineInput& in) {
  return editGoodsLine(this, session_, prompt_, logic().type().kind, in, atTill_);
}

}  // namespace kelvo

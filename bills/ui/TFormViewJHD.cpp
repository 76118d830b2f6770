/*
 * Dialog for picking one bill of a given kind. It opens on the current month's date range, and the
 * back office adds a bill-number filter. refresh() loads the matching bills through
 * BillBrowserLogic into the grid. open() accepts the dialog only when a row is current, and the
 * caller then reads that row with chosen(). An event filter on the grid view turns Enter or a
 * typed character into open() in the back office, and swallows those keys at the front desk.
 */
#include "bills/ui/TFormViewJHD.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "bills/BillBrowser.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

TFormViewJHD::TFormViewJHD(Session& session, Prompt& prompt, const QString& billKind,
                           bool frontDesk, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), kind_(billKind), frontDesk_(frontDesk) {
  setObjectName(QStringLiteral("TFormViewJHD"));
  setWindowTitle(QStringLiteral("单据浏览"));
  const auto [from, to] = BillBrowserLogic::monthRange(session.clock().today());
  auto date = [this](const char* name, const QDate& d) {
    auto* e = new QDateEdit(d, this);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
  };
  dtp1 = date("dtp1", from);
  dtp2 = date("dtp2", to);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("从"), this));
  top->addWidget(dtp1);
  top->addWidget(new QLabel(QStringLiteral("到"), this));
  top->addWidget(dtp2);
  if (!frontDesk) {
    edt_dh = new QLineEdit(this);
    edt_dh->setObjectName(QStringLiteral("edt_dh"));
    top->addWidget(new QLabel(QStringLiteral("单号"), this));
    top->addWidget(edt_dh, 1);
  } else {
    top->addStretch();
  }
  auto* refreshButton =
      ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", QStringLiteral("refresh.png"));
  auto* openButton =
      ui::picButton(this, QStringLiteral("打开"), "btn_OK", QStringLiteral("ok.png"));
  top->addWidget(refreshButton);
  top->addWidget(openButton);
  connect(refreshButton, &QPushButton::clicked, this, &TFormViewJHD::refresh);
  connect(openButton, &QPushButton::clicked, this, &TFormViewJHD::open);

  QList<GridColumn> columns;
  for (const BrowserColumn& c : BillBrowserLogic::columns(billKind)) {
    GridColumn g;
    // A browser column with no field is given the name "-".
    g.field = c.field.isEmpty() ? QStringLiteral("-") : c.field;
    g.title = c.title;
    g.visible = c.visible;
    g.width = c.width;
    if (g.field == QLatin1String("ctime") || g.field == QLatin1String("inuretime"))
      g.format = GridColumn::Format::DateTime;
    if (g.field == QLatin1String("inure")) g.format = GridColumn::Format::Flag;
    columns << g;
  }
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(columns);
  connect(DBGridEh1, &DataGrid::activated, this, &TFormViewJHD::open);
  // The filter lets this dialog see the grid view's key presses before the view does.
  DBGridEh1->view()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DBGridEh1, 1);
  resize(1000, 520);
}

void TFormViewJHD::refresh() {
  // An unknown bill kind leaves the grid as it was.
  if (!BillBrowserLogic::knows(kind_)) return;
  try {
    // At the front desk there is no number box, so an empty number is passed.
    DBGridEh1->setData(BillBrowserLogic::refresh(session_.db(), kind_, dtp1->date(), dtp2->date(),
                                                 edt_dh ? edt_dh->text() : QString()));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

std::optional<PickedBill> TFormViewJHD::chosen() const {
  if (!DBGridEh1->hasCurrent()) return std::nullopt;
  // billAt reads the bill from the grid's current row of its loaded data.
  return BillBrowserLogic::billAt(DBGridEh1->data(), DBGridEh1->currentRow());
}

void TFormViewJHD::open() {
  // A list that is not loaded, is empty, or has no current row is refused with a message and the
  // dialog stays open.
  if (!DBGridEh1->data().isOpen() || DBGridEh1->data().isEmpty() || !DBGridEh1->hasCurrent()) {
    prompt_.inform(BillBrowserLogic::kNotOpen);
    return;
  }
  accept();
}

bool TFormViewJHD::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGridEh1->view() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = ui::isEnterKey(key->key());
    // Only Enter or a key whose first character is printable is handled here; arrows and other
    // keys reach the grid as usual.
    if (enter || (!key->text().isEmpty() && key->text().at(0).isPrint())) {
      // At the front desk a key typed in the grid does nothing.
      if (!frontDesk_ && DBGridEh1->data().isOpen() && !DBGridEh1->data().isEmpty()) open();
      // The key is consumed at both desks, so typing never reaches the grid's own editing or
      // search.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TFormViewJHD::~TFormViewJHD() {
  ui::detachChildren(this);
}

}  // namespace kelvo

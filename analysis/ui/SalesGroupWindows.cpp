/*
 * Holds the sales grouping report, its detail dialog, the factory for the daily sales report, and
 * the hourly sales chart. The grouping window adds a type box to the base sales window. The box's
 * index travels in values() as kGroupKindValue, and any change refreshes the grid. "详细" reruns
 * salesGroupDetail with the same values plus the current group's id, and hands the rows to
 * TFormXSFZMX through the replaceable showDetail. The chart is a plain widget: refresh fetches
 * hourlySales and rebuilds the series and axes, and save writes a grab of the view.
 */
#include "analysis/ui/SalesGroupWindows.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "analysis/ui/ChartView.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/PicButton.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {
namespace {

using F = GridColumn::Format;
using Foot = GridColumn::Footer;

// Columns default to text with no footer. A width of 0 sets no width.
GridColumn col(const char* field, const char* title, F f = F::Text, Foot foot = Foot::None, int width = 0) {
  return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), f, foot, width};
}

// Keeps clicks on one column's title from sorting; the other titles sort as everywhere.
class UnsortedColumn : public QObject {
public:
  // The filter is parented to the header, so it is deleted with it. It is installed on the
  // header's viewport, because that is where the mouse events arrive.
  UnsortedColumn(QHeaderView* header, int column) : QObject(header), header_(header), column_(column) {
    header->viewport()->installEventFilter(this);
  }

protected:
  // Returns true, swallowing the event, for a press, release or double click inside the column but
  // more than 4 px from either edge. For a section starting at 300 with width 60, x from 305 to
  // 355 is swallowed, while 300–304 and 356–360 pass on for resizing.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease &&
        e->type() != QEvent::MouseButtonDblClick)
      return false;
    const int x = static_cast<QMouseEvent*>(e)->position().toPoint().x();
    // logicalIndexAt gives -1 outside every section, which never equals a valid column, so such
    // clicks pass.
    if (header_->logicalIndexAt(x) != column_) return false;
    // Dragging the column's edges still resizes it.
    const int left = header_->sectionViewportPosition(column_);
    const int right = left + header_->sectionSize(column_);
    return x > left + 4 && x < right - 4;
  }

private:
  QHeaderView* header_;
  int column_;
};

// Makes the label the box's buddy and gives the box the caption as its accessible name.
void labelled(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* box) {
  auto* l = new QLabel(caption, parent);
  l->setBuddy(box);
  box->setAccessibleName(caption);
  row->addWidget(l);
  row->addWidget(box);
}

}  // namespace

TFormQTXSFZ::TFormQTXSFZ(Session& session, Prompt& prompt, QWidget* parent)
    : SalesQueryWindow(session, prompt, SalesPlace::BackOffice, salesGroups(),
                       {QStringLiteral("TFormQTXSFZ"), QStringLiteral("前台销售分组报表"),
                        {col("id", "编号", F::Text, Foot::Count, 90), col("name", "名称", F::Text, Foot::None, 160),
                         col("sumsl", "数量", F::Quantity, Foot::Sum, 80), col("sumjj", "成本", F::Money, Foot::Sum, 100),
                         col("sumsjxj", "销售额", F::Money, Foot::Sum, 100), col("sumlr", "利润", F::Money, Foot::Sum, 100),
                         col("lrl", "利润率", F::Money, Foot::None, 70)},
                        QStringLiteral("QTXSFZ")},
                       {false, false, -1}, parent) {
  cbb_lx = new QComboBox(this);
  cbb_lx->setObjectName(QStringLiteral("cbb_lx"));
  // "按门店" only where there are shops.
  cbb_lx->addItems(shopBox() ? salesGroupCaptions() : salesGroupCaptions().mid(0, int(SalesGroup::Shop)));
  labelled(extraBoxes(), this, QStringLiteral("类型"), cbb_lx);
  auto* btn_detail = ui::picButton(this, QStringLiteral("详细"), "btn_detail", "detail.png");
  extraBoxes()->addWidget(btn_detail);
  // By default the dialog runs modally. Since showDetail is a member function object, it can be
  // replaced to show the dialog some other way.
  showDetail = [](QDialog& d) { d.exec(); };
  // Changing the type or the data radio buttons refreshes at once, with no need to press "刷新".
  connect(cbb_lx, &QComboBox::currentIndexChanged, this, &QueryWindow::refresh);
  connect(currentButton(), &QRadioButton::clicked, this, &QueryWindow::refresh);
  connect(historyButton(), &QRadioButton::clicked, this, &QueryWindow::refresh);
  connect(btn_detail, &QPushButton::clicked, this, &TFormQTXSFZ::detail);
}

// The base values plus the type box's index, which selects the grouping.
QHash<QString, QVariant> TFormQTXSFZ::values() const {
  QHash<QString, QVariant> v = SalesQueryWindow::values();
  v.insert(kGroupKindValue, cbb_lx->currentIndex());
  return v;
}

// Runs only on the first show. It picks current data and loads. shownOnce_ keeps later shows from
// resetting the user's choice.
void TFormQTXSFZ::showEvent(QShowEvent* e) {
  SalesQueryWindow::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  currentButton()->setChecked(true);
  refresh();
}

void TFormQTXSFZ::detail() {
  const RowSet& groups = logic().rows();
  // Needs loaded rows and a current row. Otherwise it only tells the user and returns.
  if (!groups.isOpen() || groups.isEmpty() || !grid()->hasCurrent()) {
    prompt_.inform(QStringLiteral("数据集尚未打开"));
    return;
  }
  // The detail is filtered exactly as the grid is, plus the id of the current group.
  QHash<QString, QVariant> v = values();
  v.insert(kGroupIdValue, grid()->currentValue(QStringLiteral("id")));
  QueryLogic q(session_.db(), prompt_, salesGroupDetail());
  // Runs from page 0 over the same day range. A false result ends here and shows no dialog.
  if (!q.refresh(DateRange(fromPicker()->date(), toPicker()->date()), 0, {}, {}, v)) return;
  // The dialog lives on the stack and exists until showDetail returns.
  TFormXSFZMX dlg(q.rows(), this);
  showDetail(dlg);
}

TFormXSFZMX::TFormXSFZMX(const RowSet& rows, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormXSFZMX"));
  setWindowTitle(QStringLiteral("销售分组明细"));
  grid = new DataGrid(this);
  grid->setObjectName(QStringLiteral("DBGridEh1"));
  grid->setColumns({col("bm", "编码", F::Text, Foot::Count, 90), col("tm", "条码", F::Text, Foot::None, 110),
                    col("pm", "名称", F::Text, Foot::None, 160), col("lbid", "类别编号", F::Text, Foot::None, 70),
                    col("lbname", "类别名称", F::Text, Foot::None, 100), col("dw", "单位", F::Text, Foot::None, 50),
                    col("sl", "数量", F::Quantity, Foot::None, 70), col("jjtot", "成本总计", F::Money, Foot::Sum, 90),
                    col("sjtot", "销售总计", F::Money, Foot::Sum, 90), col("lrtot", "利润总计", F::Money, Foot::Sum, 90),
                    col("ckid", "仓库", F::Text, Foot::None, 60)});
  grid->setData(rows);
  // The warehouse column keeps the rows in their order: only the other titles sort.
  new UnsortedColumn(grid->view()->horizontalHeader(), int(grid->columns().size()) - 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid);
  resize(980, 560);
}

QueryWindow* newSalesDailyReportWindow(Session& session, Prompt& prompt) {
  // A date column that counts the days, followed by the eight money columns below, each summed in
  // the footer.
  QList<GridColumn> c{col("xsdate", "日期", F::Date, Foot::Count, 100)};
  for (const auto& [f, t] : QList<QPair<const char*, const char*>>{{"yingshou", "应收"}, {"shishou", "实收"},
                                                                     {"youhui", "优惠"}, {"shoukuan", "收款"},
                                                                     {"zhaohui", "找回"}, {"shuaka", "银联"},
                                                                     {"vipxf", "优惠卡消费"}, {"vipzc", "优惠卡转存"}})
    c << col(f, t, F::Money, Foot::Sum, 90);
  SalesQueryWindow::Boxes boxes;
  boxes.warehouse = true;
  boxes.shopColumnAt = 1;
  return new SalesQueryWindow(session, prompt, SalesPlace::BackOffice, salesDailyReport(),
                              {QStringLiteral("TFormQTXSRBB"), QStringLiteral("前台销售日报表"), c, QStringLiteral("QTXSRBB")},
                              boxes);
}

// Both pickers start at today, and current data is preselected. Nothing loads until "刷新".
TFormSDXST::TFormSDXST(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormSDXST"));
  setWindowTitle(QStringLiteral("前台时段销售图"));
  auto* row = new QHBoxLayout;
  const QDate today = session.clock().today();
  dtp1 = new QDateEdit(today, this);
  dtp1->setObjectName(QStringLiteral("dtp1"));
  dtp2 = new QDateEdit(today, this);
  dtp2->setObjectName(QStringLiteral("dtp2"));
  for (QDateEdit* d : {dtp1, dtp2}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  labelled(row, this, QStringLiteral("从"), dtp1);
  labelled(row, this, QStringLiteral("到"), dtp2);
  edt1 = new QLineEdit(this);
  edt1->setObjectName(QStringLiteral("edt1"));
  // The branch text is passed to hourlySales as typed, next to the shop box's value.
  labelled(row, this, QStringLiteral("分店"), edt1);
  cbb_shop = addShopBox(session.db(), prompt, row, this);
  auto* group = new QGroupBox(QStringLiteral("数据类型"), this);
  auto* g = new QHBoxLayout(group);
  g->setContentsMargins(4, 0, 4, 0);
  rb_current = new QRadioButton(QStringLiteral("当前&C"), group);
  rb_current->setObjectName(QStringLiteral("rb_current"));
  rb_history = new QRadioButton(QStringLiteral("历史&L"), group);
  rb_history->setObjectName(QStringLiteral("rb_history"));
  rb_current->setChecked(true);
  g->addWidget(rb_current);
  g->addWidget(rb_history);
  row->addWidget(group);
  row->addStretch();
  auto* bar = new QHBoxLayout;
  auto* btn_refresh = ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", "refresh.png");
  auto* btn_save = ui::picButton(this, QStringLiteral("图表另存"), "btn_save", "save.png");
  btn_save->setToolTip(QStringLiteral("保存为BMP格式"));
  auto* btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", "close.png");
  bar->addWidget(btn_refresh);
  bar->addWidget(btn_save);
  bar->addStretch();
  bar->addWidget(btn_close);
  cht1 = new ChartView(new QChart, this);
  cht1->setObjectName(QStringLiteral("cht1"));
  cht1->setRenderHint(QPainter::Antialiasing);
  cht1->chart()->setTitle(QStringLiteral("前台时段销售图"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(bar);
  layout->addWidget(cht1, 1);
  connect(btn_refresh, &QPushButton::clicked, this, &TFormSDXST::refresh);
  connect(btn_save, &QPushButton::clicked, this, &TFormSDXST::save);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
}

void TFormSDXST::refresh() {
  try {
    // On a DbError neither bars_ nor the chart is touched, so the previous chart stays on screen.
    bars_ = hourlySales(session_.db(), rb_history->isChecked() ? SalesData::History : SalesData::Current,
                        DateRange(dtp1->date(), dtp2->date()), edt1->text(), shopBoxValue(cbb_shop));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  QChart* chart = cht1->chart();
  // removeAllSeries frees the old series and bar sets. removeAxis returns an axis's ownership to
  // the caller, so each axis is deleted here, and each refresh starts with an empty chart.
  chart->removeAllSeries();
  for (QAbstractAxis* a : chart->axes()) {
    chart->removeAxis(a);
    delete a;
  }
  auto* Series3 = new QBarSet(QStringLiteral("数量"));
  Series3->setColor(Qt::blue);
  auto* Series4 = new QBarSet(QStringLiteral("金额"));
  Series4->setColor(Qt::red);
  QStringList hours;
  double top = 0;
  for (const HourSales& h : bars_) {
    hours << QString::number(h.hour);
    *Series3 << h.count;
    *Series4 << h.amount.toDouble();
    // Counts and amounts share one y axis, so top is the largest of either.
    top = std::max({top, double(h.count), h.amount.toDouble()});
  }
  auto* series = new QBarSeries;
  series->append(Series3);
  series->append(Series4);
  series->setLabelsVisible(true);
  series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(hours);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis;
  // Adds 15% headroom above the highest bar: a top of 200 gives a range of 0 to 230. With no data,
  // or with all values at 0, the range is 0 to 1.
  y->setRange(0, top > 0 ? top * 1.15 : 1);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  // An empty result lets ChartView paint its empty note over the chart.
  cht1->setHasData(!bars_.isEmpty());
}

void TFormSDXST::save() {
  const QString chosen = files::saveFileName(this, QStringLiteral("图表另存"), QStringLiteral("时段销售图.png"),
                                          QStringLiteral("PNG (*.png);;BMP (*.bmp)"));
  // An empty name means the dialog was cancelled; nothing is saved.
  if (chosen.isEmpty()) return;
  if (!saveTo(chosen)) prompt_.inform(QStringLiteral("保存失败：") + chosen);
}

bool TFormSDXST::saveTo(const QString& path) {
  QString file = path;
  // The suffix is checked without regard to case. Any other name gets ".bmp" appended: "chart"
  // becomes "chart.bmp" and "chart.jpg" becomes "chart.jpg.bmp". The save then picks its format
  // from that suffix.
  if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) &&
      !file.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
    file += QStringLiteral(".bmp");
  return cht1->grab().save(file);
}

}  // namespace kelvo

/*
 * An interactive editor for a report Template. A tree on the left lists the page settings, bands,
 * columns and objects; the middle shows a property form for the selected item, and the right shows
 * one rendered preview page. Every edit writes into t_ directly and calls markModified, which
 * stars the title and restarts a 150 ms single-shot timer, so a burst of edits renders the preview
 * only once. Tree items carry band, object and column indices in data roles. selection() reads
 * them, and after each structural change select/rebuildTree rebuild the whole tree and reselect by
 * index. Saving hands the serialized template to the SaveHandler, and closing asks whether unsaved
 * changes are kept.
 */
#include "foundation/ui/ReportDesigner.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScreen>
#include <QGuiApplication>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/Log.h"
#include "foundation/ReportRender.h"
#include "foundation/ReportSample.h"

namespace kelvo {

using namespace report;

namespace {

QString bandTitle(Band::Type t) {
  switch (t) {
    case Band::Type::Title: return QStringLiteral("报表标题");
    case Band::Type::PageHeader: return QStringLiteral("页眉（每页）");
    case Band::Type::Header: return QStringLiteral("主项（表头数据）");
    case Band::Type::Detail: return QStringLiteral("明细");
    case Band::Type::Summary: return QStringLiteral("汇总");
    case Band::Type::PageFooter: return QStringLiteral("页脚（每页）");
  }
  return {};
}

// A text object shows its text, or its name when the text is empty.
QString objectTitle(const Object& o) {
  switch (o.type) {
    case Object::Type::Text: return QStringLiteral("文本：") + (o.text.isEmpty() ? o.name : o.text);
    case Object::Type::Line: return QStringLiteral("线条");
    case Object::Type::Rect: return QStringLiteral("方框");
    case Object::Type::Barcode: return QStringLiteral("条码：") + o.text;
  }
  return {};
}

// Band order on the page, used to keep the list sorted as it prints.
int bandRank(Band::Type t) { return int(t); }

// Each tree item stores band, object and column indices in these three roles, with -1 meaning "not
// this kind". Page settings are -1/-1/-1, a band is b/-1/-1, a column b/-1/c and an object b/o/-1.
constexpr int kBandRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;
constexpr int kColumnRole = Qt::UserRole + 2;

}  // namespace

ReportDesigner::ReportDesigner(Template t, const QString& reportName, SaveHandler saveHandler, QWidget* parent)
    : QDialog(parent), t_(std::move(t)), name_(reportName), save_(std::move(saveHandler)) {
  setObjectName(QStringLiteral("ReportDesigner"));
  setWindowTitle(QStringLiteral("报表设计 - ") + reportName);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // As large as it is useful, never beyond the screen: panes scroll where they run short.
  QSize size(1280, 820);
  if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(s->availableGeometry().size() - QSize(16, 40));
  resize(size);
  // Sample data built from the template serves the preview until setRealData supplies rows from
  // the database.
  sample_ = sampleData(t_);

  auto* bar = new QToolBar(this);
  // Each toolbar action is bound to this dialog and given an objectName, so it can be found by
  // name.
  auto act = [&](const QString& text, const char* name, auto fn) {
    QAction* a = bar->addAction(text, this, fn);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  act(QStringLiteral("保存"), "actSave", [this] { save(); })->setShortcut(QKeySequence::Save);
  bar->addSeparator();
  auto* bandMenu = new QMenu(this);
  // The menu offers every band kind; choosing a kind that already exists only selects that band
  // (see addBand).
  for (Band::Type bt : {Band::Type::Title, Band::Type::PageHeader, Band::Type::Header, Band::Type::Detail,
                        Band::Type::Summary, Band::Type::PageFooter})
    bandMenu->addAction(bandTitle(bt), this, [this, bt] { addBand(bt); });
  auto* bandButton = new QToolButton(this);
  bandButton->setText(QStringLiteral("添加区域"));
  bandButton->setObjectName(QStringLiteral("btn_addBand"));
  bandButton->setMenu(bandMenu);
  bandButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(bandButton);
  act(QStringLiteral("文本"), "actAddText", [this] { addObject(Object::Type::Text); });
  act(QStringLiteral("表格列"), "actAddColumn", [this] { addColumn(); });
  act(QStringLiteral("线条"), "actAddLine", [this] { addObject(Object::Type::Line); });
  act(QStringLiteral("方框"), "actAddRect", [this] { addObject(Object::Type::Rect); });
  act(QStringLiteral("条码"), "actAddBarcode", [this] { addObject(Object::Type::Barcode); });
  bar->addSeparator();
  act(QStringLiteral("上移"), "actUp", [this] { moveSelected(-1); });
  act(QStringLiteral("下移"), "actDown", [this] { moveSelected(1); });
  act(QStringLiteral("删除"), "actDelete", [this] { removeSelected(); });
  bar->addSeparator();
  act(QStringLiteral("源文件"), "actSource", [this] { editSource(); });
  act(QStringLiteral("关闭"), "actClose", [this] { close(); });

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("tree_bands"));
  tree_->setHeaderHidden(true);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { showProperties(); });

  auto* propsScroll = new QScrollArea(this);
  propsScroll->setWidgetResizable(true);
  propsHost_ = new QWidget;
  new QVBoxLayout(propsHost_);
  propsScroll->setWidget(propsHost_);

  auto* previewPane = new QWidget(this);
  auto* pv = new QVBoxLayout(previewPane);
  pv->setContentsMargins(0, 0, 0, 0);
  auto* pvBar = new QHBoxLayout;
  dataBox_ = new QComboBox(this);
  dataBox_->setObjectName(QStringLiteral("cbb_data"));
  dataBox_->addItem(QStringLiteral("示例数据"));
  dataBox_->addItem(QStringLiteral("数据库数据"));
  // Role UserRole−1 is the item-flags role used by QComboBox's standard model; storing 0 there
  // clears all flags, so item 1 cannot be chosen.
  dataBox_->setItemData(1, 0, Qt::UserRole - 1);  // disabled until there is real data
  connect(dataBox_, &QComboBox::currentIndexChanged, this, [this] { renderPreview(); });
  pageBox_ = new QSpinBox(this);
  pageBox_->setObjectName(QStringLiteral("spn_page"));
  pageBox_->setMinimum(1);
  // A page change renders at once instead of waiting for the timer.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this] { renderPreview(); });
  pagesLabel_ = new QLabel(this);
  pvBar->addWidget(new QLabel(QStringLiteral("预览："), this));
  pvBar->addWidget(dataBox_);
  pvBar->addWidget(new QLabel(QStringLiteral("第"), this));
  pvBar->addWidget(pageBox_);
  pvBar->addWidget(pagesLabel_);
  pvBar->addStretch();
  pv->addLayout(pvBar);
  // The preview label is created without a parent; setWidget reparents it into the scroll area.
  preview_ = new QLabel;
  preview_->setObjectName(QStringLiteral("lbl_preview"));
  preview_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  previewScroll_ = new QScrollArea(this);
  previewScroll_->setWidget(preview_);
  previewScroll_->setWidgetResizable(true);
  previewScroll_->setBackgroundRole(QPalette::Dark);
  pv->addWidget(previewScroll_, 1);

  auto* split = new QSplitter(this);
  split->addWidget(tree_);
  split->addWidget(propsScroll);
  split->addWidget(previewPane);
  split->setSizes({260, 360, 660});

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(bar);
  lay->addWidget(split, 1);

  renderTimer_ = new QTimer(this);
  renderTimer_->setSingleShot(true);
  // Each markModified or resize restarts this timer, so the preview renders once, 150 ms after the
  // last event.
  renderTimer_->setInterval(150);
  connect(renderTimer_, &QTimer::timeout, this, [this] { renderPreview(); });

  // The tree is built first so showProperties has an item to read; then the first preview is
  // rendered.
  rebuildTree();
  renderPreview();
}

void ReportDesigner::setRealData(std::optional<ReportData> data) {
  real_ = std::move(data);
  // QVariant() removes the flag override and enables the database item, and 0 disables it again
  // when the data is dropped. Data that is given becomes the preview at once.
  dataBox_->setItemData(1, real_ ? QVariant() : QVariant(0), Qt::UserRole - 1);
  if (real_) dataBox_->setCurrentIndex(1);
  renderPreview();
}

void ReportDesigner::setSampleData(ReportData data) {
  sample_ = std::move(data);
  renderPreview();
}

const ReportData& ReportDesigner::previewData() const {
  // Index 1 without real data falls back to the sample, so the preview never reads an empty
  // optional.
  return dataBox_->currentIndex() == 1 && real_ ? *real_ : sample_;
}

// Gives the field names for the pickers: first the detail columns in their order, then the master
// and named keys not already listed. Example: detail [bm, sl] and master {bm, dh} give [bm, sl,
// dh].
QStringList ReportDesigner::dataFields() const {
  QStringList out = previewData().detail.columns();
  for (auto it = previewData().master.begin(); it != previewData().master.end(); ++it)
    if (!out.contains(it.key())) out << it.key();
  for (auto it = previewData().named.begin(); it != previewData().named.end(); ++it)
    if (!out.contains(it.key())) out << it.key();
  return out;
}

void ReportDesigner::markModified() {
  modified_ = true;
  setWindowTitle(QStringLiteral("报表设计 - ") + name_ + QStringLiteral(" *"));
  // Only the title and the preview timer react here; nothing is saved.
  renderTimer_->start();
}

bool ReportDesigner::save() {
  // With no handler, or a handler that refuses, the modified flag and the starred title stay.
  if (!save_ || !save_(serialize(t_))) return false;
  modified_ = false;
  setWindowTitle(QStringLiteral("报表设计 - ") + name_);
  return true;
}

bool ReportDesigner::setSource(const QByteArray& json, QString* error) {
  // A refused text leaves t_ untouched, with the reason in error. An accepted one replaces the
  // whole template, rebuilds the tree and counts as a change.
  auto parsed = parse(json, error);
  if (!parsed) return false;
  t_ = std::move(*parsed);
  rebuildTree();
  markModified();
  return true;
}

// The whole document is laid out just to count its pages.
int ReportDesigner::previewPageCount() const { return int(report::layout(t_, previewData()).pages.size()); }

void ReportDesigner::renderPreview() {
  const Document doc = report::layout(t_, previewData());
  const int n = int(doc.pages.size());
  // Signals are blocked because lowering the maximum can clamp the value, which would otherwise
  // start a second renderPreview.
  pageBox_->blockSignals(true);
  pageBox_->setMaximum(qMax(1, n));
  pageBox_->blockSignals(false);
  pagesLabel_->setText(QStringLiteral("/ %1 页").arg(n));
  // With no pages the label reads "/ 0 页" and the previous picture stays.
  if (n == 0) return;
  // qBound keeps the index inside the page list even if the spin box value is stale.
  const PageLayout& page = doc.pages[qBound(0, pageBox_->value() - 1, n - 1)];
  const double avail = qMax(200, previewScroll_->viewport()->width() - 20);
  // The dpi makes the page width fill the pane. Example: a viewport 820 px wide gives avail 800,
  // and a 210 mm page is 8.27 in, so dpi ≈ 96.8. The bounds of 40 and 300 keep renders from
  // getting too small or too large.
  const double dpi = qBound(40.0, avail / (page.size.width() / 25.4), 300.0);
  preview_->setPixmap(QPixmap::fromImage(renderImage(page, dpi)));
}

ReportDesigner::Sel ReportDesigner::selection() const {
  Sel s;
  const QTreeWidgetItem* it = tree_->currentItem();
  // With no current item the default-built Sel comes back.
  if (!it) return s;
  s.band = it->data(0, kBandRole).toInt();
  s.object = it->data(0, kObjectRole).toInt();
  s.column = it->data(0, kColumnRole).toInt();
  return s;
}

// Rebuilds every item from t_ and then selects the one matching the given indices. When no item
// matches, for example after a removal, page settings become current.
void ReportDesigner::rebuildTree(int band, int object, int column) {
  const Sel keep{band, object, column};
  // Signals stay blocked while clearing and refilling, so no showProperties runs on a half-built
  // tree. The explicit call at the end covers the case where setCurrentItem changes nothing and so
  // emits no signal.
  tree_->blockSignals(true);
  tree_->clear();
  auto make = [](QTreeWidgetItem* parent, const QString& text, int b, int o, int c) {
    auto* it = new QTreeWidgetItem(parent, {text});
    it->setData(0, kBandRole, b);
    it->setData(0, kObjectRole, o);
    it->setData(0, kColumnRole, c);
    return it;
  };
  auto* page = make(nullptr, QStringLiteral("页面设置"), -1, -1, -1);
  tree_->addTopLevelItem(page);
  QTreeWidgetItem* current = page;
  for (int b = 0; b < t_.bands.size(); ++b) {
    const Band& band = t_.bands[b];
    auto* bi = make(nullptr, bandTitle(band.type), b, -1, -1);
    tree_->addTopLevelItem(bi);
    // A band item is chosen only when neither an object nor a column was asked for.
    if (keep.band == b && keep.object < 0 && keep.column < 0) current = bi;
    for (int c = 0; c < band.columns.size(); ++c) {
      auto* ci = make(bi, QStringLiteral("列：%1（%2）").arg(band.columns[c].title, band.columns[c].field), b, -1, c);
      if (keep.band == b && keep.column == c) current = ci;
    }
    for (int o = 0; o < band.objects.size(); ++o) {
      auto* oi = make(bi, objectTitle(band.objects[o]), b, o, -1);
      if (keep.band == b && keep.object == o) current = oi;
    }
  }
  tree_->expandAll();
  tree_->blockSignals(false);
  tree_->setCurrentItem(current);
  showProperties();
}

void ReportDesigner::select(int band, int object, int column) { rebuildTree(band, object, column); }

// Decides where a new object goes: the band of the selected item, else the first Detail band, else
// a newly added Detail band, which addBand leaves selected.
int ReportDesigner::targetBand() {
  const Sel s = selection();
  if (s.band >= 0) return s.band;
  for (int b = 0; b < t_.bands.size(); ++b)
    if (t_.bands[b].type == Band::Type::Detail) return b;
  addBand(Band::Type::Detail);
  return selection().band;
}

void ReportDesigner::addBand(Band::Type type) {
  for (int b = 0; b < t_.bands.size(); ++b)
    if (t_.bands[b].type == type) {  // one band of each kind
      select(b);
      return;
    }
  Band band;
  band.type = type;
  // A Detail band starts one row high (6 mm); every other kind starts at 10 mm.
  band.height = type == Band::Type::Detail ? 6 : 10;
  int at = 0;
  while (at < t_.bands.size() && bandRank(t_.bands[at].type) < bandRank(type)) ++at;
  t_.bands.insert(at, band);
  markModified();
  select(at);
}

void ReportDesigner::addObject(Object::Type type) {
  const int b = targetBand();
  Object o;
  o.type = type;
  // The printable width is the page width minus both margins; a new line spans all of it at y = 1.
  const double width = t_.page.size().width() - t_.page.marginLeft - t_.page.marginRight;
  switch (type) {
    case Object::Type::Text:
      o.rect = QRectF(0, 0, 40, 6);
      o.text = QStringLiteral("文本");
      break;
    case Object::Type::Line: o.rect = QRectF(QPointF(0, 1), QPointF(width, 1)); break;
    case Object::Type::Rect: o.rect = QRectF(0, 0, 40, 10); break;
    case Object::Type::Barcode:
      o.rect = QRectF(0, 0, 40, 12);
      o.text = QStringLiteral("[tm]");
      break;
  }
  Band& band = t_.bands[b];
  // The band grows to fit a new box, text or barcode, but lines are left out of this. Example: a
  // 12 mm barcode in a 6 mm Detail band makes the band 12 mm high.
  if (type != Object::Type::Line) band.height = qMax(band.height, o.rect.bottom());
  band.objects << o;
  markModified();
  // The new object is the last one in its band, and it becomes the selection.
  select(b, int(band.objects.size()) - 1);
}

void ReportDesigner::addColumn() {
  // Columns always go to the last Detail band, since the loop keeps the final match; the selected
  // band is not used.
  int b = -1;
  for (int i = 0; i < t_.bands.size(); ++i)
    if (t_.bands[i].type == Band::Type::Detail) b = i;
  if (b < 0) {
    addBand(Band::Type::Detail);
    b = selection().band;
  }
  Column c;
  const QStringList fields = previewData().detail.columns();
  // The field defaults to the data column at the new column's position, or "bm" past the end.
  // Example: data columns [bm, pm, sl] with two columns already present give sl; a fourth column
  // gets bm.
  c.field = fields.value(int(t_.bands[b].columns.size()), QStringLiteral("bm"));
  c.title = c.field;
  t_.bands[b].columns << c;
  markModified();
  select(b, -1, int(t_.bands[b].columns.size()) - 1);
}

void ReportDesigner::removeSelected() {
  const Sel s = selection();
  if (s.band < 0) return;
  Band& band = t_.bands[s.band];
  // Removes the selected object, else the column, else the whole band. After an object or column
  // goes, its band is selected; after a band goes, the page settings are.
  if (s.object >= 0) band.objects.removeAt(s.object);
  else if (s.column >= 0) band.columns.removeAt(s.column);
  else t_.bands.removeAt(s.band);
  markModified();
  select(s.object >= 0 || s.column >= 0 ? s.band : -1);
}

// Swaps the selected column or object with its neighbour; a move past either end, or a selected
// band or page, does nothing.
void ReportDesigner::moveSelected(int delta) {
  const Sel s = selection();
  if (s.band < 0) return;
  Band& band = t_.bands[s.band];
  if (s.column >= 0) {
    const int to = s.column + delta;
    if (to < 0 || to >= band.columns.size()) return;
    band.columns.swapItemsAt(s.column, to);
    markModified();
    // The moved item stays selected at its new index.
    select(s.band, -1, to);
  } else if (s.object >= 0) {
    const int to = s.object + delta;
    if (to < 0 || to >= band.objects.size()) return;
    band.objects.swapItemsAt(s.object, to);
    markModified();
    select(s.band, to);
  }
}

void ReportDesigner::showProperties() {
  // Empties the existing layout rather than replacing it. Widgets go through deleteLater, so each
  // one survives until control returns to the event loop.
  QLayout* old = propsHost_->layout();
  while (QLayoutItem* item = old->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* l = item->layout()) delete l;
    delete item;
  }
  auto* box = new QWidget(propsHost_);
  auto* form = new QFormLayout(box);
  // old is the QVBoxLayout made in the constructor, so the cast holds; the stretch keeps the form
  // at the top.
  static_cast<QVBoxLayout*>(old)->addWidget(box);
  static_cast<QVBoxLayout*>(old)->addStretch();
  const Sel s = selection();
  // The checks run in a fixed order: no band means page settings, then object, then column, and
  // the band itself comes last.
  if (s.band < 0) pageProperties(form);
  else if (s.object >= 0) objectProperties(form, s.band, s.object);
  else if (s.column >= 0) columnProperties(form, s.band, s.column);
  else bandProperties(form, s.band);
}

namespace {

// Each helper builds an editor, sets its current value before connecting, so filling it in never
// calls the setter, and adds a form row. The editor is the connection's context, so the link ends
// when the form is torn down.
QDoubleSpinBox* number(QFormLayout* f, const QString& label, double value, double max, std::function<void(double)> set,
                       double min = 0, int decimals = 1) {
  auto* sp = new QDoubleSpinBox;
  sp->setRange(min, max);
  sp->setDecimals(decimals);
  // The step is 0.5 for boxes with decimals and 1 for whole-number boxes (decimals 0).
  sp->setSingleStep(decimals ? 0.5 : 1);
  sp->setValue(value);
  QObject::connect(sp, &QDoubleSpinBox::valueChanged, sp, set);
  f->addRow(label, sp);
  return sp;
}

QLineEdit* line(QFormLayout* f, const QString& label, const QString& value, std::function<void(const QString&)> set) {
  auto* e = new QLineEdit(value);
  // textEdited reports only the user's edits, so the starting value does not count as a change.
  QObject::connect(e, &QLineEdit::textEdited, e, set);
  f->addRow(label, e);
  return e;
}

QCheckBox* check(QFormLayout* f, const QString& label, bool value, std::function<void(bool)> set) {
  auto* c = new QCheckBox(label);
  c->setChecked(value);
  QObject::connect(c, &QCheckBox::toggled, c, set);
  f->addRow(QString(), c);
  return c;
}

QComboBox* choice(QFormLayout* f, const QString& label, const QStringList& items, int current,
                  std::function<void(int)> set) {
  auto* c = new QComboBox;
  c->addItems(items);
  c->setCurrentIndex(current);
  QObject::connect(c, &QComboBox::currentIndexChanged, c, set);
  f->addRow(label, c);
  return c;
}

// The index is cast straight to Align, so this order must match the enum.
const QStringList kAligns{QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")};
// The empty first entry means no format; the box is editable, so any other format can be typed.
const QStringList kFormats{QString(), "0.00", "#,##0.00", "0.##", "0", "0.0%", "￥0.00", "yyyy-MM-dd",
                           "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss", "hh:mm:ss"};

QComboBox* formatBox(QFormLayout* f, const QString& value, std::function<void(const QString&)> set) {
  auto* c = new QComboBox;
  c->setEditable(true);
  c->addItems(kFormats);
  c->setCurrentText(value);
  QObject::connect(c, &QComboBox::currentTextChanged, c, set);
  f->addRow(QStringLiteral("格式"), c);
  return c;
}

}  // namespace

void ReportDesigner::pageProperties(QFormLayout* f) {
  const QStringList presets{QStringLiteral("（选择预设）"), QStringLiteral("A4 纵向"), QStringLiteral("A4 横向"),
                            QStringLiteral("58毫米小票"), QStringLiteral("80毫米小票"),
                            QStringLiteral("标签 40×30毫米"), QStringLiteral("A4 标签纸 3×8")};
  // Index 0 is a placeholder that changes nothing. The form is rebuilt with the box back at 0, so
  // the same preset can be chosen again.
  choice(f, QStringLiteral("纸张预设"), presets, 0, [this](int i) {
    switch (i) {
      case 1: t_.page = a4Page(false); break;
      case 2: t_.page = a4Page(true); break;
      case 3: t_.page = rollPage(58); break;
      case 4: t_.page = rollPage(80); break;
      case 5: t_.page = labelPage(40, 30); break;
      case 6:
        // The 3×8 label sheet is then set to a 210×297 mm page with 4 mm side and 6.5 mm
        // top/bottom margins, which leaves 202×284 mm.
        t_.page = labelPage(66, 33.75, 3, 8);
        t_.page.width = 210;
        t_.page.height = 297;
        t_.page.marginLeft = t_.page.marginRight = 4;
        t_.page.marginTop = t_.page.marginBottom = 6.5;
        break;
      default: return;
    }
    markModified();
    // The form is rebuilt on the next turn of the event loop rather than inside this combo's own
    // signal, because rebuilding removes the combo. select(-1) brings back page settings showing
    // the new values.
    QTimer::singleShot(0, this, [this] { select(-1); });
  });
  line(f, QStringLiteral("标题"), t_.title, [this](const QString& v) { t_.title = v; markModified(); });
  choice(f, QStringLiteral("类型"), {QStringLiteral("A4/普通纸"), QStringLiteral("小票卷纸"), QStringLiteral("标签"), QStringLiteral("自定义")},
         int(t_.page.kind), [this](int i) { t_.page.kind = Page::Kind(i); markModified(); });
  number(f, QStringLiteral("纸宽（毫米）"), t_.page.width, 2000, [this](double v) { t_.page.width = qMax(1.0, v); markModified(); }, 1);
  number(f, QStringLiteral("纸高（毫米，0=连续）"), t_.page.height, 5000, [this](double v) { t_.page.height = v; markModified(); });
  check(f, QStringLiteral("横向"), t_.page.landscape, [this](bool v) { t_.page.landscape = v; markModified(); });
  number(f, QStringLiteral("左边距"), t_.page.marginLeft, 100, [this](double v) { t_.page.marginLeft = v; markModified(); });
  number(f, QStringLiteral("上边距"), t_.page.marginTop, 100, [this](double v) { t_.page.marginTop = v; markModified(); });
  number(f, QStringLiteral("右边距"), t_.page.marginRight, 100, [this](double v) { t_.page.marginRight = v; markModified(); });
  number(f, QStringLiteral("下边距"), t_.page.marginBottom, 100, [this](double v) { t_.page.marginBottom = v; markModified(); });
  // The label grid fields are added only when the form is built for a Label page, so they appear
  // after the next rebuild once the kind becomes Label.
  if (t_.page.kind == Page::Kind::Label) {
    // int(v) drops the fraction, and the setter keeps the count at 1 or more.
    number(f, QStringLiteral("每行标签数"), t_.page.across, 20, [this](double v) { t_.page.across = qMax(1, int(v)); markModified(); }, 1, 0);
    number(f, QStringLiteral("每列标签数"), t_.page.down, 50, [this](double v) { t_.page.down = qMax(1, int(v)); markModified(); }, 1, 0);
    number(f, QStringLiteral("标签宽（0=平分）"), t_.page.labelWidth, 500, [this](double v) { t_.page.labelWidth = v; markModified(); });
    number(f, QStringLiteral("标签高（0=平分）"), t_.page.labelHeight, 500, [this](double v) { t_.page.labelHeight = v; markModified(); });
    number(f, QStringLiteral("横向间距"), t_.page.gapX, 50, [this](double v) { t_.page.gapX = v; markModified(); });
    number(f, QStringLiteral("纵向间距"), t_.page.gapY, 50, [this](double v) { t_.page.gapY = v; markModified(); });
  }
  auto* font = new QFontComboBox;
  font->setCurrentFont(QFont(t_.font.family));
  connect(font, &QFontComboBox::currentFontChanged, this, [this](const QFont& fnt) { t_.font.family = fnt.family(); markModified(); });
  f->addRow(QStringLiteral("字体"), font);
  // The box stops at 4 pt and the setter clamps to 4 as well.
  number(f, QStringLiteral("字号（磅）"), t_.font.size, 72, [this](double v) { t_.font.size = qMax(4.0, v); markModified(); }, 4);
  number(f, QStringLiteral("小票每行字数（0=自动）"), t_.rawColumns, 96, [this](double v) { t_.rawColumns = int(v); markModified(); }, 0, 0);
  // The raw bytes are shown as hex pairs separated by spaces. fromHex skips non-hex characters
  // such as spaces, so what is typed is read back leniently.
  line(f, QStringLiteral("直接打印前缀（十六进制）"), QString::fromLatin1(t_.rawPrefix.toHex(' ')), [this](const QString& v) {
    t_.rawPrefix = QByteArray::fromHex(v.toLatin1());
    markModified();
  });
  line(f, QStringLiteral("直接打印后缀（十六进制）"), QString::fromLatin1(t_.rawSuffix.toHex(' ')), [this](const QString& v) {
    t_.rawSuffix = QByteArray::fromHex(v.toLatin1());
    markModified();
  });
  f->addRow(new QLabel(QStringLiteral("文本中可用 [字段]、[字段|格式]、[SUM(字段)|0.00]、[COUNT]、[PAGE]、[PAGES]、"
                                      "[DATE]、[TIME]、[ROW]、[memo_rmb] 等。")));
  // The note is the form's last spanning row; its label is fetched back through that layout item
  // to switch on wrapping.
  static_cast<QLabel*>(f->itemAt(f->rowCount() - 1, QFormLayout::SpanningRole)->widget())->setWordWrap(true);
}

void ReportDesigner::bandProperties(QFormLayout* f, int b) {
  // The reference only supplies the starting values; each setter looks the band up by index when
  // it runs.
  Band& band = t_.bands[b];
  f->addRow(QStringLiteral("区域"), new QLabel(bandTitle(band.type)));
  // For a Detail band the height is the height of each row.
  number(f, band.type == Band::Type::Detail ? QStringLiteral("每行高度（毫米）") : QStringLiteral("高度（毫米）"), band.height, 500,
         [this, b](double v) { t_.bands[b].height = v; markModified(); });
  if (band.type == Band::Type::Detail) {
    number(f, QStringLiteral("表头行高"), band.headerHeight, 100, [this, b](double v) { t_.bands[b].headerHeight = v; markModified(); });
    check(f, QStringLiteral("表格线"), band.gridLines, [this, b](bool v) { t_.bands[b].gridLines = v; markModified(); });
    line(f, QStringLiteral("合计行文字"), band.totalLabel, [this, b](const QString& v) { t_.bands[b].totalLabel = v; markModified(); });
    f->addRow(new QLabel(QStringLiteral("有表格列时每行数据打印一行表格；否则每行数据打印一次本区域的对象（标签）。")));
    static_cast<QLabel*>(f->itemAt(f->rowCount() - 1, QFormLayout::SpanningRole)->widget())->setWordWrap(true);
  }
}

void ReportDesigner::objectProperties(QFormLayout* f, int b, int o) {
  Object& ob = t_.bands[b].objects[o];
  // obj() looks the object up on every call, so no setter keeps a reference into a list that may
  // grow or shrink.
  auto obj = [this, b, o]() -> Object& { return t_.bands[b].objects[o]; };
  // Only the current tree item's text is updated; a rebuild would recreate this form while it is
  // being typed in.
  auto relabel = [this, b, o] {
    if (QTreeWidgetItem* it = tree_->currentItem()) it->setText(0, objectTitle(t_.bands[b].objects[o]));
  };
  // A line keeps its end points in the rect's corners: left/top is one end, right/bottom the
  // other. setLeft and its kind move one edge and leave the other end in place, and negative
  // values down to −100 are allowed.
  if (ob.type == Object::Type::Line) {
    number(f, "X1", ob.rect.left(), 2000, [=, this](double v) { obj().rect.setLeft(v); markModified(); }, -100);
    number(f, "Y1", ob.rect.top(), 2000, [=, this](double v) { obj().rect.setTop(v); markModified(); }, -100);
    number(f, "X2", ob.rect.right(), 2000, [=, this](double v) { obj().rect.setRight(v); markModified(); }, -100);
    number(f, "Y2", ob.rect.bottom(), 2000, [=, this](double v) { obj().rect.setBottom(v); markModified(); }, -100);
  } else {
    // moveLeft and moveTop shift the box while keeping its size; setWidth and setHeight change the
    // size while keeping the top-left corner.
    number(f, QStringLiteral("左（毫米）"), ob.rect.x(), 2000, [=, this](double v) { obj().rect.moveLeft(v); markModified(); });
    number(f, QStringLiteral("上（毫米）"), ob.rect.y(), 2000, [=, this](double v) { obj().rect.moveTop(v); markModified(); });
    number(f, QStringLiteral("宽（0=到右边距）"), ob.rect.width(), 2000, [=, this](double v) { obj().rect.setWidth(v); markModified(); });
    number(f, QStringLiteral("高（毫米）"), ob.rect.height(), 2000, [=, this](double v) { obj().rect.setHeight(v); markModified(); });
  }
  if (ob.type == Object::Type::Text || ob.type == Object::Type::Barcode) {
    QLineEdit* text = line(f, ob.type == Object::Type::Text ? QStringLiteral("内容") : QStringLiteral("条码内容"), ob.text,
                           [=, this](const QString& v) { obj().text = v; relabel(); markModified(); });
    auto* fields = new QComboBox;
    fields->addItem(QStringLiteral("（插入字段）"));
    fields->addItems(dataFields());
    // activated fires only on the user's choice, and item 0 is the prompt. The field goes in as
    // [name] at the cursor, then the picker returns to the prompt so the same field can be
    // inserted again.
    connect(fields, &QComboBox::activated, this, [=, this](int i) {
      if (i <= 0) return;
      text->insert(u'[' + fields->itemText(i) + u']');
      obj().text = text->text();
      relabel();
      markModified();
      fields->setCurrentIndex(0);
    });
    f->addRow(QString(), fields);
  }
  if (ob.type == Object::Type::Text) {
    // The name is stored trimmed of surrounding spaces.
    line(f, QStringLiteral("名称（程序填值）"), ob.name, [=, this](const QString& v) { obj().name = v.trimmed(); markModified(); });
    formatBox(f, ob.format, [=, this](const QString& v) { obj().format = v; markModified(); });
    choice(f, QStringLiteral("对齐"), kAligns, int(ob.align), [=, this](int i) { obj().align = Align(i); markModified(); });
    number(f, QStringLiteral("字号（0=默认）"), ob.font.size, 96, [=, this](double v) { obj().font.size = v; markModified(); });
    check(f, QStringLiteral("粗体"), ob.font.bold, [=, this](bool v) { obj().font.bold = v; markModified(); });
    check(f, QStringLiteral("边框"), ob.frame, [=, this](bool v) { obj().frame = v; markModified(); });
    check(f, QStringLiteral("自动换行"), ob.wrap, [=, this](bool v) { obj().wrap = v; markModified(); });
  }
  // Lines and boxes get a line width from 0 to 10 mm with two decimals.
  if (ob.type == Object::Type::Line || ob.type == Object::Type::Rect)
    number(f, QStringLiteral("线宽（毫米）"), ob.lineWidth, 10, [=, this](double v) { obj().lineWidth = v; markModified(); }, 0, 2);
  if (ob.type == Object::Type::Rect)
    check(f, QStringLiteral("灰色底"), ob.fill, [=, this](bool v) { obj().fill = v; markModified(); });
  if (ob.type == Object::Type::Barcode) {
    // Any symbology other than exactly "ean13" shows as Code 128, and choosing one writes the
    // lowercase key.
    choice(f, QStringLiteral("码制"), {"EAN-13", "Code 128"}, ob.symbology == u"ean13" ? 0 : 1,
           [=, this](int i) { obj().symbology = i == 0 ? QStringLiteral("ean13") : QStringLiteral("code128"); markModified(); });
    check(f, QStringLiteral("显示数字"), ob.showText, [=, this](bool v) { obj().showText = v; markModified(); });
  }
}

void ReportDesigner::columnProperties(QFormLayout* f, int b, int c) {
  const Column& col = t_.bands[b].columns[c];
  // The same lookup-by-index pattern as objectProperties, for a column.
  auto column = [this, b, c]() -> Column& { return t_.bands[b].columns[c]; };
  auto relabel = [this, b, c] {
    if (QTreeWidgetItem* it = tree_->currentItem())
      it->setText(0, QStringLiteral("列：%1（%2）").arg(t_.bands[b].columns[c].title, t_.bands[b].columns[c].field));
  };
  line(f, QStringLiteral("标题"), col.title, [=, this](const QString& v) { column().title = v; relabel(); markModified(); });
  auto* field = new QComboBox;
  field->setEditable(true);
  field->addItems(dataFields());
  field->setCurrentText(col.field);
  // Editable: a field missing from the data can be typed, and every keystroke updates the column
  // and its tree label.
  connect(field, &QComboBox::currentTextChanged, this, [=, this](const QString& v) { column().field = v.trimmed(); relabel(); markModified(); });
  f->addRow(QStringLiteral("字段"), field);
  number(f, QStringLiteral("宽（0=平分剩余）"), col.width, 1000, [=, this](double v) { column().width = v; markModified(); });
  choice(f, QStringLiteral("对齐"), kAligns, int(col.align), [=, this](int i) { column().align = Align(i); markModified(); });
  formatBox(f, col.format, [=, this](const QString& v) { column().format = v; markModified(); });
  // The index is cast to Column::Total, so "无", "求和", "计数" must follow the enum's order.
  choice(f, QStringLiteral("合计"), {QStringLiteral("无"), QStringLiteral("求和"), QStringLiteral("计数")}, int(col.total),
         [=, this](int i) { column().total = Column::Total(i); markModified(); });
}

void ReportDesigner::editSource() {
  QDialog dlg(this);
  dlg.setWindowTitle(QStringLiteral("报表源文件"));
  dlg.resize(700, 700);
  // The user edits a serialized copy; t_ changes only once OK's text parses.
  auto* edit = new QPlainTextEdit(QString::fromUtf8(serialize(t_)), &dlg);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  // OK closes the dialog only after setSource accepts the text. A refused text is logged, shown
  // with the parser's message and keeps the dialog open, with the template unchanged.
  connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
    QString error;
    if (setSource(edit->toPlainText().toUtf8(), &error)) dlg.accept();
    else {
      qCWarning(logUi).noquote() << "report source refused:" << error;
      QMessageBox::warning(&dlg, dlg.windowTitle(), QStringLiteral("报表格式无法读取：") + error);
    }
  });
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* lay = new QVBoxLayout(&dlg);
  lay->addWidget(edit);
  lay->addWidget(buttons);
  dlg.exec();
}

bool ReportDesigner::askToKeepChanges() {
  // closing_ stops the question from being asked twice during one close, once in closeEvent and
  // again in the reject it leads to.
  if (!modified_ || closing_) return true;
  const auto answer = QMessageBox::question(this, windowTitle(), QStringLiteral("报表已修改，是否保存？"),
                                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  // A save that fails or has no handler returns false, so the designer stays open.
  if (answer == QMessageBox::Save) return save();
  return true;
}

void ReportDesigner::closeEvent(QCloseEvent* e) {
  if (!askToKeepChanges()) {
    e->ignore();
    return;
  }
  // Set before QDialog::closeEvent, which can call reject(); with the flag set, reject does not
  // ask again.
  closing_ = true;
  QDialog::closeEvent(e);
}

void ReportDesigner::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  renderTimer_->start();  // the preview fits the pane once it has its size
}

void ReportDesigner::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Resizing restarts the timer, so the preview is fitted again once resizing pauses for 150 ms.
  renderTimer_->start();
}

void ReportDesigner::reject() {
  // Escape and "关闭" lead here too, and the question can keep the dialog open.
  if (!askToKeepChanges()) return;
  closing_ = true;
  QDialog::reject();
}

}  // namespace kelvo

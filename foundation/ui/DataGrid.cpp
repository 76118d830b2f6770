#include "foundation/ui/DataGrid.h"

#include <memory>
#include <QDir>
#include <QFileInfo>
#include "foundation/ui/FileDialogs.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Export.h"
#include "foundation/Prompt.h"
#include "foundation/KeyedList.h"
#include "foundation/ui/Busy.h"
#include "foundation/ui/EmptyNote.h"
#include "foundation/ui/KeyedListModel.h"
#include "foundation/ui/RowSetModel.h"
#include "foundation/ui/WindowKeys.h"
#include "foundation/ui/WindowMemory.h"

namespace kelvo {
namespace {

// Sorts on the raw values so numbers and dates order as such, not as text.
class RawSortProxy : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
  bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
    const QVariant x = a.data(Qt::UserRole), y = b.data(Qt::UserRole);
    if (x.isNull() || y.isNull()) return x.isNull() && !y.isNull();
    bool okX = false, okY = false;
    const double dx = x.toDouble(&okX), dy = y.toDouble(&okY);
    const bool numeric = x.typeId() != QMetaType::QString && y.typeId() != QMetaType::QString;
    if (numeric && okX && okY) return dx < dy;
    return QString::localeAwareCompare(x.toString(), y.toString()) < 0;
  }
};

// The grid's table: an empty one says so in its viewport.
class GridView : public QTableView {
public:
  explicit GridView(const DataGrid* grid) : QTableView(const_cast<DataGrid*>(grid)), grid_(grid) {}

protected:
  void paintEvent(QPaintEvent* e) override {
    QTableView::paintEvent(e);
    ui::paintEmptyNote(viewport(), grid_->emptyText());
  }
  bool viewportEvent(QEvent* e) override {
    // The note sits in the middle: a resize moves it, so all of the viewport is painted again.
    if (e->type() == QEvent::Resize && !grid_->emptyText().isEmpty()) viewport()->update();
    return QTableView::viewportEvent(e);
  }

private:
  const DataGrid* grid_;
};

// The next (previous) shown cell in the order the columns are shown, wrapping to the next
// row; the last cell and the first stay where they are.
void moveCell(QTableView* view, QAbstractItemModel* model, bool back) {
  const QHeaderView* header = view->horizontalHeader();
  QList<int> cells;  // the shown columns, in the order shown
  for (int v = 0; v < header->count(); ++v)
    if (const int c = header->logicalIndex(v); !view->isColumnHidden(c)) cells << c;
  const int rows = model->rowCount();
  if (cells.isEmpty() || rows == 0) return;
  const QModelIndex at = view->currentIndex();
  int row = at.isValid() ? at.row() : 0;
  int place = (at.isValid() ? int(cells.indexOf(at.column())) : -1) + (back ? -1 : 1);
  if (place >= int(cells.size())) {
    if (row + 1 < rows) ++row, place = 0;
    else place = int(cells.size()) - 1;
  } else if (place < 0) {
    if (row > 0) --row, place = int(cells.size()) - 1;
    else place = 0;
  }
  view->setCurrentIndex(model->index(row, cells.at(place)));
}

// The widths and order the user left a grid's columns in (foundation/ui/WindowMemory):
// looked for when the grid is first shown, kept when its window closes. Key: the window's
// and the grid's object names; value: "field:width;..." in the order shown (fields
// percent-encoded, 0 for a hidden column, which keeps its own).
class ColumnMemory : public QObject {
public:
  ColumnMemory(DataGrid* grid, QTableView* view) : QObject(grid), grid_(grid), view_(view) {
    setObjectName(QStringLiteral("kelvoColumnMemory"));
    grid->installEventFilter(this);
  }
  static ColumnMemory* of(const DataGrid* grid) {
    return static_cast<ColumnMemory*>(
        grid->findChild<QObject*>(QStringLiteral("kelvoColumnMemory"), Qt::FindDirectChildrenOnly));
  }

  bool tried = false;     // shown once: the remembered layout was looked for
  bool restored = false;  // the columns are as the user left them

  void restore() {
    const QString key = this->key();
    const QList<GridColumn>& columns = grid_->columns();
    if (key.isEmpty() || columns.isEmpty()) return;
    const QString saved = ui::WindowMemory::shared().value(key);
    if (saved.isEmpty()) return;
    QStringList fields;
    QList<int> widths;
    for (const QString& part : saved.split(u';')) {
      const qsizetype colon = part.lastIndexOf(u':');
      bool ok = false;
      const int width = colon > 0 ? part.mid(colon + 1).toInt(&ok) : -1;
      if (!ok || width < 0) return;
      fields << QUrl::fromPercentEncoding(part.left(colon).toLatin1());
      widths << width;
    }
    // Saved for other columns (the list changed since): the grid keeps its own layout.
    QStringList current;
    for (const GridColumn& c : columns) current << c.field.toLower();
    QStringList wanted;
    for (const QString& f : fields) wanted << f.toLower();
    QStringList a = current, b = wanted;
    a.sort();
    b.sort();
    QHeaderView* header = view_->horizontalHeader();
    if (a != b || header->count() != columns.size()) return;
    QList<bool> placed(columns.size(), false);
    for (int v = 0; v < wanted.size(); ++v) {
      int c = -1;
      for (int i = 0; i < current.size() && c < 0; ++i)
        if (!placed[i] && current[i] == wanted[v]) c = i;
      placed[c] = true;
      header->moveSection(header->visualIndex(c), v);
      if (widths[v] > 0 && !view_->isColumnHidden(c))
        view_->setColumnWidth(c, std::clamp(widths[v], header->minimumSectionSize(), 4000));
    }
    restored = true;
  }

  void save() const {
    const QString key = this->key();
    const QList<GridColumn>& columns = grid_->columns();
    if (key.isEmpty() || columns.isEmpty() || !ui::WindowMemory::shared().active()) return;
    const QHeaderView* header = view_->horizontalHeader();
    if (header->count() != columns.size()) return;
    QStringList parts;
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      const int width = view_->isColumnHidden(c) ? 0 : header->sectionSize(c);
      parts << QString::fromLatin1(QUrl::toPercentEncoding(columns[c].field)) + u':' + QString::number(width);
    }
    ui::WindowMemory::shared().setValue(key, parts.join(u';'));
  }

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A minimised window comes back as it was: only a window that closes saves.
    if (o != grid_ || e->spontaneous()) return false;
    if (e->type() == QEvent::Show && !tried) {
      tried = true;
      restore();
    } else if (e->type() == QEvent::Hide && tried) {
      save();
    }
    return false;
  }

private:
  QString key() const {
    const QString window = ui::helpWindowName(grid_);
    if (window.isEmpty() || grid_->objectName().isEmpty()) return {};
    return window + u'.' + grid_->objectName() + QStringLiteral(".columns");
  }

  DataGrid* grid_;
  QTableView* view_;
};

// Columns without a width of their own fit their contents, unless the user's widths came back.
void fitColumns(const DataGrid* grid, QTableView* view) {
  const QList<GridColumn>& columns = grid->columns();
  const ColumnMemory* memory = ColumnMemory::of(grid);
  const bool restored = memory && memory->restored;
  for (int i = 0; i < columns.size(); ++i) {
    view->setColumnHidden(i, !columns[i].visible);
    if (columns[i].width <= 0 && !restored) view->resizeColumnToContents(i);
  }
}

}  // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
  model_ = new RowSetModel(this);
  proxy_ = new RawSortProxy(this);
  proxy_->setSourceModel(model_);
  view_ = new GridView(this);
  view_->setModel(proxy_);
  watchModel(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSortingEnabled(true);
  view_->sortByColumn(-1, Qt::AscendingOrder);  // keep the query's order until a title is clicked
  view_->setAlternatingRowColors(true);
  view_->verticalHeader()->setDefaultSectionSize(24);
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Tab leaves the grid for the next control; Ctrl+Tab (Ctrl+Shift+Tab) moves between cells.
  // Shortcuts of the view, so a frame that takes Ctrl+Tab to switch windows never sees it.
  view_->setTabKeyNavigation(false);
  for (const bool back : {false, true}) {
    const QKeySequence keys = back ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) : QKeySequence(Qt::CTRL | Qt::Key_Tab);
    auto* key = new QShortcut(keys, view_);
    key->setContext(Qt::WidgetShortcut);
    connect(key, &QShortcut::activated, this, [this, back] { moveCell(view_, proxy_, back); });
  }

  // The footer's cells are placed under their columns by hand, so the footer follows
  // scrolling and never forces the grid wider than its window.
  footer_ = new QWidget(this);
  footer_->setObjectName(QStringLiteral("footer"));
  footer_->setMinimumWidth(0);
  footer_->setFixedHeight(QFontMetrics(font()).height() + 10);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_);
  layout->addWidget(footer_);

  new ColumnMemory(this, view_);
  connectSelection();
  connect(view_, &QTableView::activated, this, [this](const QModelIndex&) { emit activated(currentRow()); });
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeFooter(); });
  connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { placeFooter(); });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    placeFooter();
    if (shownEmpty_) view_->viewport()->update();  // scrolled by copying: the note would move
  });
  emptinessChanged();
}

void DataGrid::watchModel(QAbstractItemModel* model) {
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, [this] { emptinessChanged(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { emptinessChanged(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { emptinessChanged(); });
}

QString DataGrid::emptyText() const {
  return rowCount() == 0 && !reading_ && !footersPending_ ? ui::kNoRecords : QString();
}

void DataGrid::setReading(bool reading) {
  reading_ = reading;
  emptinessChanged();
}

void DataGrid::emptinessChanged() {
  const bool empty = !emptyText().isEmpty();
  if (empty == shownEmpty_) return;
  shownEmpty_ = empty;
  view_->viewport()->update();
  // Screen readers hear what the painted note says.
  view_->setAccessibleDescription(empty ? ui::kNoRecords : QString());
}

void DataGrid::connectSelection() {
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { emit currentRowChanged(currentRow()); });
}

void DataGrid::setList(KeyedList* list) {
  list_ = list;
  if (!listModel_) {
    listModel_ = new KeyedListModel(this);
    listModel_->setColumns(columns_);
    listModel_->onError = [this](const QString& text) {
      // The grid's window tells the person; here the error goes to the log at least.
      qWarning("%s", qPrintable(text));
      emit readFailed(text);
    };
    // The order a window chose before (a column's, say) stays with the new model.
    QHeaderView* header = view_->horizontalHeader();
    const int section = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    view_->setModel(listModel_);
    watchModel(listModel_);
    header->setSortIndicator(section, order);
    connectSelection();
    // A new order (a title clicked) makes the whole read of data() stale too.
    connect(listModel_, &QAbstractItemModel::modelReset, this, [this] {
      wholeRead_ = false;
      whole_ = RowSet();
    });
    // Fitting a column to its contents looks at the rows on screen, not a thousand of them.
    view_->horizontalHeader()->setResizeContentsPrecision(0);
  }
  listModel_->setList(list);
  listChanged();
  // A new model comes with columns of default widths.
  if (ColumnMemory* memory = ColumnMemory::of(this); memory->tried) memory->restore();
}

void DataGrid::listChanged() {
  if (!listModel_) return;
  wholeRead_ = false;
  whole_ = RowSet();
  listModel_->reset();
  // A list opened again comes in its key's order: the column the person ordered by before
  // orders it again, as a grid holding its rows keeps its order.
  const QHeaderView* header = view_->horizontalHeader();
  if (list_ && list_->isOpen() && header->sortIndicatorSection() >= 0 &&
      header->sortIndicatorSection() < columns_.size())
    listModel_->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
  if (columns_.isEmpty()) columns_ = listModel_->columns();
  fitColumns(this, view_);
  if (rowCount() > 0) setCurrentRow(0);
  updateFooter();
}

void DataGrid::listRowChanged(int row) {
  if (!listModel_) return;
  wholeRead_ = false;
  whole_ = RowSet();
  listModel_->rowChanged(row);
}

int DataGrid::rowCount() const { return list_ ? listModel_->rowCount() : model_->rowCount(); }

QVariant DataGrid::value(int row, const QString& field) const {
  if (list_) return list_->value(row, field);
  return model_->rows().value(row, field);
}

void DataGrid::setColumns(QList<GridColumn> columns) {
  columns_ = std::move(columns);
  model_->setColumns(columns_);
  if (listModel_) listModel_->setColumns(columns_);
  for (int i = 0; i < columns_.size(); ++i) {
    view_->setColumnHidden(i, !columns_[i].visible);
    if (columns_[i].width > 0) view_->setColumnWidth(i, columns_[i].width);
  }
  // Other columns: the layout remembered for them, if it was theirs.
  ColumnMemory* memory = ColumnMemory::of(this);
  memory->restored = false;
  if (memory->tried) memory->restore();
  updateFooter();
}

void DataGrid::setData(RowSet rows) {
  const int keep = currentRow();
  totalRows_ = -1;
  footersPending_ = false;
  model_->setRows(std::move(rows));
  if (columns_.isEmpty()) columns_ = model_->columns();
  fitColumns(this, view_);
  if (model_->rowCount() > 0) setCurrentRow(std::clamp(keep, 0, model_->rowCount() - 1));
  updateFooter();
}

void DataGrid::changeData(RowSet rows, RowsChange change, int row, int count) {
  if (!model_->changeRows(rows, change, row, count)) return setData(std::move(rows));
  totalRows_ = -1;
  if (change != RowsChange::Removed && !ColumnMemory::of(this)->restored) {
    // Columns fitted to their contents widen for the rows that came (never narrow meanwhile).
    const int extra = view_->showGrid() ? 1 : 0;
    for (int c = 0; c < columns_.size(); ++c) {
      if (columns_[c].width > 0 || !columns_[c].visible) continue;
      int width = view_->columnWidth(c);
      for (int r = row; r < row + count; ++r)
        width = std::max(width, view_->sizeHintForIndex(proxy_->mapFromSource(model_->index(r, c))).width() + extra);
      if (width > view_->columnWidth(c)) view_->setColumnWidth(c, width);
    }
  }
  updateFooter();
}

const RowSet& DataGrid::data() const {
  if (!list_) return model_->rows();
  if (!wholeRead_) {
    wholeRead_ = true;
    try {
      whole_ = list_->readAll();
    } catch (const DbError& e) {
      whole_ = RowSet();
      qWarning("%s", qPrintable(e.text()));
    }
  }
  return whole_;
}

void DataGrid::appendData(const QList<QVariantList>& rows) { appendData(QList<QVariantList>(rows)); }

void DataGrid::appendData(QList<QVariantList>&& rows) {
  if (rows.isEmpty()) return;
  model_->appendRows(std::move(rows));
  updateFooter();
}

void DataGrid::setTotalRows(int total) {
  totalRows_ = total;
  updateFooter();
}

void DataGrid::setFootersPending(bool pending) {
  footersPending_ = pending;
  updateFooter();
  emptinessChanged();
}

void DataGrid::setCountField(const QString& field) {
  countField_ = field;
  updateFooter();
}

void DataGrid::setRowBackground(RowPredicate predicate, QColor colour) {
  if (listModel_) listModel_->setRowBackground(predicate, colour);
  model_->setRowBackground(std::move(predicate), colour);
}

int DataGrid::currentRow() const {
  const QModelIndex i = view_->currentIndex();
  if (!i.isValid()) return -1;
  if (list_) return i.row();
  return proxy_->mapToSource(i).row();
}

void DataGrid::setCurrentRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  const QModelIndex i = list_ ? listModel_->index(row, 0) : proxy_->mapFromSource(model_->index(row, 0));
  view_->setCurrentIndex(i);
  view_->scrollTo(i);
}

QVariant DataGrid::currentValue(const QString& field) const { return value(currentRow(), field); }

QStringList DataGrid::visibleTitles() const {
  QStringList out;
  for (const GridColumn& c : columns_)
    if (c.visible) out << c.title;
  return out;
}

QVariantList DataGrid::shownRow(const QVariantList& source, const QList<int>& map) const {
  QVariantList row;
  for (int c = 0; c < columns_.size(); ++c) {
    if (!columns_[c].visible) continue;
    QVariant v = source.value(map.value(c, -1));
    const auto f = columns_[c].format;
    if (f == GridColumn::Format::Date || f == GridColumn::Format::DateTime) {
      const QDateTime dt = Db::toDateTime(v);
      if (dt.isValid()) v = f == GridColumn::Format::Date ? QVariant(dt.date()) : QVariant(dt);
    } else if (f == GridColumn::Format::Money || f == GridColumn::Format::Quantity) {
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (ok && !v.isNull()) v = d;
    }
    row << v;
  }
  return row;
}

QList<QVariantList> DataGrid::visibleRows() const {
  QList<QVariantList> out;
  if (list_) {
    QList<int> map;
    for (int c = 0; c < columns_.size(); ++c) map << listModel_->sourceColumn(c);
    list_->forEach(2000, [&](QList<QVariantList>&& rows) {
      for (const QVariantList& r : rows) out << shownRow(r, map);
      return true;
    });
    return out;
  }
  // In the order shown, so the file matches the screen after a sort.
  QList<int> map;
  for (int c = 0; c < columns_.size(); ++c) map << model_->sourceColumn(c);
  const QList<QVariantList>& held = model_->rows().rows();
  for (int r = 0; r < proxy_->rowCount(); ++r)
    out << shownRow(held.value(proxy_->mapToSource(proxy_->index(r, 0)).row()), map);
  return out;
}

bool DataGrid::exportXlsx(const QString& path, QString* error, const ExportProgress& progress) const {
  QList<ExportColumn> columns;
  for (const GridColumn& c : columns_) {
    if (!c.visible) continue;
    const auto kind = c.format == GridColumn::Format::Money      ? ExportColumn::Kind::Money
                      : c.format == GridColumn::Format::Quantity ? ExportColumn::Kind::Quantity
                                                                 : ExportColumn::Kind::Auto;
    columns << ExportColumn{c.title, kind};
  }
  if (list_) {
    // Straight from the database, 2,000 rows at a time, none of them kept.
    constexpr int kChunk = 2000;
    QList<int> map;
    for (int c = 0; c < columns_.size(); ++c) map << listModel_->sourceColumn(c);
    bool started = false, end = false;
    QVariantList last;
    try {
      // A list whose rows are made all at once (ordered by a sum, say) is read through one
      // statement: by key it would make them all again for every part.
      std::unique_ptr<KeyedList::Stream> stream;
      if (list_->streams()) stream = std::make_unique<KeyedList::Stream>(*list_);
      return writeXlsx(
          path, columns, list_->count(),
          [&](QList<QVariantList>& next) {
            if (end) return false;
            QList<QVariantList> part =
                stream ? stream->next(kChunk) : list_->readAfter(started ? &last : nullptr, kChunk);
            started = true;
            end = part.size() < kChunk;
            if (part.isEmpty()) return false;
            last = part.last();
            next.reserve(part.size());
            for (const QVariantList& r : part) next << shownRow(r, map);
            return true;
          },
          error, progress);
    } catch (const DbError& e) {
      if (error) *error = e.text();
      return false;
    }
  }
  return writeXlsx(path, columns, visibleRows(), error, progress);
}

QString DataGrid::defaultExportPath(const QDate& day) const {
  // The grid sits inside its window: the nearest title names the list.
  QString title;
  for (const QWidget* w = this; w && title.isEmpty(); w = w->parentWidget()) title = w->windowTitle();
  // The documents folder, or the home folder where there is none.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return kelvo::defaultExportPath(folder, title, day);
}

void DataGrid::exportTo(const QString& chosen, Prompt& prompt) const {
  QString error;
  bool ok = false;
  {
    ui::BusyCursor busy;
    ui::Progress progress(const_cast<DataGrid*>(this), QStringLiteral("正在导出"), rowCount());
    ok = exportXlsx(chosen, &error, progress.forExport());
  }
  if (ok)
    prompt.inform(exportDoneText(xlsxFileName(chosen), rowCount()), QStringLiteral("导出"));
  else
    prompt.inform(error, error == kExportCancelled ? QStringLiteral("导出") : QStringLiteral("导出失败"));
}

void DataGrid::exportWithDialog(Prompt& prompt) {
  const bool nothing = list_ ? !list_->isOpen() || list_->count() == 0 : !data().isOpen() || data().isEmpty();
  if (nothing) {
    prompt.inform(kExportRefused);
    return;
  }
  const QString chosen = files::saveFileName(this, QStringLiteral("导出"), defaultExportPath(QDate::currentDate()),
                                               QStringLiteral("Excel 工作簿 (*.xlsx)"));
  if (chosen.isEmpty()) return;
  exportTo(chosen, prompt);
}

void DataGrid::updateFooter() {
  // Sums and the count change with the data or the columns only; placing the cells follows
  // every resize and scroll without reading the rows again.
  while (footerCells_.size() < columns_.size() + 1) {
    auto* l = new QLabel(footer_);
    l->setObjectName(QStringLiteral("footer%1").arg(footerCells_.size()));
    l->setFrameShape(QFrame::StyledPanel);
    l->setContentsMargins(4, 0, 4, 0);
    footerCells_ << l;
  }
  const RowSet& rows = model_->rows();  // empty for a list shown on demand
  const QString countField = countField_.isEmpty() && !columns_.isEmpty() ? columns_.first().field : countField_;
  // The count goes under the first visible column when its own column is hidden.
  QString firstVisible;
  for (const GridColumn& c : columns_)
    if (c.visible) {
      firstVisible = c.field;
      break;
    }
  const bool countShown = std::any_of(columns_.begin(), columns_.end(), [&](const GridColumn& c) {
    return c.visible && c.field.compare(countField, Qt::CaseInsensitive) == 0;
  });
  for (int c = 0; c < columns_.size(); ++c) {
    QLabel* cell = footerCells_[c + 1];
    const GridColumn& col = columns_[c];
    QString text;
    if (col.footer == GridColumn::Footer::Sum && footersPending_) {
      text = QStringLiteral("…");
      cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (col.footer == GridColumn::Footer::Sum && list_) {
      text = QString::number(list_->sum(col.field), 'f', col.format == GridColumn::Format::Integer ? 0 : 2);
      cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (col.footer == GridColumn::Footer::Sum) {
      double sum = 0;
      const int src = model_->sourceColumn(c);
      for (int r = 0; r < rows.rowCount(); ++r) sum += rows.value(r, src).toDouble();
      // A count's total is a count.
      text = QString::number(sum, 'f', col.format == GridColumn::Format::Integer ? 0 : 2);
      cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (col.footer == GridColumn::Footer::Count ||
               (col.footer == GridColumn::Footer::None &&
                col.field.compare(countShown ? countField : firstVisible, Qt::CaseInsensitive) == 0)) {
      text = QStringLiteral("记录：%1").arg(list_ ? list_->count() : std::max(totalRows_, rows.rowCount()));
      if (footersPending_ && totalRows_ < 0) text += QStringLiteral("…");
    }
    cell->setText(text);
    // A count or sum wider than its column widens it: a cut number reads as another number.
    if (!text.isEmpty() && col.visible && !view_->isColumnHidden(c)) {
      const QMargins m = cell->contentsMargins();
      const int need = cell->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * cell->frameWidth() + 2;
      if (view_->columnWidth(c) < need) view_->setColumnWidth(c, need);
    }
  }
  placeFooter();
}

void DataGrid::placeFooter() {
  if (footerCells_.isEmpty()) return;
  const int h = footer_->height();
  const int left = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
  footerCells_[0]->setGeometry(0, 0, left, h);
  footerCells_[0]->show();
  for (int c = 0; c < footerCells_.size() - 1; ++c) {
    QLabel* cell = footerCells_[c + 1];
    if (c >= columns_.size() || !columns_[c].visible || view_->isColumnHidden(c)) {
      cell->hide();
      continue;
    }
    cell->setGeometry(left + view_->columnViewportPosition(c), 0, view_->columnWidth(c), h);
    cell->show();
  }
}

void DataGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeFooter();
}

}  // namespace kelvo

/*
 * Shows a laid-out report document one page at a time in a scroll area and exports it. Page
 * changes and zoom changes all end in refresh, which renders only doc_.pages[page_] to an image
 * and puts it on the canvas label. With zoom_ at 0 or below the scale fits the page width, so an
 * event filter on the scroll area re-renders after every resize. Print, PDF and PNG work from the
 * same doc_, which the dialog holds by value for its whole life.
 */
#include "foundation/ui/ReportPreview.h"

#include <QComboBox>
#include <QDir>
#include "foundation/ui/FileDialogs.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/Log.h"
#include "foundation/ui/Busy.h"

namespace kelvo {

ReportPreview::ReportPreview(report::Document doc, const QString& title, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)), title_(title) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(QStringLiteral("打印预览 - ") + title);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(900, 760);
  auto* bar = new QToolBar(this);
  // Each action gets an object name so it can be found by name later; the helper returns the
  // action so a shortcut can be chained.
  auto addAction = [&](const QString& text, const QString& name, auto fn) {
    QAction* a = bar->addAction(text, this, fn);
    a->setObjectName(name);
    return a;
  };
  addAction(QStringLiteral("打印"), "actPrint", [this] { print(); })->setShortcut(QKeySequence::Print);
  addAction(QStringLiteral("保存PDF"), "actSavePdf", [this] { savePdf(); });
  addAction(QStringLiteral("保存图片"), "actSaveImage", [this] { saveImage(); });
  bar->addSeparator();
  addAction(QStringLiteral("首页"), "actFirst", [this] { showPage(0); });
  addAction(QStringLiteral("上页"), "actPrior", [this] { showPage(page_ - 1); })->setShortcut(Qt::Key_PageUp);
  addAction(QStringLiteral("下页"), "actNext", [this] { showPage(page_ + 1); })->setShortcut(Qt::Key_PageDown);
  addAction(QStringLiteral("末页"), "actLast", [this] { showPage(pageCount() - 1); });
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName(QStringLiteral("lbl_page"));
  bar->addWidget(pageLabel_);
  bar->addSeparator();
  zoomBox_ = new QComboBox(this);
  zoomBox_->setObjectName(QStringLiteral("cbb_zoom"));
  // Item data is the zoom factor passed to setZoom; 0.0 selects fit-to-width, and 50% stores 0.5.
  zoomBox_->addItem(QStringLiteral("适合宽度"), 0.0);
  for (int z : {50, 75, 100, 125, 150, 200}) zoomBox_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
  bar->addWidget(zoomBox_);
  connect(zoomBox_, &QComboBox::currentIndexChanged, this,
          [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
  bar->addSeparator();
  addAction(QStringLiteral("关闭"), "actClose", [this] { accept(); });

  // Created without a parent; setWidget on the scroll area takes it over. Being resizable, the
  // label fills the viewport and centres the page.
  canvas_ = new QLabel;
  canvas_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(canvas_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(bar);
  lay->addWidget(scroll_, 1);
  // Fit the width to the scroll area as laid out, not as it was before the first show.
  scroll_->installEventFilter(this);
  // The first render uses the size from before the dialog is shown; the resize filter redraws it
  // once the real size is known.
  refresh();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* e) {
  // Only fit-to-width depends on the viewport size; a fixed zoom is not re-rendered on resize.
  if (watched == scroll_ && e->type() == QEvent::Resize && zoom_ <= 0) refresh();
  return QDialog::eventFilter(watched, e);
}

void ReportPreview::showPage(int page) {
  // The page is clamped to the valid range, e.g. page 5 of 3 pages becomes 2. With no pages the
  // upper bound stays 0, so page_ is never negative.
  page_ = qBound(0, page, qMax(0, pageCount() - 1));
  refresh();
  // The view jumps to the top of the page, even when clamping left page_ unchanged.
  scroll_->verticalScrollBar()->setValue(0);
}

QSize ReportPreview::shownPageSize() const {
  // The pixmap carries the device pixel ratio set in refresh, so dividing by it gives the logical
  // size on high-DPI screens too.
  return canvas_->pixmap().deviceIndependentSize().toSize();
}

void ReportPreview::setZoom(double zoom) {
  zoom_ = zoom;
  refresh();
}

void ReportPreview::refresh() {
  pageLabel_->setText(QStringLiteral(" 第 %1 / %2 页 ").arg(page_ + 1).arg(pageCount()));
  // The page label is updated first, so an empty document still shows its count of 0.
  if (doc_.pages.isEmpty()) return;
  const report::PageLayout& pg = doc_.pages[page_];
  double z = zoom_;
  if (z <= 0) {
    // The width without scroll bars less the vertical one: showing or hiding it cannot
    // change the fit and start a loop.
    const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    // 24 pixels are kept as margin, and at least 200 pixels are used even when the viewport is
    // smaller.
    const double avail = qMax(200, scroll_->maximumViewportSize().width() - bar - 24);
    // The page width is treated as millimetres and turned into pixels at 96 per inch. An A4 width
    // of 210 gives about 794 px, and 700 available pixels give z ≈ 0.88; the result is then held
    // between 0.25 and 3.
    z = avail / (pg.size.width() / 25.4 * 96.0);
    z = qBound(0.25, z, 3.0);
  }
  const double ratio = devicePixelRatioF();
  // Rendering at 96 × zoom × ratio physical pixels and then tagging the image with the ratio shows
  // it at its logical size without blurring.
  QImage img = report::renderImage(pg, 96.0 * z * ratio);
  img.setDevicePixelRatio(ratio);
  canvas_->setPixmap(QPixmap::fromImage(img));
}

void ReportPreview::print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title_);
  QPrintDialog dlg(&printer, this);
  dlg.setWindowTitle(QStringLiteral("打印"));
  // The dialog lets the user pick pages 1 to pageCount.
  dlg.setMinMax(1, pageCount());
  if (dlg.exec() != QDialog::Accepted) return;
  // The page selection works on a copy, so the previewed document keeps all its pages.
  report::Document doc = doc_;
  if (printer.printRange() == QPrinter::PageRange) {
    // The user's range is clamped to the document. From 2 to 9 on 3 pages prints pages 2–3, and a
    // range with to < from gives no pages at all.
    const int from = qMax(1, printer.fromPage()), to = qMin(pageCount(), printer.toPage());
    doc.pages = doc_.pages.mid(from - 1, qMax(0, to - from + 1));
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    doc.pages = doc_.pages.mid(page_, 1);
  }
  QString error;
  ui::BusyCursor busy;
  ui::Progress progress(this, QStringLiteral("正在打印"), int(doc.pages.size()), 20);
  const auto step = [&](int done, int) { return progress.step(done); };
  // Printed to a file: written as a saved PDF is, so its text reads right.
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  if (toFile ? !report::writePdf(doc, printer.outputFileName(), title_, &error, step)
             : !report::paintDocument(printer, doc, &error, step)) {
    // The busy state is restored before the warning box appears.
    busy.restore();
    qCWarning(logUi).noquote() << "printing" << title_ << "on" << printer.printerName() << "failed:" << error;
    QMessageBox::warning(this, windowTitle(), QStringLiteral("打印失败：") + error);
  }
}

void ReportPreview::savePdf() {
  const QString path = files::saveFileName(this, QStringLiteral("保存PDF"), title_ + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  QString error;
  // The extension is added only when missing, and is checked without case, so "a.PDF" is kept as
  // it is.
  const QString file = path.endsWith(u".pdf", Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
  ui::BusyCursor busy;
  ui::Progress progress(this, QStringLiteral("正在保存PDF"), int(doc_.pages.size()), 20);
  if (!report::writePdf(doc_, file, title_, &error, [&](int done, int) { return progress.step(done); })) {
    busy.restore();
    qCWarning(logUi).noquote() << "saving" << file << "failed:" << error;
    QMessageBox::warning(this, windowTitle(), QStringLiteral("保存失败：") + error);
  }
}

void ReportPreview::saveImage() {
  const QString path = files::saveFileName(this, QStringLiteral("保存图片"), title_ + QStringLiteral(".png"), QStringLiteral("PNG (*.png)"));
  // A cancelled dialog and an empty document both return without any message.
  if (path.isEmpty() || doc_.pages.isEmpty()) return;
  const QString file = path.endsWith(u".png", Qt::CaseInsensitive) ? path : path + QStringLiteral(".png");
  // Only the current page is saved. It uses a fixed 200 in the same unit refresh passes as 96 ×
  // zoom × ratio, whatever the on-screen zoom is.
  if (!report::renderImage(doc_.pages[page_], 200).save(file)) {
    qCWarning(logUi).noquote() << "saving" << file << "failed";
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("保存失败：不能写入文件“%1”。请换一个位置再保存。").arg(QDir::toNativeSeparators(file)));
  }
}

}  // namespace kelvo

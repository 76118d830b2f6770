/*
 * A chart view that paints an empty note over the chart. While hasData_ is false it also reports
 * that note as its accessible description. It starts with no data.
 */
#include "analysis/ui/ChartView.h"

#include "foundation/ui/EmptyNote.h"

namespace kelvo {

ChartView::ChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  setAccessibleDescription(emptyText());
}

void ChartView::setHasData(bool hasData) {
  // An unchanged value does nothing. A change updates the description and repaints the viewport.
  if (hasData == hasData_) return;
  hasData_ = hasData;
  setAccessibleDescription(emptyText());
  viewport()->update();
}

QString ChartView::emptyText() const { return hasData_ ? QString() : ui::kNoRecords; }

void ChartView::paintEvent(QPaintEvent* e) {
  QChartView::paintEvent(e);
  ui::paintEmptyNote(viewport(), emptyText());
}

void ChartView::resizeEvent(QResizeEvent* e) {
  QChartView::resizeEvent(e);
  // While the view is empty, a resize repaints so the note is drawn again for the new size.
  if (!hasData_) viewport()->update();
}

}  // namespace kelvo

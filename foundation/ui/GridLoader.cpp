#include "foundation/ui/GridLoader.h"

#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo {

GridLoader::GridLoader(DataGrid* grid, Prompt& prompt, HasMore hasMore, Fetch fetch, int firstRows, int batchRows,
                       QObject* parent)
    : QObject(parent),
      grid_(grid),
      prompt_(prompt),
      hasMore_(std::move(hasMore)),
      fetch_(std::move(fetch)),
      firstRows_(firstRows),
      batchRows_(batchRows),
      timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { load(batchRows_); });
  QScrollBar* bar = grid_->view()->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, &GridLoader::loadNearEnd);
  connect(bar, &QScrollBar::rangeChanged, this, &GridLoader::loadNearEnd);
}

void GridLoader::loadNearEnd() {
  if (rest_ != Rest::OnDemand || timer_->isActive() || !hasMore_()) return;
  // The last screenful of rows held is in view (or they do not fill the view).
  const QScrollBar* bar = grid_->view()->verticalScrollBar();
  if (bar->value() < bar->maximum() - bar->pageStep()) return;
  grid_->setReading(true);
  timer_->start(0);
}

bool GridLoader::reading() const { return timer_->isActive(); }

void GridLoader::setPaging(int firstRows, int batchRows) {
  firstRows_ = firstRows;
  batchRows_ = batchRows;
}

void GridLoader::begin(Rest rest) {
  timer_->stop();
  rest_ = rest;
  const bool more = hasMore_();
  if (rest == Rest::OnDemand) {
    // Until the end is read the count under the grid is that of the rows held so far.
    grid_->setFootersPending(more);
    grid_->setReading(false);
    return loadNearEnd();
  }
  grid_->setReading(more);
  if (more) timer_->start(20);  // the first rows are painted before the rest is read
}

void GridLoader::stop() {
  timer_->stop();
  grid_->setReading(false);
  if (rest_ == Rest::OnDemand) grid_->setFootersPending(false);
  rest_ = Rest::Background;
}

void GridLoader::finish() {
  timer_->stop();
  load(-1);
}

void GridLoader::load(int maxRows) {
  if (!hasMore_()) return grid_->setReading(false);
  try {
    grid_->appendData(fetch_(maxRows));
  } catch (const DbError& e) {
    timer_->stop();
    prompt_.dbError(e.text());
    return done();
  }
  if (!hasMore_()) return done();
  if (rest_ == Rest::Background) return timer_->start(0);
  grid_->setReading(false);
  loadNearEnd();  // the rows read may not yet fill the view
}

void GridLoader::done() {
  grid_->setReading(false);
  if (rest_ == Rest::OnDemand) grid_->setFootersPending(false);
  if (onDone) onDone();
}

}  // namespace kelvo

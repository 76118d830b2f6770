#include "foundation/ui/GridLoader.h"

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
}

void GridLoader::setPaging(int firstRows, int batchRows) {
  firstRows_ = firstRows;
  batchRows_ = batchRows;
}

void GridLoader::begin() {
  timer_->stop();
  if (hasMore_()) timer_->start(20);  // the first rows are painted before the rest is read
}

void GridLoader::stop() { timer_->stop(); }

void GridLoader::finish() {
  timer_->stop();
  load(-1);
}

void GridLoader::load(int maxRows) {
  if (!hasMore_()) return;
  try {
    grid_->appendData(fetch_(maxRows));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    if (onDone) onDone();
    return;
  }
  if (hasMore_())
    timer_->start(0);
  else if (onDone)
    onDone();
}

}  // namespace kelvo

#pragma once
#include <QChartView>

namespace kelvo {

// A chart that says "没有记录" in its middle while it has no data to show.
class ChartView : public QChartView {
  Q_OBJECT
public:
  explicit ChartView(QChart* chart, QWidget* parent = nullptr);
  void setHasData(bool hasData);
  // What the empty chart says now; empty while it shows data.
  QString emptyText() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  bool hasData_ = false;
};

}  // namespace kelvo

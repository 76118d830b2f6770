#pragma once
#include <QDialog>

#include "foundation/Report.h"
#include "foundation/ReportRender.h"

class QLabel;
class QScrollArea;
class QComboBox;
class QToolButton;

namespace kelvo {

// The preview of a laid-out report: page navigation, zoom, print to any installed printer,
// save as PDF or picture.
class ReportPreview : public QDialog {
  Q_OBJECT
public:
  ReportPreview(report::Document doc, const QString& title, QWidget* parent = nullptr);

  int pageCount() const { return int(doc_.pages.size()); }
  int currentPage() const { return page_; }  // 0-based
  void showPage(int page);
  double zoom() const { return zoom_; }
  void setZoom(double zoom);  // 1.0 = 100 %; 0 = fit the width
  // The page as drawn now, in device-independent pixels.
  QSize shownPageSize() const;

  void print();
  void savePdf();
  void saveImage();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void refresh();
  report::Document doc_;
  QString title_;
  int page_ = 0;
  double zoom_ = 0;
  QLabel* pageLabel_;
  QLabel* canvas_;
  QScrollArea* scroll_;
  QComboBox* zoomBox_;
};

}  // namespace kelvo

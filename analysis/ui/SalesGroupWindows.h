#pragma once
#include <QDialog>

#include "analysis/SalesGroups.h"
#include "analysis/ui/SalesWindows.h"

class QChart;
class QBarSeries;
class QBarSet;
class QDateEdit;
class QLineEdit;
class QComboBox;

namespace kelvo {

class ChartView;

// "前台销售分组报表": totals per group kind; the data type and the kind refresh at once.
class TFormQTXSFZ : public SalesQueryWindow {
  Q_OBJECT
public:
  TFormQTXSFZ(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  QComboBox* cbb_lx;
  // "详细": the goods of the current group, shown by `showDetail` (modal by default).
  void detail();
  std::function<void(QDialog&)> showDetail;

protected:
  QHash<QString, QVariant> values() const override;
  // The first showing groups the current sales of the days shown, as a click on "当前&D" does.
  void showEvent(QShowEvent* e) override;

private:
  bool shownOnce_ = false;
};

// "销售分组明细"
class TFormXSFZMX : public QDialog {
  Q_OBJECT
public:
  TFormXSFZMX(const RowSet& rows, QWidget* parent = nullptr);
  DataGrid* grid;
};

// "前台销售日报表"
QueryWindow* newSalesDailyReportWindow(Session& session, Prompt& prompt);

// "前台时段销售图": sales count (blue) and amount (red) per hour.
class TFormSDXST : public QWidget {
  Q_OBJECT
public:
  TFormSDXST(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void refresh();
  void save();                         // "图表另存": asks for a file
  bool saveTo(const QString& path);    // .png, else .bmp appended
  const QList<HourSales>& bars() const { return bars_; }

  QDateEdit* dtp1;
  QDateEdit* dtp2;
  QLineEdit* edt1;
  QComboBox* cbb_shop = nullptr;  // at a chain's head office
  QRadioButton* rb_current;
  QRadioButton* rb_history;
  ChartView* cht1;  // says "没有记录" without a sale in the hours asked

private:
  Session& session_;
  Prompt& prompt_;
  QList<HourSales> bars_;
};

}  // namespace kelvo

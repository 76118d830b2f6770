#pragma once
#include <QDialog>
#include <functional>
#include <optional>

#include "foundation/Report.h"

class QTreeWidget;
class QTreeWidgetItem;
class QFormLayout;
class QLabel;
class QComboBox;
class QSpinBox;
class QScrollArea;
class QTimer;
class QWidget;

namespace kelvo {

// The template designer: bands, objects, table columns and page setup on the left, their
// properties in the middle, a live preview on sample or real data on the right. Only
// "保存" hands the template to the save handler; closing otherwise leaves it as stored.
class ReportDesigner : public QDialog {
  Q_OBJECT
public:
  using SaveHandler = std::function<bool(const QByteArray&)>;
  ReportDesigner(report::Template t, const QString& reportName, SaveHandler saveHandler, QWidget* parent = nullptr);

  // Data to preview with besides the made-up sample (the latest bill, the first goods...).
  void setRealData(std::optional<report::ReportData> data);
  void setSampleData(report::ReportData data);

  const report::Template& currentTemplate() const { return t_; }
  report::Template& editTemplate() { return t_; }
  bool isModified() const { return modified_; }
  void markModified();  // after a change: re-renders the preview
  bool save();
  // Replaces the whole template from its JSON text; false with the reason when unreadable.
  bool setSource(const QByteArray& json, QString* error = nullptr);

  // Structure edits (also used by the tool bar).
  void addBand(report::Band::Type type);
  void addObject(report::Object::Type type);
  void addColumn();
  void removeSelected();
  void moveSelected(int delta);
  void select(int band, int object = -1, int column = -1);  // -1,-1,-1 selects the page

  int previewPageCount() const;

protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void reject() override;

private:
  struct Sel {
    int band = -1;
    int object = -1;
    int column = -1;
  };
  Sel selection() const;
  void rebuildTree(int band = -1, int object = -1, int column = -1);
  void showProperties();
  void pageProperties(QFormLayout* f);
  void bandProperties(QFormLayout* f, int b);
  void objectProperties(QFormLayout* f, int b, int o);
  void columnProperties(QFormLayout* f, int b, int c);
  void renderPreview();
  void editSource();
  QStringList dataFields() const;
  const report::ReportData& previewData() const;
  int targetBand();
  bool askToKeepChanges();

  report::Template t_;
  QString name_;
  SaveHandler save_;
  bool modified_ = false;
  bool closing_ = false;
  report::ReportData sample_;
  std::optional<report::ReportData> real_;
  QTreeWidget* tree_;
  QWidget* propsHost_;
  QLabel* preview_;
  QScrollArea* previewScroll_;
  QComboBox* dataBox_;
  QSpinBox* pageBox_;
  QLabel* pagesLabel_;
  QTimer* renderTimer_;
};

}  // namespace kelvo

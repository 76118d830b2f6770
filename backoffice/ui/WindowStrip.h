#pragma once
#include <QColor>
#include <QFrame>
#include <QPointer>

class QHBoxLayout;
class QMdiSubWindow;
class QLabel;
class QScrollArea;
class QToolButton;

namespace kelvo::backoffice {

// One tab of the strip: the child window's caption and a close icon.
class WindowTab : public QFrame {
  Q_OBJECT
public:
  WindowTab(QMdiSubWindow* window, const QString& name, const QString& caption, QWidget* parent);
  QMdiSubWindow* window() const { return window_; }
  QString caption() const;
  void setHighlighted(bool on);
  bool isHighlighted() const { return highlighted_; }
  QToolButton* closeButton() const { return close_; }

signals:
  void clicked(WindowTab* tab);
  void closeRequested(WindowTab* tab);

protected:
  void mousePressEvent(QMouseEvent* e) override;

private:
  QPointer<QMdiSubWindow> window_;
  QLabel* label_;
  QToolButton* close_;
  bool highlighted_ = false;
};

// pnl1: one tab per open child window. Clicking a tab brings its window to the front; the
// icon closes it; a closed window takes its tab with it. More tabs than room: the strip
// scrolls (arrows at its ends, the current tab kept in view) instead of widening the frame.
class WindowStrip : public QFrame {
  Q_OBJECT
public:
  // Delphi colour 56789 ($0000DDD5, stored blue-green-red): red D5, green DD, blue 00.
  static inline const QColor kHighlight = QColor(0xD5, 0xDD, 0x00);
  static constexpr int kTabWidth = 150;

  explicit WindowStrip(QWidget* parent = nullptr);
  // name: the child window's component name; the tab is called "p" + name.
  void add(QMdiSubWindow* window, const QString& name);
  void remove(const QString& name);
  void highlight(QMdiSubWindow* window);  // the others get the frame's colour
  QList<WindowTab*> tabs() const;
  WindowTab* tabOf(QMdiSubWindow* window) const;

  QToolButton* scrollLeft() const { return left_; }
  QToolButton* scrollRight() const { return right_; }
  bool isInView(WindowTab* tab) const;  // wholly visible in the strip

signals:
  void activateRequested(QMdiSubWindow* window);

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void updateArrows();
  void scrollBy(int dx);

  QScrollArea* scroll_;
  QWidget* host_;
  QHBoxLayout* layout_;
  QToolButton *left_, *right_;
};

}  // namespace kelvo::backoffice

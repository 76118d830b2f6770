/*
 * Keeps a strip of fixed-width tabs, one per MDI child window, inside a horizontally scrolling
 * area with an arrow button at each end. Each tab is a direct child of host_ and is placed in
 * layout_ ahead of a trailing stretch. The strip finds tabs through findChildren, or by the object
 * name "p" + name. add wires three things: a tab click to highlight and activateRequested, the
 * close icon to closing the window, and the window's destruction to remove. highlight recolours
 * every tab and defers the scroll to the next event-loop turn, after layout.
 */
#include "backoffice/ui/WindowStrip.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::backoffice {

WindowTab::WindowTab(QMdiSubWindow* window, const QString& name, const QString& caption, QWidget* parent)
    : QFrame(parent), window_(window) {
  // The "p" + name object name is the key remove looks the tab up by, and the selector
  // setHighlighted's style sheet uses.
  setObjectName(QStringLiteral("p") + name);
  setFixedWidth(WindowStrip::kTabWidth);
  setFixedHeight(22);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  label_ = new QLabel(caption, this);
  // The label covers x 6 to 128 and the close icon 130 to 146, both inside the 150-pixel tab.
  label_->setGeometry(6, 0, 122, 22);
  label_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setAutoRaise(true);
  close_->setIcon(QIcon(programFile(QStringLiteral("pic/FormClose.png"))));
  close_->setIconSize(QSize(16, 16));
  close_->setGeometry(130, 2, 16, 16);
  close_->setToolTip(QStringLiteral("关闭"));
  // The tab only reports the request; the strip's handler decides what closing means.
  connect(close_, &QToolButton::clicked, this, [this] { emit closeRequested(this); });
}

QString WindowTab::caption() const { return label_->text(); }

void WindowTab::setHighlighted(bool on) {
  highlighted_ = on;
  // The base palette comes from the parent, so an unhighlighted tab falls back to the host's
  // colours instead of keeping the highlight.
  QPalette pal = parentWidget() ? parentWidget()->palette() : palette();
  if (on) pal.setColor(QPalette::Window, WindowStrip::kHighlight);
  setPalette(pal);
  // Style sheets of a skin would override the palette: say it there as well.
  setStyleSheet(on ? QStringLiteral("#%1 { background: %2; }").arg(objectName(), WindowStrip::kHighlight.name())
                   : QString());
}

void WindowTab::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked(this);
  QFrame::mousePressEvent(e);
}

WindowStrip::WindowStrip(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pnl1"));
  // dx is plus or minus kTabWidth, so each click, and each auto-repeat while held, scrolls by one
  // tab. The buttons stay hidden until updateArrows finds an overflow.
  auto arrow = [this](const char* name, Qt::ArrowType type, int dx) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(type);
    b->setAutoRaise(true);
    b->setAutoRepeat(true);
    b->setFixedSize(20, 22);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(QStringLiteral("滚动窗口列表"));
    b->hide();
    connect(b, &QToolButton::clicked, this, [this, dx] { scrollBy(dx); });
    return b;
  };
  left_ = arrow("btn_stripLeft", Qt::LeftArrow, -kTabWidth);
  right_ = arrow("btn_stripRight", Qt::RightArrow, kTabWidth);
  // host_ is created without a parent; setWidget below reparents it into the scroll area, which
  // then owns it.
  host_ = new QWidget;
  host_->setObjectName(QStringLiteral("pnl1_tabs"));
  layout_ = new QHBoxLayout(host_);
  layout_->setContentsMargins(2, 1, 2, 1);
  layout_->setSpacing(2);
  // The stretch stays last so tabs pack to the left; add inserts each new tab at count() - 1, just
  // before it.
  layout_->addStretch(1);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // With the scroll bars hidden, scrolling comes only from the arrows and ensureWidgetVisible,
  // which still move the hidden horizontal bar's value.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(host_);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(left_);
  outer->addWidget(scroll_, 1);
  outer->addWidget(right_);
  setFixedHeight(26);
}

// Direct children only: a removed tab has been unparented, so it drops out of this list at once.
QList<WindowTab*> WindowStrip::tabs() const { return host_->findChildren<WindowTab*>(Qt::FindDirectChildrenOnly); }

bool WindowStrip::isInView(WindowTab* tab) const {
  if (!tab || !tab->isVisible()) return false;
  // The tab's origin is mapped into viewport coordinates; contains needs the whole rectangle
  // inside, so a partly clipped tab counts as out of view.
  const QRect r(tab->mapTo(scroll_->viewport(), QPoint(0, 0)), tab->size());
  return scroll_->viewport()->rect().contains(r);
}

void WindowStrip::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  updateArrows();
}

void WindowStrip::updateArrows() {
  // For example, five 150-pixel tabs need at least 750 pixels, so a 700-pixel strip shows both
  // arrows.
  const bool overflow = host_->minimumSizeHint().width() > width();

  left_->setVisible(overflow);
  right_->setVisible(overflow);
}

void WindowStrip::scrollBy(int dx) {
  QScrollBar* bar = scroll_->horizontalScrollBar();
  // QScrollBar clamps the value to its range, so repeated clicks stop at either end.
  bar->setValue(bar->value() + dx);
}

WindowTab* WindowStrip::tabOf(QMdiSubWindow* window) const {
  for (WindowTab* t : tabs())
    if (t->window() == window) return t;
  return nullptr;
}

void WindowStrip::add(QMdiSubWindow* window, const QString& name) {
  // Adding a window that already has a tab does nothing.
  if (tabOf(window)) return;
  auto* tab = new WindowTab(window, name, window->windowTitle(), host_);
  layout_->insertWidget(layout_->count() - 1, tab);
  tab->show();  // counted by the strip's layout at once, not after the next event
  connect(tab, &WindowTab::clicked, this, [this](WindowTab* t) {
    highlight(t->window());
    // window_ is a QPointer, so it reads null once the window is destroyed, and the tab then asks
    // for nothing.
    if (t->window()) emit activateRequested(t->window());
  });
  connect(tab, &WindowTab::closeRequested, this, [](WindowTab* t) {
    if (t->window()) t->window()->close();
  });
  // Removal goes by the name captured here. When the window is destroyed, whichever tab then
  // carries "p" + name is taken out.
  connect(window, &QObject::destroyed, this, [this, name] { remove(name); });
  highlight(window);
}

void WindowStrip::remove(const QString& name) {
  if (auto* tab = host_->findChild<WindowTab*>(QStringLiteral("p") + name, Qt::FindDirectChildrenOnly)) {
    // Out of the strip at once: a window of that name may open again before the deletion.
    tab->hide();
    // Unparenting makes tabs(), tabOf() and findChild stop seeing the tab now; deleteLater frees
    // it once control returns to the event loop.
    tab->setParent(nullptr);
    tab->deleteLater();
  }
  updateArrows();
}

void WindowStrip::highlight(QMdiSubWindow* window) {
  // A null window leaves every tab unhighlighted.
  for (WindowTab* t : tabs()) t->setHighlighted(window && t->window() == window);
  updateArrows();
  // The current window's tab in view, once the strip has laid the new tab out.
  if (WindowTab* t = tabOf(window)) {
    // The QPointer lets the deferred call skip a tab deleted before it runs.
    QPointer<WindowTab> tab(t);
    // A zero-delay timer runs after pending layout work, so the arrows are checked again and the
    // tab is scrolled to with its final geometry.
    QTimer::singleShot(0, this, [this, tab] {
      updateArrows();
      if (tab) scroll_->ensureWidgetVisible(tab, 0, 0);
    });
  }
}

}  // namespace kelvo::backoffice

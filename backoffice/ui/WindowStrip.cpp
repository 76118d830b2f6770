#include "backoffice/ui/WindowStrip.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QToolButton>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::backoffice {

WindowTab::WindowTab(QMdiSubWindow* window, const QString& name, const QString& caption, QWidget* parent)
    : QFrame(parent), window_(window) {
  setObjectName(QStringLiteral("p") + name);
  setFixedWidth(WindowStrip::kTabWidth);
  setFixedHeight(22);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  label_ = new QLabel(caption, this);
  label_->setGeometry(6, 0, 122, 22);
  label_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setAutoRaise(true);
  close_->setIcon(QIcon(programFile(QStringLiteral("pic/FormClose.png"))));
  close_->setIconSize(QSize(16, 16));
  close_->setGeometry(130, 2, 16, 16);
  close_->setToolTip(QStringLiteral("关闭"));
  connect(close_, &QToolButton::clicked, this, [this] { emit closeRequested(this); });
}

QString WindowTab::caption() const { return label_->text(); }

void WindowTab::setHighlighted(bool on) {
  highlighted_ = on;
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
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(2, 1, 2, 1);
  layout_->setSpacing(2);
  layout_->addStretch(1);
  setFixedHeight(26);
}

QList<WindowTab*> WindowStrip::tabs() const { return findChildren<WindowTab*>(Qt::FindDirectChildrenOnly); }

WindowTab* WindowStrip::tabOf(QMdiSubWindow* window) const {
  for (WindowTab* t : tabs())
    if (t->window() == window) return t;
  return nullptr;
}

void WindowStrip::add(QMdiSubWindow* window, const QString& name) {
  if (tabOf(window)) return;
  auto* tab = new WindowTab(window, name, window->windowTitle(), this);
  layout_->insertWidget(layout_->count() - 1, tab);
  connect(tab, &WindowTab::clicked, this, [this](WindowTab* t) {
    highlight(t->window());
    if (t->window()) emit activateRequested(t->window());
  });
  connect(tab, &WindowTab::closeRequested, this, [](WindowTab* t) {
    if (t->window()) t->window()->close();
  });
  connect(window, &QObject::destroyed, this, [this, name] { remove(name); });
  highlight(window);
}

void WindowStrip::remove(const QString& name) {
  if (auto* tab = findChild<WindowTab*>(QStringLiteral("p") + name, Qt::FindDirectChildrenOnly)) {
    // Out of the strip at once: a window of that name may open again before the deletion.
    tab->hide();
    tab->setParent(nullptr);
    tab->deleteLater();
  }
}

void WindowStrip::highlight(QMdiSubWindow* window) {
  for (WindowTab* t : tabs()) t->setHighlighted(window && t->window() == window);
}

}  // namespace kelvo::backoffice

/*
 * Builds a navigation panel: a left column of selector buttons, one per entry of a static page
 * table, beside a stack of pages that each hold a row of large picture buttons separated by
 * arrows. Each picture button is tied to the QAction that the lookup returns for its action name.
 * The button follows that action's enabled state and triggers it when clicked. Buttons whose
 * action the lookup does not return are left out, a selector whose page ended up empty is hidden,
 * and each time the panel is shown it opens on the first visible selector's page.
 */
#include "backoffice/ui/TFormDAOHANG.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::backoffice {
namespace {

// One picture button: its object name, its caption, the action name handed to the lookup, and its
// picture path.
struct NavButton {
  const char* name;
  const char* caption;
  const char* action;
  const char* picture;
};
// One page: its selector's object name, the caption used both as the page title and as the
// selector text, the selector's picture, and its buttons in flow order.
struct NavPage {
  const char* selector;
  const char* caption;
  const char* picture;
  QList<NavButton> buttons;
};

// Built once, on the first call, as a function-local static. Captions are read as UTF-8; names,
// action names and picture paths are read as Latin-1.
const QList<NavPage>& navPages() {
  static const QList<NavPage> pages{
      {"btn_JHGL", "进货管理", "pic/dh_jhgl.png",
       {{"btn_vendor", "供应商", "actVENDOR", "pic/vendor.png"},
        {"btn_spzl", "商品资料", "actSPZL", "pic/spzl.png"},
        {"btn_cgjh", "采购进货", "actCGJH", "pic/dh_cgjh.png"},
        {"btn_cgth", "采购退货", "actCGTH", "pic/dh_cgth.png"},
        {"btn_cgfk", "采购付款", "actCGFK", "pic/dh_cgfk.png"}}},
      {"btn_PFGL", "批发管理", "pic/dh_pfgl.png",
       {{"btn_client", "客户", "actCLIENT", "pic/client.png"},
        {"btn_pfch", "批发出货", "actPFCH", "pic/dh_pfch.png"},
        {"btn_pfsk", "批发收款", "actPFSK", "pic/dh_pfsk.png"},
        {"btn_pfth", "批发退货", "actPFTH", "pic/dh_pfth.png"}}},
      {"btn_KCGL", "库存管理", "pic/dh_kcgl.png",
       {{"btn_ckzl", "仓库资料", "actCKZL", "pic/dh_ckzl.png"},
        {"btn_stock", "库存查询", "actSTOCK", "pic/stock.png"},
        {"btn_ckdb", "仓库调拨", "actDBGL", "pic/dh_ckdb.png"}}},
      {"btn_xtsz", "系统设置", "pic/dh_xtsz.png",
       {{"btn_pwd", "密码修改", "N13", "pic/dh_pwd.png"},
        {"btn_set", "系统设置", "actSYSSET", "pic/dh_set.png"},
        {"btn_backup", "数据备份", "actDATABACK", "pic/dh_backup.png"}}},
  };
  return pages;
}

// The picture path goes through programFile. The minimum width is the icon size plus 40, so a
// 64-pixel icon gives 104 pixels, which leaves room for the caption under it.
QToolButton* pictureButton(const QString& name, const QString& caption, const QString& picture, int size,
                           QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setIcon(QIcon(programFile(picture)));
  b->setIconSize(QSize(size, size));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setMinimumWidth(size + 40);
  return b;
}

}  // namespace

TFormDAOHANG::TFormDAOHANG(ActionLookup actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TFormDAOHANG"));
  setWindowTitle(QStringLiteral("导航"));
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pgc1"));
  pages_->setFrameShape(QFrame::StyledPanel);
  pages_->setAutoFillBackground(true);
  pages_->setBackgroundRole(QPalette::Base);
  auto* column = new QVBoxLayout;
  column->setSpacing(12);

  for (const NavPage& p : navPages()) {
    auto* page = new QWidget(pages_);
    auto* title = new QLabel(QString::fromUtf8(p.caption), page);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    title->setFont(f);
    auto* row = new QHBoxLayout;
    row->addStretch();
    int shown = 0;
    for (const NavButton& nb : p.buttons) {
      // With an empty lookup function no action is found, so every page stays empty and every
      // selector is hidden.
      QAction* a = actions ? actions(QString::fromLatin1(nb.action)) : nullptr;
      if (!a) continue;
      // The arrow goes before every placed button except the first, so three buttons get two
      // arrows. Skipped buttons do not count.
      if (shown++ > 0) {
        // Decorative: the arrow between two steps of the flow.
        auto* arrow = pictureButton(QString(), QString(), QStringLiteral("pic/dh_arrow.png"), 32, page);
        // Disabled so that the decorative arrow takes no clicks.
        arrow->setEnabled(false);
        row->addWidget(arrow);
      }
      auto* b = pictureButton(QString::fromLatin1(nb.name), QString::fromUtf8(nb.caption),
                              QString::fromLatin1(nb.picture), 64, page);
      b->setEnabled(a->isEnabled());
      // Keeps the button in step with later changes to the action. Because b is the connection's
      // context, the link ends when the button is destroyed.
      connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
      connect(b, &QToolButton::clicked, a, [a] {
        // The enabled state is checked again at the click, in case the two have drifted apart.
        if (a->isEnabled()) a->trigger();
      });
      row->addWidget(b);
    }
    row->addStretch();
    auto* v = new QVBoxLayout(page);
    v->addSpacing(30);
    v->addWidget(title, 0, Qt::AlignHCenter);
    v->addSpacing(40);
    v->addLayout(row);
    v->addStretch();
    pages_->addWidget(page);

    auto* sel = pictureButton(QString::fromLatin1(p.selector), QString::fromUtf8(p.caption),
                              QString::fromLatin1(p.picture), 48, this);
    sel->setCheckable(true);
    // Auto-exclusive applies among checkable sibling buttons. All selectors share this widget as
    // parent, so only one of them is checked at a time.
    sel->setAutoExclusive(true);
    sel->setVisible(shown > 0);  // no page of buttons that do not exist yet
    // The index of the page just added. It is captured by value so that each selector opens its
    // own page.
    const int index = pages_->count() - 1;
    connect(sel, &QToolButton::clicked, this, [this, index] { selectPage(index); });
    column->addWidget(sel);
    selectors_ << sel;
  }
  column->addStretch();

  auto* left = new QFrame(this);
  left->setObjectName(QStringLiteral("pnl_left"));
  left->setFrameShape(QFrame::StyledPanel);
  left->setLayout(column);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(left);
  layout->addWidget(pages_, 1);
}

// Searches the whole widget tree by object name and returns null when nothing matches. The arrows
// have empty names.
QToolButton* TFormDAOHANG::button(const QString& name) const { return findChild<QToolButton*>(name); }

void TFormDAOHANG::selectPage(int page) {
  pages_->setCurrentIndex(page);
  // The selector is checked only when the index names one. The stack and the selector list grow
  // together, so their indexes match.
  if (page >= 0 && page < selectors_.size()) selectors_[page]->setChecked(true);
}

// Every show, not only the first, resets the view to the first visible selector. When every
// selector is hidden, no page is chosen here.
void TFormDAOHANG::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  for (int i = 0; i < selectors_.size(); ++i)
    if (!selectors_[i]->isHidden()) {
      selectPage(i);
      break;
    }
}

}  // namespace kelvo::backoffice

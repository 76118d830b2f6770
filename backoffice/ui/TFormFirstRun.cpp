/*
 * A first-run wizard. It builds all five pages but keeps in shown_, in a fixed order, only those
 * the given needs call for. The setting steps are checked one at a time through FirstRun and
 * stored together by one save after the last of them. When the catalogue is empty, an import page
 * follows that can no longer go back. runFirstRun decides whether the wizard is needed at all, and
 * whether this user may run it.
 */
#include "backoffice/ui/TFormFirstRun.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/AppConfig.h"
#include "foundation/Product.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "masterdata/ui/TFormImportGoods.h"

namespace kelvo::backoffice {
namespace {

// A word-wrapped label for the explanatory text at the top of each page.
QLabel* note(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// Gives each field an object name, so that it can be found by that name.
QLineEdit* edit(const char* name, QWidget* parent, const QString& text = {}) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

}  // namespace

TFormFirstRun::TFormFirstRun(Session& session, AppConfig& config, Prompt& prompt,
                             const FirstRunNeeds& needs, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompt_(prompt),
      logic_(session, config, prompt),
      needs_(needs) {
  setObjectName(QStringLiteral("TFormFirstRun"));
  setWindowTitle(QStringLiteral("首次设置"));

  auto* title = new QLabel(QStringLiteral("欢迎使用 %1").arg(product::kName), this);
  QFont f = title->font();
  f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  title->setFont(f);
  lbl_step = new QLabel(this);
  lbl_step->setObjectName(QStringLiteral("lbl_step"));
  pages_ = new QStackedWidget(this);

  // Each page holds its note, an empty form and a stretch. The object name is the step's identity
  // in steps(), checkPage and showPage. The stepName property supplies the step label. The pair
  // returned lets the caller fill the form.
  auto page = [this](const char* name, const QString& stepName, const QString& text) {
    auto* w = new QWidget(pages_);
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty("stepName", stepName);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(note(text, w));
    auto* form = new QFormLayout;
    v->addLayout(form);
    v->addStretch();
    pages_->addWidget(w);
    return std::make_pair(w, form);
  };

  auto [shop, shopForm] = page("page_shop", QStringLiteral("店名"),
                               QStringLiteral("本店的名称印在小票和单据上，收银界面也显示它。"));
  edt_shopName = edit("edt_shopName", shop);
  shopForm->addRow(QStringLiteral("店名(&M)："), edt_shopName);

  auto [warehouse, warehouseForm] =
      page("page_warehouse", QStringLiteral("第一个仓库"),
           QStringLiteral("进货、销售和库存都记在仓库上：先建本店的第一个仓库（门店或总仓），"
                          "以后可在“基本资料”→“仓库资料”中增加。收银机在它的“系统设置(5)”"
                          "中选择从哪个仓库销售。"));
  // The suggestions are asked for once. They prefill the warehouse number and the machine number.
  const FirstRun::Suggestions offered = logic_.suggestions();
  edt_ckid = edit("edt_ckid", warehouse, offered.warehouseId);
  edt_ckname = edit("edt_ckname", warehouse, QStringLiteral("门店"));
  warehouseForm->addRow(QStringLiteral("仓库编号(&C)："), edt_ckid);
  warehouseForm->addRow(QStringLiteral("仓库名称(&N)："), edt_ckname);

  auto [machine, machineForm] =
      page("page_machine", QStringLiteral("本机机器号"),
           QStringLiteral("机器号是这台电脑在本店的编号，是单据号的一部分：本店每台电脑"
                          "（后台和收银机）的机器号都不能相同。以后可在“系统设置”中修改。"));
  edt_machine = edit("edt_machine", machine, offered.machine);
  // For a chain shop, an extra note goes in at layout index 1, under the page's own note and above
  // its form. The cast holds because the page lambda gave every page a QVBoxLayout.
  if (offered.chainShop)
    for (QWidget* p : {warehouse, machine})
      static_cast<QVBoxLayout*>(p->layout())
          ->insertWidget(1, note(QStringLiteral("本店是连锁门店：仓库编号和机器号在整个连锁（总部和各门店）"
                                                "中都不能相同，建议用已填好的编号（以本店编号开头）。"),
                                 p));
  machineForm->addRow(QStringLiteral("本机机器号(&J)："), edt_machine);

  auto [password, passwordForm] =
      page("page_password", QStringLiteral("管理员密码"),
           QStringLiteral("管理员 ADMIN 现在的密码是初始密码 %1，谁都知道它：请先换一个只有"
                          "管理员知道的新密码（至少 6 位），输入两次。")
               .arg(config.initialPassword()));
  edt_pwd = edit("edt_pwd", password);
  edt_pwd2 = edit("edt_pwd2", password);
  for (QLineEdit* e : {edt_pwd, edt_pwd2}) e->setEchoMode(QLineEdit::Password);
  passwordForm->addRow(QStringLiteral("新密码(&P)："), edt_pwd);
  passwordForm->addRow(QStringLiteral("再输一次(&R)："), edt_pwd2);

  auto [import, importForm] =
      page("page_import", QStringLiteral("导入商品"),
           QStringLiteral("设置已保存。本店还没有商品资料：可以现在从表格文件（.xlsx 或 .csv）"
                          "导入商品，也可以以后在“商品资料”中按“导入商品”。"));
  btn_importGoods = new QPushButton(QStringLiteral("导入商品(&I)…"), import);
  btn_importGoods->setObjectName(QStringLiteral("btn_importGoods"));
  importForm->addRow(btn_importGoods);
  connect(btn_importGoods, &QPushButton::clicked, this, &TFormFirstRun::openImport);

  // The order is fixed as shop, warehouse, machine, password, import, so the import page, when
  // present, is always last.
  if (needs_.shopName) shown_ << shop;
  if (needs_.warehouse) shown_ << warehouse;
  if (needs_.machine) shown_ << machine;
  if (needs_.adminPassword) shown_ << password;
  if (needs_.noGoods) shown_ << import;

  btn_back = new QPushButton(QStringLiteral("上一步(&B)"), this);
  btn_back->setObjectName(QStringLiteral("btn_back"));
  btn_next = new QPushButton(QStringLiteral("下一步(&X)"), this);
  btn_next->setObjectName(QStringLiteral("btn_next"));
  btn_cancel = new QPushButton(QStringLiteral("退出(&Q)"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // Enter is the fields' own: it moves to the next field, and from the last one goes on.
  for (QPushButton* b : {btn_back, btn_next, btn_cancel, btn_importGoods}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(btn_back, &QPushButton::clicked, this, &TFormFirstRun::back);
  connect(btn_next, &QPushButton::clicked, this, &TFormFirstRun::next);
  connect(btn_cancel, &QPushButton::clicked, this, &TFormFirstRun::reject);
  // The Enter chains for each page. In the warehouse page, Enter in the number moves to the name,
  // and Enter in the name calls next(). The import page has no fields and so no chain.
  const QList<QList<QLineEdit*>> chains{
      {edt_shopName}, {edt_ckid, edt_ckname}, {edt_machine}, {edt_pwd, edt_pwd2}};
  for (const auto& chain : chains)
    for (qsizetype i = 0; i < chain.size(); ++i) {
      QLineEdit* following = i + 1 < chain.size() ? chain[i + 1] : nullptr;
      connect(chain[i], &QLineEdit::returnPressed, this, [this, following] {
        if (following)
          following->setFocus();
        else
          next();
      });
    }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_cancel);
  buttons->addStretch();
  buttons->addWidget(btn_back);
  buttons->addWidget(btn_next);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(lbl_step);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  resize(560, 340);
  // When no page is needed, showPage returns at once, and next() accepts on its first call.
  showPage(0);
}

QStringList TFormFirstRun::steps() const {
  QStringList names;
  for (QWidget* w : shown_) names << w->objectName();
  return names;
}

QString TFormFirstRun::currentStep() const {
  return pages_->currentWidget()->objectName();
}

// The fields are always read in this order, whether or not their page is shown.
FirstRunValues TFormFirstRun::values() const {
  return {edt_shopName->text(), edt_ckid->text(), edt_ckname->text(),
          edt_machine->text(),  edt_pwd->text(),  edt_pwd2->text()};
}

// Example: with all five pages, settingSteps is 4. Index 3 (the password) reads "第 4 步，共 4 步" with
// "下一步", because the import follows. Index 4 reads "最后：导入商品" with "完成". Without the import, the
// last setting step shows "完成".
void TFormFirstRun::showPage(int index) {
  if (shown_.isEmpty()) return;
  current_ = index;
  QWidget* page = shown_[index];
  pages_->setCurrentWidget(page);
  const bool importing = page->objectName() == u"page_import";
  // The steps before the import are stored together; the import page comes after them.
  const int settingSteps = int(shown_.size()) - (needs_.noGoods ? 1 : 0);
  lbl_step->setText(importing ? QStringLiteral("最后：导入商品")
                              : QStringLiteral("第 %1 步，共 %2 步：%3")
                                    .arg(index + 1)
                                    .arg(settingSteps)
                                    .arg(page->property("stepName").toString()));
  const bool lastSetting = index == settingSteps - 1;
  btn_next->setText(importing || (lastSetting && !needs_.noGoods) ? QStringLiteral("完成(&F)")
                                                                  : QStringLiteral("下一步(&X)"));
  // Back is off on the first step, and on the import page because the settings are already stored
  // by then.
  btn_back->setEnabled(index > 0 && !importing);
  btn_cancel->setVisible(!importing);
  // Focuses and selects the page's first line edit. The import page has none, so its button gets
  // the focus instead.
  if (auto* first = page->findChild<QLineEdit*>()) {
    first->setFocus();
    first->selectAll();
  } else {
    btn_importGoods->setFocus();
  }
}

// Pages without a check here, such as the import page, always pass. A failed password check clears
// both fields, so both must be typed again.
bool TFormFirstRun::checkPage(const QString& page) {
  const FirstRunValues v = values();
  if (page == u"page_shop") return logic_.checkShopName(v);
  if (page == u"page_warehouse") return logic_.checkWarehouse(v);
  if (page == u"page_machine") return logic_.checkMachine(v);
  if (page == u"page_password") {
    if (logic_.checkPassword(v)) return true;
    edt_pwd->clear();
    edt_pwd2->clear();
    return false;
  }
  return true;
}

// Reaching the import page means everything is stored, so next() only accepts there. A failed
// check re-shows the same page, which focuses its first field. A failed save leaves the wizard on
// the last setting step with nothing marked as saved.
void TFormFirstRun::next() {
  if (shown_.isEmpty()) return accept();
  const QString page = currentStep();
  if (page == u"page_import") return accept();
  if (!checkPage(page)) {
    showPage(current_);
    return;
  }
  const int settingSteps = int(shown_.size()) - (needs_.noGoods ? 1 : 0);
  if (current_ + 1 < settingSteps) return showPage(current_ + 1);
  if (!logic_.save(values(), needs_)) return;
  saved_ = true;
  if (needs_.noGoods)
    showPage(current_ + 1);
  else
    accept();
}

void TFormFirstRun::back() {
  // Back never leaves the import page, whichever way it is reached.
  if (current_ > 0 && currentStep() != u"page_import") showPage(current_ - 1);
}

// Escape and the "退出" button both arrive here.
void TFormFirstRun::reject() {
  // Once stored, leaving the import page is finishing.
  if (saved_) return accept();
  // Before anything is stored, leaving needs the user to confirm the quit question. Otherwise the
  // dialog stays open.
  if (prompt_.confirm(FirstRun::kQuitQuestion)) QDialog::reject();
}

// Runs the goods import as a modal dialog. Its result is not used, and the wizard stays on the
// import page afterwards.
void TFormFirstRun::openImport() {
  TFormImportGoods dlg(session_, prompt_, this);
  dlg.exec();
}

// Returns true when nothing is missing, and also when the user may not run the set-up, after
// telling them what is missing. Otherwise it returns whether the wizard ended accepted.
bool runFirstRun(Session& session, AppConfig& config, Prompt& prompt, QWidget* parent) {
  FirstRun logic(session, config, prompt);
  const FirstRunNeeds needs = logic.check();
  if (!needs.any()) return true;
  if (!logic.mayRun()) {
    prompt.inform(FirstRun::kNotAdmin.arg(needs.missing()));
    return true;
  }
  TFormFirstRun dlg(session, config, prompt, needs, parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace kelvo::backoffice

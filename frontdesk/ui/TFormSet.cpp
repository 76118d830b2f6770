/*
 * A settings dialog for the till: it reads the stored till settings once when built, shows them in
 * editable widgets, and on 确定 writes them back, then stores the shop-wide kxsk parameter, then
 * turns the skin on or off before closing. Database errors while building are reported but the
 * dialog still opens with whatever it could fill. 取消 discards every edit, since nothing is written
 * before save. The two receipt buttons work on the program's report folder: one downloads the sale
 * receipt template there, the other opens a chosen template file in the designer and writes it
 * back in place.
 */
#include "frontdesk/ui/TFormSet.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Skin.h"
#include "frontdesk/TillShell.h"
#include "foundation/ui/Printing.h"
#include "foundation/ReportPrint.h"
#include "foundation/ui/ReportDesigner.h"

#include "foundation/ui/FileDialogs.h"
#include <QSaveFile>

namespace kelvo::frontdesk {

TFormSet::TFormSet(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), config_(config) {
  setObjectName(QStringLiteral("TFormSet"));
  setWindowTitle(QStringLiteral("系统设置"));
  const TillSettings s = TillSettings::read(config);

  edt_machineid = new QLineEdit(s.machine, this);
  edt_machineid->setObjectName(QStringLiteral("edt_machineid"));
  cbb_ckid = new QComboBox(this);
  cbb_ckid->setObjectName(QStringLiteral("cbb_ckid"));
  cbb_ckid->setEditable(true);
  // A failed warehouse query is reported and leaves the list empty; the combo stays editable, so
  // the stored warehouse still shows and can be typed.
  try {
    FillWarehouseCombo(session.db(), cbb_ckid);
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }
  cbb_ckid->setCurrentText(s.warehouse);  // stays as typed when not in the list
  chk_print = new QCheckBox(QStringLiteral("打印小票"), this);
  chk_print->setObjectName(QStringLiteral("chk_print"));
  chk_print->setChecked(s.print);
  chk_gx = new QCheckBox(QStringLiteral("启用顾显"), this);
  chk_gx->setObjectName(QStringLiteral("chk_gx"));
  chk_gx->setChecked(s.display);
  chk_skin = new QCheckBox(QStringLiteral("启用皮肤"), this);
  chk_skin->setObjectName(QStringLiteral("chk_skin"));
  chk_skin->setChecked(s.skin);
  // A shop setting the till shows: Enter on an empty cash box at checkout.
  chk_kxsk = new QCheckBox(QStringLiteral("结帐时收款为空按回车，按应付金额收现金"), this);
  chk_kxsk->setObjectName(QStringLiteral("chk_kxsk"));
  // kxsk lives in the database, not in TillSettings; when it cannot be read the box stays
  // unchecked.
  try {
    chk_kxsk->setChecked(SysPara(session.db()).kxsk());
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("机器号"), edt_machineid);
  form->addRow(QStringLiteral("对应仓库"), cbb_ckid);
  form->addRow(QString(), chk_print);
  form->addRow(QString(), chk_gx);
  form->addRow(QString(), chk_skin);
  form->addRow(QString(), chk_kxsk);

  auto* btn_xiaopiao = new QPushButton(QStringLiteral("小票格式设计&S"), this);
  btn_xiaopiao->setObjectName(QStringLiteral("btn_xiaopiao"));
  auto* btn_down = new QPushButton(QStringLiteral("下载小票格式&D"), this);
  btn_down->setObjectName(QStringLiteral("btn_down"));
  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_xiaopiao);
  buttons->addWidget(btn_down);
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(btn_down, &QPushButton::clicked, this, [this] {
    // The download lands in report/QTSALEREPORT.FRF, the folder designReceipt opens by default.
    downloadReceiptTemplate(session_.db(), prompt_, programFile(QStringLiteral("report/QTSALEREPORT.FRF")));
  });
  connect(btn_xiaopiao, &QPushButton::clicked, this, &TFormSet::designReceipt);
  connect(btn_ok, &QPushButton::clicked, this, &TFormSet::save);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSet::designReceipt() {
  const QString file = files::openFileName(this, QStringLiteral("小票格式设计"), QStringLiteral("报表 (*.frf *.FRF);;所有文件 (*)"),
                                             programFile(QStringLiteral("report")));
  // An empty name means the file dialog was cancelled.
  if (file.isEmpty()) return;
  QString error;
  auto t = loadTemplateFile(file, &error);
  // On a load failure the reason from loadTemplateFile is shown and the designer is not opened.
  if (!t) {
    prompt_.inform(error);
    return;
  }
  // Saving in the designer writes the file; closing without saving leaves it as it was.
  ReportDesigner designer(*t, QFileInfo(file).completeBaseName(), [file](const QByteArray& bytes) {
    // QSaveFile replaces the file only on commit, so a failed open or short write leaves the old
    // template intact; the lambda reports false in either case.
    QSaveFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
  }, this);
  designer.exec();
}

void TFormSet::save() {
  // kxsk is not part of TillSettings; it is stored separately below.
  TillSettings s;
  s.machine = edt_machineid->text();
  // currentText, so a warehouse typed but not in the list is saved as typed.
  s.warehouse = cbb_ckid->currentText();
  s.print = chk_print->isChecked();
  s.display = chk_gx->isChecked();
  s.skin = chk_skin->isChecked();
  QString error;
  // Local settings go first; if they fail nothing else is written and the dialog stays open.
  if (!saveTillSettings(config_, session_, s, &error)) {
    prompt_.dbError(error);
    return;
  }
  try {
    // The parameter is written only when the box differs from the stored value. A DbError here
    // keeps the dialog open, but the till settings above are already saved.
    if (SysPara(session_.db()).kxsk() != chk_kxsk->isChecked())
      SetSysPara(session_.db(), QStringLiteral("kxsk"), chk_kxsk->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                 QStringLiteral("结帐时空收款回车按应付金额收现金"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  // The skin switches at once; a failure leaves the program unskinned.
  if (s.skin) skin::apply(skin::fileOf(config_));
  else skin::off();
  accept();
}

}  // namespace kelvo::frontdesk

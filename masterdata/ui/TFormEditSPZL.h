/*
 * Declares the dialog that adds a goods record or edits one, depending on the GoodsEditor mode it
 * is built with. It keeps references to the caller's Session and Prompt and owns a GoodsEditor. It
 * also remembers the form it loaded and the code it saved, which savedCode() hands back
 * afterwards.
 */
#pragma once
#include <QDialog>

#include "masterdata/Goods.h"

class QLineEdit;
class QDoubleSpinBox;
class QSpinBox;
class QCheckBox;
class QComboBox;
class QPushButton;
class QLabel;
class QLayout;
class QTabWidget;
class QScrollArea;

namespace kelvo {

// "编辑商品资料": adds a goods (code generated on "确定") or edits one.
class TFormEditSPZL : public QDialog {
  Q_OBJECT
public:
  TFormEditSPZL(Session& session, Prompt& prompt, GoodsEditor::Mode mode, const QString& bm = {},
                QWidget* parent = nullptr);

  GoodsForm form() const;
  QString savedCode() const { return saved_; }
  GoodsEditor& editor() { return editor_; }

  void ok();
  void selectCategory();
  void selectVendor();
  void checkBarcode();
  // Enter in the category or vendor box: the typed code looked up; false (after a message) when unknown.
  bool typedCodeKnown(QLineEdit* box);
  void updateMargin();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  QWidget* buildBasicPage();
  QWidget* buildPicturePage();
  QLayout* buildButtons();
  void connectInputs();
  void fill(const GoodsForm& f);
  void loadPicture();
  void zoom(double factor);

  // These are held by reference, so the Session and Prompt passed in must outlive the dialog.
  Session& session_;
  Prompt& prompt_;
  // The editor is owned by value and exposed by editor(), so callers reach the same editor the
  // dialog uses.
  GoodsEditor editor_;
  GoodsForm loaded_;
  QString saved_;
  bool checking_ = false;

  QTabWidget* pages_;
  QLineEdit *edt_bm, *edt_tm, *edt_pm, *edt_py, *edt_dw, *edt_guige;
  QLineEdit *edt_lbid, *edt_lbname, *edt_vid, *edt_vname, *edt_MLL, *edt_CG;
  QPushButton *btn_selectlb, *btn_selectvid, *btn_ok, *btn_CANCEL;
  QDoubleSpinBox *edt_jj, *edt_sj, *edt_hyj, *edt_pfj;
  QSpinBox *edt_sx, *edt_xx;
  QCheckBox *chk_stoped, *chk_tj, *chk_nokc, *chk_sz;
  QComboBox* cbb_sztype;
  QLabel* img_;
  QScrollArea* imgArea_;
};

}  // namespace kelvo

#pragma once
#include <QList>
#include <QString>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;

// One node of the two-level category tree.
struct CategoryNode {
  QString lbid;
  QString lbname;
  QString plbid;
  bool stoped = false;
  QString text;  // what the tree shows (lbidname in the list, lbname in the picker)
  QList<CategoryNode> children;
};

// "类别资料": the category tree, its dialog and the text export.
class CategoryLogic {
 public:
  static inline const QString kEmpty = QStringLiteral("编号或名称不能为空");
  static inline const QString kMajorAdded = QStringLiteral("增加大类成功");
  static inline const QString kMinorAdded = QStringLiteral("增加子类成功");
  static inline const QString kNotOpen = QStringLiteral("请先打开数据集");
  static inline const QString kMinorUnderMinor = QStringLiteral("不能在子类下再增加子类");
  static inline const QString kNoData = QStringLiteral("数据集尚未打开，不能操作");
  static inline const QString kChanged = QStringLiteral("修改类别资料成功");
  static inline const QString kExported = QStringLiteral("导出类别资料成功\n\r文件路径是：");
  static inline const QString kExportFailed = QStringLiteral("导出失败，请重新操作");
  static inline const QString kStoppedSuffix = QStringLiteral("[停用]");

  CategoryLogic(Db& db, Prompt& prompt) : db_(db), prompt_(prompt) {}

  // The window's list: lbid, lbidname, lbname, plbid, stoped.
  RowSet list(bool includeStopped);
  // The picker's list: the categories that are not stopped.
  RowSet pickerList();

  // Checks and inserts; false (message shown) leaves the dialog open.
  bool addMajor(const QString& lbid, const QString& lbname);
  // Whether a minor category may be added under the current row of the list.
  bool mayAddMinor(const RowSet& list, int currentRow);
  bool addMinor(const QString& plbid, const QString& lbid, const QString& lbname);
  bool edit(const QString& lbid, const QString& lbname, bool stoped);

  // Ticking "停用" appends the suffix, unticking removes it from the end.
  static QString nameForStopped(const QString& name, bool stoped);

  // Every category "lbid<TAB>lbname" in GBK with CR LF, to `chosen` + ".txt".
  bool exportText(const RowSet& list, const QString& chosen);
  static QByteArray exportBytes(Db& db);

  // The tree of a list: rows without a parent are roots; a row whose parent is not in
  // the list (a minor category of a stopped major one in the picker) is shown as a root.
  // textField: "lbidname" or "lbname".
  static QList<CategoryNode> tree(const RowSet& list, const QString& textField);

 private:
  Db& db_;
  Prompt& prompt_;
};

}  // namespace kelvo

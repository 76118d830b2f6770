#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "foundation/Report.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;

// The template window "报表设置": the rows of table report and what its buttons do.
class ReportTemplates {
public:
  ReportTemplates(Db& db, Prompt& prompt) : db_(db), prompt_(prompt) {}

  const RowSet& rows() const { return rows_; }
  void reload();  // reportname, remark; the templates themselves stay in the table
  QString nameAt(int row) const;
  QString remarkAt(int row) const;

  // The name dialog's check: "报表名称不能为空".
  bool acceptName(const QString& name);
  // "新增": inserts the trimmed name and remark with the empty template's bytes. A name that
  // exists already fails in the database: the standard error box, false.
  bool add(const QString& name, const QString& remark, const QByteArray& emptyTemplate);
  // "修改": "请先选中报表" without a row; else the remark of that name.
  bool canEdit(int row);
  bool editRemark(const QString& name, const QString& remark);
  // "删除": "请先选中报表" without a row; asks "你确定要删除这个报表吗？".
  bool remove(int row);
  // "编辑报表": "结录集还没打开，不能编辑！" without a row; the stored bytes.
  std::optional<QByteArray> forDesign(int row);
  // What the designer's "保存" writes, and only that: the template's bytes for the name.
  bool saveDesign(const QString& name, const QByteArray& bytes);
  // "导出报表": "数据集尚未打开或为空，不能打印" without a row; the bytes to write.
  std::optional<QByteArray> forExport(int row);
  static QString exportFileName(const QString& chosen);  // ".frf" appended unless there

  // Data from the database to preview a template with: the latest bill of its kind, or the
  // first rows of its list. nullopt when the name has no known source or nothing to show.
  std::optional<report::ReportData> realData(const QString& reportName);

  static inline const QString kSelectFirst = QStringLiteral("请先选中报表");

private:
  bool validRow(int row) const { return rows_.isOpen() && row >= 0 && row < rows_.rowCount(); }
  Db& db_;
  Prompt& prompt_;
  RowSet rows_;
};

}  // namespace kelvo

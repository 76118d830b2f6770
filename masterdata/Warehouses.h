#pragma once
#include <QString>

#include "foundation/Db.h"
#include "foundation/Money.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;

// The fields of "编辑仓库资料".
struct WarehouseFields {
  QString ckid;
  QString ckname;
  double upsl = 0;
  double downsl = 0;
  double upje = 0;
  double downje = 0;
};

// The only way a warehouse is made: one made at a chain shop belongs to that shop (the head
// office reads a shop's rows by its warehouses). `limits` binds upsl, downsl, upje, downje.
void insertWarehouse(Db& db, const QString& ckid, const QString& ckname, const Params& limits);

// "仓库资料": list, add, edit, delete (refused while stock names the warehouse).
class WarehouseLogic {
 public:
  static inline const QString kEmpty = QStringLiteral("编号或名称不能为空");
  static inline const QString kAdded = QStringLiteral("新增仓库资料成功");
  static inline const QString kChanged = QStringLiteral("修改仓库资料成功");
  static inline const QString kHasStock = QStringLiteral("该仓库尚有库存，不能删除");
  static inline const QString kConfirmDelete = QStringLiteral("你确定要删除这个记录吗？");

  WarehouseLogic(Db& db, Prompt& prompt) : db_(db), prompt_(prompt) {}

  RowSet list();  // every warehouse by number; also the picker's list
  // False (message shown) leaves the dialog open.
  bool add(const WarehouseFields& f);
  bool edit(const WarehouseFields& f);
  // Refuses while any stock row names it, asks, deletes. True when deleted.
  bool remove(const QString& ckid);

 private:
  Db& db_;
  Prompt& prompt_;
};

}  // namespace kelvo

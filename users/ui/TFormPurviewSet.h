/*
 * Declares the permission-set dialog. setFlags fills its check boxes, backOffice and frontDesk
 * read them out as Flags, and box looks up a check box by column name, giving null when there is
 * none.
 */
#pragma once
#include <QDialog>
#include <QHash>

#include "users/UserPurview.h"

class QCheckBox;
class QTabWidget;

namespace kelvo {

// "权限资料设置": the 57 back-office and 9 front-desk flags of one set.
class TFormPurviewSet : public QDialog {
  Q_OBJECT
public:
  explicit TFormPurviewSet(QWidget* parent = nullptr);
  void setFlags(const SetFlags& flags);
  Flags backOffice() const;
  Flags frontDesk() const;
  QCheckBox* box(const QString& column) const { return boxes_.value(column); }

private:
  Flags read(const QList<FlagBox>& list) const;
  QTabWidget* tabs_;
  QHash<QString, QCheckBox*> boxes_;
};

}  // namespace kelvo

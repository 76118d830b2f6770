#pragma once
#include <QWidget>
#include <functional>

class QAction;
class QStackedWidget;
class QToolButton;

namespace kelvo::backoffice {

// "导航": four pages of picture buttons that run the main window's actions. A button whose
// action does not exist is not shown; one whose action is disabled is disabled.
class TFormDAOHANG : public QWidget {
  Q_OBJECT
public:
  using ActionLookup = std::function<QAction*(const QString& name)>;
  explicit TFormDAOHANG(ActionLookup actions, QWidget* parent = nullptr);
  QToolButton* button(const QString& name) const;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void selectPage(int page);
  QStackedWidget* pages_;
  QList<QToolButton*> selectors_;
};

}  // namespace kelvo::backoffice

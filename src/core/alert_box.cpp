#include "core/alert_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

std::unique_ptr<QMessageBox> makeAlertBox(const TALVENAlert& alert, QWidget* parent, QList<QAbstractButton*>& buttons) {
  auto box = std::make_unique<QMessageBox>(parent);
  using Style = TALVENAlert::Style;
  box->setIcon(alert.style == Style::critical  ? QMessageBox::Critical
               : alert.style == Style::warning ? QMessageBox::Warning
                                               : QMessageBox::Information);
  box->setText(alert.message);
  // The window list shows the question, not the program's file name.
  box->setWindowTitle(alert.message);
  box->setInformativeText(alert.informativeText);
  buttons.clear();
  for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
    const auto role = i == alert.destructiveButton ? QMessageBox::DestructiveRole
                      : i == 0                     ? QMessageBox::AcceptRole
                                                   : QMessageBox::RejectRole;
    buttons << box->addButton(alert.buttons[i], role);
  }
  if (!buttons.isEmpty()) box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
  if (alert.escapeButton >= 0 && alert.escapeButton < buttons.size()) box->setEscapeButton(buttons[alert.escapeButton]);
  return box;
}

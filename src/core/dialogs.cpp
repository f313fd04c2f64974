#include "core/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

class QtDialogs final : public TALVENDialogs {
 public:
  int runAlert(const TALVENAlert& alert) override {
    QMessageBox box(QApplication::activeWindow());
    using Style = TALVENAlert::Style;
    box.setIcon(alert.style == Style::critical  ? QMessageBox::Critical
                : alert.style == Style::warning ? QMessageBox::Warning
                                                : QMessageBox::Information);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
      const auto role = i == alert.destructiveButton ? QMessageBox::DestructiveRole
                        : i == 0                     ? QMessageBox::AcceptRole
                                                     : QMessageBox::RejectRole;
      buttons << box.addButton(alert.buttons[i], role);
    }
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
  }

  std::optional<QString> chooseFolder(const TALVENFolderPanel& panel) override {
    QFileDialog dialog(QApplication::activeWindow(), panel.message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  }

  std::optional<QString> chooseFileToOpen(const TALVENFilePanel& panel) override {
    return runFilePanel(panel, QFileDialog::AcceptOpen);
  }

  std::optional<QString> chooseFileToSave(const TALVENFilePanel& panel) override {
    return runFilePanel(panel, QFileDialog::AcceptSave);
  }

 private:
  static std::optional<QString> runFilePanel(const TALVENFilePanel& panel, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), panel.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
    if (mode == QFileDialog::AcceptSave) dialog.selectFile(panel.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  }
};

std::unique_ptr<TALVENDialogs>& installed() {
  static std::unique_ptr<TALVENDialogs> dialogs = std::make_unique<QtDialogs>();
  return dialogs;
}

}  // namespace

TALVENDialogs& talvenDialogs() { return *installed(); }

void setTalvenDialogs(std::unique_ptr<TALVENDialogs> dialogs) {
  installed() = dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>();
}

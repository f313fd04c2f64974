#include "core/dialogs.h"

#include "core/alert_box.h"
#include "core/items_open_panel.h"
#include "core/localized_text.h"
#include "core/text_trim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

class QtDialogs final : public TALVENDialogs {
 public:
  int runAlert(const TALVENAlert& alert) override {
    QList<QAbstractButton*> buttons;
    const std::unique_ptr<QMessageBox> box = makeAlertBox(alert, QApplication::activeWindow(), buttons);
    box->exec();
    return static_cast<int>(buttons.indexOf(box->clickedButton()));
  }

  std::optional<QString> chooseFolder(const TALVENFolderPanel& panel) override {
    QFileDialog dialog(QApplication::activeWindow(), panel.message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Without a prompt of its own the button keeps the toolkit's word ("Choose").
    if (!panel.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (!panel.folder.isEmpty()) dialog.setDirectory(panel.folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  }

  std::optional<QString> chooseFileToOpen(const TALVENFilePanel& panel) override {
    const QStringList files = runFilePanel(panel, QFileDialog::ExistingFile);
    if (files.isEmpty()) return std::nullopt;
    return files.first();
  }

  QStringList chooseFilesToOpen(const TALVENFilePanel& panel) override {
    return runFilePanel(panel, QFileDialog::ExistingFiles);
  }

  QStringList chooseItemsToOpen(const TALVENFilePanel& panel) override {
    return runItemsOpenPanel(panel, QApplication::activeWindow());
  }

  std::optional<QString> chooseFileToSave(const TALVENFilePanel& panel) override {
    const QStringList files = runFilePanel(panel, QFileDialog::AnyFile);
    if (files.isEmpty()) return std::nullopt;
    return files.first();
  }

  std::optional<QString> runTextPrompt(const TALVENTextPrompt& prompt) override {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(prompt.title);
    dialog.setLabelText(prompt.title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(prompt.text);
    dialog.setOkButtonText(prompt.okButton);
    dialog.setCancelButtonText(prompt.cancelButton);
    if (auto* field = dialog.findChild<QLineEdit*>()) field->setFixedSize(240, 24);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  }

 private:
  // AnyFile is the save panel; the others open existing files.
  static QStringList runFilePanel(const TALVENFilePanel& panel, QFileDialog::FileMode mode) {
    // A desktop's file panel has no line for a message; its title bar carries it.
    QFileDialog dialog(QApplication::activeWindow(), panel.title.isEmpty() ? panel.message : panel.title);
    dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
    if (!panel.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(panel.defaultSuffix);
    if (!panel.folder.isEmpty()) dialog.setDirectory(panel.folder);
    if (!panel.proposedName.isEmpty()) dialog.selectFile(panel.proposedName);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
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

bool confirmAlert(const QString& title, const QString& message, const QString& confirmButton) {
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = title;
  alert.informativeText = message;
  alert.buttons = {confirmButton, talvenLocalized(QStringLiteral("cancel"))};
  alert.escapeButton = 1;
  return talvenDialogs().runAlert(alert) == 0;
}

std::optional<QString> promptText(const QString& title, const QString& initial) {
  TALVENTextPrompt prompt;
  prompt.title = title;
  prompt.text = initial;
  prompt.okButton = talvenLocalized(QStringLiteral("OK"));
  prompt.cancelButton = talvenLocalized(QStringLiteral("cancel"));
  const std::optional<QString> answer = talvenDialogs().runTextPrompt(prompt);
  if (!answer) return std::nullopt;
  return trimmedSpacesAndTabs(*answer);
}

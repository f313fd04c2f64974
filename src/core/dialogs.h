#pragma once
// The modal questions the system asks (alerts, folder and file panels) behind a small
// interface: Qt dialogs in the application, scripted answers in tests.
// Main thread only.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct TALVENAlert {
  enum class Style { informational, warning, critical };
  Style style = Style::warning;
  QString message;          // the bold first line
  QString informativeText;  // the explanation below it
  QStringList buttons;      // in order; the first is the default
  int destructiveButton = -1;
  int escapeButton = -1;  // the button Escape presses; none: Escape does nothing
};

struct TALVENFolderPanel {
  QString prompt;   // text of the confirming button
  QString message;  // text shown above the folder list
  QString folder;   // where the panel starts; empty: the toolkit's choice
};

// An open or save panel for files (never folders).
struct TALVENFilePanel {
  QString title;
  QStringList nameFilters;  // the file types offered, as "*.json *.txt"; the first is chosen
  QString proposedName;     // the file name offered (open panels: preselected in the folder)
  QString message;          // what the user is asked for; the title bar shows it when title is empty
  QString folder;           // where the panel starts; empty: the toolkit's choice
  QString defaultSuffix;    // save panels: added to a name typed without one, as "tlv"
};

// A one-line text prompt: the title above a field holding the text, the
// confirming button first (the default) and the cancelling one second.
struct TALVENTextPrompt {
  QString title;
  QString text;  // the field's text when the prompt opens
  QString okButton;
  QString cancelButton;
};

class TALVENDialogs {
 public:
  virtual ~TALVENDialogs() = default;
  // Index of the button pressed; -1 when the alert was closed otherwise.
  virtual int runAlert(const TALVENAlert& alert) = 0;
  // The chosen folder (one folder, new folders may be created), or none.
  virtual std::optional<QString> chooseFolder(const TALVENFolderPanel& panel) = 0;
  // The chosen existing file, or none.
  virtual std::optional<QString> chooseFileToOpen(const TALVENFilePanel& panel) = 0;
  // The chosen existing files (several may be chosen); empty when cancelled.
  virtual QStringList chooseFilesToOpen(const TALVENFilePanel& panel) = 0;
  // The chosen existing files and folders together (several may be chosen), in
  // the order of the selection; empty when cancelled. The name filters are not
  // used: every item is offered.
  virtual QStringList chooseItemsToOpen(const TALVENFilePanel& panel) = 0;
  // The file to write (the panel asks before an existing one is replaced), or none.
  virtual std::optional<QString> chooseFileToSave(const TALVENFilePanel& panel) = 0;
  // The field's text as it stands when the confirming button is pressed; none
  // for the other button, Escape or a closed window.
  virtual std::optional<QString> runTextPrompt(const TALVENTextPrompt& prompt) = 0;
};

// The dialogs in use; the Qt ones until another set is installed.
TALVENDialogs& talvenDialogs();
// Installs a set (the application's or a test's); null restores the Qt dialogs.
void setTalvenDialogs(std::unique_ptr<TALVENDialogs> dialogs);

// A warning alert with the title, the message, the confirm button first and the
// localised "cancel" second; true only when the confirm button was pressed.
bool confirmAlert(const QString& title, const QString& message, const QString& confirmButton);

// Asks for one line of text under the title, the field holding initial, with
// the localised buttons "OK" and "cancel": OK gives the text with spaces and
// tabs trimmed at both ends (line breaks stay; it may be empty); anything else
// gives none.
std::optional<QString> promptText(const QString& title, const QString& initial);

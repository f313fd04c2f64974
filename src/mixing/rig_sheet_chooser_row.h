#pragma once
// The speaker-rig sheet's rig row: the picker over the stored rigs that
// follows the active rig (choosing one loads it), the delete button for the
// active rig, the button that shows the rigs folder in the file manager, and
// the speaker count. Main thread.
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class RigSheetSymbolButton;
class SpeakerRig;

class RigSheetChooserRow : public QWidget {
  Q_OBJECT
 public:
  // revealFolder: shows a folder in the desktop's file manager.
  RigSheetChooserRow(SpeakerRig& rig, std::function<void(const QString& folder)> revealFolder,
                     QWidget* parent = nullptr);

  // Loads the named rig; a rig that cannot be loaded leaves the picker on the active one.
  void chooseRig(const QString& name);
  void deleteActiveRig();
  void revealRigsFolder();

  QComboBox* picker() const { return picker_; }
  RigSheetSymbolButton* deleteButton() const { return delete_; }
  RigSheetSymbolButton* folderButton() const { return folder_; }
  QLabel* speakerCount() const { return count_; }

 private:
  void applyTexts();
  void showRigs();
  void showCount();

  SpeakerRig& rig_;
  std::function<void(const QString&)> revealFolder_;
  QLabel* title_;
  QComboBox* picker_;
  RigSheetSymbolButton* delete_;
  RigSheetSymbolButton* folder_;
  QLabel* count_;
};

#pragma once
// The profile editor's left column: the "pe_profiles" heading, the list of the
// store's profiles (a lock for built-ins, a pencil for custom ones; the name,
// semibold on the selected row, over the author when there is one), a divider
// and the toolbar (Duplicate, Import, Export, room, Delete — not for a
// built-in draft — and Folder). The list always holds one selected row: the
// model's selected id; choosing another row selects that profile. Main thread
// only.
#include <QWidget>

class ProfileEditorModel;
class QListWidget;
class QToolButton;

class ProfileEditorSidebar : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileEditorSidebar(ProfileEditorModel& model, QWidget* parent = nullptr);

 private:
  QWidget* buildToolbar();
  QToolButton* toolButton(const QString& name, const QString& symbol, const QString& tooltipKey);
  void fillList();
  void refresh();

  ProfileEditorModel& model_;
  QListWidget* list_;
  QToolButton* delete_ = nullptr;
};

#pragma once
// The array editor window ("arrayEditor"): the library of microphone arrays
// (pick, New, Duplicate, Delete, Save as, Save), the working array's fields and
// capsule directions (typed in the user's number format, added, removed,
// dragged, pasted as a table) and the array on a turnable sphere. Binds to
// ArrayEditorModel; every showing reads the library again. Main thread.
#include "arrays/mic_array.h"

#include <QWidget>

#include <memory>

class ArrayEditorModel;
class ArrayStageView;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

class ArrayEditorView : public QWidget {
  Q_OBJECT

 public:
  // Takes over the model (as its child).
  explicit ArrayEditorView(std::unique_ptr<ArrayEditorModel> model, QWidget* parent = nullptr);
  ~ArrayEditorView() override;
  ArrayEditorModel& model() { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Ctrl+Return in the paste editor takes the table (Return alone is a new line there).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildEditingPane();
  QWidget* buildHeader();
  QWidget* buildProperties();
  QWidget* buildPreviewPane();
  void buildPasteSheet();
  QWidget* capsuleRow(int index);
  TALVENCapsule capsuleAt(int index) const;
  void refresh();
  void refreshCapsules();
  void refreshPasteSheet();

  ArrayEditorModel* model_;
  QComboBox* picker_ = nullptr;
  QToolButton* delete_ = nullptr;
  QLabel* kind_ = nullptr;
  QLineEdit* newName_ = nullptr;
  QPushButton* saveAs_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* status_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* vendor_ = nullptr;
  QLineEdit* radius_ = nullptr;
  QSpinBox* order_ = nullptr;
  QLabel* caps_ = nullptr;
  QPushButton* paste_ = nullptr;
  QToolButton* add_ = nullptr;
  QListWidget* list_ = nullptr;
  ArrayStageView* stage_ = nullptr;
  QSlider* yaw_ = nullptr;
  QSlider* pitch_ = nullptr;
  QSlider* roll_ = nullptr;
  QDialog* sheet_ = nullptr;
  QPlainTextEdit* pasteText_ = nullptr;
  QLabel* found_ = nullptr;
  QPushButton* take_ = nullptr;
  bool rebuilding_ = false;
};

#pragma once
// The batch export window's content: the header, the input and output folder
// rows, a toggle per batch format, the job bar and result rows of a run, and
// the bottom bar with the summary, the report, close and run buttons, on the
// theme's base colour. It binds to its model and forwards the user's actions;
// while a run goes, every control that could change its inputs or close the
// window is disabled and the window's close is refused (the job bar's cancel
// stays). Main thread.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class BatchExportModel;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TALVENJobBar;

class BatchExportView : public QWidget {
  Q_OBJECT

 public:
  explicit BatchExportView(std::unique_ptr<BatchExportModel> model, QWidget* parent = nullptr);
  ~BatchExportView() override;

  BatchExportModel& model() const { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Refuses the window's close while a run goes; takes the window's keys.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A folder's button and name, then `after` when given.
  QWidget* folderRow(QPushButton*& button, QLabel*& name, const char* key, QWidget* after = nullptr);
  QWidget* formatsSection();
  QWidget* bottomBar();
  void applyInputs();
  void applyRun();
  void applyResults();
  void rebuildRows();
  // The button a key presses: Ctrl+S the report, Escape close, Return run.
  QPushButton* keyButton(const QKeyEvent& key) const;
  // The text and colour of a folder's name, or "batch_none" in the secondary colour.
  static void showFolder(QLabel& label, const std::optional<QString>& folder);

  std::unique_ptr<BatchExportModel> model_;
  QPushButton* pickIn_ = nullptr;
  QPushButton* pickOut_ = nullptr;
  QLabel* inName_ = nullptr;
  QLabel* outName_ = nullptr;
  QLabel* found_ = nullptr;
  std::map<QString, QCheckBox*> toggles_;
  QWidget* jobSection_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
  QScrollArea* rows_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
  QLabel* done_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* run_ = nullptr;
  QPointer<QWidget> watchedWindow_;  // the window whose close and keys the view watches
};

#pragma once
// The Tools tab's approval pane ("approval"): the header with the row count;
// the drop zone while there are no rows, else the track table (up to eight
// versions, labels edited in place, Delete or Backspace removing the selected
// row) over the settings card; the result card while the last job gave a
// link; the shared job bar while a job runs; and the send bar (the job's
// error, pick, clear, send Ctrl+E). Files dropped anywhere on the pane are
// taken when their extension is one of the drop's nine (folders are not);
// the open panel takes any audio file. What it shows follows the model
// alone. Main thread only.
#include "tools/common/tool_pane.h"

#include <QList>
#include <QUrl>

class ApprovalModel;
class ApprovalResultCard;
class ApprovalSettingsCard;
class QLabel;
class QListWidget;
class QPushButton;
class TALVENJobBar;
class ToolDropZone;

class ApprovalLinkView : public ToolPane {
  Q_OBJECT
 public:
  explicit ApprovalLinkView(ApprovalModel& model, QWidget* parent = nullptr);
  ApprovalModel& model() const { return *model_; }

  // The dropped items: the files the drop takes, in file-name order, go to
  // addFiles (also when none is left). Always true: a drop is never refused.
  bool handleDrop(const QList<QUrl>& items);
  // The open panel for audio files (several); the chosen ones are added in the panel's order.
  void pickFiles();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildTable();
  QWidget* buildSendBar();
  void refresh();
  void fillRows();

  ApprovalModel* model_;
  QLabel* counts_ = nullptr;
  ToolDropZone* dropZone_ = nullptr;
  QWidget* table_ = nullptr;
  QListWidget* list_ = nullptr;
  ApprovalSettingsCard* settings_ = nullptr;
  ApprovalResultCard* result_ = nullptr;
  TALVENJobBar* jobBar_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* send_ = nullptr;
  QWidget* filler_ = nullptr;
};

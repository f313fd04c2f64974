#pragma once
// The system check window ("systemCheck"): one column 520 wide, inset 22,
// its parts 14 apart: title, introduction, divider, the survey grid, the red
// storage banner (slow storage), the orange restart banner (audio loaded in
// this process), the progress bar and its caption (while running), the result
// block (once there is a result) and the buttons run, reveal and mail. It
// owns the SystemCheckModel over the program's check job that it is given. Parts carry
// object names ("title", "intro", "sv_company", "sv_contact_name",
// "sv_contact", "sv_duration", "sv_rig", "sv_rig_other", "sv_interface",
// "sv_storage", "sv_usecase", "sv_uc_other_txt", "sv_timeframe",
// "storageBanner", "restartBanner", "progress", "progressCaption", "result",
// "verdict", "limitedBy", "guarantee", "check_run", "check_reveal",
// "check_mail"); the result values are "value_" + their label key.
// Main thread only.
#include <QHash>
#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SystemCheckModel;

class SystemCheckView : public QWidget {
  Q_OBJECT
 public:
  explicit SystemCheckView(std::unique_ptr<SystemCheckModel> model, QWidget* parent = nullptr);

  SystemCheckModel& model() const { return *model_; }
  // The height the content needs at its fixed width, wrapped texts included,
  // so that a window fitted to it gives no row more room than it needs.
  QSize sizeHint() const override;

 private:
  QWidget* buildSurveyGrid();
  QWidget* buildResultBlock();
  QFrame* buildBanner(const QString& name, const QColor& colour, const QString& symbol, QLabel*& text);
  void refresh();

  SystemCheckModel* model_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* intro_ = nullptr;
  QLabel* required_ = nullptr;
  QHash<QString, QLabel*> rowLabels_;
  QHash<QString, QLineEdit*> fields_;
  QComboBox* rig_ = nullptr;
  QComboBox* storage_ = nullptr;
  QComboBox* useCase_ = nullptr;
  QComboBox* timeframe_ = nullptr;
  QFrame* storageBanner_ = nullptr;
  QLabel* storageText_ = nullptr;
  QFrame* restartBanner_ = nullptr;
  QLabel* restartText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* caption_ = nullptr;
  QWidget* result_ = nullptr;
  QHash<QString, QLabel*> resultLabels_;
  QHash<QString, QLabel*> resultValues_;
  QLabel* verdict_ = nullptr;
  QLabel* limitedBy_ = nullptr;
  QLabel* guarantee_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* reveal_ = nullptr;
  QPushButton* mail_ = nullptr;
};

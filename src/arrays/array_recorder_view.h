#pragma once
// The array recorder window ("arrayRecorder"): the input device and the array
// it is taken for, every channel's meter with its held peak and the array's
// capsules lit by their levels, the folder and file prefix of a take, the
// record button with the take's time, the free space, the status and the
// hand-off of the take to the array import window. Binds to
// ArrayRecorderModel; shown, it meters the device; closed, it ends its run.
// Main thread.
#include <QWidget>

#include <memory>

class ArrayMeterStrip;
class ArrayRecorderModel;
class ArrayStageView;
class MiddleElidedLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class ArrayRecorderView : public QWidget {
  Q_OBJECT

 public:
  // Takes over the model (as its child).
  explicit ArrayRecorderView(std::unique_ptr<ArrayRecorderModel> model, QWidget* parent = nullptr);
  ~ArrayRecorderView() override;
  ArrayRecorderModel& model() { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildLevels();
  QWidget* buildFooter();
  void refresh();
  void refreshMeters();

  ArrayRecorderModel* model_;
  bool shown_ = false;
  QLabel* headerStatus_ = nullptr;
  QComboBox* devicePicker_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QComboBox* arrayPicker_ = nullptr;
  QPushButton* clearClip_ = nullptr;
  ArrayMeterStrip* strip_ = nullptr;
  ArrayStageView* stage_ = nullptr;
  QPushButton* pickDir_ = nullptr;
  MiddleElidedLabel* dir_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QPushButton* record_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* free_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* toImport_ = nullptr;
};

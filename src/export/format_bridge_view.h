#pragma once
// The format bridge pane: a header, the source card, the formats card (two
// pickers and the pair's state), the output card, and the action row with the
// convert button and the status, over the job bar of a running conversion.
// The pane starts fresh each time it is made; it owns its model. Main thread.
#include <QColor>
#include <QWidget>

#include <memory>

class FormatBridgeModel;
class MiddleElidedLabel;
class QComboBox;
class QLabel;
class QPushButton;
class TALVENJobBar;

// The current theme's "textPrimary" at an opacity (0 … 1), through the shared
// theme lookup; for the pane and the views that share its look.
QColor textPrimaryColor(qreal opacity);

class FormatBridgeView : public QWidget {
  Q_OBJECT

 public:
  explicit FormatBridgeView(std::unique_ptr<FormatBridgeModel> model, QWidget* parent = nullptr);
  ~FormatBridgeView() override;

  FormatBridgeModel& model() const { return *model_; }
  QPushButton& pickSourceButton() const { return *pickSource_; }
  QPushButton& pickOutputButton() const { return *pickOutput_; }
  QPushButton& convertButton() const { return *convert_; }
  QComboBox& fromPicker() const { return *from_; }
  QComboBox& toPicker() const { return *to_; }
  // What the pane shows: the source's name, the output folder, the pair's
  // state symbol and text, the status line.
  QString sourceText() const;
  QString outputText() const;
  const QLabel& stateSymbol() const { return *stateSymbol_; }
  QString stateText() const;
  const QLabel& status() const { return *status_; }
  TALVENJobBar& jobBar() const { return *jobBar_; }

 private:
  void pickSource();
  void pickOutput();
  void refresh();

  std::unique_ptr<FormatBridgeModel> model_;
  QPushButton* pickSource_;
  MiddleElidedLabel* source_;
  QComboBox* from_;
  QComboBox* to_;
  QLabel* arrow_;
  QLabel* stateSymbol_;
  QLabel* stateText_;
  QPushButton* pickOutput_;
  MiddleElidedLabel* output_;
  QPushButton* convert_;
  QLabel* status_;
  TALVENJobBar* jobBar_;
};

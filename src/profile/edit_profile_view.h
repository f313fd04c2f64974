#pragma once
// The project profile sheet: the settings of the whole project in six tabs
// (package, catalogue, timing, world, physics, audio) over a bottom bar with
// "new project" and "done". Every control reads and writes the project
// directly, so the sheet always shows the current project; its own state is
// only the shown tab and the loudness scan's progress and result. Every edit
// made here marks the project dirty, so the autosave and the quit guard see
// it. Main thread only.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class EditProject;
class TALVENPrefs;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class EditProfileView : public QWidget {
  Q_OBJECT

 public:
  // openWindow: the open-window action (the physics monitor).
  using OpenWindow = std::function<void(const QString& id)>;
  EditProfileView(EditProject& edit, TALVENPrefs& prefs, OpenWindow openWindow, QWidget* parent = nullptr);
  ~EditProfileView() override;

  // The tab ids in display order.
  static const QStringList& tabIds();
  const QString& tab() const { return tab_; }
  void setTab(const QString& id);

  double scanProgress() const { return scanProgress_; }
  float scanResult() const { return scanResult_; }
  // Measures the enabled tracks' loudness in the background; the button is
  // disabled until the result arrives.
  void startLoudnessScan();

 protected:
  void hideEvent(QHideEvent* event) override;

 private Q_SLOTS:
  void refresh();

 private:
  void rebuildTab();
  // Adds a refresher run on every change of the project or the settings, and runs it once.
  void bind(std::function<void()> refresher);
  void dismiss();

  // Tab contents, each a row of two columns except the catalogue.
  QWidget* packageTab();
  QWidget* metaTab();
  QWidget* timingTab();
  QWidget* worldTab();
  QWidget* physicsTab();
  QWidget* audioTab();
  // Sections.
  QWidget* identitySection();
  QWidget* coverSection();
  QWidget* tempoSection();
  QWidget* timecodeSection();
  QWidget* geometrySection();
  QWidget* floorSection();
  QWidget* physicsSection();
  QWidget* roomMetricsSection();
  QWidget* reverbSection();
  QWidget* renderSection();

  // Shared controls bound to the project.
  QLineEdit* textField(std::function<std::string()> read, std::function<void(const std::string&)> write,
                       int width = 0, const QString& placeholder = {});
  // A verbatim label and a field in the user's number format; the value
  // changes when an edit ends with a typed number (app/typed_number_field.h).
  QWidget* numberField(const QString& label, std::function<double()> read, std::function<void(double)> write,
                       int width = 64, const QString& placeholder = {});

  EditProject& edit_;
  TALVENPrefs& prefs_;
  OpenWindow openWindow_;

  QString tab_ = QStringLiteral("package");
  // The title last typed into this sheet; a new project started from here keeps it.
  std::string typedTitle_;
  double scanProgress_ = 0.0;
  float scanResult_ = -99.0f;
  // Raised when the sheet closes, so a scan started before never shows its result.
  quint64 scanRun_ = 0;

  std::vector<std::function<void()>> refreshers_;
  bool rebuildPending_ = false;
  std::vector<QPushButton*> tabButtons_;
  QScrollArea* scroll_ = nullptr;
};

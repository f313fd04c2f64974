#pragma once
// The DJ mode's pane in the settings window: the crate folder and whether the
// music library can be written, the load guard and automatic deck choice, and
// how the detent slider returns. Every change is written to dj.json at once;
// each showing reads dj.json again and tests the library folder. Colours follow
// the theme of the settings. Main thread only.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class TALVENPrefs;
class QFormLayout;
class QVBoxLayout;

class PreferencesDJTab : public QWidget {
  Q_OBJECT
 public:
  explicit PreferencesDJTab(TALVENPrefs& prefs, QWidget* parent = nullptr);

  // Reads dj.json, takes over its values and tests whether the library root
  // can be written (a probe file, removed again).
  void refresh();

  const QString& crate() const { return crate_; }
  bool writable() const { return writable_; }
  const QString& detentMode() const { return detentMode_; }
  float detentSpeed() const { return detentSpeed_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QFormLayout* section(QVBoxLayout& pane, const QString& headerKey);
  // Runs the redraw now and after every later change.
  void bind(std::function<void()> redraw);
  void redraw();

  TALVENPrefs& prefs_;
  QString crate_;
  bool guardOn_;
  bool autoSlot_;
  bool writable_ = true;
  QString detentMode_;
  float detentSpeed_;
  std::vector<std::function<void()>> redraws_;
};

#pragma once
// The text field inside the number and time controls. While it has no focus
// its text follows the caller's value; gaining focus starts an edit with the
// current value's text, and losing focus or Return commits what it shows,
// through the owner's commit. Main thread only.
#include <QLineEdit>
#include <functional>
#include <optional>

class ValueField : public QLineEdit {
  Q_OBJECT
 public:
  struct Behaviour {
    bool dropFocusOnReturn = false;  // Return also ends the edit
    bool restoreOnEscape = false;    // Escape puts the value's text back and ends the edit
    bool themedBox = false;          // drawn on the theme's rounded field box
  };

  // valueText: the text of the caller's current value; commit: reads the text
  // shown and hands it on (or restores the value's text).
  ValueField(std::function<QString()> valueText, std::function<void()> commit, Behaviour behaviour,
             QWidget* parent = nullptr);

  bool editing() const { return editing_; }
  // Escape has its own meaning here: it cancels the edit.
  bool restoresOnEscape() const { return behaviour_.restoreOnEscape; }
  // An edit ends at each commit.
  void endEdit() { editing_ = false; }
  // The caller's value changed: shown unless the user is typing.
  void valueChanged();
  void showValue() { setText(valueText_()); }
  // The commit of a number field: ends the edit and reads the text as a typed
  // number, "," read as "."; an unreadable text makes way for the value's
  // text and gives none, and so does a text the user has not edited since it
  // was shown (passing through never rounds the value to its shown digits).
  std::optional<float> commitNumber();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTheme();

  std::function<QString()> valueText_;
  std::function<void()> commit_;
  Behaviour behaviour_;
  bool editing_ = false;
};

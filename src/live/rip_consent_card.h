#pragma once
// A consent card of the recorder pane: a shield and the consent's text, and
// while the consent is not given, a checkbox that gives it. Given, the card
// turns "ok" with a checkmark shield and the checkbox goes. The recorder's
// card ("rip_legal") warns in "warn", the duo card ("duo_legal") in the fail
// colour. Main thread only.
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

class RipConsentCard : public QWidget {
 public:
  enum class Kind { recorder, duo };
  // `given` reads the consent, `give` sets it.
  RipConsentCard(Kind kind, std::function<bool()> given, std::function<void()> give, QWidget* parent = nullptr);

  // Shows the consent's state now.
  void refresh();
  QCheckBox* agree() const { return agree_; }
  QLabel* shield() const { return shield_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor stateColor() const;

  const Kind kind_;
  std::function<bool()> given_;
  QLabel* shield_;
  QLabel* text_;
  QCheckBox* agree_;
};

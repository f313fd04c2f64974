#pragma once
// The page the main window opens on: greeting, logo and name, description,
// the claim with its subline, and the rights and trademark notices with a
// link to the maker's web site. Resting the pointer on the claim floats one
// of three angles under it, the next one on each visit. The page reads no
// project state; it follows the shared theme and the language lookup.
// Main thread only.
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <utility>

class QLabel;
class WelcomeAngleCard;

class WelcomeView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int angleIdx READ angleIdx)
  Q_PROPERTY(bool showAngle READ showAngle)

 public:
  // The angles' heading and sentence keys, in the order they are shown.
  static constexpr std::array<std::pair<const char*, const char*>, 3> kAngles{{
      {"welcome_angle1_h", "welcome_angle1_s"},
      {"welcome_angle2_h", "welcome_angle2_s"},
      {"welcome_angle3_h", "welcome_angle3_s"},
  }};
  // The card's transition and the claim's change of colour.
  static constexpr int kRevealMs = 150;

  explicit WelcomeView(QWidget* parent = nullptr);

  // The angle last chosen, -1 before the first visit of the claim.
  int angleIdx() const { return angleIdx_; }
  bool showAngle() const { return showAngle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTextsAndColours();
  void setShowAngle(bool show);
  void setReveal(qreal reveal);
  void placeCard();
  void colourClaim();

  QLabel* greeting_;
  QLabel* logo_;
  QLabel* name_;
  QLabel* description_;
  QLabel* claim_;
  QLabel* subline_;
  QLabel* rights_;
  QLabel* trademark_;
  QLabel* homeLabel_;
  QLabel* homeLink_;
  WelcomeAngleCard* card_;
  // The card's transition: 0 hidden … 1 shown, eased.
  QVariantAnimation reveal_;
  qreal revealed_ = 0;

  int angleIdx_ = -1;
  bool showAngle_ = false;
};

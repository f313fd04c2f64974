#pragma once
// The tool panes' A/B listening block over an A/B player: a title row (the
// listen title, the pane's hint, room, the loop switch bound to the player),
// then the load button while the player holds no slots, else one button per
// slot (the selected one highlighted) and the transport row: play/pause, the
// position "%.1f / %.1f s" and the position slider (0 … the longer of the
// duration and 0.1 s), which moves the player through its own seek. A pane
// that loads the player itself shows a waiting text in place of the button. While the
// block is shown and the keyboard focus is in the pane, the keys 1-9 select
// the first nine slots and Space plays and pauses; the application's Space
// (the transport) is then left to the pane. A pane may map its buttons to
// other slots and labels (a blind test's letters). Everything shown follows the
// player's published fields. Main thread only.
#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class TALVENABPlayer;

// The sizes the panes differ in, the hint beside the title (empty: none), and
// what shows while the player holds no slots: the load button, or, for a pane
// that loads its slots itself, the waiting text of this key on a plate.
struct ABListenLook {
  int slotPoints = 11;  // the slot names' size
  int slotInset = 8;    // above and below a slot's name
  QString hintKey;
  QString waitingKey;
  QString titleKey = QStringLiteral("cc_listen");
  int slotHeight = 0;  // a slot's fixed height; 0: its name's lines and the insets
  int slotLines = 1;   // lines a slot's name may take (wrapped at word breaks)
};

// One slot's button: its name centred on a plate (radius 5), "accent" at 0.22
// outlined 1.5 in "accent" while selected, else "surface" outlined 1 in "line".
// A name longer than its lines is cut short with an ellipsis.
class ABSlotButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(bool selected READ selected)
 public:
  ABSlotButton(const QString& name, const ABListenLook& look, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The name broken at word breaks onto at most the button's lines of `room` pixels.
  QString wrappedName(int room) const;

  int inset_;
  int height_;
  int lines_;
  bool selected_ = false;
};

// How a pane maps its slot buttons to the player's slots: the slot a button
// selects (and shows as selected) and the button's label. Without rules,
// button i is slot i under the slot's name.
struct ABSlotRules {
  std::function<int(int button)> slotOf;
  std::function<QString(int button, const QString& name)> label;
};

class ABListenPanel : public QWidget {
  Q_OBJECT
 public:
  // pane: the pane whose focus the keys need; load: the load button's action
  // (none with a waiting text).
  ABListenPanel(TALVENABPlayer& player, QWidget& pane, ABListenLook look, std::function<void()> load,
                QWidget* parent = nullptr);

  // Play when stopped, stop when playing.
  void togglePlay();
  // A pane's own item in the title row, after the loop switch (or before it).
  void addTitleItem(QWidget* item, bool beforeLoop = false);
  // Rules for the slot buttons; refreshSlots shows a change of their answers.
  void setSlotRules(ABSlotRules rules);
  void refreshSlots();
  // Whether the block shows slots.
  bool listening() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildSlots();
  void showPlaying();
  void showPosition();
  void showSelection();
  int slotOf(int button) const;
  void claimSpace(bool claim);

  TALVENABPlayer& player_;
  QWidget& pane_;
  ABListenLook look_;
  ABSlotRules rules_;
  QHBoxLayout* title_;
  QCheckBox* loop_;
  QPushButton* load_ = nullptr;
  QLabel* waiting_ = nullptr;
  QWidget* slotRow_;
  QHBoxLayout* slotButtons_;
  QWidget* transport_;
  QPushButton* play_;
  QLabel* position_;
  QSlider* slider_;
};

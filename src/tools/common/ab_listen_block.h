#pragma once
// The listening block of a tool pane over the shared A/B player: a header
// ("cc_listen", the pane's hint, the loop switch); while the player holds no
// slots a button that asks the pane to prepare them; else one button per slot
// (1 … 9 select the first nine while the focus is in the pane), play/pause
// (Space), the time "position / duration s" and a scrub slider. What it shows
// follows the player alone, so slots loaded earlier (by this pane or another)
// stay visible. The pane is marked as owning Space while the focus is in it.
// Main thread only.
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class TALVENABPlayer;
class ToolSymbolLabel;

class ABListenBlock : public QWidget {
  Q_OBJECT
 public:
  // pane: where the keys act; prepare: the load button's action.
  ABListenBlock(TALVENABPlayer& player, const QString& hintKey, std::function<void()> prepare, QWidget& pane,
                QWidget* parent = nullptr);

  QPushButton& loadButton() const { return *load_; }
  QPushButton& playButton() const { return *play_; }
  QSlider& scrub() const { return *scrub_; }
  QLabel& timeText() const { return *time_; }
  QCheckBox& loopBox() const { return *loop_; }
  const std::vector<QPushButton*>& slotButtons() const { return slots_; }

  // Plays or stops the player.
  void togglePlay();

 private:
  void rebuildSlots();
  void showSlots();
  void showTransport();

  TALVENABPlayer& player_;
  QCheckBox* loop_;
  QPushButton* load_;
  QWidget* loaded_;
  QHBoxLayout* slotRow_;
  std::vector<QPushButton*> slots_;
  QPushButton* play_;
  ToolSymbolLabel* playSymbol_;
  QLabel* time_;
  QSlider* scrub_;
};

#pragma once
// The speaker filter editor ("rigFX" window): up to five filter bands per output
// channel of the shared speaker rig, with the speakers on the left and the
// selected channel's response graph and band rows on the right. Every edit
// replaces the channel's bands in the rig and reaches playback at once as a new
// EQ instance; only "apply" writes the rig file and applies the whole rig. A
// channel without a speaker takes no edit (the file keeps filters per speaker).
// Main thread.
#include "mixing/rig_fx_bands.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class SpeakerRig;
class RigFXGraph;
class RigFXSpeakerList;
class RigFXBandRow;

// Hands a new EQ instance to the object mixer (publishChannelEQ in the program).
using RigFXPublishEQ = std::function<void(const std::shared_ptr<TALVENChannelFX>&)>;

class RigFXView : public QWidget {
  Q_OBJECT
 public:
  RigFXView(SpeakerRig& rig, RigFXPublishEQ publishEQ, QWidget* parent = nullptr);

  // 1-based output channel being edited; 0 until the view is first shown.
  int64_t sel() const { return sel_; }
  void setSel(int64_t channel);
  // The rig's bands of the selected channel (empty when it has none).
  RigFXBands currentFilters() const;

  // Stores the first five bands for the selected channel and reprograms the
  // live EQ as applying the rig would; nothing on a channel no speaker plays.
  void setFilters(const RigFXBands& bands);
  void setBandType(int band, const std::string& kind);
  void setBandFreq(int band, float hz);
  void setBandQ(int band, float q);
  void setBandGain(int band, float db);
  // One low-pass band at 100 Hz.
  void applyLfePreset();
  void clearFilters();
  // Selects the first speaker's channel (1 with no speakers) unless a channel is selected.
  void selectFirstSpeaker();
  // Writes the rig file and applies the rig.
  void applyRig();

  // ---- What the view shows ----
  RigFXGraph* graph() const { return graph_; }
  RigFXSpeakerList* speakerList() const { return speakers_; }
  RigFXBandRow* bandRow(int band) const { return bands_[size_t(band)]; }
  QLabel* speakerName() const { return speakerName_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void editBand(int band, const std::function<void(TALVENFilterSpec&)>& edit);
  bool selHasSpeaker() const;
  void refresh();
  void applyTexts();

  SpeakerRig& rig_;
  RigFXPublishEQ publishEQ_;
  int64_t sel_ = 0;

  RigFXSpeakerList* speakers_;
  QLabel* title_;
  QLabel* speakerName_;
  QPushButton* lfePreset_;
  QPushButton* clear_;
  RigFXGraph* graph_;
  std::array<RigFXBandRow*, rigFXBandCount> bands_{};
  QLabel* hint_;
  QPushButton* apply_;
};

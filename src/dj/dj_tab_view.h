#pragma once
// The DJ tab: a header with the MIDI controllers' state, the two deck panels
// around the centre column, and the setlist bar, all over one DJ model. The
// main window keeps the tab's page, so every time the tab is shown it takes a
// fresh model from its services and builds fresh panels, binds the model to the
// deck engine, registers the DJ MIDI actions, starts MIDI and shows both decks'
// ball colours; hidden, it removes the DJ MIDI actions (MIDI keeps running; the
// tab hand-over ejects the decks). Main thread only.
#include "dj/center_panel.h"
#include "dj/setlist_bar.h"

#include <QWidget>
#include <functional>

class DJChip;
class DJModel;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TALVENMIDI;

// What the tab works on: the program's engine, MIDI service and setlist store,
// what the centre column reads, and the model of each visit: a new one in its
// initial state per call, kept by the caller, so that it outlives the visit's
// panels and the view.
struct DJTabServices {
  TALVENDJEngine& engine;
  TALVENMIDI& midi;
  TALVENSetlists& setlists;
  DJCenterServices centre;
  std::function<DJModel&()> freshModel;
};

class DJTabView final : public QWidget {
  Q_OBJECT
 public:
  explicit DJTabView(DJTabServices services, QWidget* parent = nullptr);
  // The model of the current visit; none before the tab was first shown.
  DJModel* model() const { return model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* headerBar();
  void showMidi();
  void showBound();
  void buildVisit();

  DJTabServices services_;
  DJModel* model_ = nullptr;
  QVBoxLayout* stack_ = nullptr;
  QWidget* visit_ = nullptr;  // the decks row and the setlist bar of this visit
  QLabel* midiStatus_ = nullptr;
  QHBoxLayout* boundRow_ = nullptr;
  QLabel* noneText_ = nullptr;
  QLabel* monitor_ = nullptr;
  DJChip* rescan_ = nullptr;
  DJChip* learn_ = nullptr;
};

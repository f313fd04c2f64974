#pragma once
// The floating transport's status row controls: the live loudness group (its
// own 0.2 s refresh and a reset), the output device menu, the master mute, the
// master fader with its dB scale, and the level text. They act on the settings'
// output device, outputMuted, masterVolume and the live loudness meter. Main
// thread only.
#include "transport/transport_services.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TALVENPrefs;

class TransportLoudnessGroup : public QWidget {
  Q_OBJECT
 public:
  TransportLoudnessGroup(std::function<void()> reset, QWidget* parent = nullptr);
  // Reads the three live values again (the 0.2 s timer calls it).
  void refresh();
  QLabel* momentary() const { return values_[0]; }
  QLabel* shortTerm() const { return values_[1]; }
  QLabel* integrated() const { return values_[2]; }
  QToolButton* resetButton() const { return reset_; }

 private:
  QLabel* values_[3];
  QToolButton* reset_;
  QTimer timer_;
};

// The fader's dB labels under it: "−∞", "0" where 0 dB lies, "+6".
class TransportFaderScale : public QWidget {
  Q_OBJECT
 public:
  explicit TransportFaderScale(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TransportStatusControls : public QObject {
  Q_OBJECT
 public:
  TransportStatusControls(TALVENPrefs& prefs, const TransportServices& services, QWidget* parent);

  // Brings the menu label, mute symbol, fader and level text up to date.
  void refresh(const QColor& accent);
  void refreshDevices();
  // The device menu's text in the theme's dim colour.
  void applyDimColour(const QColor& dim);

  TransportLoudnessGroup* loudness;
  QToolButton* deviceMenu;
  QToolButton* mute;
  QSlider* fader;
  TransportFaderScale* scale;
  QLabel* level;

 private:
  void buildDeviceMenu();
  void chooseDevice(const QString& name);
  void toggleMute();
  void setFaderDB(float level_db);

  TALVENPrefs& prefs_;
  const TransportServices& services_;
  QMenu* menu_;
};

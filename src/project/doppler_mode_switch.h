#pragma once
// One chip per Doppler mode of a track; the chip of the track's mode is lit.
// A press sets that mode, also when it is the current one. What the chips show
// is read from the project's track whenever its track list changes. Main thread only.
#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

class EditProject;

class DopplerModeSwitch : public QWidget {
  Q_OBJECT
 public:
  // Every host passes the modes "off", "real", "free" in this order.
  DopplerModeSwitch(EditProject& edit, std::string trackId, std::vector<std::string> modes,
                    QWidget* parent = nullptr);

  // The fill of a lit chip: its own colour for "real" and "free", a faint white for any other mode.
  static QColor modeColor(const std::string& mode);

 private:
  void showTrack();

  EditProject& edit_;
  const std::string trackId_;
  const std::vector<std::string> modes_;
};

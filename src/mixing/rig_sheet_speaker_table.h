#pragma once
// The speaker-rig sheet's speaker table: a header and one row per speaker of
// the rig, in list order, with the button that plays the test signal on that
// speaker alone and fields for its name, output channel and position. Every
// edit replaces the speaker in the rig at once; numbers are shown and read in
// the current locale and take effect when committed (Return or leaving the
// field). Rows go by list position, so two speakers on one channel show and
// edit separately. Main thread.
#include "core/package_types.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class RigSheetSymbolButton;
class RigTestEngine;
class SpeakerRig;
class ValueField;

// The output channels a speaker can be given.
inline constexpr int64_t kFirstRigChannel = 1, kLastRigChannel = 64;

// A typed channel: an integer of the locale (or the C locale) within 1 … 64; none otherwise.
std::optional<int64_t> readRigChannel(const QString& text);
// A typed coordinate: readTypedFloat in the user's locale ("," or "." as the
// decimal mark; infinite, not-a-number and beyond-float texts give none).
std::optional<float> readRigCoordinate(const QString& text);
// A coordinate as the table shows it: two fraction digits in the current locale.
QString rigCoordinateText(float value);

class RigSheetSpeakerTable : public QWidget {
  Q_OBJECT
 public:
  RigSheetSpeakerTable(SpeakerRig& rig, RigTestEngine& test, QWidget* parent = nullptr);

  struct Row {
    RigSheetSymbolButton* test;
    QLineEdit* name;
    ValueField* channel;
    ValueField* x;
    ValueField* y;
    ValueField* z;
  };
  const std::vector<Row>& rows() const { return rows_; }

  // Whether the speaker at that list position is under the single test.
  bool underSingleTest(size_t index) const;
  // Stops the single test on that speaker, or starts it there (ending any other test).
  void toggleSpeakerTest(size_t index);

 private:
  void applyTexts();
  void showSpeakers();
  void buildRows();
  void showTestState();
  void edit(size_t index, const std::function<void(TALVENRigSpeaker&)>& change);
  ValueField* numberField(size_t index, int width, std::function<QString(const TALVENRigSpeaker&)> text,
                          std::function<bool(const QString&, TALVENRigSpeaker&)> store);

  SpeakerRig& rig_;
  RigTestEngine& test_;
  std::vector<QWidget*> headerCells_;
  QVBoxLayout* rowsLayout_;
  std::vector<QWidget*> rowWidgets_;
  std::vector<Row> rows_;
};

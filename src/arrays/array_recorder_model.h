#pragma once
// The state and actions of the array recorder window: every input channel of
// one device recorded into one mono file per channel by the shared recorder,
// meters that move while no take runs (the recorder's monitor), the array the
// device is taken for, and the hand-off of the take's folder and array to the
// array import window. The view binds to it; a window built anew starts with a
// fresh model.
//
// Its runs on the shared recorder belong to "arrayRecorder": it never ends a
// take of another window (the recorder refuses), and a take of its own that the
// recorder ends under it (its device went) ends as the stop button ends it.
// Main thread; the meters are polled from the recorder every 50 ms.
#include "arrays/mic_array.h"
#include "live/audio_input_manager.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class ArrayRecorderModel : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* owner = "arrayRecorder";
  static constexpr int tickMs = 50;
  static constexpr int handOffDelayMs = 200;
  static constexpr float clipLevel = 0.99f;

  // Runs call on the main thread after delayMs.
  using Later = std::function<void(int delayMs, std::function<void()> call)>;

  // openWindow opens a window of the application by id.
  explicit ArrayRecorderModel(std::function<void(const QString& id)> openWindow, QObject* parent = nullptr);
  ~ArrayRecorderModel() override;  // ends its own run, a take too

  // --- state ---
  AudioInputManager& inputs() { return inputs_; }
  const std::optional<AudioInputDevice>& device() const { return device_; }
  const std::vector<TALVENMicArray>& arrays() const { return arrays_; }
  const TALVENMicArray& array() const { return array_; }
  const std::optional<QString>& outDir() const { return outDir_; }
  const QString& prefix() const { return prefix_; }
  const std::vector<float>& levels() const { return levels_; }
  const std::vector<float>& peaks() const { return peaks_; }
  bool clipped() const { return clipped_; }
  bool recording() const { return recording_; }
  double elapsed() const { return elapsed_; }
  double freeGB() const { return freeGB_; }
  const QString& status() const { return status_; }
  const std::optional<QString>& lastTake() const { return lastTake_; }

  // --- the controls' writes ---
  // The device picker: none or a device; runs deviceChanged.
  void chooseDevice(const std::optional<AudioInputDevice>& device);
  // The array picker.
  void chooseArray(const TALVENMicArray& array);
  void setPrefix(const QString& prefix);

  // --- derived ---
  // A device, a folder and no take running.
  bool canStart() const;
  // The readiness line under the title.
  QString headerStatus() const;
  // "mm:ss.t" of seconds; the minutes count on past 59.
  static QString elapsedText(double seconds);

  // --- actions ---
  void loadOnAppear();
  void stopOnDisappear();
  void pollMeters();
  // A window of the application became key: while no take runs the arrays are
  // read again, and the chosen one is replaced by its saved version.
  void reloadArrays();
  void deviceChanged();
  void refreshDevices();
  void openArrayEditor();
  void clearClip();
  void pickOutputFolder();
  void toggleRecording();
  void startRecording();
  void stopRecording();
  void startMonitor();
  void handOffToImport();

  // Bytes available on the volume of a folder, none when the query fails;
  // the volume's own figure unless a test sets another.
  std::function<std::optional<int64_t>(const QString& folder)> freeBytes;
  // The delay of the hand-off; a timer unless a test sets another.
  Later later;

 Q_SIGNALS:
  // A field other than the levels, peaks, elapsed time and free space changed.
  void changed();
  // The meter tick moved the levels, peaks, elapsed time or free space.
  void ticked();
  // The take went to the import: the window showing this recorder closes.
  void dismissRequested();

 private:
  // A run of ours that the recorder ended (its device went, or another window took the monitor).
  void runEnded();
  // The take's losses as a status text; empty when it met none.
  QString takeTrouble() const;
  bool ownsRun() const;

  std::function<void(const QString& id)> openWindow_;
  AudioInputManager inputs_;
  std::optional<AudioInputDevice> device_;
  std::vector<TALVENMicArray> arrays_;
  TALVENMicArray array_;
  std::optional<QString> outDir_;
  QString prefix_ = QStringLiteral("take");
  std::vector<float> levels_, peaks_;
  bool clipped_ = false;
  bool recording_ = false;
  double elapsed_ = 0;
  double freeGB_ = 0;
  QString status_;
  std::optional<QString> lastTake_;
  QTimer tick_;
};

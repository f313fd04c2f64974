#pragma once
// The state and actions of the ZM-1 import window: a folder of 19 mono files,
// one per capsule of a Zylia ZM-1 (the file at list position i is capsule
// i + 1), reordered by the user, turned and sized, then staged into a new
// project's tracks folder and imported as 19 objects. The view binds to it and
// forwards the user's actions. Main thread; the staging runs on the pool while
// `busy` holds.
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class EditProject;

class ZyliaImportModel : public QObject {
  Q_OBJECT

 public:
  explicit ZyliaImportModel(EditProject& edit, QObject* parent = nullptr);
  ~ZyliaImportModel() override;  // stops the preview

  const std::optional<QString>& folder() const { return folder_; }
  const QStringList& files() const { return files_; }
  // The file's channel count from the last loading; 0 when unreadable or unknown.
  int channelCount(const QString& file) const;
  const std::optional<QString>& selection() const { return sel_; }
  void select(const std::optional<QString>& file);
  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double roll() const { return roll_; }
  double sizePct() const { return sizePct_; }
  // While a slider is dragged the angle follows it; at the release it snaps.
  void setYaw(double degrees);
  void setPitch(double degrees);
  void setRoll(double degrees);
  void setSizePct(double percent);
  void snapYaw() { setYaw(snappedAngle(yaw_)); }
  void snapPitch() { setPitch(snappedAngle(pitch_)); }
  void snapRoll() { setRoll(snappedAngle(roll_)); }
  bool busy() const { return busy_; }
  const QString& status() const { return status_; }

  // The project's world radius (5 m without a world) × the size.
  double radius() const;
  bool hasWorld() const;
  // Exactly 19 files and no import running.
  bool canImport() const;

  // The folder panel; a chosen folder is loaded.
  void pickFolder();
  // The folder's audio files in name order, their channel counts, the first
  // selected, the count in the status; also "reset order".
  void loadFolder();
  void setFolder(const QString& folder);
  // Swaps the selected file with its neighbour (-1 up, +1 down).
  void moveSelection(int delta);
  // The list's drag: the files at the offsets go before the one at destination.
  void moveFiles(const QList<int>& sources, int destination);
  // Starts, switches or stops the preview of a file (none stops it).
  void preview(const std::optional<QString>& file);
  // Asks for the project folder, resets the project to it, stages the files
  // into its tracks folder and imports the rows.
  void runImport();

 Q_SIGNALS:
  void changed();
  // The import is done: the window closes.
  void finished();

 private:
  static double snappedAngle(double angle);
  void setStatus(const QString& status);
  void stageAndImport(const QString& projectFolder);

  EditProject& edit_;
  std::optional<QString> folder_;
  QStringList files_;
  std::map<QString, int> chans_;
  std::optional<QString> sel_;
  double yaw_ = 0, pitch_ = 0, roll_ = 0, sizePct_ = 100;
  bool busy_ = false;
  QString status_;
};

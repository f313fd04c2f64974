#pragma once
// What the two array import windows' models share: a folder of channel files,
// one per capsule (the file at list position i feeds capsule i), their listed
// order and selection, the array's turn and size, and the import that stages
// the files into a new project's tracks folder and imports placed rows. A
// window's model says how many files it needs and how its rows are made; its
// texts are the keys under its own prefix. Main thread; the staging and the
// rows run on the pool while `busy` holds.
#include "project/adm_class.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class EditProject;

class ArrayImportBase : public QObject {
  Q_OBJECT

 public:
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
  void snapYaw();
  void snapPitch();
  void snapRoll();
  bool busy() const { return busy_; }
  const QString& status() const { return status_; }

  // The project's world radius (5 m without a world) × the size.
  double targetRadius() const;
  bool hasWorld() const;
  // As many listed files as the import needs, and no import running.
  bool canImport() const;

  // The folder panel; a chosen folder is loaded.
  void pickFolder();
  void setFolder(const QString& folder);
  // The folder's audio files in name order and what the window makes of them;
  // also "reset order".
  virtual void loadFolder() = 0;
  // Swaps the selected file with its neighbour (-1 up, +1 down).
  void moveSelection(int delta);
  // The list's drag: the files at the offsets go before the one at destination.
  void moveFiles(const QList<int>& sources, int destination);
  // Asks for the project folder, resets the project to it, stages the files
  // into its tracks folder and imports the placed rows.
  void runImport();

 Q_SIGNALS:
  // Any state changed.
  void changed();
  // What the channel list shows changed.
  void listChanged();
  // The import is done: the window closes.
  void finished();

 protected:
  // Makes the rows from the staged files (in list order); runs on the pool.
  using RowMaker = std::function<std::vector<TLVADMClass>(const QStringList& staged)>;

  // keyPrefix leads the keys of the window's texts ("<prefix>pick_msg",
  // "…working", "…stage_failed", "…done", "…failed").
  ArrayImportBase(EditProject& edit, QString keyPrefix, QObject* parent);

  virtual int channelsNeeded() const = 0;
  // Called on the main thread once the project is reset: what the rows need is taken now.
  virtual RowMaker rowMaker() const = 0;

  // Lists the folder's audio files in name order with their channel counts
  // and selects the first.
  void listFolder();
  void setStatus(const QString& status);
  void announceList();
  QString text(const char* name) const;

  EditProject& edit_;
  std::optional<QString> folder_;
  QStringList files_;
  std::map<QString, int> chans_;
  std::optional<QString> sel_;
  double yaw_ = 0, pitch_ = 0, roll_ = 0, sizePct_ = 100;
  bool busy_ = false;
  QString status_;

 private:
  void finishImport(bool success);

  QString keyPrefix_;
};

#pragma once
// The frame the speaker-bed import windows (IAMF and multichannel) share: the
// picked file, the job's busy flag, progress and status line, the question for
// the project folder with the reset of the project, and the job that decodes
// the file when it must, cuts it into one mono file per speaker and hands the
// bed rows to the project. The hand-over and the end of a job reach the
// project even when the window was closed meanwhile; only the window's own
// state then stays untouched. Main thread.
#include "import/import_job.h"
#include "import/split_target.h"
#include "project/adm_class.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class EditProject;

// The status texts of one window, as localisation keys.
struct TALVENBedImportTexts {
  QString job, decoding, splitting, building, ok, failed;
};

// What the windows' jobs call beyond the decoders.
struct TALVENBedImportServices {
  // EditProject::importRows; its completion comes on the main thread, once.
  std::function<void(std::vector<TLVADMClass> rows, std::function<void(bool ok)> completion)> importRows;
  // The splitter, on the job's queue.
  std::function<bool(const std::string& source, const std::vector<TALVENSplitTarget>& targets,
                     const std::function<void(double fraction)>& progress, double outputRate)>
      split = splitToMonoFiles;
};

// What a job does, on the global queue: the optional decode into a temporary
// file, the split with its progress share, the rows.
struct TALVENBedImportJob {
  using Progress = std::function<void(double fraction)>;
  std::string source;
  std::string layoutKey;  // the layout of the tracks (the decode's target, or the file's own)
  std::string baseName;
  // Decodes the source into the file given; empty: the source is cut as it is.
  std::function<bool(const std::string& destination, const Progress& progress)> decode;
  std::string decoded;  // where the decode writes; removed on every path
  double decodeFrom = 0, decodeTo = 0;  // the progress the decode spans
  double splitFrom = 0, splitTo = 0;    // the progress the split spans
};

class BedImportModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(double prog READ prog NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)

 public:
  const QString& source() const { return source_; }
  const QString& fileName() const { return fileName_; }
  bool busy() const { return busy_; }
  double prog() const { return prog_; }
  const QString& status() const { return status_; }

 Q_SIGNALS:
  void changed();
  void dismissRequested();  // the import is done: the window closes

 protected:
  BedImportModel(EditProject& edit, TALVENBedImportServices services, TALVENBedImportTexts texts, QObject* parent);

  void setSource(const QString& path);
  void setStatus(const QString& text);
  // Asks for the project folder, resets the project to it with its "tracks"
  // folder and runs the job into that folder on the global queue. False, with
  // nothing changed, while a job runs or when the user gives no folder.
  bool startJob(TALVENBedImportJob job);

 private:
  // The job's reports, called on its thread; each reaches the main thread in order.
  class Steps;
  static void run(const TALVENBedImportJob& job, const std::string& tracks, const TALVENBedImportServices& services,
                  const Steps& steps);
  void finish(bool ok);
  void setState(bool busy, double prog, const QString& status);

  EditProject& edit_;
  TALVENBedImportServices services_;
  TALVENBedImportTexts texts_;
  TALVENImportJob job_;
  QString source_;
  QString fileName_;
  bool busy_ = false;
  double prog_ = 0;
  QString status_;
};

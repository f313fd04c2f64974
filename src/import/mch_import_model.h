#pragma once
// The state of the multichannel import window: the picked WAV file as its
// chunk map describes it (channels, seconds, ADM metadata), the reading of its
// channels (a speaker layout, or an Ambisonics order with the layout it is
// decoded to), and the import that cuts the file, decoded first for
// Ambisonics, into one track per speaker of a new project. Main thread.
#include "formats/render/downfold.h"
#include "import/bed_import_model.h"

#include <string>
#include <string_view>
#include <vector>

class MCHImportModel : public BedImportModel {
  Q_OBJECT
  Q_PROPERTY(int channels READ channels NOTIFY changed)
  Q_PROPERTY(double seconds READ seconds NOTIFY changed)
  Q_PROPERTY(QString choice READ choice WRITE setChoice NOTIFY changed)
  Q_PROPERTY(QString ambiTo READ ambiTo WRITE setAmbiTo NOTIFY changed)

 public:
  struct Services : TALVENBedImportServices {
    // decodeAmbisonics: the source's harmonics into a WAV of the layout; runs on the job's queue.
    std::function<bool(const std::string& source, int order, std::string_view layoutKey,
                       const std::string& destination, const TALVENProgress& progress)>
        decode;
  };

  MCHImportModel(EditProject& edit, Services services, QObject* parent = nullptr);

  int channels() const { return channels_; }
  double seconds() const { return seconds_; }
  const QString& choice() const { return choice_; }
  void setChoice(const QString& key);
  const QString& ambiTo() const { return ambiTo_; }
  void setAmbiTo(const QString& key);
  // The readings of the file's channel count (mchChoices).
  std::vector<std::string> choices() const;
  bool ambisonics() const { return choice_.startsWith(QLatin1String("ambi")); }
  bool canImport() const { return !source().isEmpty() && !choice_.isEmpty() && !busy(); }

  // The open panel and the probe of the chunk map: a file that is no readable
  // WAVE keeps the earlier one and says so in the status. The first reading is
  // chosen, or the Ambisonics one for a file whose header marks it so.
  void pickFile();
  // The project folder, then the job; nothing without a reading or while busy.
  void startImport();

 private:
  decltype(Services::decode) decode_;
  int channels_ = 0;
  double seconds_ = 0;
  QString choice_;
  QString ambiTo_ = QStringLiteral("7.1.4");  // kept across files while the window is open
};

#pragma once
// The delivery pack pane's state: the loaded stems, the versions table, the
// results of the last export, the base name, the bit depth, the ceiling, a
// running job's text and progress, and the selected version. A load reads the
// stems and proposes the default versions; an export renders the enabled
// versions into a chosen folder. Both run on the background pool under the
// pane's run token: only the newest job publishes, and "clear" leaves a
// running one without a say (an export still ends its job and logs a
// cancel). Every change is published through `changed`. Main thread only.
#include "app/tool_jobs.h"
#include "tools/delivery/delivery_pack_engine.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lower-case extensions of the stems the delivery pack takes.
inline constexpr std::string_view deliveryAudioExtensions[] = {"wav", "wave", "aif", "aiff", "aifc", "caf", "flac"};

class DeliveryPackModel : public QObject {
  Q_OBJECT
 public:
  explicit DeliveryPackModel(QObject* parent = nullptr);

  const std::vector<TLVDeliveryPackStem>& stems() const { return stems_; }
  const std::vector<TLVDeliveryPackVersion>& versions() const { return versions_; }
  const std::vector<TLVDeliveryPackResult>& results() const { return results_; }
  const QString& baseName() const { return baseName_; }
  int bits() const { return bits_; }  // 16, 24, or 32 for 32-bit float
  float ceiling() const { return ceiling_; }  // dB
  const QString& busy() const { return busy_; }  // a running job's text; empty: none runs
  double prog() const { return prog_; }
  const std::optional<QUuid>& selVersion() const { return selVersion_; }

  int enabledVersionCount() const;
  int vocalStemCount() const;
  // Stems, an enabled version and no running job.
  bool canExport() const;

  // Replaces the stems and the versions with those of the files (an empty
  // list does nothing); an empty base name becomes the first file's folder's name.
  void loadStems(const std::vector<std::string>& paths);
  // Flips the stem's vocal flag and resets the versions.
  void toggleVocal(const QUuid& stem);
  // The default versions again, with the suffixes ticked now ticked.
  void resetVersions();
  void setVersionEnabled(const QUuid& version, bool enabled);
  void setVersionSuffix(const QUuid& version, const QString& suffix);
  void setBaseName(const QString& name);
  void setBits(int bits);
  void setSelVersion(std::optional<QUuid> id);
  // Asks for a folder, then exports into it.
  void exportPack();
  // Renders the enabled versions into the folder; the base name "delivery" when none is typed.
  void exportTo(const QString& folder);
  // Asks for the report's file, then writes it with the base name of this moment.
  void saveReport();
  // No stems, versions, results, base name or running job; bits, ceiling and selection stay.
  void clear();

 Q_SIGNALS:
  void changed();

 private:
  TLVDeliveryPackVersion* version(const QUuid& id);
  QString effectiveBaseName() const;

  ToolJobs* runs_;
  std::vector<TLVDeliveryPackStem> stems_;
  std::vector<TLVDeliveryPackVersion> versions_;
  std::vector<TLVDeliveryPackResult> results_;
  QString baseName_;
  int bits_ = 24;
  float ceiling_ = -1.0f;
  QString busy_;
  double prog_ = 0;
  std::optional<QUuid> selVersion_;
};

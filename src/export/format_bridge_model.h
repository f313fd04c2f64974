#pragma once
// The format bridge pane's state: the source file, the two format codes, the
// output folder and the status of the last conversion; the conversion runs
// as a job (progress, cancel through the shared flag) while the pane stays
// responsive, and a new source sets the from-format. The job holds neither the
// pane nor this model: a pane gone before it ends drops its status. Nothing
// is stored in the settings. Main thread.
#include "export/format_bridge_rules.h"
#include "import/import_job.h"

#include <QObject>
#include <QString>

class FormatBridgeModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString src READ src WRITE setSrc NOTIFY changed)
  Q_PROPERTY(QString fromFmt READ fromFmt WRITE setFromFmt NOTIFY changed)
  Q_PROPERTY(QString toFmt READ toFmt WRITE setToFmt NOTIFY changed)
  Q_PROPERTY(QString outDir READ outDir WRITE setOutDir NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)

 public:
  explicit FormatBridgeModel(QObject* parent = nullptr);

  const QString& src() const { return src_; }  // empty: none
  const QString& fromFmt() const { return fromFmt_; }
  const QString& toFmt() const { return toFmt_; }
  const QString& outDir() const { return outDir_; }  // empty: none
  const QString& status() const { return status_; }  // in the user's language
  bool running() const { return running_; }
  double progress() const { return progress_; }

  // A file sets the from-format by its extension; the to-format never changes by itself.
  void setSrc(const QString& path);
  void setFromFmt(const QString& code);
  void setToFmt(const QString& code);
  void setOutDir(const QString& folder);

  BridgePairState pairState() const { return bridgePairState(fromFmt_, toFmt_); }
  // A source, an output folder, two different formats and no conversion running.
  bool canConvert() const;
  // Starts the conversion of the source into the output folder; nothing unless canConvert.
  void convert();

 Q_SIGNALS:
  void changed();

 private:
  void finish(const QString& statusKey);

  QString src_;
  QString fromFmt_ = QStringLiteral("adm");
  QString toFmt_ = QStringLiteral("tlv");
  QString outDir_;
  QString status_;
  bool running_ = false;
  double progress_ = 0;
  TALVENImportJob job_;
};

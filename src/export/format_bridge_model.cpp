/*
 * Holds the pane's choices and takes a conversion from start to finished status. Setters announce
 * real changes through the one changed signal. convert passes copies of the values to the job,
 * whose progress and result come back through toMain before they touch the members.
 */
#include "export/format_bridge_model.h"

#include "core/localized_text.h"
#include "platform/dispatch.h"

FormatBridgeModel::FormatBridgeModel(QObject* parent) : QObject(parent) {}

void FormatBridgeModel::setSrc(const QString& path) {
  if (src_ == path) return;
  src_ = path;
  // Clearing the source keeps the from-format as it was.
  if (!path.isEmpty()) fromFmt_ = bridgeFormatForURL(path);
  Q_EMIT changed();
}

void FormatBridgeModel::setFromFmt(const QString& code) {
  if (fromFmt_ == code) return;
  fromFmt_ = code;
  Q_EMIT changed();
}

void FormatBridgeModel::setToFmt(const QString& code) {
  if (toFmt_ == code) return;
  toFmt_ = code;
  Q_EMIT changed();
}

void FormatBridgeModel::setOutDir(const QString& folder) {
  if (outDir_ == folder) return;
  outDir_ = folder;
  Q_EMIT changed();
}

bool FormatBridgeModel::canConvert() const {
  return !src_.isEmpty() && !outDir_.isEmpty() && pairState() != BridgePairState::same && !running_;
}

void FormatBridgeModel::convert() {
  if (!canConvert()) return;
  // Set before the job starts, so canConvert refuses a second call until finish clears it.
  running_ = true;
  progress_ = 0;
  Q_EMIT changed();
  job_.start([this, source = src_, destination = bridgeDestination(src_, outDir_, toFmt_), from = fromFmt_,
              to = toFmt_](const TALVENImportJob::ToMain& toMain) {
    // The progress callback borrows toMain for the length of this call; the closing block copies
    // it, since it may run after the job's function has returned.
    const QString key = runFormatBridge(source, destination, from, to, [this, &toMain](double fraction) {
      toMain([this, fraction] {
        progress_ = fraction;
        Q_EMIT changed();
      });
    });
    // The end of the job comes whatever became of the pane; its status only while it is there.
    dispatchMain([this, key, toMain] {
      // When finishImportJob reports a cancel, "job_aborted" replaces the key the conversion gave.
      const bool cancelled = finishImportJob(key == QLatin1String("fb_ok"));
      toMain([this, statusKey = cancelled ? QStringLiteral("job_aborted") : key] { finish(statusKey); });
    });
  });
}

void FormatBridgeModel::finish(const QString& statusKey) {
  running_ = false;
  status_ = talvenLocalized(statusKey);
  Q_EMIT changed();
}

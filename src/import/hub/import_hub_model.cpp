#include "import/hub/import_hub_model.h"

#include "app/maker_addresses.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/open_url.h"
#include "core/slots.h"
#include "import/hub/import_hub_cards.h"
#include "import/iab/iab_import.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"

#include <QPointer>
#include <QUrl>

namespace {

void logText(TALVENLogLevel level, const QString& text) { talvenLog(level, text.toStdString()); }

// The end of the job on the main thread, whatever became of the hub: the rows
// go to the project, or the clean-up after a cancel; idle() reaches the hub
// only while it still runs this job.
void finishIABImport(const QPointer<EditProject>& edit, std::vector<TLVADMClass> rows, std::function<void()> idle) {
  if (rows.empty()) {
    idle();
    if (finishImportJob(false)) return;  // the abort is logged
    logText(TALVENLogLevel::error, talvenLocalized(QStringLiteral("imp_iab_failed")));
    return;
  }
  if (!edit) return;  // the project went first: nothing is left to fill
  const auto count = static_cast<qlonglong>(rows.size());
  edit->importRows(std::move(rows), [idle = std::move(idle), count](bool ok) {
    finishImportJob(true);
    idle();
    if (!ok) {
      logText(TALVENLogLevel::error, talvenLocalized(QStringLiteral("imp_iab_failed")));
      return;
    }
    onProjectChanged();
    logText(TALVENLogLevel::info, talvenLocalizedFormat(QStringLiteral("imp_iab_ok"), {count}));
  });
}

}  // namespace

ImportHubModel::ImportHubModel(EditProject& edit, std::function<void(const QString& id)> openWindow, QObject* parent)
    : QObject(parent), edit_(edit), openWindow_(std::move(openWindow)) {}

void ImportHubModel::setFocusedCard(const QString& titleKey) {
  if (focusedCard_ == titleKey) return;
  focusedCard_ = titleKey;
  Q_EMIT changed();
}

QString ImportHubModel::wishMailLink() { return maker::kMailURL + QStringLiteral("?subject=TALVEN%20import%20wish"); }

void ImportHubModel::openCard(const QString& target) {
  if (target.isEmpty()) return;
  if (target == kImportHubIABTarget) {
    startIABImport();
  } else if (target == kImportHubMailTarget) {
    const QUrl link(wishMailLink(), QUrl::StrictMode);
    if (link.isValid()) openURLHook(link);
  } else if (openWindow_) {
    openWindow_(target);
  }
}

void ImportHubModel::setBusy(bool busy, double progress) {
  if (busyIAB_ == busy && iabProg_ == progress) return;
  busyIAB_ = busy;
  iabProg_ = progress;
  Q_EMIT changed();
}

void ImportHubModel::startIABImport() {
  if (busyIAB_) return;
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("imp_iab_pick"));
  const std::optional<TALVENImportTarget> target = chooseImportTarget(edit_, panel);
  if (!target) return;
  setBusy(true, 0);
  logText(TALVENLogLevel::info, talvenLocalized(QStringLiteral("imp_iab_job")));
  // The closures posted through toMain touch the hub; they run only while it
  // still runs this job. The rest holds the project alone.
  job_.start([this, edit = QPointer<EditProject>(&edit_), source = target->source.toStdString(),
              tracks = target->tracks.toStdString()](const TALVENImportJob::ToMain& toMain) {
    std::vector<TLVADMClass> rows = importIAB(source, tracks, [this, &toMain](double fraction) {
      toMain([this, fraction] { setBusy(true, fraction); });
    });
    dispatchMain([edit, rows = std::move(rows), idle = [this, toMain] {
      toMain([this] { setBusy(false, iabProg_); });
    }]() mutable { finishIABImport(edit, std::move(rows), std::move(idle)); });
  });
}

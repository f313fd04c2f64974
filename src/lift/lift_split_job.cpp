/*
 * Renders the parts a mode asks for and looks up a position for each, all within the calling
 * thread. The staging folder is a separate object that the caller must keep alive for as long as
 * the part files are needed.
 */
#include "lift/lift_split_job.h"

#include "core/folders.h"
#include "lift/lrms_render.h"

#include <QString>
#include <QUuid>

std::unique_ptr<LiftStagingFolder> LiftStagingFolder::make() {
  const std::optional<QString> base = privateFolderIn(talvenTempFolder(), QStringLiteral("lift_staging"));
  if (!base) return nullptr;
  const std::optional<QString> run =
      privateFolderIn(*base, QStringLiteral("run_") + QUuid::createUuid().toString(QUuid::Id128));
  if (!run) return nullptr;
  return std::unique_ptr<LiftStagingFolder>(new LiftStagingFolder(run->toStdString()));
}

LiftStagingFolder::~LiftStagingFolder() { removeFileItem(QString::fromStdString(path_)); }

LiftSplitOutcome liftSplitJob(const std::string& source, const std::string& mode, const std::string& folder,
                              const TLVDistributionPreset& preset, std::function<void(double fraction)> progress) {
  // The renderer takes a plain function pointer, so the lambda captures nothing and gets the
  // callback through the context. That points at this call's own parameter and is valid only until
  // the call returns.
  const MSProgress report = [](double fraction, void* context) {
    (*static_cast<std::function<void(double)>*>(context))(fraction);
  };
  // An empty callback is passed as no function at all, since calling it would throw.
  const auto midSide = [&] { return renderMSStems(source, folder, progress ? report : nullptr, &progress); };
  LiftSplitOutcome outcome;
  if (mode == "ms") {
    outcome.parts = midSide();
  } else if (mode == "lrms") {
    outcome.parts = renderLRStems(source, folder);
    std::vector<TLVSeparatorPart> more = midSide();
    outcome.parts.insert(outcome.parts.end(), more.begin(), more.end());
  } else {
    outcome.parts = renderLRStems(source, folder);
  }
  std::vector<TLVDistItem> items;
  // The tag doubles as the item's id, so the positions can be found by part tag later.
  for (const TLVSeparatorPart& part : outcome.parts) items.push_back({part.tag, part.tag, part.band});
  outcome.positions = placeDistItems(items, preset);
  return outcome;
}

std::string liftTrackName(const std::string& tag) {
  static const std::map<std::string, std::string> names{{"left", "L"},     {"right", "R"},        {"mid", "Mid"},
                                                        {"side", "Side"}, {"side_l", "Side L"}, {"side_r", "Side R"}};
  if (const auto found = names.find(tag); found != names.end()) return found->second;
  QString name = QString::fromStdString(tag);
  bool wordStart = true;
  for (QChar& c : name) {
    // Any character that is no letter or digit starts a new word and is kept: "low_band2" becomes
    // "Low_Band2".
    c = wordStart ? c.toUpper() : c.toLower();
    wordStart = !c.isLetterOrNumber();
  }
  return name.toStdString();
}

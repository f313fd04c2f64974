#include "tools/fold/fold_model.h"

#include "analysis/ref_profile_store.h"

FoldModel::FoldModel(TALVENRefProfileStore& store, QObject* parent) : QObject(parent), store_(store) {}

void FoldModel::setSetup(const TLVFoldSetup& setup) {
  if (setup == setup_) return;
  const bool newTarget = setup.target != setup_.target;
  setup_ = setup;
  if (newTarget)
    applyProfile();
  else
    Q_EMIT changed();
}

void FoldModel::setProfileID(const std::string& id) {
  if (id == profileID_) return;
  profileID_ = id;
  applyProfile();
}

void FoldModel::setExpert(bool expert) {
  if (expert == expert_) return;
  expert_ = expert;
  Q_EMIT changed();
}

void FoldModel::takeFile(const QUrl& url) {
  url_ = url;
  res_ = TLVFoldResult();
  done_ = false;
  applyProfile();
}

void FoldModel::applyProfile() {
  const TLVRefProfile profile = store_.findProfile(profileID_);
  setup_.profileID = profile.id;
  setup_.bassMonoHz = profile.bassMonoHz;
  setup_.heightLiftDB = profile.heightLiftDB;
  setup_.lowMidTameDB = profile.lowMidTameDB;
  setup_.itdScale = profile.itdScale;
  setup_.shadowScale = profile.shadowScale;
  setup_.headRadiusCm = profile.headRadiusCm;
  setup_.limitLowHz = profile.limitLowHz;
  setup_.limitHighHz = profile.limitHighHz;
  setup_.limitLowCeil = profile.limitLowCeil;
  setup_.limitMidCeil = profile.limitMidCeil;
  setup_.limitHighCeil = profile.limitHighCeil;
  setup_.targetLUFS = setup_.target == "binaural" ? profile.binauralLUFS : profile.stereoLUFS;
  Q_EMIT changed();
}

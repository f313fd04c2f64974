/*
 * Sets up and tears down an editing project and holds the setters of its published fields. The
 * constructor chooses between the user's session folder and a temporary folder of its own,
 * prepares the shared player values and starts autosaving for an attached project only. Each
 * setter passes the stored field, the new value and the matching change signal to publish, so
 * views follow the project through its signals.
 */
#include "project/edit_project.h"

#include "core/folders.h"
#include "platform/dispatch.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>
#include <cassert>

// The context is moved into the member, so the body must read context_ and not the emptied
// parameter.
EditProject::EditProject(EditProjectContext context, QObject* parent) : QObject(parent), context_(std::move(context)) {
  assert(!context_.attached || isMainThread());
  lastAutosave_ = context_.clock->now();
  if (context_.attached) {
    projectDir_ = context_.sessionFolder;
  } else {
    // The random id gives each detached project a folder of its own, so several can work at the
    // same time without touching each other's files.
    ownFolder_ = talvenTempFolder() + QStringLiteral("project-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    projectDir_ = ownFolder_;
  }
  QDir().mkpath(projectDir_ + QStringLiteral("/tracks"));  // a failure shows at the first write
  applyPrefsDefaults();
  // For an attached project these are the process-wide tables, so making one drops the colours and
  // focus values of whatever was loaded before.
  context_.player.trackColors->clear();
  context_.player.trackFocus->clear();
  updateTimecodeCache();
  // Started last, so that a tick finds the folder and defaults in place. The callback holds a bare
  // this, which is why the destructor drops the timer first.
  if (context_.attached) autosaveTimer_ = context_.clock->start(5.0, true, [this] { autosaveTick(); });
}

EditProject::~EditProject() {
  autosaveTimer_.reset();
  livePushWork_.reset();
  loadPollTimer_.reset();
  // Tests ownFolder_ and not projectDir_: it is empty for an attached project, whose session
  // folder must survive. The test also matters because a QDir with an empty path means the current
  // directory.
  if (!ownFolder_.isEmpty()) QDir(ownFolder_).removeRecursively();
  if (!previewPath_.isEmpty()) QFile::remove(previewPath_);
}

// Compares with the thread this QObject belongs to; like every assert, it vanishes when NDEBUG is
// defined.
void EditProject::checkThread() const { assert(QThread::currentThread() == thread()); }

// Takes the list by value and moves it on, so a caller that hands over a temporary pays for no
// copy. The whole list is replaced, so it must also hold the tracks that did not change.
void EditProject::setTracks(EditTracks value) { publish(tracks_, std::move(value), &EditProject::tracksChanged); }
void EditProject::setStageBPM(double value) { publish(stageBPM_, std::move(value), &EditProject::stageBPMChanged); }
void EditProject::setControls(TlvControls value) {
  publish(controls_, std::move(value), &EditProject::controlsChanged);
}
void EditProject::setTitle(std::string value) { publish(title_, std::move(value), &EditProject::titleChanged); }
void EditProject::setAuthor(std::string value) { publish(author_, std::move(value), &EditProject::authorChanged); }
void EditProject::setDesc(std::string value) { publish(desc_, std::move(value), &EditProject::descChanged); }
void EditProject::setCategory(std::string value) {
  publish(category_, std::move(value), &EditProject::categoryChanged);
}
void EditProject::setReverbPreset(std::string value) {
  publish(reverbPreset_, std::move(value), &EditProject::reverbPresetChanged);
}
void EditProject::setReverbMix(float value) { publish(reverbMix_, std::move(value), &EditProject::reverbMixChanged); }
// Names only the project's own field; the value behind context_.player.foldLawDB is a separate
// one.
void EditProject::setFoldLawDB(float value) { publish(foldLawDB_, std::move(value), &EditProject::foldLawDBChanged); }
void EditProject::setDownbeatOffset(std::string value) {
  publish(downbeatOffset_, std::move(value), &EditProject::downbeatOffsetChanged);
}
void EditProject::setBeatmatchAble(bool value) {
  publish(beatmatchAble_, std::move(value), &EditProject::beatmatchAbleChanged);
}
void EditProject::setDjAble(bool value) { publish(djAble_, std::move(value), &EditProject::djAbleChanged); }
void EditProject::setIsrc(std::string value) { publish(isrc_, std::move(value), &EditProject::isrcChanged); }
void EditProject::setMeta(EditMeta value) { publish(meta_, std::move(value), &EditProject::metaChanged); }
void EditProject::setCoverURL(std::string value) {
  publish(coverURL_, std::move(value), &EditProject::coverURLChanged);
}
void EditProject::setCoverStamp(qint64 value) {
  publish(coverStamp_, std::move(value), &EditProject::coverStampChanged);
}
void EditProject::setListenerX(double value) { publish(listenerX_, std::move(value), &EditProject::listenerXChanged); }
void EditProject::setListenerY(double value) { publish(listenerY_, std::move(value), &EditProject::listenerYChanged); }
void EditProject::setListenerZ(double value) { publish(listenerZ_, std::move(value), &EditProject::listenerZChanged); }
void EditProject::setWorldFloorFile(std::string value) {
  publish(worldFloorFile_, std::move(value), &EditProject::worldFloorFileChanged);
}
void EditProject::setWorldFloorRotation(double value) {
  publish(worldFloorRotation_, std::move(value), &EditProject::worldFloorRotationChanged);
}
void EditProject::setWorldFloorOpacity(double value) {
  publish(worldFloorOpacity_, std::move(value), &EditProject::worldFloorOpacityChanged);
}
void EditProject::setIsStemSplit(bool value) {
  publish(isStemSplit_, std::move(value), &EditProject::isStemSplitChanged);
}
void EditProject::setMarkerTime(double value) {
  publish(markerTime_, std::move(value), &EditProject::markerTimeChanged);
}
// Replaces all markers at once, so a list holding just the edited marker would drop the others.
void EditProject::setMarkers(EditMarkers value) { publish(markers_, std::move(value), &EditProject::markersChanged); }

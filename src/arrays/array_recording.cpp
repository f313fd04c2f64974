// An array recording is a folder of mono files, one per capsule, in channel
// order: its listing, the signal states of its measured channels and its
// staging into a project's tracks folder.
#include "arrays/array_colors.h"
#include "arrays/mic_array.h"

#include "analysis/hidden_output.h"
#include "app/theme_manager.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "export/batch/batch_projects.h"
#include "platform/audio_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// At or below this level a channel carries nothing: never signal, and "dead" by its peak.
constexpr float kSilentDB = -90;
// A gap this wide between sorted channel levels parts signal from idle channels.
constexpr float kIdleGapDB = 12;
// A signal channel peaking at or above this is clipping.
constexpr float kClipPeakDB = -0.1f;

// The states exclude each other; where several would fit, the order of the tests in channelState
// decides.
enum class ChannelState { dead, clip, ok, idle };

// Silence is tested first, so a channel peaking at -90 dB or less is dead even when it was passed
// as signal. Only a signal channel can clip: a peak of 0 dB on an idle one still gives idle. The
// text, colour and symbol functions below all ask here, so they agree on a channel.
ChannelState channelState(const TLVStemFeatures& features, bool signal) {
  if (features.peakDB <= kSilentDB) return ChannelState::dead;
  if (signal && features.peakDB >= kClipPeakDB) return ChannelState::clip;
  return signal ? ChannelState::ok : ChannelState::idle;
}

// Uses Qt's own file name encoding, so that std::filesystem reaches the same file as the Qt calls
// do.
fs::path nativePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Makes a path comparable as text: absolute, without "." and ".." parts or doubled slashes.
QString standardised(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

QStringList TALVENMicArray::audioFiles(const QString& folder) {
  // Lower case, because each suffix is lowered before the lookup: "Take.WAV" is found too.
  static const QStringList kExtensions = {QStringLiteral("wav"), QStringLiteral("aif"), QStringLiteral("aiff"),
                                          QStringLiteral("caf")};
  QStringList files;
  // Left unsorted because the order is set below. Without QDir::Hidden the listing leaves hidden
  // files out, and a folder that does not exist gives an empty list.
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted))
    if (kExtensions.contains(entry.suffix().toLower())) files << entry.filePath();
  // This order decides which file belongs to which capsule, so it must not depend on the file
  // system.
  sortURLsByName(files);
  return files;
}

// 0 stands for a file that cannot be opened as audio.
int TALVENMicArray::channelCount(const QString& file) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(QFile::encodeName(file).toStdString());
  return reader ? reader->channelCount() : 0;
}

// Gives one flag per level, in the order of the input. For -20, -22, -60 and -95 dB, the last is
// silent; the others sort to -60, -22, -20, whose widest gap is 38 dB above -60. That makes -60
// the threshold, and the flags are true, true, false, false.
std::vector<bool> TALVENMicArray::splitSignalIdle(const std::vector<float>& levelsDB) {
  std::vector<bool> signal(levelsDB.size());
  std::vector<float> signalLevels;
  for (size_t i = 0; i < levelsDB.size(); ++i)
    if ((signal[i] = levelsDB[i] > kSilentDB)) signalLevels.push_back(levelsDB[i]);
  // One or two channels above silence are never parted: -10 and -50 dB both stay signal.
  if (signalLevels.size() < 3) return signal;

  std::sort(signalLevels.begin(), signalLevels.end());
  float gap = 0, threshold = 0;
  for (size_t i = 0; i + 1 < signalLevels.size(); ++i) {
    const float difference = signalLevels[i + 1] - signalLevels[i];
    // For -60, -40 and -20 dB both gaps are 20, so the threshold is -60 and only that channel
    // turns idle.
    if (difference > gap) {  // on equal gaps the lowest pair stays
      gap = difference;
      threshold = signalLevels[i];
    }
  }
  // A gap of exactly 12 dB does split. Equal levels leave here as well; their threshold is still
  // 0, and the loop below would turn every level up to 0 dB idle.
  if (gap < kIdleGapDB) return signal;
  // The threshold is itself the level of the loudest idle channel, hence the comparison with "or
  // equal".
  for (size_t i = 0; i < levelsDB.size(); ++i)
    if (signal[i] && levelsDB[i] <= threshold) signal[i] = false;
  talvenLog(TALVENLogLevel::info, "TALVENArray: Signal/Leerlauf getrennt bei " + talvenShortestText(threshold) +
                                      " dB (Luecke " + talvenShortestText(gap) + " dB)");
  return signal;
}

// Returns the localized text, not the key.
QString TALVENMicArray::channelStateKey(const TLVStemFeatures& features, bool signal) {
  switch (channelState(features, signal)) {
    case ChannelState::dead: return talvenLocalized(QStringLiteral("arr_sig_dead"));
    case ChannelState::clip: return talvenLocalized(QStringLiteral("arr_sig_clip"));
    case ChannelState::ok: return talvenLocalized(QStringLiteral("arr_sig_ok"));
    case ChannelState::idle: break;
  }
  // The idle case breaks out to this return, which gives the function a value on every path.
  return talvenLocalized(QStringLiteral("arr_sig_idle"));
}

// Theme colours are looked up at the call, so a caller that keeps the result must ask again after
// a theme change.
QColor TALVENMicArray::channelStateColor(const TLVStemFeatures& features, bool signal) {
  switch (channelState(features, signal)) {
    case ChannelState::dead: return themeColor(QStringLiteral("textDim"));
    case ChannelState::clip: return kArrayRed;
    case ChannelState::ok: return themeColor(QStringLiteral("ok"));
    case ChannelState::idle: break;
  }
  return themeColor(QStringLiteral("warn"));
}

QString TALVENMicArray::channelStateSymbol(const TLVStemFeatures& features, bool signal) {
  switch (channelState(features, signal)) {
    case ChannelState::dead: return QStringLiteral("speaker.slash");
    case ChannelState::clip: return QStringLiteral("exclamationmark.octagon");
    case ChannelState::ok: return QStringLiteral("waveform");
    case ChannelState::idle: break;
  }
  return QStringLiteral("questionmark.circle");
}

// Returns the paths in tracks/ of the files that got there, in the order given. A file that fails
// is logged and left out while the rest go on, so the indices of the two lists match only when
// nothing failed.
QStringList TALVENMicArray::stageIntoTracks(const QStringList& files, const QString& projectFolder) {
  const QString tracks = projectFolder + QStringLiteral("/tracks");
  QDir().mkpath(tracks);
  QStringList staged;
  for (const QString& file : files) {
    const QString fileName = QFileInfo(file).fileName();
    const QString target = tracks + QLatin1Char('/') + fileName;
    // This test must come before the removal below: a file that already lies in tracks/ would
    // otherwise be cleared away as its own obstacle.
    if (standardised(file) == standardised(target)) {
      staged << target;
      continue;
    }
    const auto fail = [&](const std::string& reason) {
      talvenLog(TALVENLogLevel::error, "TALVENArray: Staging fehlgeschlagen: " + fileName.toStdString() + " — " + reason);
    };
    // A hard link cannot be made over an existing name, so whatever stands at the target has to go
    // first.
    if (!removeOrTrash(target)) {
      fail("die Datei an ihrer Stelle in tracks/ bleibt");
      continue;
    }
    // A hard link costs nothing; across file systems (or where links are refused) the file is
    // copied, beside the target under a hidden name that it leaves only once whole.
    std::error_code error;
    // With an error code instead of an exception, a refused link just leads on to the copy. A
    // linked file shares its data with the source: writing into one in place changes both.
    fs::create_hard_link(nativePath(file), nativePath(target), error);
    if (!error) {
      staged << target;
      continue;
    }
    error.clear();
    HiddenOutput copy(nativePath(tracks).string(), nativePath(fileName).extension().string());
    // Without overwrite_existing the copy would fail if the hidden file already exists.
    fs::copy_file(nativePath(file), copy.path(), fs::copy_options::overwrite_existing, error);
    // Publishing is tried only after a complete copy, so a broken one never takes the target's
    // name.
    const std::optional<std::string> name = error ? std::nullopt : copy.publish(nativePath(target).string());
    if (!name) {
      // No error code here means that the copy succeeded but publish returned no name.
      fail(error ? error.message() : std::string("keine Kopie in tracks/ möglich"));
      continue;
    }
    // The list takes the name that publish reports rather than assuming the target.
    staged << QFile::decodeName(QByteArray::fromStdString(*name));
  }
  talvenLog(TALVENLogLevel::info, "TALVENArray: " + std::to_string(staged.size()) + " von " +
                                      std::to_string(files.size()) + " Dateien in tracks/ bereitgestellt");
  return staged;
}

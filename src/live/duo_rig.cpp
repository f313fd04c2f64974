/*
 * Checks a microphone and a program against one snapshot of the capture sources, optionally takes
 * the program's links, and registers both as one built device. The device is registered last,
 * after the steps that can fail. From then on the rig holds what destroy needs: the device id, its
 * registry and the mute. Channel labels rely on the same order as the device, microphone first.
 */
#include "live/duo_rig.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "live/capture_devices.h"
#include "platform/jack_capture.h"

#include <algorithm>

namespace {

// The result points into the list, so the list must outlive it and stay unchanged.
const CaptureSource* rigSourceNamed(const CaptureSourceList& list, const std::string& client) {
  if (client.empty()) return nullptr;
  const auto found = std::find_if(list.sources.begin(), list.sources.end(),
                                  [&](const CaptureSource& s) { return s.client == client; });
  return found == list.sources.end() ? nullptr : &*found;
}

TLVDuoRig failed(const QString& err) {
  TLVDuoRig rig;
  rig.err = err;
  return rig;
}

}  // namespace

TLVDuoRig TLVDuoRig::build(TALVENCaptureDevices& ids, const TLVDuoSetup& setup) {
  if (!setup.process) return failed(talvenLocalized(QStringLiteral("duo_err_noapp")));
  if (setup.micDevice == 0) return failed(talvenLocalized(QStringLiteral("duo_err_nomic")));
  const CaptureSourceList list = captureSources();
  // Without a server nothing can be read; the failure names the server, not the microphone.
  const CaptureSource* mic = rigSourceNamed(list, ids.clientOf(setup.micDevice));
  if (list.serverUp && !mic) return failed(talvenLocalized(QStringLiteral("duo_err_micuid")));

  TLVDuoRig rig;
  // The microphone can be null here only when the server is down. That case returns below, which
  // is why the later uses of mic need no check.
  rig.micName = mic ? mic->client : std::string();
  rig.micChannels = mic ? int64_t(mic->ports.size()) : 0;
  rig.appName = setup.process->name;
  if (!list.serverUp) {
    talvenLog(TALVENLogLevel::error,
              "Duo: Tap fehlgeschlagen, Status " + std::to_string(list.status) + " — JACK-Server läuft nicht?");
    rig.err = talvenLocalizedFormat(QStringLiteral("duo_err_tap"), {list.status});
    return rig;
  }
  const CaptureSource* app = rigSourceNamed(list, ids.clientOf(setup.process->id));
  if (!app || app->ports.empty()) {
    rig.err = talvenLocalized(QStringLiteral("duo_err_tapuid"));
    return rig;
  }
  // The mute object exists in every mode, but apply runs only for the two named strings. A failure
  // returns before the device is registered and with rig.mute still empty.
  auto mute = std::make_shared<TALVENTapMute>();
  if (setup.mute == "muted" || setup.mute == "when_tapped") {
    if (const int status = mute->apply(app->ports); status != 0) {
      talvenLog(TALVENLogLevel::error, "Duo: Aggregate fehlgeschlagen, Status " + std::to_string(status));
      rig.err = talvenLocalizedFormat(QStringLiteral("duo_err_aggregate"), {status});
      return rig;
    }
  }
  // A mono microphone and a stereo program give a total of 3 and a difference of 2, which becomes
  // tapChannels.
  const int64_t total = rig.micChannels + int64_t(app->ports.size());
  const int64_t diff = total - rig.micChannels;
  if (diff <= 0)
    talvenLog(TALVENLogLevel::error, "Duo: " + std::to_string(total) + " Kanaele insgesamt, Mikrofon meldet " +
                                         std::to_string(rig.micChannels) + " — Zuordnung unsicher");
  // The client order fixes the channel order that portsOf returns. Swapping the two would put
  // channelLabel's boundary at micChannels in the wrong place.
  rig.deviceID = ids.addBuilt({mic->client, app->client});
  rig.devices = &ids;
  rig.tapID = setup.process->id;
  rig.mute = std::move(mute);
  // A server rate of 0 falls back to 48000, so the rig never carries a zero rate.
  rig.rate = list.sampleRate > 0 ? double(list.sampleRate) : 48000.0;
  rig.tapChannels = std::max<int64_t>(diff, 0);
  talvenLog(TALVENLogLevel::info, "Duo: " + rig.micName + " (" + std::to_string(rig.micChannels) + " ch) + " +
                                      rig.appName + " (" + std::to_string(rig.tapChannels) + " ch) · " +
                                      std::to_string(total) + " Kanaele · " + formatC("%.0f", rig.rate) + " Hz");
  return rig;
}

// The device goes first, so its capture is told to stop before the program's links return.
// Clearing the fields makes a second call harmless, and a rig that failed to build skips both
// steps. The registry pointer is used only with a non-zero device id, and build sets the two
// together.
void TLVDuoRig::destroy() {
  if (deviceID != 0) devices->removeBuilt(deviceID);
  deviceID = 0;
  if (mute) mute->restore();
  mute.reset();
  tapID = 0;
}

// With 1 microphone and 2 program channels, index 0 is "me", 1 is L and 2 is R. From 3 program
// channels on they are numbered instead, so index 1 becomes number 1. The upper end is not
// checked; the caller stays within the device's channels.
QString TLVDuoRig::channelLabel(int64_t index) const {
  if (index < micChannels)
    return micChannels == 1 ? talvenLocalized(QStringLiteral("duo_ch_me"))
                            : talvenLocalizedFormat(QStringLiteral("duo_ch_me_n"), {qlonglong(index + 1)});
  const int64_t k = index - micChannels;
  if (k < 2 && tapChannels < 3)
    return talvenLocalizedFormat(QStringLiteral("duo_ch_them"), {k == 0 ? QStringLiteral("L") : QStringLiteral("R")});
  return talvenLocalizedFormat(QStringLiteral("duo_ch_them_n"), {qlonglong(k + 1)});
}

#pragma once
// The render probe's target in the running program: the shared voice mixer,
// its transport and its output engine. Called from the check's worker thread;
// the object table, the voice allocation, the dumps and the engine are touched
// only on the main thread (each call waits for it there), so the render thread
// never meets a table half written. The waits stay on the worker. The main
// thread must keep running its event loop while a probe runs.
#include "syscheck/render_probe.h"

class TALVENVoiceMixer;
class TALVENOutputEngine;
class TALVENMixerTransport;

class MixerProbeTarget final : public ProbeTarget {
 public:
  MixerProbeTarget(TALVENMixerTransport& transport, TALVENVoiceMixer& mixer, TALVENOutputEngine& engine);

  bool start() override;
  void warmUp() override;
  int channelCount() override;
  int64_t blocksSeen() override;
  void define(const std::vector<TALVENProbeObject>& objects, std::shared_ptr<TALVENProbeTone> tone) override;
  void play() override;
  void dump(const std::string& label) override;
  void wait(double seconds) override;
  TALVENProbeMeasure measure(double seconds) override;
  int64_t mixCount() override;
  int64_t lastBlockFrames() override;
  void finish() override;
  bool muteBefore() override;

 private:
  TALVENMixerTransport& transport_;
  TALVENVoiceMixer& mixer_;
  TALVENOutputEngine& engine_;
};

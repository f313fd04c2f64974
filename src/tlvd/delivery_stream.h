#pragma once
// The package streamer: plays a streamable package through the object mixer
// without unpacking it. Every audio object gets one mono ring (timeline frame t
// in slot t mod ringFrames, announced by a valid-from and a valid-to cell) and
// one mixer object keyed "STR/" + id that reads it; slices are decoded into the
// rings ahead of the playhead on the stream's own serial queue. Starting also
// hands the package's motion to the playback engine and routes beds to rig
// channels.
//
// It lives with the package code rather than the mixer because it needs the
// package reader, the Opus decoder and the engine's motion, all of which are
// built after the mixer; the engine and the mixer's transport are reached
// through TALVENDeliveryStreamServices, so tests can stand in for them.
//
// Threads: start, stop, ringKeys and the time handler on the main thread; feed
// and reseek tasks on workQ; blob decoding on the shared pool; the render
// thread and pool workers read the rings and cells.
#include "core/keyframe.h"
#include "mixer/mixer_constants.h"
#include "platform/dispatch.h"
#include "tlvd/delivery_format.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TALVENVoiceMixer;

// Set when a package stream starts; read by the system check. Main thread.
inline bool packageStreamUsed = false;

// What the streamer needs of the playback engine and the mixer's transport.
// Main thread. An empty function does nothing (and reports no movements, no
// spatial description, and consent from the memory check); tests give their own.
struct TALVENDeliveryStreamServices {
  std::function<void(int64_t frame)> seek;
  std::function<void()> play;
  std::function<void()> stop;
  // Stops the transport with its playhead at the frame given: a package's end.
  std::function<void(int64_t frame)> stopAt;
  // The engine's active keyframe movements; none: the engine has no list.
  std::function<std::optional<std::vector<TALVENMovement>>()> activeMovements;
  std::function<void(std::optional<std::vector<TALVENMovement>>)> setActiveMovements;
  std::function<bool()> hasSpatial;
  std::function<void()> clearSpatial;
  std::function<void(const std::string& key, float x, float y, float z)> setPosition;
  // Whether rings for this many objects may be made (asks the user when memory is short).
  std::function<bool(uint64_t objects, double ringSec)> ramGuard;
};

// The program's own: the shared mixer transport, the shared engine and the
// core's memory check. The shared stream reads it at every call. Main thread.
TALVENDeliveryStreamServices& deliveryStreamServices();

class TALVENDeliveryStream {
 public:
  // One object's ring. The ring and both cells live on the heap so that their
  // addresses can stay in the mixer's records; the mixer keeps the ring alive
  // until the render thread can no longer read it.
  struct ObjRing {
    ObjRing(std::string key, int64_t frames);
    std::string key;                        // "STR/" + object id
    std::unique_ptr<float[]> ring;          // zeroed; workQ writes, render reads
    int64_t ringFrames;
    std::unique_ptr<std::atomic<int64_t>> vf;  // valid-from: workQ writes (release), render reads
    std::unique_ptr<std::atomic<int64_t>> vt;  // valid-to: workQ writes (release), render reads
    int64_t writtenTo = 0;   // one past the last frame written; workQ (main while no task exists)
    int64_t freshFrom = 0;   // first frame written since the ring last held nothing; as writtenTo
  };

  explicit TALVENDeliveryStream(TALVENVoiceMixer& mixer,
                                std::function<TALVENDeliveryStreamServices&()> services = deliveryStreamServices);
  ~TALVENDeliveryStream();
  TALVENDeliveryStream(const TALVENDeliveryStream&) = delete;
  TALVENDeliveryStream& operator=(const TALVENDeliveryStream&) = delete;

  // The process-wide stream over the shared mixer, created on first use.
  static TALVENDeliveryStream& shared();

  // Main thread: stops any stream, opens the package, makes every ring and
  // mixer object, installs motion and bed routing, decodes the first slices,
  // and plays from the position; from then on the playback clock's ticks
  // (onStreamTime, filled at start-up) feed it.
  void start(const std::string& url, double position_s);
  // Main thread; the transport goes back to its restart point.
  void stop();
  // "STR/" + id of every ring, in id order.
  std::vector<std::string> ringKeys() const;

  // The time handler (main thread; nothing unless running): feeds ahead,
  // reseeks after a jump, or posts stop at the end. A jump seen while a task
  // runs is kept and carried out by the next tick that finds the queue free.
  void onTime(double t_s);
  // Decodes up to two slices beyond the last one fed, towards the slice of the target.
  void feed(double target_s);
  // Restarts every ring empty at the time and feeds 2 s from there.
  void reseek(double t_s);
  // The last index entry starting at or before the time; 0 before the first or without entries.
  int64_t sliceAt(double t_s) const;
  // Waits until every queued feed or reseek task has run. Main thread.
  void waitForFeeds();

  // Writes n samples into a ring at timeline frame a, joining them to what it
  // holds: a gap is filled with zeros, an overlap adds to the frames already
  // written since the ring last held nothing. workQ.
  void writeRing(ObjRing& ring, std::span<const float> samples, int64_t a);

  std::optional<TLVDelivery> delivery;               // main (start, stop); workQ reads while running
  std::map<std::string, std::shared_ptr<ObjRing>> rings;  // by object id; fixed while running
  std::atomic<bool> running{false};                  // main and workQ
  std::optional<std::vector<TALVENMovement>> savedMovements;  // main
  double sr = static_cast<double>(mixerSampleRate);
  int64_t maxLayer = 99;
  std::atomic<int64_t> feededSlice{-1};              // workQ (main at start and stop)
  int64_t lastPlaybackSlice = -1;                    // main
  SerialQueue workQ{QStringLiteral("tlv.delivery.stream")};
  double ringSec = 20;
  std::atomic<bool> feeding{false};                  // main sets, workQ clears
  double feedAheadSec = 8;
  bool TALVEN_TLVD_REALLOC = true;
  bool ramGuardOK = true;

 private:
  // Frames of the package: the last slice's start plus one slice length.
  int64_t deliveryFrameLength() const;
  void defineRings();
  void restoreMotion();
  void routeBeds();
  void runTask(double t_s, bool reseekTask);
  // Ends the stream; the transport stops at `endFrame` when given (the package
  // played out), else at its restart point.
  void finish(std::optional<int64_t> endFrame);

  TALVENVoiceMixer& mixer_;
  std::function<TALVENDeliveryStreamServices&()> services_;
  bool pendingReseek_ = false;                        // main
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main: for posted work
};

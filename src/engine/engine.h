#pragma once
// _TALVENEngine: the loader and graph of one opened object package (a .tlv file
// or an unpacked package folder). It reads the package's manifest and scene,
// loads every track's audio, builds an audio graph with one node chain per
// track key (the graph is a data model that never plays), maps tracks onto the
// active rig through an optional speaker matrix, hands the tracks to the voice
// mixer, which renders all sound, and moves them by their keyframes on every
// tick of the mixer's time driver.
//
// Track keys: a track is keyed by its id; a stereo spatial object split into
// two mono objects also has the key id + "#R" (its right channel).
//
// One engine per process (shared()). Every operation runs on the main thread;
// reloadTrackAudio reads its file on a background queue.
#include "core/keyframe.h"
#include "core/manifest.h"
#include "core/shared_routines.h"
#include "core/slots.h"
#include "core/spatial.h"
#include "core/tlv_container.h"
#include "engine/audio_graph.h"
#include "engine/track_read_ahead.h"
#include "mixer/stream_source.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class AudioFileReader;
class TALVENVoiceMixer;

// Moves a track's ball in the space monitor's scene. Filled by the space
// monitor. Main thread.
inline TALVENSlot<void(const std::string& trackId, float x, float y, float z)> spaceMonitorMoveObjectHook;

// The audio file of a track: where it lies and what it holds. The file is not
// kept open: a package may have more tracks than the process may open files.
struct TALVENEngineAudioFile {
  std::string path;
  int channels = 0;
  int64_t frames = 0;
  double sampleRate = 0;  // Hz
  int channelCount() const { return channels; }
  int64_t length() const { return frames; }  // frames
};

// The end of the window a looping transport plays in, seconds.
double loopWindowEnd();

// Writes engineState when the state differs from it, and reports the new state
// to onStateChange. Main thread.
void talvenSetEngineState(TALVENState state);

// The whole audio of a file in memory, one vector per channel, at the mixer's
// 48 kHz: a file at another rate is converted, so that it plays at its own speed
// and pitch. Throws when the file cannot be read to its end (the text names the
// file and says what the decoder met), and std::length_error before reading when
// its audio (as read, or converted) would pass 2^32 − 1 frames or the available
// memory. Any thread.
std::shared_ptr<TALVENFloatBuffer> readWholeAudioFile(AudioFileReader& reader, const std::string& path);

// A track's file as found when loading begins, and its whole audio once read
// (not for a track the disk streamer plays). error: why finding, opening or
// reading failed (audioLoadFailed naming the file and the decoder's message);
// the load throws it when it reaches the track.
struct TALVENTrackAudio {
  std::string trackId;
  TALVENEngineAudioFile file;
  bool streaming = false;
  std::shared_ptr<const TALVENFloatBuffer> buffer;
  std::exception_ptr error;
  double readSeconds = 0;
  // The index of an earlier track of the same list that names the same file:
  // this track takes that one's read (its buffer, or its error) instead of its own.
  std::optional<size_t> sameFileAs;
};

// Finds the file a track names in a package folder and reads what it holds;
// the file is closed again. Main thread (reads streamingOn once).
TALVENTrackAudio openTrackAudio(const TALVENTrack& track, const std::string& baseFolder);
// openTrackAudio of each track, a file that several tracks name looked at once:
// the later tracks take what the first found and share its read (sameFileAs).
// Main thread.
std::vector<TALVENTrackAudio> openTracksAudio(std::span<const TALVENTrack> tracks, const std::string& baseFolder);
// Reads the whole audio of a track that plays from memory, once, opening its
// file for the read only. Any thread.
void readTrackAudio(TALVENTrackAudio& audio);
// Reads the tracks before the first failed one side by side when their audio
// fits in memory together (a file several tracks name counts, and is read,
// once); otherwise leaves them for completeTrackAudio one by one.
void readTracksAudio(std::vector<TALVENTrackAudio>& tracks);
// Track i's audio as the load needs it: read unless it is, or, for a track
// naming the file of an earlier one, that one's read. In list order. Any thread.
void completeTrackAudio(std::vector<TALVENTrackAudio>& tracks, size_t i);

// Buffers the load makes from a read one (a fold to mono, the halves of a
// stereo object), made once for all tracks that share the read. One load's.
struct TALVENDerivedBuffers {
  std::map<const TALVENFloatBuffer*, std::shared_ptr<const TALVENFloatBuffer>> mono, left, right;
};

// The factor of a fold of two channels to one at a fold law in dB; memory and
// streamed playback fold with the same factor. Any thread.
float foldGainOf(float foldLaw_db);

// Gives the objects of a stage or bed track their rig channels in the mixer: a
// stereo stage track's halves (the id and id + "#R", when the mixer holds the
// right half) the rig speakers "L" and "R", a bed track the speaker of its
// label (its "channel" text, else the label its name reads as). A label the rig
// lacks leaves the object panned. Main thread.
void routeTrackObjects(TALVENVoiceMixer& mixer, const TALVENTrack& track);
// The halves of a stereo stage track on the rig's "L" and "R"; nothing for a
// track whose right half has no object. Main thread.
void routeStageHalves(TALVENVoiceMixer& mixer, const std::string& trackId);

class _TALVENEngine : public std::enable_shared_from_this<_TALVENEngine> {
 public:
  // What the engine uses of the program around it. The composition root hands
  // over the program's own (wireEngineServices); a test may replace any of them.
  struct Services {
    // Output channels of the device the program plays on (the rig decision).
    std::function<uint32_t()> outputChannels;
    // Starts the voice mixer's own output; empty text on success, else the reason.
    std::function<std::string()> startMixerOutput;
    // The voice mixer's transport, for the play-queue services.
    std::function<void()> playMixer;
    std::function<void()> stopMixer;
    std::function<void(int64_t frame)> seekMixer;
    // Gives the bed tracks' mixer objects their rig channels (after a feed).
    std::function<void()> routeBeds;
  };

  // The one engine on the shared mixer, created on first use; its services stay
  // empty until the composition root hands them over.
  static _TALVENEngine& shared();
  // A new engine on the given mixer. The program's hooks reach it through the
  // start-up wiring, which holds it weakly.
  static std::shared_ptr<_TALVENEngine> make(TALVENVoiceMixer& mixer, Services services);

  _TALVENEngine(const _TALVENEngine&) = delete;
  _TALVENEngine& operator=(const _TALVENEngine&) = delete;

  Services services;

  // ---- Package (open and close) ----
  // Unpacks a .tlv file into a fresh temporary folder and reads its manifest and
  // scene. Throws TALVENError, or the decoding or file error it met. A failed
  // open removes the folder it made.
  void open(const std::string& packagePath);
  // Reads the manifest and scene of an unpacked package folder; never deletes it.
  void openDirectory(const std::string& folderPath);
  // Stops, releases the graph, deletes the temporary folder, resets the player state.
  void close();

  // ---- Graph ----
  // Builds the graph (environment, reverb, optional rig matrix) and loads every
  // track. Throws TALVENError or the error of the track that failed, after
  // closing the package (its unpack folder goes).
  void prepare();
  // prepare() without the close after a failure.
  void prepareGraph();
  void setReverbPreset(const std::string& name);
  // Builds a track's chains from its read audio; a buffer that cannot be made
  // fails the track ("Could not create buffer for" its id).
  void loadTrack(const TALVENTrack& track, const TALVENTrackAudio& audio, TALVENDerivedBuffers& derived);
  void createTrackChain(const std::string& key, const TALVENGraphFormat& format, bool spatial,
                        const std::optional<std::string>& renderingAlgorithm);
  void reapplyTrackStates();
  // A mono buffer of gain·(channel 0 + channel 1); none for fewer than 2 channels.
  static std::shared_ptr<const TALVENFloatBuffer> foldToMono(const TALVENFloatBuffer& buffer, float gain_db);

  // ---- Speaker matrix ----
  void createMatrixMixer();
  void setupMatrixGains();
  void applySpeakerMatrix();
  void routeTrackToMatrix();
  void applyMatrixPanning(const std::string& key, float x, float y, float z);

  // ---- Transport ----
  void stop();
  void seek(double seconds);

  // ---- Voice mixer ----
  void feedVoiceMixer();
  // Reads the track's file again (in the background) and rebuilds its mixer
  // objects, folded or split.
  void reloadTrackAudio(const std::string& trackId, bool foldToMonoOn);
  void buildVoices();
  // The streamed objects of one track (keys that already have an object keep it).
  void buildTrackVoices(const TALVENTrack& track);
  TALVENChannelMode streamChannelMode(const std::string& key, const std::string& baseKey) const;

  // ---- Motion and track setters ----
  void applyMovements();
  void setPosition(const std::string& trackId, float x, float y, float z);
  void setVolume(const std::string& trackId, float volume);
  // setVolume with talvenAnySolo() already known: loops over every track.
  void setVolume(const std::string& trackId, float volume, bool anySolo);
  void setPitch(const std::string& trackId, float semitones);
  void setMuted(const std::string& trackId, bool muted);
  void setSolo(const std::string& trackId, bool solo);

  // ---- State ----
  std::shared_ptr<TALVENAudioGraph> engine;
  std::shared_ptr<TALVENEnvironmentNode> environment;
  std::map<std::string, std::shared_ptr<TALVENPlayerNode>> playerNodes;
  std::map<std::string, std::shared_ptr<TALVENMixerNode>> mixerNodes;
  std::map<std::string, std::shared_ptr<TALVENTimePitchNode>> timePitchNodes;
  std::map<std::string, std::shared_ptr<const TALVENFloatBuffer>> audioBuffers;
  std::map<std::string, std::shared_ptr<TALVENEngineAudioFile>> audioFiles;
  std::shared_ptr<TALVENReverbNode> reverbNode;
  std::optional<TALVENManifest> manifest;
  std::optional<TALVENSpatial> spatial;
  std::optional<std::string> extractedPath;  // folder holding the package's files
  bool extractedIsTemp = false;              // extractedPath is the engine's own unpack folder
  std::shared_ptr<TALVENMatrixNode> matrixUnit;
  std::map<std::string, int> matrixChannelOffset;  // first matrix input channel of each key
  int matrixNextBus = 0;
  int matrixNextChannel = 0;
  bool rigLive = false;  // the graph is built on the matrix for the speaker rig
  // Keyframe tracks driving motion; none: the open scene's movements.
  std::optional<std::vector<TALVENMovement>> activeMovements;
  int64_t talvenPosTick = 0;  // keyframe steps taken

 private:
  _TALVENEngine(TALVENVoiceMixer& mixer, Services services);
  // Makes the decoded documents and their folder the open package.
  void adoptPackage(const std::string& folder, bool isTemp, TALVENPackageDocuments documents);
  // Unpacks a package into a new folder of its own and adopts it; on a failure
  // the new folder is removed again.
  void unpackAndAdopt(const std::string& packagePath);
  void routeChainToMatrix(const std::string& key, const TALVENMixerNode& mixer,
                          const TALVENGraphFormat& format, bool spatial);
  void buildBufferObject(const std::string& key, const std::shared_ptr<const TALVENFloatBuffer>& buffer);
  // An object playing one channel of a buffer (the buffer stays alive with it).
  void addMixerObject(const std::string& key, const std::shared_ptr<const TALVENFloatBuffer>& buffer,
                      size_t channel, const TALVENPosition& position, float gain);
  void addStreamVoice(const TALVENEngineAudioFile& file, const std::string& key, TALVENChannelMode mode,
                      const TALVENPosition& position, float volume);
  void applyReloadedAudio(const std::string& trackId, bool foldToMonoOn,
                          std::shared_ptr<const TALVENFloatBuffer> buffer, bool wasPlaying);
  void setStateStopped();

  TALVENVoiceMixer& mixer_;
  uint64_t loadGeneration_ = 0;  // changes at every close and prepare; stale reloads are dropped
  bool streamFailureReported_ = false;  // a stream of this feed failed and onError heard of it
  // Track audio read while the open package was written, taken by the next prepare.
  TALVENReadAheadAudio readAheadAudio_;
};

#pragma once
// Program-wide slots: optional closures that an owner (the main view, the main
// model, the player tab, the package streamer, ...) fills when it comes up and
// that menus, engines and tools call without knowing who answers. An empty slot
// makes the call a no-op. Slots are filled and called on the main thread only.
#include "core/package_types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <typename Signature>
class TALVENSlot;

template <typename R, typename... Args>
class TALVENSlot<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  // Replaces the closure whole; an empty function empties the slot.
  void fill(Function fn) { fn_ = std::move(fn); }
  void clear() { fn_ = nullptr; }
  bool isFilled() const { return static_cast<bool>(fn_); }

  // Calls the closure; an empty slot does nothing and, for a closure with a
  // result, gives none. The closure is copied first, so it may refill the slot.
  auto operator()(Args... args) const {
    if constexpr (std::is_void_v<R>) {
      if (!fn_) return;
      const Function fn = fn_;
      fn(std::forward<Args>(args)...);
    } else {
      if (!fn_) return std::optional<R>{};
      const Function fn = fn_;
      return std::optional<R>{fn(std::forward<Args>(args)...)};
    }
  }

 private:
  Function fn_;
};

using TALVENCommandSlot = TALVENSlot<void()>;

// Menu commands, filled by the main view when it is first shown (onMarkerAdd by the timeline).
inline TALVENCommandSlot onNewProject;
inline TALVENCommandSlot onOpenProject;  // empty: the menu shows the application's own open panel
inline TALVENCommandSlot onImportAudio;
inline TALVENCommandSlot onSaveProject;
inline TALVENCommandSlot onDuplicateProject;
inline TALVENCommandSlot onSplitClip;
inline TALVENCommandSlot onClipSettings;
inline TALVENCommandSlot onDeleteClip;
inline TALVENCommandSlot onToggleTimeline;
inline TALVENCommandSlot onToggle3D;
inline TALVENCommandSlot onToggleWorldGrid;
inline TALVENCommandSlot onTransportPlay;
inline TALVENCommandSlot onTransportStop;
inline TALVENCommandSlot onTransportToStart;
inline TALVENCommandSlot onTransportToEnd;
inline TALVENCommandSlot onMarkerSet;
inline TALVENCommandSlot onMarkerAdd;

// Events. File locations are absolute paths.
inline TALVENSlot<void(const QString& path)> onOpenURL;
inline TALVENSlot<void(const QStringList& paths)> onOpenInPlayer;
inline TALVENSlot<void(const QStringList& paths)> onPlayerOpenFiles;
inline TALVENSlot<bool()> onQuitGuard;  // true: the window or application may close
inline TALVENCommandSlot onProjectChanged;
inline TALVENCommandSlot onBeforeProjectReplace;
// Before an import replaces the project with a new one: true when the project
// may go (a dirty one asks whether to save it first); empty: it may.
inline TALVENSlot<bool()> onMayReplaceProject;
// Around every write of the project files: a view that holds temporary changes
// in the tracks takes them back before, so the files get what the user set, and
// puts them back after (also when the write failed).
inline TALVENCommandSlot onBeforeProjectWrite;
inline TALVENCommandSlot onAfterProjectWrite;
inline TALVENCommandSlot onTransportReset;
inline TALVENCommandSlot onBeforeVoiceFeed;
inline TALVENCommandSlot onTrackLoaded;
inline TALVENSlot<void(const std::string& trackId)> onSelectionChanged;
inline TALVENSlot<void(const std::vector<float>& levels)> onSpeakerLevels;  // one per output channel
inline TALVENCommandSlot onBallSizeChanged;
inline TALVENSlot<void(const std::string& trackId)> onTrackMotionReleased;

// The player interface's callbacks.
inline TALVENSlot<void(TALVENState state)> onStateChange;
inline TALVENSlot<void(double time_s, double progress)> onTimeUpdate;
inline TALVENSlot<void(double time_s, double progress)> onStreamTime;
inline TALVENSlot<void(const std::string& trackId, float x, float y, float z, float volume)> onObjectUpdate;
inline TALVENSlot<void(const std::string& trackId, float spread)> onSpreadChanged;
inline TALVENCommandSlot onEngineTick;
inline TALVENSlot<void(const TALVENError& error)> onError;
inline TALVENSlot<void(const QStringList& queue)> onQueueChanged;
inline TALVENSlot<void(int index)> onQueueIndexChanged;
inline TALVENSlot<void(float progress)> onFadeProgress;
inline TALVENCommandSlot onPlaybackFinished;


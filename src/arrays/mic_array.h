#pragma once
// A microphone array described by the directions of its capsules, one capsule
// per recorded channel in channel order, and the operations every array window
// calls: the built-in arrays and the library of custom arrays (one JSON file
// per array), the lookup of an array for a device or file name, pasted capsule
// tables, the channel files of a recording with their signal states, staging a
// recording into a project, capsule positions on a turned sphere and the
// import rows for the editing project.
//
// Directions are degrees: azimuth 0 ahead, positive to the left; elevation 0 at
// ear level, positive up. Positions are metres, x right, y up, z front. The
// operations run on the caller's thread, in practice the main thread; file
// reads and writes are synchronous. The custom arrays live only as files: every
// call reads the library folder again.
#include "core/keyframe.h"
#include "project/adm_class.h"
#include "project/stem_features.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TALVENPreviewSlot;

struct TALVENCapsule {
  double az = 0;  // degrees, positive to the left
  double el = 0;  // degrees, positive up
  bool operator==(const TALVENCapsule&) const = default;
};

struct TALVENMicArray {
  std::string id;      // a custom array's file is the id followed by ".json"
  std::string name;    // display name, or a localisation key when it begins "arr_"
  std::string vendor;  // empty for the tetrahedral, generic and vendor-less arrays
  int channels = 0;    // one per capsule
  std::vector<TALVENCapsule> capsules;  // in channel order; empty when not documented
  double radiusMM = 0;                  // 0 when not documented
  int order = 0;                        // Ambisonics order; stored and shown only
  std::string geometry;                 // "exact" or "estimated"
  std::vector<std::string> hints;       // lower-case fragments of device or file names
  std::string note;                     // localisation key of a note; may be empty

  bool operator==(const TALVENMicArray&) const = default;

  // The capsules when there are any, otherwise the spiral of `channels`: the
  // directions every consumer (saving, positions, rows, drawing) uses.
  std::vector<TALVENCapsule> capsuleDirections() const;
  // "ZYLIA ZM-1 / ZM-1S": the name (its text when it is an "arr_" key), after
  // the vendor and a blank when there is a vendor.
  QString displayName() const;

  // --- model and library ---

  // The six built-in arrays, made once.
  static const std::vector<TALVENMicArray>& builtIns();
  // `count` directions spread evenly over the sphere on a golden-angle spiral,
  // from the top (el 90) to the bottom (el -90); one capsule is ahead.
  static std::vector<TALVENCapsule> spiralCapsules(int count);
  // <support folder>/Arrays, made (with its parents) on every call.
  static QString libraryFolder();
  // The array of a file, or none (logged) when it is unreadable, not a JSON
  // object or holds no non-empty "capsules" list of objects.
  static std::optional<TALVENMicArray> load(const QString& path);
  // The arrays of the library folder's "json" files (any case, hidden ones
  // too), in the folder's listing order; files that do not load are skipped.
  static std::vector<TALVENMicArray> customArrays();
  // The custom arrays, then the built-ins no custom array replaces (same id).
  static std::vector<TALVENMicArray> all();
  // True when the library holds no file for the id (built-in, generic and
  // unsaved arrays); the array editor locks such arrays.
  static bool isBuiltIn(const std::string& id);
  static bool isIdTaken(const std::string& id);
  // A new unique id from a name: "My Array!" → "my_array", then "_2", "_3" …
  static std::string makeId(const QString& text);
  // Writes the array's file into the library (capsule directions as written,
  // "exact" on reading back); false without capsule directions or when the id
  // names no file inside the library.
  static bool save(const TALVENMicArray& array);
  // Writes the array file to any path (the template export), atomically.
  static bool writeFile(const TALVENMicArray& array, const QString& path);
  // Removes the id's file from the library; false for an id without a file.
  // (The operation the owner calls "delete".)
  static bool deleteArray(const std::string& id);
  // One capsule per line that holds two numbers or more: az, el.
  static std::vector<TALVENCapsule> parseCapsuleTable(const QString& text);
  // The array for a device or file name and a channel count: a built-in whose
  // hint the name holds, else the first "exact" array, else any array of that
  // count, else the generic array of that count.
  static TALVENMicArray detect(const QString& deviceName, int channelCount);

  // --- recordings, staging and placement ---

  // The folder's "wav", "aif", "aiff" and "caf" files (hidden ones and
  // subfolders left out) in the file manager's name order.
  static QStringList audioFiles(const QString& folder);
  // The file's channel count (its header only); 0 when it cannot be opened.
  static int channelCount(const QString& file);
  // One signal flag per channel level (dB): above -90 dB is signal, and among
  // three signal channels or more the ones at or below the first widest gap of
  // 12 dB or more between sorted levels become idle.
  static std::vector<bool> splitSignalIdle(const std::vector<float>& levelsDB);
  // The text and colour of a measured channel's state: dead, clipping, ok, idle.
  static QString channelStateKey(const TLVStemFeatures& features, bool signal);
  static QColor channelStateColor(const TLVStemFeatures& features, bool signal);
  // Its symbol: "speaker.slash", "exclamationmark.octagon", "waveform", "questionmark.circle".
  static QString channelStateSymbol(const TLVStemFeatures& features, bool signal);
  // Starts, switches or stops the preview of one channel file: none stops it,
  // the file playing stops it, another file plays instead. No exclusive claim.
  static void preview(const std::optional<QString>& file);
  static TALVENPreviewSlot& previewPlayer();
  // Links (or, where that fails, copies) each file into <project>/tracks under
  // its own name; a file already there is kept. Gives the staged files in input
  // order; a file neither linked nor copied is left out (logged).
  static QStringList stageIntoTracks(const QStringList& files, const QString& projectFolder);
  // One position per capsule direction after yaw, pitch and roll (degrees), at
  // the radius (metres).
  static std::vector<TALVENPosition> capsulePositions(const TALVENMicArray& array, double yaw, double pitch,
                                                      double roll, double radius);
  // -180, -90, 0, 90 or 180 when the angle lies less than 3° from one, else
  // the angle to the nearest tenth (halves away from zero).
  static double snapAngle(double angle);
  // The radius of the capsule sphere (metres): the project's world radius, 5 m
  // without a world (an empty shape), × sizePct / 100.
  static double sphereRadius(const QString& worldShape, double worldRadiusM, double sizePct);
  // The array's name in its import rows: the name as it stands beside a
  // vendor, else its text. Main thread (it looks the name up).
  std::string rowLabel() const;
  // One object row per file that has a capsule, in channel order, named after
  // the label (rowLabel) and carrying the file's peaks. Any thread.
  static std::vector<TLVADMClass> placementRows(const TALVENMicArray& array, const std::string& label,
                                                const QStringList& files, double yaw, double pitch, double roll,
                                                double radius);
};

template <>
struct std::hash<TALVENCapsule> {
  size_t operator()(const TALVENCapsule& capsule) const noexcept;
};

template <>
struct std::hash<TALVENMicArray> {
  size_t operator()(const TALVENMicArray& array) const noexcept;
};

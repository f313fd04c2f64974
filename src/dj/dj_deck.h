#pragma once
// What the DJ tab shows of one deck (`DJDeck`, a value) and the DJ's fixed
// vocabulary: the deck colours, the stem groups, the morph shapes and the
// crossfader curves. Any thread (the tables are constant).
#include "dj/dj_slot.h"
#include "dj/mix_law.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The displayed and stored state of one deck. Tempo, EQ and filter are shown
// and stored only; they change no sound.
struct DJDeck {
  DJSlot slot = DJSlot::a;
  std::string title;
  std::string artist;
  std::string format;
  int64_t objects = 0;  // object keys of the loaded deck, "#R" partners included
  float bpm = 0;
  double pos = 0;  // seconds
  double dur = 0;  // seconds
  bool playing = false;
  std::vector<float> peaks;
  float tempo = 0;  // -1 … 1
  std::string tempoRange = "8";  // percent
  bool pitchLock = true;
  bool motionSync = true;
  float gain = 0.8f;  // 0 … 1
  float eqHi = 0.5f;
  float eqMid = 0.5f;
  float eqLo = 0.5f;
  float filter = 0;  // -1 … 1
  float level = 0;
  int64_t loopBars = 0;
  std::vector<double> cues = std::vector<double>(4, 0.0);  // always four; 0 is an empty cue
  std::string morph = "none";
  float morphAmt = 0;  // 0 … 1
  std::string vizMode = "deck";
  bool vizPump = true;
  std::string vizHex = "16C6D9";  // six hex digits, no "#"
  // The localisation key of why the last load into this deck was refused;
  // empty when none was, or a load succeeded since.
  std::string refusal;

  // Stores a parameter by name: "tempo" and "filter" limited to -1 … 1,
  // "morphAmt" to 0 … 1, "gain" and the three EQ bands as given; any other
  // name ("nudge") stores nothing.
  void setParam(const std::string& name, float value);

  friend bool operator==(const DJDeck&, const DJDeck&) = default;
};

struct DJGroup {
  std::string id;
  std::string key;  // localisation key of its name
};

struct DJMorphShape {
  std::string id;
  std::string symbol;  // name of its symbol image
  std::string key;     // localisation key of its name
};

// The deck colours, "16C6D9" and "7D5CFF".
const QColor& djDeckAColor();
const QColor& djDeckBColor();
// A deck colour as the colour of a text on the themes' dark grounds: a shade
// lighter, so that deck B's violet reads at 4.5:1.
QColor djDeckTextColor(const QColor& deckColour);

// The stem groups in lane order.
inline const std::array<DJGroup, 4> djGroups = {{
    {"drums", "grp_drums"},
    {"bass", "grp_bass"},
    {"vocal", "grp_vocal"},
    {"atmo", "grp_atmo"},
}};

// The morph shapes in the order of the morph card and of the MIDI actions.
inline const std::array<DJMorphShape, 16> djMorphShapes = {{
    {"wide", "arrow.left.and.right", "morph_wide"},
    {"tight", "arrow.right.and.line.vertical.and.arrow.left", "morph_tight"},
    {"spin", "arrow.clockwise", "morph_spin"},
    {"swirl", "tornado", "morph_swirl"},
    {"lift", "arrow.up", "morph_lift"},
    {"flat", "arrow.down.to.line", "morph_flat"},
    {"dome", "circle.tophalf.filled", "morph_dome"},
    {"ring", "circle.dashed", "morph_ring"},
    {"explode", "arrow.up.left.and.arrow.down.right", "morph_explode"},
    {"collapse", "arrow.down.right.and.arrow.up.left", "morph_collapse"},
    {"mirror", "arrow.left.arrow.right", "morph_mirror"},
    {"flip", "arrow.up.arrow.down", "morph_flip"},
    {"front", "arrow.up.to.line", "morph_front"},
    {"rear", "arrow.down.to.line.compact", "morph_rear"},
    {"scatter", "sparkles", "morph_scatter"},
    {"none", "xmark.circle", "morph_none"},
}};

// The crossfader curves in button order.
inline const std::array<std::string, 3> djCurves = {"power", "linear", "cut"};

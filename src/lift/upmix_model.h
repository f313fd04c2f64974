#pragma once
// The upmix tool's vocabulary: the built-in upmix models (the settings of a
// render), the result a render returns and the pane shows, and the verdict of
// a result. Frequencies in Hz, times in ms, levels in dBFS or dB, shares in
// percent of the output energy. Value types; any thread (the names are looked
// up in the current language when the list is built).
#include <string>
#include <string_view>
#include <vector>

struct TLVUpmixModel {
  std::string id;                // the key the pane stores and the report names
  std::string name;              // localised display name
  std::string note;              // localised one-line description
  double bassKeepHz = 100;       // below it the left and right fronts keep their own signal
  float centerAmount = 0.55f;    // mid signal in the centre; also thins the fronts' upper band
  float rearAmount = 0.40f;      // gain of the rear channels
  float sideAmount = 0.35f;      // gain of the side channels (wide ones take 0.6 of it)
  double topHighpassHz = 6000;   // high-pass corner of the height signal
  float topAmount = 0.25f;       // gain of the height channels
  double decorrelationMs = 16;   // base delay of the surround and height channels
  float transientHold = 0.60f;   // how strongly transients are held back from them, 0 … 1
  float trimDB = 0;              // final level trim

  // "natural", "fastda", "club", "wide", with their texts looked up per call.
  static std::vector<TLVUpmixModel> builtIns();
  // The built-in model of exactly that id, else the first one ("natural").
  static TLVUpmixModel byID(std::string_view id);
};

struct TLVUpmixResult {
  std::string layout;       // the requested layout key
  int channels = 0;         // output channels (the layout's speakers)
  double seconds = 0;       // length of the input
  double rate = 48000;      // of input and output, Hz
  float inPeak = -144;      // sample peak of the stereo input, dBFS
  float outPeak = -144;     // sample peak of the output, dBFS
  float foldPeak = -144;    // sample peak of the output folded back to stereo, dBFS
  float foldDelta = 0;      // energy of the fold minus energy of the input, dB
  float trimApplied = 0;    // total gain change applied to the output, dB
  float frontShare = 0;     // front and centre channels, % of the output energy
  float sideShare = 0;      // side and wide channels
  float rearShare = 0;      // rear channels
  float topShare = 0;       // height channels
  std::string err;          // empty after a successful run, else the localised error

  // What the pane holds before a run: only the layout is set.
  static TLVUpmixResult empty(std::string layout);
  // "fail" for an error or a clipping output, else "warn" when the fold moves
  // the energy by more than 2 dB, else "ok".
  std::string verdict() const;
};

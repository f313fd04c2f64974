#pragma once
// What the stem windows reach of the stem subsystem: the holder of the stem
// the information window shows, the instrument dictionary and the preview
// player. The composition root builds it once and hands it to each window it
// makes. Main thread.
class TALVENDictionaryStore;
class TALVENStemInfo;
class TALVENStemPlayer;

struct StemsServices {
  TALVENStemInfo& info;
  TALVENDictionaryStore& dictionary;
  TALVENStemPlayer& player;
};

#include "formats/iab/iab_writer.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/speaker_labels.h"
#include "formats/iab/iab_elements.h"
#include "formats/render/channel_map.h"
#include "formats/render/element_eval.h"
#include "formats/render/scene_sources.h"
#include "tlvd/posix_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

constexpr int kIABRate = 48000;
constexpr int kReducedBedChannels = 12;

// One frame rate of the bitstream: its code and how a frame divides.
struct FrameShape {
  int fps = 0;
  int code = 0;
  size_t samples = 0;    // per frame
  size_t subBlocks = 0;  // pan sub-blocks per frame
};

constexpr std::array<FrameShape, 6> kFrameShapes{{
    {24, 0, 2000, 8},
    {25, 1, 1920, 8},
    {30, 2, 1600, 8},
    {48, 3, 1000, 4},
    {50, 4, 960, 4},
    {60, 5, 800, 4},
}};

std::optional<FrameShape> frameShape(int fps) {
  for (const FrameShape& shape : kFrameShapes)
    if (shape.fps == fps) return shape;
  return std::nullopt;
}

std::string iabFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool iabFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, line);
  return false;
}

// One channel of the bitstream, in channel-list order (its AudioDataID is its index + 1).
struct IABChannel {
  const TALVENNeutralElement* element = nullptr;
  size_t slot = 0;
  int code = -1;  // ChannelID of a bed channel; −1: an object
  std::optional<TALVENNeutralKey> fixedPlace;  // a bed channel written as an object sits at its bed position
};

}  // namespace

bool writeIAB(const TALVENNeutralScene& scene, const std::string& destination, int fps,
              const TALVENProgress& progress) {
  const auto shape = frameShape(fps);
  if (!shape) return iabFail("IAB: Bildrate " + std::to_string(fps) + " wird nicht unterstützt");
  if (scene.meta.sampleRate != kIABRate)
    return iabFail("IAB: nur 48 kHz, Szene hat " + std::to_string(scene.meta.sampleRate));

  std::vector<TALVENADMChannelMap> list = channelMap(scene);
  std::erase_if(list, [](const TALVENADMChannelMap& entry) { return entry.srcCh < 0; });
  if (list.empty()) return iabFail("IAB: keine Kanäle");
  if (list.size() > kIABMaxChannels)
    return iabFail("IAB: " + std::to_string(list.size()) +
                " Kanäle — die Norm erlaubt höchstens 128. Vorher reduzieren.");

  // Bed channels (labels the bitstream knows) in list order, then the objects.
  std::vector<size_t> beds, objects;
  std::vector<IABChannel> channels(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    IABChannel& channel = channels[i];
    channel.element = &scene.elements[static_cast<size_t>(list[i].elementIndex)];
    channel.slot = static_cast<size_t>(list[i].slotInElement);
    const bool bed = channel.element->kind == "bed";
    // A label as another tool spells it (the ADM code "M+030") names the same speaker.
    if (bed && channel.slot < channel.element->speakerLabels.size())
      channel.code = iabChannelCode(canonicalSpeakerLabel(channel.element->speakerLabels[channel.slot]));
    if (channel.code >= 0) {
      beds.push_back(i);
      continue;
    }
    if (bed && channel.slot < channel.element->bedPositions.size())
      channel.fixedPlace = channel.element->bedPositions[channel.slot];
    objects.push_back(i);
  }
  talvenLog(TALVENLogLevel::info,
            "IAB: " + std::to_string(beds.size()) + " Bett-Kanäle, " + std::to_string(objects.size()) + " Objekte");

  const size_t frameSamples = shape->samples;
  const size_t subBlocks = shape->subBlocks;
  const size_t subBlockSamples = frameSamples / subBlocks;
  const double length_s = renderLength(scene);
  // A hair below a whole count is that count: 0.1 s at 30 fps is 3 frames, not
  // the 4 that the product's rounding error would give. A length no frame
  // count can hold (from a hostile file) is refused like the other renders do.
  const double planned = std::max(1.0, std::ceil(length_s * fps - 1e-6));
  if (!(planned < 9.0e18)) return iabFail("IAB: 0 Frames");
  const auto frames = static_cast<int64_t>(planned);

  std::string unopened;
  const auto sources = TALVENSceneSources::open(scene, list, kIABRate, frameSamples, &unopened);
  if (!sources) return iabFail("IAB: kann " + iabFileName(unopened) + " nicht öffnen");
  PosixWriter out = PosixWriter::createBeside(destination);
  if (!out.valid()) return iabFail("IAB: kann " + iabFileName(destination) + " nicht anlegen");

  const uint32_t firstObjectMetaID = beds.empty() ? 1 : 2;
  const auto subElements = static_cast<uint32_t>((beds.empty() ? 0 : 1) + objects.size() + list.size());
  const TALVENBytes header = iabFrameHeader(shape->code, static_cast<uint32_t>(list.size()), subElements);
  std::vector<float> block(frameSamples);
  std::vector<TALVENIABBedChannel> bedChannels(beds.size());
  std::vector<TALVENIABPosition> positions(subBlocks);
  std::vector<float> gains(subBlocks);
  // The frame unit is assembled in one buffer behind room for its prefix (the
  // preamble and the IAFrame element's header, whose size depends on the
  // payload's), so that it reaches the file in one write without a copy.
  constexpr size_t kPrefixRoom = 10 + 8;
  TALVENBytes frame;

  const auto appendElement = [&frame](uint32_t id, const TALVENBytes& body) {
    appendBytes(frame, iabElementHeader(id, body.size()));
    appendBytes(frame, body);
  };
  // The frame's samples of one channel: silence where its clip does not sound.
  const auto appendAudio = [&](size_t channel) {
    std::fill(block.begin(), block.end(), 0.0f);
    const TALVENSceneSources::Span span = sources->channel(channel);
    if (span.count > 0) std::copy_n(span.samples, span.count, block.begin() + static_cast<ptrdiff_t>(span.first));
    appendIABAudioDataPCMElement(frame, static_cast<uint32_t>(channel + 1), block);
  };

  for (int64_t f = 0; f < frames; ++f) {
    const int64_t start = f * static_cast<int64_t>(frameSamples);
    if (!sources->read(start, frameSamples))
      return iabFail("IAB: kann " + iabFileName(sources->failedFile()) + " nicht lesen");
    frame.assign(kPrefixRoom, 0);
    appendBytes(frame, header);
    // Metadata first (the bed, then the objects), then the audio in the same order.
    if (!beds.empty()) {
      const double time_s = static_cast<double>(start) / kIABRate;
      for (size_t b = 0; b < beds.size(); ++b) {
        const IABChannel& channel = channels[beds[b]];
        bedChannels[b] = {channel.code, static_cast<uint32_t>(beds[b] + 1), gainAt(*channel.element, time_s)};
      }
      appendElement(kIABBedDefinitionID, iabBedDefinition(1, bedChannels));
    }
    for (size_t o = 0; o < objects.size(); ++o) {
      const IABChannel& channel = channels[objects[o]];
      for (size_t k = 0; k < subBlocks; ++k) {
        const double time_s = static_cast<double>(start + static_cast<int64_t>(k * subBlockSamples)) / kIABRate;
        // A bed channel sits at its speaker on the cube's walls; an object's
        // place in the project's room maps the room onto the cube.
        if (channel.fixedPlace) {
          positions[k] = iabPosition(channel.fixedPlace->x, channel.fixedPlace->y, channel.fixedPlace->z);
        } else {
          const TALVENPosition p = positionAt(*channel.element, time_s);
          positions[k] = iabPosition(p.x / kInterchangeRoomExtent, p.y / kInterchangeRoomExtent,
                                     p.z / kInterchangeRoomExtent);
        }
        gains[k] = gainAt(*channel.element, time_s);
      }
      appendElement(kIABObjectDefinitionID,
                    iabObjectDefinition(firstObjectMetaID + static_cast<uint32_t>(o),
                                        static_cast<uint32_t>(objects[o] + 1), positions, gains));
    }
    for (const size_t channel : beds) appendAudio(channel);
    for (const size_t channel : objects) appendAudio(channel);

    const uint64_t payloadBytes = frame.size() - kPrefixRoom;
    const TALVENBytes elementHeader = iabElementHeader(kIABFrameID, payloadBytes);
    TALVENBytes prefix = iabFrameUnitHeader(static_cast<uint32_t>(elementHeader.size() + payloadBytes));
    appendBytes(prefix, elementHeader);
    const size_t first = kPrefixRoom - prefix.size();
    std::copy(prefix.begin(), prefix.end(), frame.begin() + static_cast<ptrdiff_t>(first));
    if (!out.write(frame.data() + first, frame.size() - first))
      return iabFail("IAB: kann " + iabFileName(destination) + " nicht schreiben");
    if (progress) progress(static_cast<double>(f + 1) / static_cast<double>(frames));
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
  }
  if (!out.commit()) return iabFail("IAB: kann " + iabFileName(destination) + " nicht schreiben");
  talvenLog(TALVENLogLevel::info, "IAB: " + iabFileName(destination) + " — " + std::to_string(beds.size()) +
                                      " Bett + " + std::to_string(objects.size()) + " Objekte, " +
                                      std::to_string(frames) + " Frames @ " + std::to_string(fps) + " fps, " +
                                      formatC("%.1f", length_s) + "s");
  return true;
}

int iabObjectBudget(const TALVENNeutralScene& scene) {
  size_t bedChannels = 0;
  for (const TALVENNeutralElement& element : scene.elements)
    if (element.kind == "bed") bedChannels += element.audio.channels.size();
  const auto budget = static_cast<int64_t>(kIABMaxChannels) - static_cast<int64_t>(bedChannels) - kReducedBedChannels;
  return static_cast<int>(std::max<int64_t>(0, budget));
}

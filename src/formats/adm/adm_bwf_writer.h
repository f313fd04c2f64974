#pragma once
// ADM Broadcast Wave files: a neutral scene written as 24-bit PCM, one channel
// per source channel of the scene, with the bext, chna and axml chunks that
// describe it. The profile for renderers that take at most 118 objects and one
// 7.1.2 bed folds surplus objects into a bed, mixes every bed into one 7.1.2
// master and splits multichannel objects into mono ones. Runs on the calling
// job's thread, which writes while a thread of the writer's own reads the next
// block; stops between blocks when jobCancelRequested is set.
#include "core/neutral_scene.h"
#include "formats/render/channel_map.h"
#include "formats/render/downfold.h"
#include "formats/render/riff.h"

#include <optional>
#include <string>
#include <vector>

// Frames per block of the writer.
inline constexpr size_t kADMBlockFrames = 65536;
// Objects the profile keeps; the rest fold into a bed of kProfileBedLayout.
inline constexpr int kProfileObjectLimit = 118;
inline constexpr const char* kProfileBedLayout = "7.1.2";

// Writes the scene to `destination`; true when the file was written whole.
// Failures are log lines ("ADM-Writer: …"), a cancel returns false silently; on
// false nothing is left at the destination and an older file there is
// untouched. With `profile` the scene is shaped first; its temporary files live
// in a folder of their own below the temporary base, removed before returning.
bool writeADMBWF(const TALVENNeutralScene& scene, const std::string& destination, bool profile,
                 const TALVENProgress& progress = {});

// The scene as the profile shapes it: the master bed "bed_712" first, mixed
// with the downfold from every bed of the scene into a 7.1.2 file in
// `workFolder` (silent without beds), then every other element split into
// mono objects. The scene unchanged when empty; none when the mix failed or
// was cancelled.
std::optional<TALVENNeutralScene> applyDolbyBedProfile(const TALVENNeutralScene& scene, const std::string& workFolder);

// A multichannel object as mono objects ("id_0" …, names with " L"/" R" for
// two channels, " 1", " 2" … otherwise); beds and mono elements unchanged.
std::vector<TALVENNeutralElement> splitObjectChannels(const TALVENNeutralElement& element);

// BWF version 2 bext payload: title, originator "TALVEN", author, local date
// and time, the loudness fields "not set", the coding history
// "A=PCM,F=<rate>,W=24,M=multi,T=TALVEN\r\n", padded with a zero to an even size.
TALVENBytes bextChunkPayload(const TALVENNeutralScene& scene);
// The chna table: channel count twice, then per channel its track index, UID,
// track format and pack IDs as the axml names them (40 bytes each), of the
// scene's channel map.
TALVENBytes chnaChunkPayload(const TALVENNeutralScene& scene, const std::vector<TALVENADMChannelMap>& map);

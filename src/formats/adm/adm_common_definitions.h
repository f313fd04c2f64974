#pragma once
// The ITU-R BS.2094 common definitions that files reference without defining
// them: the bed packs of the layouts that have one (mono, stereo, 5.1, 5.1.2,
// 5.1.4, 7.1, 7.1.4) and their channels, each with its BS.2051 speaker label and
// the direction of its row in the speaker layout tables. Plain constant data;
// any thread.
#include "core/neutral_scene.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TALVENADMCommonChannel {
  std::string label;         // BS.2051 code, "M+030" …
  TALVENNeutralKey position;  // time 0, gain 0
};

// The channel format of a common-definition ID ("AC_00010005"), hex digits in
// any case; none for other IDs.
std::optional<TALVENADMCommonChannel> admCommonChannel(std::string_view channelFormatID);

// The channel format IDs of a common-definition bed pack ("AP_00010003"), in
// channel order; none for other IDs.
std::optional<std::vector<std::string>> admCommonPackChannels(std::string_view packFormatID);

#pragma once
// The import row of one capsule channel, shared by the general array placement
// and the ZM-1 import: a fresh id, the given name and file, the capsule's
// position as its place and as the one key of its trajectory (time 0, gain
// 0 dB), kind "object", category "Ambience", no features, not excluded. The
// peak envelope is the caller's. Any thread.
#include "core/keyframe.h"
#include "project/adm_class.h"

#include <QString>
#include <string>

TLVADMClass capsuleRow(std::string name, const QString& file, TALVENPosition position);

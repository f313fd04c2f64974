#pragma once
// What the clip dialog does with its texts: the format switch, the fill
// buttons, the end display and the apply that hands everything to the project.
// Nothing reaches the project before the apply; an apply whose texts do not
// read changes nothing, logs nothing and leaves the dialog open. Main thread.
#include <optional>
#include <string>

class TimelinePanelModel;

namespace timeline {

// Every time text that reads in the old format is rewritten in the new one.
void switchClipFormat(TimelinePanelModel& model, const std::string& format);
// start + length as an absolute time, or "—" when either does not read.
std::string clipEndText(const TimelinePanelModel& model);

enum class ClipFill { startAtMarker, startAtPlayhead, startAtZero, lengthFull, lengthToMarker };
void fillClipText(TimelinePanelModel& model, ClipFill fill);
// A fade text from a preset, or (seconds absent) from the length text.
void fillClipFade(TimelinePanelModel& model, bool fadeOut, std::optional<double> seconds);

// False, and nothing changed, when the track is gone or a text does not read.
bool applyClipDialog(TimelinePanelModel& model);

}  // namespace timeline

#pragma once
// The intake of the tool panes: what a picked or dropped path gives as audio
// files. A path that names nothing gives nothing; a file gives itself when its
// extension, lower-cased, is in the pane's list; a folder gives every such
// file below it, hidden entries skipped and links to folders not followed (so
// a link back to a parent cannot loop), the whole list in file-name order. A
// folder that cannot be listed gives nothing, without a message. Any thread.
#include <QObject>
#include <QPointer>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> expandAudioURLs(const std::string& path, std::span<const std::string_view> extensions);

// Expands every path on the background pool and hands the files, in the
// order of the paths (sorted by file name as a whole when sortAll), to intake
// on the main thread, unless the receiver is gone by then. An empty result
// still reaches intake.
void expandAudioURLsLater(std::vector<std::string> paths, std::span<const std::string_view> extensions, bool sortAll,
                          QPointer<QObject> receiver, std::function<void(std::vector<std::string> files)> intake);

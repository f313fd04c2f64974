#pragma once
// File routines of the tool engines: the audio files under a folder with their
// subfolder paths, and a free file name beside an existing one. Any thread.
#include <set>
#include <string>
#include <utility>
#include <vector>

// Lower-case extensions a folder listing takes as audio (the extension alone decides).
inline const std::set<std::string> audioFileExtensions{"wav", "aif", "aiff", "caf", "m4a",
                                                       "aac", "mp3", "alac", "flac"};
// The same types as a file panel's name filter: "*.aac *.aif …" (panels match names whatever their case).
std::string audioNameFilter();

// (file path, subfolder) of every audio file under the folder, recursively, hidden
// files and folders left out; the subfolder is the path of the file's folder below
// the listed one without outer slashes ("" directly inside it). Empty when the folder
// cannot be listed.
std::vector<std::pair<std::string, std::string>> listFolderFiles(const std::string& folder);

// The path itself when nothing exists there; else the first free "<base>_<i>.<ext>"
// (i = 2, 3, …) in the same folder.
std::string uniqueFileURL(const std::string& path);

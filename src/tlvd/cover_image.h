#pragma once
// The cover image of a project folder (and of the packages made from it):
// finding, removing and installing it. Installing turns any picture Qt can read
// into a 600 × 600 JPEG "cover.jpg" of its centred square, tagged with the
// project's title and author. Any thread but the render thread (no views here).
#include <map>
#include <optional>
#include <string>

// Cover file names in lookup order; a cover lies directly in the folder.
inline constexpr const char* coverFileNames[] = {"cover.jpg", "cover.jpeg", "cover.png", "cover.webp"};

inline constexpr int coverSide = 600;
inline constexpr int coverJPEGQuality = 80;

// The first cover file name that exists in the folder.
std::optional<std::string> findCoverImage(const std::string& folder);

// Removes every cover file name in the folder (to the Trash outside the
// program's own folders); missing files and errors are ignored.
void removeCoverImages(const std::string& folder);

// The Exif tags written with a cover, by Exiv2 key: software, local date and
// time, the user comment always; description (title), artist and copyright
// (author) only when not empty.
std::map<std::string, std::string> coverImageProperties(const std::string& title, const std::string& author);

// Writes folder/"cover.jpg" from the source picture in place of the cover
// names the folder held, which go as removeCoverImages takes them (to the
// Trash outside the program's own folders); the picked picture, should it be
// one of them, always goes to the Trash, never deleted. False (with a level-1
// log line) when the picture cannot be read or the JPEG cannot be written or
// put in place; the folder's cover then stays as it was, unless a cover was
// already in the Trash.
bool installCoverImage(const std::string& source, const std::string& folder, const std::string& title,
                       const std::string& author);

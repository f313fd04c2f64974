#pragma once
// The menu of a queue item: lift a stereo file to 3D (after the user agrees
// to the estimated cache size), play a lift flat or in 3D again, delete the
// lift, and assign a cover image. Main thread.
class PlayerTabModel;
class QMenu;
class QString;

// Fills the menu (emptied first) with the item's entries as they stand now.
void fillLiftMenu(QMenu& menu, PlayerTabModel& model, const QString& path);
// Asks for one image file and makes it the item's cover; cancel changes nothing.
void assignCover(PlayerTabModel& model, const QString& path);

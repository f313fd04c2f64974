#pragma once
// The user's brand logo: "brand_logo.png" in the support folder, an 8-bit RGBA
// PNG whose longer side is at most 512 pixels. The approval links send it with
// the brand texts of the settings. Main thread.
#include <QString>

// Where the logo lives.
QString brandLogoPath();
// Reads the image at source, turned as its file says it is shown (Exif
// orientation), scales it down to fit 512 pixels with its aspect kept and
// writes it as the logo (through a temporary file, so a failure keeps the
// older logo). False, with an error line for an unreadable image or a failed
// write, when no new logo was written. An image above 16,384 pixels a side
// counts as unreadable: it is refused before anything is decoded; anything
// up to that size is read.
bool importBrandLogo(const QString& source);
// Removes the logo; a missing one is fine.
void removeBrandLogo();

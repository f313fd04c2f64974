#pragma once
// The open panel of the cover command: one existing image file, no folders.
// pickCoverImage shows it modally and installs the chosen picture. Main thread.
#include <QFileDialog>

#include <string>

class CoverPickDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit CoverPickDialog(QWidget* parent = nullptr);
};

// True when the user chose a picture and it became the folder's cover.
bool pickCoverImage(const std::string& folder, const std::string& title, const std::string& author);

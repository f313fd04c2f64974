#pragma once
// The about panel: logo, name, subtitle, claim and version; links to the
// maker's web site, mailbox and the open-source notices; the rights line and
// the dedications. Fixed at 420 × 500; it follows the shared theme and looks
// its texts up each time it is shown. Main thread only.
#include "app/app_version.h"

#include <QWidget>

class QLabel;
class QFrame;
class QPushButton;

class TALVENAboutView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 500;

  // version: the one shown; noticesFile: the notices document (may not exist).
  explicit TALVENAboutView(TALVENAppVersion version = builtAppVersion(), QString noticesFile = installedNoticesFile(),
                           QWidget* parent = nullptr);

  // THIRD_PARTY_NOTICES.txt beside the program, or where it is installed
  // (<prefix>/share/talven-studio); the first of them that exists, else the first.
  static QString installedNoticesFile();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTextsAndColours();
  void openNotices() const;

  TALVENAppVersion version_;
  QString noticesFile_;
  QLabel* name_;
  QLabel* subtitle_;
  QLabel* claim_;
  QLabel* versionLine_;
  QFrame* divider_;
  QLabel* web_;
  QLabel* mail_;
  QPushButton* notices_;
  QLabel* rights_;
  QLabel* dedications_[4];
  QLabel* hearts_[2];
};

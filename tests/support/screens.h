#pragma once
// Where view tests write the PNG files of scripts/screens.sh: $TALVEN_SCREENS_DIR,
// else build/screens of the source tree. Header only; main thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include "support/test_env.h"

namespace testenv {

inline QString screensDir() {
  const QString dir = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR") ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                                                                      : QString::fromStdString(testenv::sourceFile("build/screens"));
  QDir().mkpath(dir);
  return dir;
}

// Saves what the widget shows as <name>.png, once the layout requests of the
// last changes are handled.
inline void saveScreen(QWidget& widget, const QString& name) {
  QCoreApplication::processEvents();
  const QImage image = widget.grab().toImage();
  EXPECT_FALSE(image.isNull()) << name.toStdString();
  EXPECT_TRUE(image.save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

}  // namespace testenv

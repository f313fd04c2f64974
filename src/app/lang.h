#pragma once
// Turns a localisation key into the text of the chosen language, falling back
// to the main bundle (the first shipped language the desktop prefers, else
// English) and then to the key itself. Nothing is cached by callers, so a
// change of language shows on the next redraw. setLanguage runs on the main
// thread; lookup on any thread (background jobs report their errors in the
// user's language).
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class TALVENLang {
 public:
  // The marker a missing key gets in the chosen bundle; a text equal to it counts as missing.
  static const QString kMissing;

  // The bundles are the folders "<code>.lproj" under root, each holding a
  // "Localizable.strings"; preferred lists the desktop's languages, best first.
  TALVENLang(const QString& root, const QStringList& preferred);

  // The program's instance: the bundles compiled into the program, the
  // desktop's languages (QLocale::uiLanguages).
  static TALVENLang& shared();

  // "system", a code outside the offered languages (languages.h) or one whose
  // bundle cannot be read selects the main bundle.
  void setLanguage(const QString& code);
  QString lookup(const QString& key) const;

 private:
  using Table = QMap<QString, QString>;
  bool readBundle(const QString& code, Table& into) const;

  QString root_;
  Table main_;  // fixed once built
  // A switch publishes a whole new table; a lookup keeps the one it started with.
  mutable std::mutex bundleMutex_;
  std::shared_ptr<const Table> bundle_;
};

// lookup on the shared instance.
QString localized(const QString& key);

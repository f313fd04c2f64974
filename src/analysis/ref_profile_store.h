#pragma once
// The published list of reference profiles: the four built-ins plus every
// profile file in <Application Support>/TALVEN/profiles, "default" first, then
// by name. One shared instance; main thread only (writeProfile and the parser
// touch no store state and may run anywhere).
#include "analysis/ref_profile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <string>

class TALVENRefProfileStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<TLVRefProfile> profiles READ profiles WRITE setProfiles NOTIFY profilesChanged)

 public:
  // Created on first use, with the list loaded.
  static TALVENRefProfileStore& shared();

  const QList<TLVRefProfile>& profiles() const { return profiles_; }
  void setProfiles(const QList<TLVRefProfile>& profiles);

  // Rebuilds the list from the built-ins and the folder's ".json" files (a file
  // replaces the profile with its id, built-ins included) and publishes it.
  void loadAll();
  // The listed profile with this id, else a freshly built default.
  TLVRefProfile findProfile(const std::string& id) const;
  // The file the listed profile with this id was read from at the last
  // loadAll; empty for a built-in (or an id not listed).
  QString sourcePath(const std::string& id) const;

  // The profiles folder, created when missing.
  static QString profilesFolder();
  // Writes the profile file, replacing what is there; false on failure.
  static bool writeProfile(const TLVRefProfile& profile, const QString& path);

  static TLVRefProfile defaultProfile() { return defaultRefProfile(); }
  static std::vector<TLVRefProfile> builtInProfiles() { return builtInRefProfiles(); }
  static TLVRefProfile parseProfile(const nlohmann::json& object, bool builtIn) {
    return parseRefProfile(object, builtIn);
  }
  static void sortProfiles(std::vector<TLVRefProfile>& profiles) { sortRefProfiles(profiles); }

 Q_SIGNALS:
  void profilesChanged();

 private:
  TALVENRefProfileStore();
  QList<TLVRefProfile> profiles_;
  std::map<std::string, QString> sources_;  // id → file, for the profiles read from files
};

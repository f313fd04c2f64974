#pragma once
// ZIP archives for tests, written by Python's zipfile module (an independent writer).
#include "support/test_env.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  std::string data;
  bool symlink = false;  // data is the link target
};

// The bytes as hex digits, for Python's bytes.fromhex: names and contents reach
// the script unchanged whatever they hold.
inline std::string hexOf(const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  std::string digits;
  for (unsigned char c : bytes) {
    digits += hex[c >> 4];
    digits += hex[c & 15];
  }
  return digits;
}

inline void makeZip(const QString& path, const std::vector<ZipEntry>& entries, bool deflate = false) {
  std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w'," +
                       std::string(deflate ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED") + ")\n";
  for (const ZipEntry& e : entries) {
    script += "i=zipfile.ZipInfo(bytes.fromhex('" + hexOf(e.name) + "').decode())\n";
    // Unix modes as zip tools write them: with none, unzip makes the entry unreadable.
    if (e.symlink) script += "i.create_system=3\ni.external_attr=0o120777<<16\n";
    else if (e.name.ends_with('/')) script += "i.external_attr=0o40755<<16|0x10\n";
    else script += "i.external_attr=0o644<<16\n";
    if (deflate && !e.symlink) script += "i.compress_type=zipfile.ZIP_DEFLATED\n";
    script += "z.writestr(i, bytes.fromhex('" + hexOf(e.data) + "'))\n";
  }
  script += "z.close()\n";
  QFile file(path + ".py");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(script.data(), static_cast<qint64>(script.size()));
  file.close();
  ASSERT_EQ(testenv::run("/usr/bin/python3 '" + path.toStdString() + ".py' '" + path.toStdString() + "'"), 0);
  QFile::remove(path + ".py");
}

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

// Runs a zipfile script that writes the archive named by its first argument.
inline void writeZipWithScript(const QString& path, const std::string& script) {
  QFile file(path + ".py");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(script.data(), static_cast<qint64>(script.size()));
  file.close();
  ASSERT_EQ(testenv::run("/usr/bin/python3 '" + path.toStdString() + ".py' '" + path.toStdString() + "'"), 0);
  QFile::remove(path + ".py");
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
  writeZipWithScript(path, script);
}

// A deflate bomb: `others` stored as they are, then `name` holding `bytes` zero
// bytes, deflated (1 GiB takes about 1 MiB) and declared with its true size.
inline void makeZeroBomb(const QString& path, const std::string& name, uint64_t bytes,
                         const std::vector<ZipEntry>& others = {}) {
  std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
  for (const ZipEntry& e : others)
    script += "z.writestr(bytes.fromhex('" + hexOf(e.name) + "').decode(), bytes.fromhex('" + hexOf(e.data) + "'))\n";
  script += "i=zipfile.ZipInfo(bytes.fromhex('" + hexOf(name) + "').decode())\ni.compress_type=zipfile.ZIP_DEFLATED\n";
  script += "i.external_attr=0o644<<16\nleft=" + std::to_string(bytes) + "\nblock=bytes(1<<20)\n";
  script += "with z.open(i,'w',force_zip64=True) as f:\n";
  script += "  while left>0:\n    n=min(left,len(block))\n    f.write(block[:n])\n    left-=n\n";
  script += "z.close()\n";
  writeZipWithScript(path, script);
}

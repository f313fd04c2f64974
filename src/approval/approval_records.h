#pragma once
// The records the approval pane and the approval job share: the metadata sent
// with every upload, one listed version, and the answer of one job. Values;
// any thread.
#include <QString>
#include <QUuid>
#include <cstdint>

struct TLVApprovalMeta {
  QString artist;
  QString contact;  // also the comment tag of tagged source files
  QString bpm;
  QString key;
  QString genre;
  QString isrc;
  bool allowDownload = false;  // the recipients may download: the sources are sent too
};

struct TLVApprovalTrack {
  QUuid id = QUuid::createUuid();
  QString url;         // path of the source audio file
  QString label;       // shown to reviewers; at first the file name without extension
  double seconds = 0;  // duration; 0 when not known
  int64_t bytes = 0;   // the source's size, then the encoded copy's
  bool uploaded = false;
  QString err;  // the last error of this row; a job sets it, never clears it
};

struct TLVApprovalResult {
  QString hashID;   // the session of the last successful review upload
  QString link;     // the review link of that upload
  QString code;     // the last non-empty access code
  QString expires;  // the last non-empty expiry, as the service wrote it
  int uploaded = 0;
  QString err;

  bool ok() const { return err.isEmpty() && !link.isEmpty(); }
};

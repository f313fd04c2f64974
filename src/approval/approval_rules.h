#pragma once
// The approval pane's rules as plain functions: which dropped files it takes,
// how many rows it holds, the lifetimes offered, the size cell, the text
// handed on by copy, mail and share, the mail link, and which links may go to
// the desktop. Texts come from the language lookup. Main thread (the lookup).
#include "approval/approval_records.h"

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The extensions a drop takes, compared after lower-casing, in this order.
inline constexpr std::array<std::string_view, 9> approvalAudioExtensions{"wav",  "wave", "aif", "aiff", "aifc",
                                                                         "caf",  "flac", "m4a", "mp3"};
// A link holds at most this many versions.
inline constexpr int kApprovalMaxTracks = 8;
// The lifetimes offered, in days, with their texts' keys and the pane's start value.
struct ApprovalDayChoice {
  int days;
  const char* key;
};
inline constexpr std::array<ApprovalDayChoice, 4> approvalDayChoices{
    {{3, "ap_d_3"}, {7, "ap_d_7"}, {14, "ap_d_14"}, {30, "ap_d_30"}}};
inline constexpr int kApprovalDefaultDays = 14;
// How long the copy button says "copied", in milliseconds.
inline constexpr int kApprovalCopiedMs = 2000;

// Whether a dropped path's extension, lower-cased, is one the drop takes.
bool approvalDropTakes(const QString& path);
// The size cell: an em dash for 0 bytes or less, "%.1f MB" from 2^20 bytes, else "%.0f KB".
QString sizeText(int64_t bytes);
// The title paragraph, the note paragraph, the link, then the code and expiry
// lines where the result has them; no line feed at the end.
QString shareText(const QString& title, const QString& note, const TLVApprovalResult& result);
// "ap_mail_subject_t" with the title, or "ap_mail_subject" without one.
QString approvalMailSubject(const QString& title);
// "mailto:?subject=…&body=…" with both encoded for a mail link; none when that does not parse.
std::optional<QUrl> approvalMailLink(const QString& subject, const QString& body);
// The link as an address the desktop may open: only an http or https address
// with a host. Anything else (a file, a handler that starts a program) is none.
std::optional<QUrl> approvalOpenableLink(const QString& link);

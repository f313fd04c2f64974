#pragma once
// What the update feed's reply offers, read with the rules that make a reply
// usable: an HTTP 200 reply whose body is a JSON object with a text "version"
// and a text "url" that is an https address on the maker's domain or one of
// its subdomains. Any thread.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

struct TALVENUpdateOffer {
  QString version;
  QString notes;  // empty when the feed has none (or no text)
  QUrl url;       // the download page
};

// The reply as the HTTP client delivered it: no status when no HTTP reply
// arrived (a transport error).
struct TALVENFeedReply {
  std::optional<int> status;
  QByteArray body;
};

// The offer, or none when the reply is not usable.
std::optional<TALVENUpdateOffer> readUpdateReply(const TALVENFeedReply& reply, const QString& domain);

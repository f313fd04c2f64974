/*
 * Turns a raw reply into an offer through a chain of checks, where the first one that fails gives
 * none. Version and address are required; notes that are absent or not text are left empty and the
 * offer still stands.
 */
#include "app/update_reply.h"

#include "core/json_input.h"

std::optional<TALVENUpdateOffer> readUpdateReply(const TALVENFeedReply& reply, const QString& domain) {
  if (!reply.status || *reply.status != 200) return std::nullopt;
  const std::optional<nlohmann::json> document =
      parseJsonInput(std::string_view(reply.body.constData(), static_cast<size_t>(reply.body.size())));
  if (!document || !document->is_object()) return std::nullopt;
  const auto version = document->find("version");
  if (version == document->end() || !version->is_string()) return std::nullopt;
  const auto url = document->find("url");
  if (url == document->end() || !url->is_string()) return std::nullopt;
  // Strict mode refuses a malformed address, where Qt's default mode would try to repair it.
  const QUrl download(QString::fromStdString(url->get<std::string>()), QUrl::StrictMode);
  if (!download.isValid() || download.isEmpty()) return std::nullopt;
  // Only the maker's own secure pages are ever opened: a point must stand
  // before the domain, so "evil-talven.example" is not a subdomain.
  if (download.scheme() != QLatin1String("https")) return std::nullopt;
  const QString host = download.host().toLower();
  const QString own = domain.toLower();
  if (host != own && !host.endsWith(QLatin1Char('.') + own)) return std::nullopt;

  TALVENUpdateOffer offer;
  offer.version = QString::fromStdString(version->get<std::string>());
  const auto notes = document->find("notes");
  if (notes != document->end() && notes->is_string()) offer.notes = QString::fromStdString(notes->get<std::string>());
  offer.url = download;
  return offer;
}

#include "core/mail_link.h"

#include <QByteArray>

QString mailQueryEncoded(const QString& text) {
  // Letters, digits and "-._~" are never encoded; these are the query's other characters kept.
  return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!$'()*,/:;@")));
}

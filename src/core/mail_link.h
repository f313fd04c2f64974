#pragma once
// The text of a prepared mail's subject or body as it goes into a "mailto:"
// address: every UTF-8 byte outside the characters a URL query allows, less
// "&", "+", "=" and "?", becomes "%" and two hexadecimal digits (so letters,
// digits and "!$'()*,-./:;@_~" stay as they are). Any thread.
#include <QString>

QString mailQueryEncoded(const QString& text);

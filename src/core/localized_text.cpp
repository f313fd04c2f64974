#include "core/localized_text.h"

#include "core/number_text.h"

#include <QRegularExpression>

namespace {

// Whether a printf conversion ("%5.1f", "%2$@") starts at the given index after
// its "%". A "%1" not followed by one is a placeholder by position.
bool printfConversionAt(const QString& format, qsizetype at) {
  static const QRegularExpression conversion(
      QStringLiteral(R"((?:[1-9][0-9]*\$)?[-+ #0]*[0-9]*(?:\.[0-9]+)?[hlqzLjt]*[@sdiufFeg])"));
  return conversion.match(format, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
      .hasMatch();
}

}  // namespace

QString talvenLocalized(const QString& key) { return languageLookup(key).value_or(key); }

QString talvenFormat(const QString& format, const QVariantList& arguments) {
  QString out;
  qsizetype next = 0;  // argument index of the next conversion without a position
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c != QLatin1Char('%') || i + 1 == format.size()) {
      out += c;
      continue;
    }
    qsizetype j = i + 1;
    if (format.at(j) == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i = j;
      continue;
    }
    // "%1" … "%9": the argument at that position as text.
    if (format.at(j) >= QLatin1Char('1') && format.at(j) <= QLatin1Char('9') && !printfConversionAt(format, j)) {
      const qsizetype index = format.at(j).digitValue() - 1;
      if (index < arguments.size()) out += arguments.at(index).toString();
      i = j;
      continue;
    }
    // Optional "n$" position.
    qsizetype digitsEnd = j;
    while (digitsEnd < format.size() && format.at(digitsEnd).isDigit()) ++digitsEnd;
    qsizetype index = -1;
    if (digitsEnd > j && digitsEnd < format.size() && format.at(digitsEnd) == QLatin1Char('$')) {
      index = format.mid(j, digitsEnd - j).toLongLong() - 1;
      j = digitsEnd + 1;
    }
    // Flags, width and precision, kept for printf.
    QString directive = QStringLiteral("%");
    while (j < format.size() && QStringLiteral("-+ #0123456789.").contains(format.at(j))) directive += format.at(j++);
    while (j < format.size() && QStringLiteral("hlqzLjt").contains(format.at(j))) ++j;  // size modifiers
    if (j == format.size()) {
      out += format.mid(i);
      break;
    }
    const QChar conversion = format.at(j);
    if (index < 0) index = next++;
    const QVariant argument = index >= 0 && index < arguments.size() ? arguments.at(index) : QVariant();
    if (!argument.isValid() && QStringLiteral("@sdiufFeg").contains(conversion)) {
      i = j;
      continue;
    }
    switch (conversion.toLatin1()) {
      case '@':
      case 's':
        out += argument.toString();
        break;
      case 'd':
      case 'i':
      case 'u':
        out += QString::fromStdString(
            formatC((directive + QStringLiteral("lld")).toLatin1().constData(), argument.toLongLong()));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'g':
        // The texts' own language decides their wording, not the process locale.
        out += QString::fromStdString(formatC((directive + conversion).toLatin1().constData(), argument.toDouble()));
        break;
      default:  // not a conversion this system's texts use: keep it as written
        out += format.mid(i, j - i + 1);
        break;
    }
    i = j;
  }
  return out;
}

QString talvenLocalizedFormat(const QString& key, const QVariantList& arguments) {
  return talvenFormat(talvenLocalized(key), arguments);
}

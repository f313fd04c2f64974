/*
 * Joins the two strings fixed at build time into the texts shown and compared, filling in an empty
 * part first: with both empty the results are "1.0 (1)" and "1.0.1".
 */
#include "app/app_version.h"

#include "app/build_version.h"

namespace {

QString shortOf(const TALVENAppVersion& version) {
  return version.shortVersion.isEmpty() ? QStringLiteral("1.0") : version.shortVersion;
}
QString buildOf(const TALVENAppVersion& version) {
  return version.build.isEmpty() ? QStringLiteral("1") : version.build;
}

}  // namespace

TALVENAppVersion builtAppVersion() {
  // QStringLiteral requires both macros to expand to string literals.
  return {QStringLiteral(TALVEN_SHORT_VERSION), QStringLiteral(TALVEN_BUILD_NUMBER)};
}

QString appVersionText(const TALVENAppVersion& version) {
  return shortOf(version) + QStringLiteral(" (") + buildOf(version) + QLatin1Char(')');
}

QString appVersionDotted(const TALVENAppVersion& version) {
  return shortOf(version) + QLatin1Char('.') + buildOf(version);
}

/*
 * Lays out the result and the survey as plain text and hands it to the user's mail program.
 * mailCheckReport runs the chain: checkReportText makes the body, checkMailSubject the subject,
 * and checkMailLink encodes both into the link that is opened. A mailto link carries only text
 * here, so a saved JSON report is named in the body and shown to the user, who attaches it by
 * hand.
 */
#include "syscheck/check_report_text.h"

#include "app/maker_addresses.h"
#include "core/localized_text.h"
#include "core/mail_link.h"
#include "core/open_url.h"
#include "core/reveal.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// QString::number ignores the locale and groups no digits: 8192 stays "8192".
QString number(int64_t value) { return QString::number(value); }

// printf's %.Nf in the C locale, whatever the user's locale.
QString decimals(double value, int places) { return QLocale::c().toString(value, 'f', places); }

}  // namespace

QString checkReportText(const TALVENCheckResult& r, const TALVENCheckSurvey& s,
                        const std::optional<QString>& jsonURL) {
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  const QString em = QStringLiteral(" \u2014 ");
  QString out;
  // Every line goes through here and ends in a line feed, the last one included; line({}) leaves
  // an empty line.
  const auto line = [&out](const QString& value) { out += value + u'\n'; };

  line(QStringLiteral("TALVEN SYSTEM CHECK"));
  // The underline is as long as the heading, 19 characters here; a changed heading needs a new
  // count, as do the ones below.
  line(QString(19, u'='));
  line({});
  // Only an empty company becomes "unknown"; one made of blanks is printed as typed.
  line(QStringLiteral("Company:          ") + (s.company.isEmpty() ? QStringLiteral("unknown") : s.company));
  line(QStringLiteral("Contact:          ") + s.contactName);
  line(QStringLiteral("E-mail:           ") + s.contact);
  line({});

  line(QStringLiteral("MEASURED"));
  line(QString(8, u'-'));
  line(QStringLiteral("Model:            ") + text(r.model));
  line(QStringLiteral("OS:               ") + text(r.os));
  line(QStringLiteral("CPU cores:        ") + number(r.cores));
  line(QStringLiteral("Memory:           ") + number(r.ramGB) + QStringLiteral(" GB"));
  line(QStringLiteral("Disk read:        ") + decimals(r.readGBs, 2) + QStringLiteral(" GB/s"));
  // Whole milliseconds here, one decimal place in the JSON report: 12.34 reads "12 ms" in the mail
  // and 12.3 in the file.
  line(QStringLiteral("Feed (held step): ") + decimals(r.feedMS, 0) + QStringLiteral(" ms") + em + text(r.feedReason));
  line(QStringLiteral("Limit feed/ram/render: ") + number(r.byFeed) + QStringLiteral(" / ") + number(r.byRAM) +
       QStringLiteral(" / ") + number(r.byRender));
  line(QStringLiteral("Realtime factor:   ") + decimals(r.rtFactor, 3) + QStringLiteral(" (at ") +
       number(r.probeVoices) + QStringLiteral(" voices)"));
  line(QStringLiteral("Slowest block:    ") + decimals(r.maxBlockMS, 1) + QStringLiteral(" ms"));
  line(QStringLiteral("Overruns:         ") + number(r.overruns));
  line({});

  line(QStringLiteral("SETTINGS"));
  line(QString(8, u'-'));
  // The settings come from the result, which keeps them as they were during the check, so changes
  // made since do not show.
  line(QStringLiteral("Read acceleration: ") + (r.readAccel ? QStringLiteral("on") : QStringLiteral("off")));
  line(QStringLiteral("Read lanes:        ") + number(r.readLanes));
  line(QStringLiteral("Render cores:      ") + number(r.corePct) + QStringLiteral(" %"));
  line(QStringLiteral("Voice cap:         ") + number(r.voiceCap));
  line({});

  line(QStringLiteral("RESULT"));
  line(QString(6, u'-'));
  line(QStringLiteral("Physical limit:    ") + number(r.maxObjectsReal) + QStringLiteral(" objects"));
  line(QStringLiteral("Effective limit:   ") + number(r.maxObjects) + QStringLiteral(" objects"));
  line(QStringLiteral("Limited by:        ") + text(r.limitedBy));
  line(QStringLiteral("Verdict:           ") + text(r.verdict));
  // The starred lines read the same fields as the effective limit and the verdict above, so each
  // pair always agrees.
  line(QStringLiteral("Predicted max*:   ") + number(r.maxObjects) + QStringLiteral(" objects"));
  line(QStringLiteral("Verdict*:         ") + text(r.verdict));
  line({});

  line(QStringLiteral("REQUIREMENTS"));
  line(QString(12, u'-'));
  // The length is printed as typed: "about 5" gives "about 5 min" here, while surveyDurationValue
  // turns it into 0.
  line(QStringLiteral("Piece length:     ") + s.durationMin + QStringLiteral(" min"));
  // The free text replaces the choice only when that is "other"; otherwise it is left out, even if
  // filled in.
  line(QStringLiteral("Speaker layout:   ") + (s.rig == u"other" ? s.rigOther : s.rig));
  line(QStringLiteral("Audio interface:  ") + s.interface);
  // The stored value picks the label: "internal" is looked up as "sv_st_internal".
  line(QStringLiteral("Storage:          ") + talvenLocalized(storageLabelKey(s.storage)));
  line(QStringLiteral("Primary use:      ") +
       (s.useCase == u"other" ? s.useCaseOther : talvenLocalized(useCaseLabelKey(s.useCase))));
  line(QStringLiteral("Timeframe:        ") + talvenLocalized(timeframeLabelKey(s.timeframe)));

  if (jsonURL) {
    line({});
    // Only the file's name goes into the mail, not the folders of the user's disk.
    line(QStringLiteral("Attachment: ") + QFileInfo(*jsonURL).fileName() +
         QStringLiteral(" \u2014 please attach before sending."));
  }
  return out;
}

QString checkMailSubject(const TALVENCheckSurvey& survey) {
  return QStringLiteral("TALVEN System Check \u2014 ") +
         (survey.company.isEmpty() ? QStringLiteral("unknown") : survey.company);
}

QUrl checkMailLink(const QString& subject, const QString& body) {
  // Cuts the first seven characters without comparing them, so kMailURL has to begin with
  // "mailto:".
  const QString address = maker::kMailURL.mid(QStringLiteral("mailto:").size());
  // Subject and body are encoded before joining, since a bare "&" or "#" in them would end the
  // value early. StrictMode makes a malformed link invalid instead of repairing it, which
  // mailCheckReport tests before opening.
  return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + mailQueryEncoded(subject) +
                  QStringLiteral("&body=") + mailQueryEncoded(body),
              QUrl::StrictMode);
}

void mailCheckReport(const std::optional<TALVENCheckResult>& result, const TALVENCheckSurvey& survey,
                     const std::optional<QString>& jsonURL) {
  if (!result) return;
  const QString body = checkReportText(*result, survey, jsonURL);
  // The file is revealed before the link is tested, so this happens even when no mail can be
  // opened.
  if (jsonURL) revealInFinder(*jsonURL);
  const QUrl link = checkMailLink(checkMailSubject(survey), body);
  if (link.isValid()) openURLHook(link);
}

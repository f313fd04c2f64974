/*
 * Builds a fixed-size panel whose widgets are made once and refreshed as often as needed. The
 * constructor creates the labels, links and divider and lays them out as a header above a footer;
 * applyTextsAndColours then writes looked-up texts and theme colours into them, and may run again
 * at any time because it replaces what is there. The widgets are children of the panel, so Qt
 * deletes them with it. The web and mail links hand their address to the desktop, while the
 * notices button opens a local file if it exists.
 */
#include "app/about_view.h"

#include "app/lang.h"
#include "app/logo_image.h"
#include "app/maker_addresses.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "app/year_range.h"
#include "core/localized_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kAboutLogoSize = 64;
const QString kNoticesName = QStringLiteral("THIRD_PARTY_NOTICES.txt");

QFont italic(QFont font) {
  font.setItalic(true);
  return font;
}

QLabel* centred(QWidget* parent, const QFont& font) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

// A link as a label: the desktop opens the address (browser or mail program).
QLabel* link(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(pointFont(12));
  // Keyboard access lets Tab reach the link and Enter open it; a QLabel's own default is the mouse
  // alone.
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
  return label;
}

// The three values go in through one arg() call, which replaces in a single pass, so a "%20"
// inside the address is not taken for a placeholder as it could be with chained calls. HexArgb
// writes the alpha first: opaque red becomes "#ffff0000".
QString linkHtml(const QString& url, const QString& text, const QColor& colour) {
  return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
      .arg(url.toHtmlEscaped(), colour.name(QColor::HexArgb), text.toHtmlEscaped());
}

}  // namespace

QString TALVENAboutView::installedNoticesFile() {
  const QString dir = QCoreApplication::applicationDirPath();
  // For a program in /usr/bin the second place comes to /usr/share/talven-studio.
  // applicationDirPath needs the application object, so this must not run before that exists, not
  // even as the constructor's default argument.
  const QStringList places = {dir + QLatin1Char('/') + kNoticesName,
                              dir + QStringLiteral("/../share/talven-studio/") + kNoticesName};
  for (const QString& place : places)
    if (QFileInfo::exists(place)) return QFileInfo(place).absoluteFilePath();
  // Nothing was found, yet the caller still gets a usable path: openNotices tests it again on each
  // click, so a document that turns up there later does open.
  return places.first();
}

TALVENAboutView::TALVENAboutView(TALVENAppVersion version, QString noticesFile, QWidget* parent)
    : QWidget(parent), version_(std::move(version)), noticesFile_(std::move(noticesFile)) {
  // The panel's frame decides the size of the window that shows it.
  setFixedSize(kWidth, kHeight);

  auto* logo = new QLabel(this);
  logo->setFixedSize(kAboutLogoSize, kAboutLogoSize);
  // The application's ratio is the highest of all screens, so the logo is made for the densest
  // one. At a ratio of 2 the 64-unit label covers 128 device pixels.
  logo->setPixmap(talvenLogoPixmap(kAboutLogoSize, qApp->devicePixelRatio()));
  name_ = centred(this, pointFont(22, QFont::DemiBold));
  name_->setText(QStringLiteral("talven Studio"));
  subtitle_ = centred(this, letterSpaced(monospacedFont(10, QFont::Medium), 2));
  claim_ = centred(this, pointFont(30, QFont::DemiBold));
  versionLine_ = centred(this, monospacedFont(12));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QVBoxLayout;
  header->setContentsMargins(0, 28, 0, 20);
  header->setSpacing(5);
  header->addWidget(logo, 0, Qt::AlignHCenter);
  // addSpacing comes on top of the 5 the layout puts between its items.
  header->addSpacing(6);
  header->addWidget(name_, 0, Qt::AlignHCenter);
  header->addWidget(subtitle_, 0, Qt::AlignHCenter);
  header->addSpacing(14);
  header->addWidget(claim_, 0, Qt::AlignHCenter);
  header->addSpacing(6 + 8);  // below the claim, above the version line
  header->addWidget(versionLine_, 0, Qt::AlignHCenter);
  column->addLayout(header);

  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::HLine);
  divider_->setFrameShadow(QFrame::Plain);
  column->addWidget(divider_);

  auto* footer = new QVBoxLayout;
  footer->setContentsMargins(18, 16, 18, 26);
  footer->setSpacing(8);
  web_ = link(this);
  mail_ = link(this);
  notices_ = new QPushButton(QStringLiteral("Open source licences"), this);
  notices_->setFont(pointFont(12));
  notices_->setFlat(true);
  notices_->setCursor(Qt::PointingHandCursor);
  connect(notices_, &QPushButton::clicked, this, &TALVENAboutView::openNotices);
  auto* links = new QHBoxLayout;
  links->setSpacing(14);
  // The equal stretches at both ends keep the three links centred, however long their translated
  // texts are.
  links->addStretch(1);
  links->addWidget(web_);
  links->addWidget(mail_);
  links->addWidget(notices_);
  links->addStretch(1);
  footer->addLayout(links);
  rights_ = centred(this, pointFont(12));
  footer->addWidget(rights_, 0, Qt::AlignHCenter);

  auto* dedications = new QVBoxLayout;
  dedications->setSpacing(4);
  dedications_[0] = centred(this, pointFont(10));
  dedications_[1] = centred(this, italic(pointFont(10)));
  dedications_[2] = centred(this, pointFont(11));
  dedications_[3] = centred(this, italic(pointFont(10)));
  // The loop takes each pointer by reference, so that the new label lands in the member array
  // itself.
  for (QLabel*& heart : hearts_) {
    heart = centred(this, pointFont(10));
    heart->setText(QStringLiteral("\u2665"));
  }
  // The third dedication sits between the two hearts in a row of its own; the other three are
  // added straight to the column, which is why the array's order is also the order on screen.
  auto* heartRow = new QHBoxLayout;
  heartRow->setSpacing(5);
  heartRow->addStretch(1);
  heartRow->addWidget(hearts_[0], 0, Qt::AlignVCenter);
  heartRow->addWidget(dedications_[2], 0, Qt::AlignVCenter);
  heartRow->addWidget(hearts_[1], 0, Qt::AlignVCenter);
  heartRow->addStretch(1);
  dedications->addWidget(dedications_[0], 0, Qt::AlignHCenter);
  dedications->addWidget(dedications_[1], 0, Qt::AlignHCenter);
  dedications->addLayout(heartRow);
  dedications->addWidget(dedications_[3], 0, Qt::AlignHCenter);
  footer->addSpacing(18);
  footer->addLayout(dedications);
  // Takes up the height left over in the fixed panel, so the rows above stay together instead of
  // spreading out.
  footer->addStretch(1);
  column->addLayout(footer);

  // Has to come after the last widget is made: applyTextsAndColours uses the member pointers
  // without a null test, and they hold no value before the constructor sets them.
  keepStyled(*this, [this] { applyTextsAndColours(); });
}

void TALVENAboutView::applyTextsAndColours() {
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor accent = themeColor(QStringLiteral("accent"));
  subtitle_->setText(localized(QStringLiteral("about_sub")).toUpper());
  claim_->setText(localized(QStringLiteral("welcome_claim")));
  // The version goes into the looked-up text as appVersionText writes it, such as "1.4 (27)".
  versionLine_->setText(talvenFormat(localized(QStringLiteral("about_version")), {appVersionText(version_)}));
  web_->setText(linkHtml(maker::kWebURL, localized(QStringLiteral("about_web")), accent));
  mail_->setText(linkHtml(maker::kMailURL, localized(QStringLiteral("about_mail")), accent));
  rights_->setText(talvenFormat(localized(QStringLiteral("welcome_copyright")), {yearRangeText()}));
  dedications_[0]->setText(localized(QStringLiteral("tlv_dedication_1")));
  dedications_[1]->setText(localized(QStringLiteral("tlv_dedication_2")));
  dedications_[2]->setText(localized(QStringLiteral("tlv_dedication_3")));
  dedications_[3]->setText(localized(QStringLiteral("tlv_dedication_4")));

  setTextColour(name_, primary);
  setTextColour(claim_, primary);
  setTextColour(subtitle_, accent);
  setTextColour(notices_, accent);
  setTextColour(divider_, withOpacity(dim, 0.35));
  // The third dedication is left out here because it takes the warm colour of the hearts beside
  // it, below.
  for (QLabel* label : {versionLine_, rights_, dedications_[0], dedications_[1], dedications_[3]}) setTextColour(label, dim);
  const QColor warm = withOpacity(themeColor(QStringLiteral("warn")), 0.75);
  for (QLabel* label : {hearts_[0], dedications_[2], hearts_[1]}) setTextColour(label, warm);
  // Only a panel that is a window itself has a title bar to name; one placed inside another widget
  // leaves titles alone.
  if (isWindow()) setWindowTitle(localized(QStringLiteral("about_title")));
}

void TALVENAboutView::paintEvent(QPaintEvent*) {
  // The colour is looked up on each paint, so a repaint is enough to show a changed theme. The
  // temporary painter ends with the statement.
  QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base")));
}

void TALVENAboutView::openNotices() const {
  // A build without the document has nothing to show.
  if (!QFileInfo::exists(noticesFile_)) return;
  // fromLocalFile adds the file scheme and keeps characters such as "#" part of the path; parsed
  // as plain URL text, a "#" would start a fragment.
  QDesktopServices::openUrl(QUrl::fromLocalFile(noticesFile_));
}

// The brand tab: the logo with its preview, and the name, web and mail
// addresses that the approval links send with it.
#include "app/lang.h"
#include "core/dialogs.h"
#include "core/prefs.h"
#include "prefs/brand_logo.h"
#include "prefs/preferences_view.h"
#include "prefs/tab_symbols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// In logical pixels; the pixmap itself is larger on a high-density screen.
constexpr int kPreviewSide = 64;

}  // namespace

// Draws the logo, or a photo symbol in its place, on a rounded tile. All drawing is in logical
// pixels: at a ratio of 2 the pixmap has 128 x 128 device pixels while the painter still works on
// 64 x 64.
QPixmap PreferencesView::brandLogoPicture() const {
  const qreal ratio = devicePixelRatioF();
  QPixmap picture(QSize(kPreviewSide, kPreviewSide) * ratio);
  picture.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, which would show in the corners outside the rounded tile.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame(0, 0, kPreviewSide, kPreviewSide);
  QPainterPath rounded;
  rounded.addRoundedRect(frame, 6, 6);
  painter.fillPath(rounded, color(QStringLiteral("base")));
  // Whatever the flag says, a readable file is shown.
  const QImage logo = QImageReader(brandLogoPath()).read();
  // The image is null when the file is missing or cannot be decoded; both cases show the symbol.
  if (!logo.isNull()) {
    // The logo fills the tile along its longer side and is centred along the other: 512 x 256
    // becomes 64 x 32 and is drawn from (0, 16). A logo smaller than the tile is enlarged the same
    // way.
    QSizeF fitted = logo.size().toSizeF().scaled(frame.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(frame.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), logo);
  } else {
    constexpr int kSymbol = 28;
    // Centred: (64 - 28) / 2 leaves 18 pixels on each side.
    painter.drawPixmap(QPointF((kPreviewSide - kSymbol) / 2.0, (kPreviewSide - kSymbol) / 2.0),
                       symbolPixmap(QStringLiteral("photo"), kSymbol, color(QStringLiteral("textDim")), ratio));
  }
  return picture;
}

QWidget* PreferencesView::brandTab() {
  return settingsPane([this](QVBoxLayout& pane) {
    QFormLayout* logo = section(pane, QStringLiteral("prefs_brand_logo"));
    auto* preview = new QLabel;
    preview->setObjectName(QStringLiteral("brandLogoPreview"));
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    // The file is read again on each refresh, so a replaced logo shows although the path stays the
    // same.
    bind([this, preview] { preview->setPixmap(brandLogoPicture()); });
    QPushButton* pick = button(QStringLiteral("prefs_brand_pick"));
    connect(pick, &QPushButton::clicked, this, &PreferencesView::pickBrandLogo);
    QPushButton* clear = button(QStringLiteral("prefs_brand_clear"));
    connect(clear, &QPushButton::clicked, this, &PreferencesView::clearBrandLogo);
    // The button follows the stored flag, while the preview follows the file.
    bind([this, clear] { clear->setEnabled(prefs_.brandLogo()); });
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(pick, 0, Qt::AlignLeft);
    buttons->addWidget(clear, 0, Qt::AlignLeft);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(preview, 0, Qt::AlignVCenter);
    rowLayout->addLayout(buttons);
    rowLayout->addStretch(1);
    logo->addRow(row);
    logo->addRow(hint(QStringLiteral("prefs_brand_logo_hint")));

    // textField() hands back the field it made, so the loop can replace the default width of 140.
    QFormLayout* you = section(pane, QStringLiteral("prefs_brand_you"));
    // Addresses are long: these fields take the row's width.
    for (QLineEdit* field :
         {textField(*you, QStringLiteral("prefs_brand_name"), [this] { return prefs_.brandName(); },
                    [this](const QString& text) { prefs_.setBrandName(text); }),
          textField(*you, QStringLiteral("prefs_brand_web"), [this] { return prefs_.brandWeb(); },
                    [this](const QString& text) { prefs_.setBrandWeb(text); }),
          textField(*you, QStringLiteral("prefs_brand_mail"), [this] { return prefs_.brandMail(); },
                    [this](const QString& text) { prefs_.setBrandMail(text); })})
      field->setFixedWidth(280);
    you->addRow(hint(QStringLiteral("prefs_brand_hint")));
  });
}

void PreferencesView::pickBrandLogo() {
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.png"), QStringLiteral("*.jpg *.jpeg"),
                       QStringLiteral("*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp")};
  const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(panel);
  // A cancelled panel leaves the logo, the flag and the settings file as they are.
  if (!chosen) return;
  // The flag takes the result of the import: it becomes true only when a new logo was written.
  prefs_.setBrandLogo(importBrandLogo(*chosen));
  saveUnlessLoading();
  scheduleRefresh();  // a new logo under an unchanged flag
}

// Removes the file, then lowers the flag and saves it. A missing file is no error, so this can run
// twice. The refresh is asked for explicitly because the preview depends on the file and not just
// on the flag.
void PreferencesView::clearBrandLogo() {
  removeBrandLogo();
  prefs_.setBrandLogo(false);
  saveUnlessLoading();
  scheduleRefresh();
}

void PreferencesView::saveUnlessLoading() {
  // While a load applies a settings file, the settings are a mix of old and new values; saving
  // then could write that mix to disk.
  if (!prefs_.loading()) prefs_.save(TALVENPrefs::fileURL());
}

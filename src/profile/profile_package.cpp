// The "package" tab (identity and cover) and the "meta" tab (catalogue).
#include "app/lang.h"
#include "core/folders.h"
#include "profile/edit_profile_view.h"
#include "profile/profile_columns.h"
#include "profile/profile_rows.h"
#include "profile/profile_rules.h"
#include "project/edit_project.h"
#include "tlvd/cover_image.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kThumbSide = 84;

// The project's cover scaled to fill the square, or the placeholder: a faint
// square with a picture glyph. Read afresh each time (the file name may stay
// while its content changes).
QPixmap coverThumbnail(const QString& projectDir, qreal ratio, bool& showsCover) {
  // The pixmap is sized in real pixels while drawing stays in logical units: at a ratio of 2 it is
  // 168 by 168, yet the painter's coordinates still run from 0 to 84.
  QPixmap pixmap(QSize(kThumbSide, kThumbSide) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's content is undefined, and the corners outside the rounded clip aren't painted,
  // so they must start transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a unit in on each side, so the outline's 1-unit pen, centred on the path, covers 0 to 1
  // and 83 to 84 and stays within the pixmap.
  const QRectF square(0.5, 0.5, kThumbSide - 1, kThumbSide - 1);
  QPainterPath clip;
  clip.addRoundedRect(square, 8, 8);
  painter.setClipPath(clip);
  QImage image;
  // findCoverImage gives a file name, joined to the folder here. With no cover, or a file the
  // reader can't decode, image stays null and the placeholder is drawn.
  if (const auto name = findCoverImage(projectDir.toStdString())) {
    QImageReader reader(QDir(projectDir).filePath(QString::fromStdString(*name)));
    // Applies the orientation stored in the file's metadata, which the reader otherwise ignores,
    // so a photo taken sideways isn't shown turned.
    reader.setAutoTransform(true);
    image = reader.read();
  }
  showsCover = !image.isNull();
  if (showsCover) {
    // Scales until the picture covers the square, then source cuts the overhang evenly from both
    // ends. At a ratio of 1, a 400 by 200 picture becomes 168 by 84, and the part used starts at
    // (168 - 84) / 2 = 42.
    const QImage filled = image.scaled(QSize(kThumbSide, kThumbSide) * ratio, Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation);
    const QRectF source((filled.width() - kThumbSide * ratio) / 2, (filled.height() - kThumbSide * ratio) / 2,
                        kThumbSide * ratio, kThumbSide * ratio);
    painter.drawImage(QRectF(0, 0, kThumbSide, kThumbSide), filled, source);
  } else {
    painter.fillRect(square, QColor(255, 255, 255, 15));
    // The "photo" glyph, 22 pt, white at 0.3.
    painter.setPen(QPen(QColor(255, 255, 255, 77), 1.6));
    // Centred in the square: a corner at 42 - 11 = 31 and 42 - 8.5 = 33.5 with a size of 22 by 17
    // puts the middle at (42, 42). The glyph's other points are offsets from this frame.
    const QRectF frame(kThumbSide / 2.0 - 11, kThumbSide / 2.0 - 8.5, 22, 17);
    painter.drawRoundedRect(frame, 2.5, 2.5);
    painter.drawEllipse(QPointF(frame.left() + 6, frame.top() + 5.5), 2, 2);
    painter.drawPolyline(QPolygonF({QPointF(frame.left() + 2, frame.bottom() - 2),
                                    QPointF(frame.left() + 9, frame.top() + 8),
                                    QPointF(frame.left() + 14, frame.bottom() - 5),
                                    QPointF(frame.left() + 16.5, frame.top() + 10.5),
                                    QPointF(frame.right() - 2, frame.bottom() - 2)}));
  }
  // The clip follows the same path as the outline, so leaving it on would cut away the outer half
  // of the stroke.
  painter.setClipping(false);
  painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
  painter.drawRoundedRect(square, 8, 8);
  return pixmap;
}

// The label of a catalogue key. The suggested keys are spelled out so the
// bundle check sees each; any other key shows the lookup's fallback, its key.
QString catalogueLabel(const std::string& key) {
  // Each entry holds a function rather than a text, so only the matching label is looked up. The
  // lambdas must capture nothing, or they no longer convert to plain function pointers.
  const std::pair<const char*, QString (*)()> labels[] = {
      {"album", [] { return localized(QStringLiteral("meta_album")); }},
      {"year", [] { return localized(QStringLiteral("meta_year")); }},
      {"genre", [] { return localized(QStringLiteral("meta_genre")); }},
      {"label", [] { return localized(QStringLiteral("meta_label")); }},
      {"composer", [] { return localized(QStringLiteral("meta_composer")); }},
      {"publisher", [] { return localized(QStringLiteral("meta_publisher")); }},
      {"copyright", [] { return localized(QStringLiteral("meta_copyright")); }},
      {"language", [] { return localized(QStringLiteral("meta_language")); }},
      {"upc", [] { return localized(QStringLiteral("meta_upc")); }},
      {"iswc", [] { return localized(QStringLiteral("meta_iswc")); }},
  };
  for (const auto& [name, label] : labels)
    if (key == name) return label();
  return localized(QString::fromStdString("meta_" + key));
}

}  // namespace

QWidget* EditProfileView::packageTab() { return twoColumns(identitySection(), coverSection()); }

// The four one-line fields come from one table of name, label, reader and writer, so a further
// field needs only a row there. The description is built apart because it is a multi-line editor
// with its own guard against echoes.
QWidget* EditProfileView::identitySection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_identity"))));
  struct Field {
    const char* name;
    QString label;
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
  };
  // The readers and writers outlive this call. Capturing edit by reference still works then,
  // because it binds to the project behind edit_ and not to the local name.
  EditProject& edit = edit_;
  const Field fields[] = {
      {"project_title", localized(QStringLiteral("project_title")), [&edit] { return edit.title(); },
       [this, &edit](const std::string& v) {
         edit.setTitle(v);
         typedTitle_ = v;
       }},
      {"author", localized(QStringLiteral("author")), [&edit] { return edit.author(); },
       [&edit](const std::string& v) { edit.setAuthor(v); }},
      {"category", localized(QStringLiteral("category")), [&edit] { return edit.category(); },
       [&edit](const std::string& v) { edit.setCategory(v); }},
      {"isrc", localized(QStringLiteral("isrc")), [&edit] { return edit.isrc(); },
       [&edit](const std::string& v) { edit.setIsrc(v); }},
  };
  for (const Field& f : fields) {
    QLineEdit* field = textField(f.read, f.write);
    field->setObjectName(QLatin1String(f.name));
    field->setMinimumWidth(260);
    layout->addWidget(labeledRow(f.label, field));
  }

  auto* description = new QWidget;
  auto* descriptionLayout = new QVBoxLayout(description);
  descriptionLayout->setContentsMargins(0, 0, 0, 0);
  descriptionLayout->setSpacing(4);
  descriptionLayout->addWidget(secondaryLabel(localized(QStringLiteral("description"))));
  auto* editor = new QPlainTextEdit;
  editor->setObjectName(QStringLiteral("description"));
  editor->setFixedHeight(90);
  editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255, 255, 255, 0.06); border: none;"
                                       " border-radius: 6px; font-size: 12pt; color: white; }"));
  // textChanged fires while the user types and also for setPlainText. Typed text differs from the
  // project's and is stored; text put in by the refresher equals it and stops at the comparison,
  // so showing another description doesn't mark the project dirty.
  connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
    const std::string text = editor->toPlainText().toStdString();
    if (text == edit_.desc()) return;  // the refresher's own write
    edit_.setDesc(text);
    edit_.markDirty();
  });
  bind([this, editor] {
    const QString text = QString::fromStdString(edit_.desc());
    // setPlainText would reset the cursor and the undo history, so text that already matches, as
    // it does after a keystroke was stored, is left alone.
    if (editor->toPlainText() != text) editor->setPlainText(text);
  });
  descriptionLayout->addWidget(editor);
  layout->addWidget(description);
  return section;
}

QWidget* EditProfileView::coverSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_cover"))));

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* thumbnail = new QLabel;
  thumbnail->setObjectName(QStringLiteral("cover_thumbnail"));
  thumbnail->setFixedSize(kThumbSide, kThumbSide);
  row->addWidget(thumbnail, 0, Qt::AlignTop);
  // The change counter is the thumbnail's identity: each new value reads the file again.
  auto shownStamp = std::make_shared<std::optional<qint64>>();
  bind([this, thumbnail, shownStamp] {
    // The optional starts empty, so the run made by bind draws the picture whatever the counter
    // holds. It is shared through a pointer so that copies of this lambda see the same last
    // counter. Unrelated changes return here without reading the file.
    if (*shownStamp == edit_.coverStamp()) return;
    *shownStamp = edit_.coverStamp();
    bool showsCover = false;
    thumbnail->setPixmap(coverThumbnail(edit_.projectDir(), devicePixelRatioF(), showsCover));
    thumbnail->setToolTip(showsCover ? QString() : localized(QStringLiteral("cover_hint")));
    thumbnail->setAccessibleName(showsCover ? QStringLiteral("cover") : QStringLiteral("placeholder"));
  });

  auto* controls = new QVBoxLayout;
  controls->setSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* pick = new QPushButton(localized(QStringLiteral("cover_pick")));
  pick->setObjectName(QStringLiteral("cover_pick"));
  connect(pick, &QPushButton::clicked, this, [this] { edit_.pickCover(); });
  auto* clear = new QPushButton(localized(QStringLiteral("cover_clear")));
  clear->setObjectName(QStringLiteral("cover_clear"));
  connect(clear, &QPushButton::clicked, this, [this] {
    // The files go before the counter moves: the new counter makes the thumbnail read the folder
    // again, and the old picture must be gone by then.
    removeCoverImages(edit_.projectDir().toStdString());
    edit_.setCoverStamp(edit_.coverStamp() + 1);
    edit_.markDirtyAndPush();
  });
  buttons->addWidget(pick);
  buttons->addWidget(clear);
  buttons->addStretch(1);
  controls->addLayout(buttons);
  QLineEdit* url = textField([this] { return edit_.coverURL(); },
                             [this](const std::string& v) { edit_.setCoverURL(v); });
  url->setObjectName(QStringLiteral("cover_url"));
  url->setMinimumWidth(220);
  controls->addWidget(labeledRow(localized(QStringLiteral("cover_url")), url));
  controls->addWidget(hintText(localized(QStringLiteral("cover_hint"))));
  row->addLayout(controls, 1);
  layout->addLayout(row);
  return section;
}

QWidget* EditProfileView::metaTab() {
  auto* tab = new QWidget;
  QVBoxLayout* layout = sectionColumn(tab);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_catalog"))));
  QLabel* hint = hintText(localized(QStringLiteral("meta_hint")));
  layout->addWidget(hint);

  const std::vector<std::string> keys = catalogueKeys(edit_.meta());
  // The number of keys for the left column; the rest go right. If it is 5, indexes 0 to 4 go left
  // and those from 5 on go right.
  const size_t first = catalogueFirstColumn(keys.size());
  QWidget* columns[2] = {new QWidget, new QWidget};
  for (QWidget* column : columns) sectionColumn(column, 10);
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string key = keys[i];
    QLineEdit* field = textField(
        [this, key] {
          const auto it = edit_.meta().find(key);
          return it == edit_.meta().end() ? std::string() : it->second;
        },
        [this, key](const std::string& value) {
          // setMeta takes the whole map, so the edit starts from the project's map at this moment,
          // not from one kept since the tab was built.
          edit_.setMeta(withCatalogueValue(edit_.meta(), key, value));
          edit_.markDirtyAndPush();
        });
    field->setObjectName(QString::fromStdString("meta_" + key));
    field->setMinimumWidth(220);
    QWidget* row = labeledRow(catalogueLabel(key), field);
    row->setObjectName(QString::fromStdString("row_" + key));
    columns[i < first ? 0 : 1]->layout()->addWidget(row);
  }
  // A key that appears or goes (an extra key cleared here, or set elsewhere) reshapes the columns.
  bind([this, keys] {
    // Only raises a flag: this lambda belongs to the tab to be replaced and is itself one of the
    // refreshers, so it doesn't rebuild on the spot. The comparison covers the order of the keys
    // too.
    if (catalogueKeys(edit_.meta()) != keys) rebuildPending_ = true;
  });
  auto* row = new QHBoxLayout;
  row->setSpacing(28);
  row->addWidget(columns[0], 1, Qt::AlignTop);
  row->addWidget(columns[1], 1, Qt::AlignTop);
  layout->addLayout(row);
  return tab;
}

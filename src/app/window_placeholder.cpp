#include "app/window_placeholder.h"

#include "app/view_fonts.h"

#include <QLabel>
#include <QVBoxLayout>

TALVENWindowPlaceholder::TALVENWindowPlaceholder(const QString& title, QSize size, QWidget* parent)
    : QWidget(parent), size_(size) {
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(title, this);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(pointFont(15));
  label->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(label);
}

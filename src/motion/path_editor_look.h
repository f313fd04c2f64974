#pragma once
// The path editor's shared look: theme colours at an opacity, text colour by
// theme role, and the faint line between the window's areas (one pixel of
// "textDim" at an opacity). Main thread only.
#include <QColor>
#include <QString>
#include <QWidget>

QColor themeColorAt(const QString& role, qreal opacity);
// The widget's text takes the role's colour.
void setTextRole(QWidget* widget, const QString& role);

class PathEditorRule : public QWidget {
 public:
  PathEditorRule(Qt::Orientation orientation, qreal opacity, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal opacity_;
};

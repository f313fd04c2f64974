#pragma once
// The page of a main tab whose content is not offered yet: its title large in
// the theme's accent gradient over the line "tab_soon", on the theme's base
// colour. No controls. The title is looked up again at every repaint, so a
// change of language shows at once. Main thread.
#include <QWidget>
#include <functional>

class ComingSoonPage : public QWidget {
  Q_OBJECT
 public:
  explicit ComingSoonPage(std::function<QString()> title, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<QString()> title_;
};

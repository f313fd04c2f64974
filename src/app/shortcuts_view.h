#pragma once
// The keyboard shortcuts window's content: a read-only card of the shortcuts
// in sections, with a search field that filters the rows as the user types.
// A section without a matching row is hidden. The search text lives only as
// long as the view. Main thread only.
#include <QString>
#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;

class ShortcutsView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

 public:
  explicit ShortcutsView(QWidget* parent = nullptr);

  QString query() const { return query_; }
  void setQuery(const QString& query);

 Q_SIGNALS:
  void queryChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct RowWidgets {
    QString descriptionKey;
    QWidget* row;
    QLabel* keys;
    QLabel* description;
  };
  struct SectionWidgets {
    QString titleKey;
    QWidget* section;
    QLabel* title;
    std::vector<RowWidgets> rows;
  };

  void applyTextsAndColours();
  void filter();

  QString query_;
  QLabel* title_;
  QFrame* searchBox_;
  QLabel* searchSymbol_;
  QLineEdit* search_;
  QFrame* divider_;
  std::vector<SectionWidgets> sections_;
};

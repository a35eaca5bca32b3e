#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;

// A row of tabs with an underline under the current one, in the brand colour.
class KitTabs : public QWidget {
    Q_OBJECT
public:
    explicit KitTabs(QWidget* parent = nullptr);

    int addTab(const QString& label);
    void setTabText(int index, const QString& label);
    QString tabText(int index) const;
    int count() const;
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    void restyle();

    QHBoxLayout* m_row;
    QList<QPushButton*> m_tabs;
    int m_current = -1;
};

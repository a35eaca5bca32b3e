#pragma once

#include <QStringList>
#include <QWidget>

// A row of numbered steps joined by lines; steps before the current one show a check
// mark, the current one is filled in the primary colour.
class KitSteps : public QWidget {
    Q_OBJECT
public:
    explicit KitSteps(QWidget* parent = nullptr);

    void setSteps(const QStringList& titles);
    QStringList steps() const { return m_titles; }
    void setCurrent(int index);
    int current() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_titles;
    int m_current = 0;
};

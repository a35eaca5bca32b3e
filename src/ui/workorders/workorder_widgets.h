#pragma once

// Small pieces the work-order list and detail pages share.

#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QString>

#include <vector>

namespace workorderui {

namespace icons {
extern const char* const add;
extern const char* const remove;
extern const char* const edit;
} // namespace icons

// A label of `pixelSize` in `color`, semi-bold when asked.
QLabel* textLabel(const QString& text, int pixelSize, bool semiBold, const QColor& color, QWidget* parent);
// A small rounded tag: the text in `color` on a pale fill of it.
QLabel* tag(const QString& text, const QColor& color, QWidget* parent);
// `content` at most `maxWidth` wide, centred, at the top.
QWidget* centredColumn(QWidget* content, int maxWidth);
// A time in the work-order format: date, hours and minutes in the current language.
QString dateTimeText(const QDateTime& time);

// Widgets side by side, wrapping onto further lines.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int hSpacing, int vSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), true); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool testOnly) const;

    std::vector<QLayoutItem*> m_items;
    int m_h;
    int m_v;
};

} // namespace workorderui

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
// A time in the work-order format: date, hours and minutes in the current language.
QString dateTimeText(const QDateTime& time);

} // namespace workorderui

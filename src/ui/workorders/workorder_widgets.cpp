/*
 * Builds the small labels and time texts of the work-order pages and holds their icons as SVG path
 * elements; both label builders return a new QLabel owned by the parent passed in.
 */
#include "ui/workorders/workorder_widgets.h"

#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QWidget>

namespace workorderui {

namespace icons {
const char* const add
    = R"(<path d="M12 5v14M5 12h14" stroke="C" stroke-width="2" stroke-linecap="round" fill="none"/>)";
const char* const remove
    = R"(<path d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12M10 11v5M14 11v5" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)";
const char* const edit
    = R"(<path d="M4 20h4L19 9l-4-4L4 16v4zM13.5 6.5l4 4" stroke="C" stroke-width="1.8" stroke-linejoin="round" fill="none"/>)";
} // namespace icons

QLabel* textLabel(const QString& text, int pixelSize, bool semiBold, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (semiBold) {
        font.setWeight(QFont::DemiBold);
    }
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QLabel* tag(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Only the alpha changes: a tag in #ff0000 gets the fill rgba(255,0,0,28), about 11 percent
    // opaque, under text in solid #ff0000.
    QColor fill = color;
    fill.setAlpha(28);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:rgba(%2,%3,%4,%5);border-radius:4px;"
                                        "padding:2px 6px;font-size:12px;}")
                             .arg(color.name())
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(fill.alpha()));
    // Maximum keeps the tag from growing past its size hint in a wide row.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QString dateTimeText(const QDateTime& time)
{
    // The language is read on each call, so a text made before a language switch keeps its old
    // form until it is made again. The time is shown in the system's zone: 23:30 UTC reads 07:30
    // of the next day at UTC+8.
    const QLocale locale(languageLocaleTag(AppLocalizer::instance().language()));
    return locale.toString(time.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace workorderui

/*
 * Builds the parts shared by the cruise sheets in two stages. addCruiseSheetHeader lays out empty
 * widgets, and CruiseSheetHeader::show later gives them their text and icons. The list column and
 * the view of the path flows are added to the same sheet by their own helpers.
 */
#include "ui/targets/cruise_sheet.h"

#include "kit/kit_fit_scroll_area.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "ui/targets/cruise_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

CruiseSheetHeader addCruiseSheetHeader(QWidget* sheet, QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(sheet);
    auto* title = new QLabel(sheet);
    QFont f = kit::scaledFont(title->font(), 1.2);
    f.setBold(true);
    title->setFont(f);
    title->setWordWrap(true); // a long translation takes a second line
    auto* close = new QToolButton(sheet);
    close->setAutoRaise(true);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);
    return {sheet, icon, title, close};
}

void CruiseSheetHeader::show(const QString& text) const
{
    // Colours and pixel ratio are read at the time of the call, so a change of style needs another
    // call of show.
    icon->setPixmap(kitSvgPixmap(kRouteIcon, KitResources::style().brand, 22, sheet->devicePixelRatioF()));
    title->setText(text);
    close->setIcon(kitIcon(KitIcon::close, sheet->palette().text().color(), 20));
}

QVBoxLayout* addCruiseSheetList(QWidget* sheet, QVBoxLayout* column, QWidget** body)
{
    *body = new QWidget;
    auto* list = new QVBoxLayout(*body);
    list->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new KitFitScrollArea(*body, sheet), 1);
    return list;
}

CruisePathActions::View cruiseSheetView(
    QWidget* sheet, std::function<void()> reload, std::function<void()> afterRemoval)
{
    // The toast callback keeps the plain sheet pointer, so the view must not report an outcome
    // after the sheet is destroyed.
    return CruisePathActions::View {sheet,
        [sheet](const QString& text, bool ok) {
            KitToast::show(sheet, text, ok ? KitToast::Kind::success : KitToast::Kind::failure);
        },
        std::move(reload), std::move(afterRemoval)};
}

/*
 * Builds a titled list of checkable rows and can present it in a bottom sheet. A click on a row
 * becomes `chosen` with that row's index, and Cancel becomes `cancelled`; `pick` turns both into
 * closing the sheet, and calls the caller's function for a choice only.
 */
#include "kit/kit_option_picker.h"

#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_cell.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

KitOptionPicker::KitOptionPicker(const QString& title, const QStringList& options, int current, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(8, 4, 16, 4);
    auto* cancel = new KitButton(KitButton::Kind::text, QString(), this);
    auto* heading = new QLabel(title, this);
    QFont f = heading->font();
    f.setPixelSize(16);
    f.setBold(true);
    heading->setFont(f);
    header->addWidget(cancel);
    header->addWidget(heading, 1, Qt::AlignCenter);
    header->addSpacing(cancel->sizeHint().width());
    column->addLayout(header);
    column->addWidget(new KitDivider(Qt::Horizontal, this));
    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        auto* cell = new KitCell(options.at(i), list);
        // An index outside the list, such as -1, leaves every row unchecked.
        cell->setChecked(i == current);
        connect(cell, &KitCell::clicked, this, [this, i] { emit chosen(i); });
        rows->addWidget(cell);
        if (i + 1 < options.size()) {
            rows->addWidget(new KitDivider(Qt::Horizontal, list));
        }
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // Reserves 53 px per option up to 360: four options give 212, seven would give 371 and are
    // held at 360, beyond which the list scrolls.
    scroll->setMinimumHeight(qMin(360, static_cast<int>(options.size()) * 53));
    column->addWidget(scroll, 1);
    connect(cancel, &QPushButton::clicked, this, &KitOptionPicker::cancelled);
    // The button was made without text; this call sets it at once and again after each change of
    // the texts.
    KitResources::followTexts(this, [cancel] { cancel->setText(KitResources::texts().cancel); });
}

KitBottomSheet* KitOptionPicker::pick(
    QWidget* anchor, const QString& title, const QStringList& options, int current, std::function<void(int)> chosen)
{
    auto* picker = new KitOptionPicker(title, options, current);
    KitBottomSheet* sheet = KitBottomSheet::open(anchor, picker);
    // With the sheet as context, the connection ends when the sheet is deleted. The sheet is
    // dismissed before the callback runs, and an empty callback is skipped because calling an
    // empty `std::function` throws.
    connect(picker, &KitOptionPicker::chosen, sheet, [sheet, chosen = std::move(chosen)](int index) {
        sheet->dismiss();
        if (chosen) {
            chosen(index);
        }
    });
    connect(picker, &KitOptionPicker::cancelled, sheet, &KitBottomSheet::dismiss);
    return sheet;
}

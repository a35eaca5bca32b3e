/*
 * Shows an available update over a page area and lets the user postpone it, open it in the
 * browser, download it or stop the download. The buttons call the UpdateDialogModel, whose changed
 * signal leads to refresh(); that rewrites the texts, shows or hides widgets by state and ends in
 * place(), which fits the panel. The model's messages go to the snack bar. place() also runs when
 * the parent area is resized, which the event filter notices.
 */
#include "app/update/windows_update_dialog.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

// The initialisers rely on the member order in the header: m_panel must exist before the widgets
// placed in it, and m_progress before m_bar. The model is a child of the dialog and is deleted
// with it.
WindowsUpdateDialog::WindowsUpdateDialog(VersionInfo info, UpdateDialogModel::Deps deps, QWidget* area)
    : QWidget(area)
    , m_model(new UpdateDialogModel(std::move(info), std::move(deps), this))
    , m_panel(new QWidget(this))
    , m_title(new QLabel(m_panel))
    , m_text(new QLabel(m_panel))
    , m_notes(new QLabel(m_panel))
    , m_progress(new QWidget(m_panel))
    , m_bar(new QProgressBar(m_progress))
    , m_later(new KitButton(KitButton::Kind::text, QString(), m_panel))
    , m_browser(new KitButton(KitButton::Kind::info, QString(), m_panel))
    , m_update(new KitButton(KitButton::Kind::success, QString(), m_panel))
    , m_stop(new KitButton(KitButton::Kind::danger, QString(), m_panel))
{
    // close() then deletes the dialog from the event loop, so a button's own handler may call it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_panel->setAutoFillBackground(true);
    m_panel->setMaximumWidth(400);

    auto* outer = new QVBoxLayout(m_panel);
    outer->setContentsMargins(20, 18, 20, 14);
    auto* scroll = new QScrollArea(m_panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // Moves the texts and the progress block into the scrolled content; the buttons stay outside
    // it, so they remain in reach however long the notes are.
    m_title->setParent(content);
    m_text->setParent(content);
    m_notes->setParent(content);
    m_progress->setParent(content);
    for (QLabel* l : {m_title, m_text, m_notes}) {
        l->setWordWrap(true);
        // The version name and notes come from the fetched file; plain text shows any markup in
        // them literally.
        l->setTextFormat(Qt::PlainText);
    }
    QFont small = m_notes->font();
    small.setPixelSize(14);
    m_notes->setFont(small);
    column->addWidget(m_title);
    column->addSpacing(10);
    column->addWidget(m_text);
    column->addSpacing(8);
    column->addWidget(m_notes);
    auto* progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(0, 16, 0, 0);
    progressColumn->setSpacing(2);
    // refresh() fills these five lines by index: heading, total size, downloaded size, speed,
    // percentage. Change the count or order in both places.
    for (int i = 0; i < 5; ++i) {
        auto* line = new QLabel(m_progress);
        line->setFont(small);
        m_lines.append(line);
        progressColumn->addWidget(line);
    }
    progressColumn->addSpacing(8);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    progressColumn->addWidget(m_bar);
    column->addWidget(m_progress);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept because place() switches this layout between row and column.
    m_buttons = buttons;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_later);
    buttons->addWidget(m_browser);
    buttons->addWidget(m_update);
    buttons->addWidget(m_stop);
    outer->addLayout(buttons);

    connect(m_later, &QPushButton::clicked, this, [this] {
        // close() only schedules the deletion, so without this the model would count as on screen
        // until the destructor runs.
        m_model->setShown(false);
        close();
    });
    connect(m_browser, &QPushButton::clicked, this, [this] { m_model->openInBrowser(); });
    // The returned task is not awaited; progress and results come back through the model's
    // signals.
    connect(m_update, &QPushButton::clicked, this, [this] { m_model->update(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_model->stopDownload(); });
    connect(m_model, &UpdateDialogModel::changed, this, &WindowsUpdateDialog::refresh);
    connect(m_model, &UpdateDialogModel::message, this, [this](const QString& text) { KitSnackBar::show(this, text); });
    // refresh() writes to m_lines and, through place(), to m_buttons, so both must be filled
    // before anything can trigger it.
    AppLocalizer::bind(this, [this] { refresh(); });
    // The style is looked up on each run instead of being captured, so no old colours are kept;
    // content is captured because no member holds it.
    KitResources::followStyle(this, [this, content] {
        const KitStyle& s = KitResources::style();
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, s.surface);
        pal.setColor(QPalette::WindowText, s.text);
        m_panel->setPalette(pal);
        content->setPalette(pal);
        QPalette grey = m_notes->palette();
        grey.setColor(QPalette::WindowText, kitColor(KitColor::noteText));
        m_notes->setPalette(grey);
        m_bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px;}"
                                            "QProgressBar::chunk{background:%2;border-radius:3px;}")
                                 .arg(kitColor(KitColor::progressTrack).name(), s.success.name()));
    });
    // No layout manages the dialog inside area, so it follows the area's size itself. area must
    // not be null: it is used here and in place().
    area->installEventFilter(this);
    place();
}

WindowsUpdateDialog::~WindowsUpdateDialog()
{
    // Covers a dialog that goes away without the later button, such as with its area. The model is
    // still alive here, since children are deleted after this body.
    m_model->setShown(false);
}

WindowsUpdateDialog* WindowsUpdateDialog::open(QWidget* area, const VersionInfo& info, UpdateDialogModel::Deps deps)
{
    // area owns the dialog and closing deletes it, so the returned pointer is only borrowed.
    auto* dialog = new WindowsUpdateDialog(info, std::move(deps), area);
    dialog->show();
    dialog->raise();
    return dialog;
}

QStringList WindowsUpdateDialog::progressLines() const
{
    QStringList out;
    // isHidden() reads the widget's own flag, so the lines are available even when a parent is not
    // on screen.
    if (m_progress->isHidden()) {
        return out;
    }
    for (QLabel* l : m_lines) {
        out.append(l->text());
    }
    return out;
}

void WindowsUpdateDialog::refresh()
{
    const AppL10n& t = AppL10n::current();
    const VersionInfo& info = m_model->info();
    m_title->setText(t.newVersionAvailable());
    m_text->setText(t.newVersionPrompt(info.latestVersionName.value_or(QString())));
    m_notes->setVisible(info.releaseNotes.has_value());
    m_notes->setText(t.releaseNotes() + u'\n' + info.releaseNotes.value_or(QString()));
    const bool downloading = m_model->downloading();
    m_progress->setVisible(downloading);
    m_lines[0]->setText(t.downloadingUpdate());
    m_lines[1]->setText(t.totalSize(formatByteSize(m_model->total())));
    m_lines[2]->setText(t.downloadedSize(formatByteSize(m_model->received())));
    m_lines[3]->setText(t.downloadSpeed(m_model->speedText()));
    m_lines[4]->setText(t.downloadProgress(m_model->percentage()));
    m_bar->setVisible(m_model->total() > 0);
    // Skipping a total of 0 avoids a division by zero. The factor 1000.0 makes the division
    // floating point: 1 of 3 bytes sets the bar to 333.
    if (m_model->total() > 0) {
        m_bar->setValue(static_cast<int>(1000.0 * m_model->received() / m_model->total()));
    }
    m_later->setText(t.remindMeLater());
    m_browser->setText(t.downloadInBrowser());
    m_update->setText(t.update());
    m_stop->setText(t.stopDownload());
    m_later->setVisible(!downloading);
    m_browser->setVisible(!downloading);
    m_update->setVisible(!downloading);
    m_stop->setVisible(downloading);
    // Comes last because place() measures the button texts and visibility set above.
    place();
}

bool WindowsUpdateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only observed; returning true would keep it from the area.
    return false;
}

void WindowsUpdateDialog::place()
{
    QWidget* area = parentWidget();
    setGeometry(area->rect());
    // Leaves 16 pixels on each side in a narrow area: a width of 360 gives 328.
    const int width = qMin(400, area->width() - 32);
    // The buttons stand in a row where their texts fit, else one above the other.
    int needed = 40;
    // needed starts with the panel's two side margins of 20. Two visible buttons of 100 make it 40
    // + 2 * 108 = 256. isVisible() would not do here, as it is false for every button until the
    // dialog is shown.
    for (KitButton* b : {m_later, m_browser, m_update, m_stop}) {
        if (!b->isHidden()) {
            needed += b->sizeHint().width() + m_buttons->spacing();
        }
    }
    m_buttons->setDirection(needed > width ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // With a size hint of 500 in an area 480 high this gives 448, and the scroll area absorbs the
    // difference.
    const int height = qMin(m_panel->sizeHint().height() + 40, area->height() - 32);
    m_panel->setGeometry((area->width() - width) / 2, (area->height() - height) / 2, width, qMax(120, height));
}

void WindowsUpdateDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Dims the whole area; the panel, a child that fills its own background, is painted on top.
    p.fillRect(rect(), kitColor(KitColor::scrim));
}

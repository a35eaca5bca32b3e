/*
 * Draws one device card and turns clicks on it into calls to the handlers it was given.
 * DeviceCardModel holds the device and its state; its changed signal leads to render(), which
 * rewrites the texts, tags and pin icon from the model. A style change goes through restyle(),
 * which sets the colours and then renders, and a language change renders as well. The badge and
 * the title are small widgets that paint their own text. Deleting starts with a dialog, after
 * which removeData() can go on in the background without the card.
 */
#include "ui/device_list/device_item.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/detached.h"
#include "core/error_text.h"
#include "core/path_component.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "ui/device_list/device_list_icons.h"
#include "ui/device_list/logic/device_search.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

// The round badge with the device's model.
class DeviceBadge : public QWidget {
public:
    explicit DeviceBadge(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(48, 48);
    }

    void set(const QColor& color, const QString& model)
    {
        m_color = color;
        m_model = model;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
        if (m_model.isEmpty()) {
            return;
        }
        QFont f = font();
        // Models of up to four characters start at 16 pixels, longer ones at 12; the width check
        // below can shrink either.
        f.setPixelSize(m_model.size() <= 4 ? 16 : 12);
        f.setWeight(QFont::DemiBold);
        // Scaled down to fit on one line inside the circle.
        const qreal room = width() - 8;
        const qreal wide = QFontMetricsF(f).horizontalAdvance(m_model);
        if (wide > room) {
            f.setPointSizeF(-1);
            // Scales by the ratio of room to width: the badge leaves 48 - 8 = 40 pixels, so a 12
            // pixel text 60 wide becomes 12 * 40 / 60 = 8 pixels. The size does not go below 6.
            f.setPixelSize(qMax(6, static_cast<int>(f.pixelSize() * room / wide)));
        }
        p.setFont(f);
        p.setPen(kitColor(KitColor::onAccent));
        p.drawText(rect(), Qt::AlignCenter, m_model);
    }

private:
    QColor m_color;
    QString m_model;
};

// A bold title of at most two lines, cut with an ellipsis.
class ElidedTitle : public QWidget {
public:
    explicit ElidedTitle(QWidget* parent)
        : QWidget(parent)
    {
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        setFont(f);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Two lines are reserved even for a short title, so the rows below it sit at the same
        // height on each card.
        setFixedHeight(QFontMetrics(f).lineSpacing() * 2 + 2);
    }

    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    const QString& text() const { return m_text; }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    // Uses QTextLayout only to find where the first line breaks. That line is drawn as it was
    // broken, and all the text after it goes into the second line, which is elided to the width.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(m_color);
        const QFontMetricsF metrics(font());
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        qreal y = 0;
        int lines = 0;
        QString shown;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width());
            ++lines;
            if (lines == 2) {
                // Takes the whole rest and not just this line's share; otherwise elidedText()
                // would see a text that already fits and leave out the ellipsis.
                const QString rest = m_text.mid(line.textStart());
                p.drawText(QPointF(0, y + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, width()));
                break;
            }
            p.drawText(QPointF(0, y + metrics.ascent()), m_text.mid(line.textStart(), line.textLength()));
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }

private:
    QString m_text;
    QColor m_color;
};

namespace {

QLabel* makeTag(QWidget* parent)
{
    auto* tag = new QLabel(parent);
    QFont f = tag->font();
    f.setPixelSize(12);
    tag->setFont(f);
    tag->setAlignment(Qt::AlignCenter);
    // Stays hidden until render() finds the matching state in the model.
    tag->hide();
    return tag;
}

QToolButton* makeButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    return button;
}

} // namespace

// Builds the layout once; contents and colours come later from render() and restyle(). The click
// lambdas look up m_handlers when they run, so setHandlers() can swap the callbacks without
// connecting again.
DeviceItem::DeviceItem(const DiscoveredDevice& device, DeviceCardModel::Deps deps, Handlers handlers, QWidget* parent)
    : QFrame(parent)
    , m_model(new DeviceCardModel(device, std::move(deps), this))
    , m_handlers(std::move(handlers))
    , m_badge(new DeviceBadge(this))
    , m_title(new ElidedTitle(this))
    , m_available(makeTag(this))
    , m_online(makeTag(this))
    , m_id(new QLabel(this))
    , m_focal(new QLabel(this))
    , m_pin(makeButton(this))
    , m_edit(makeButton(this))
    , m_delete(makeButton(this))
{
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 12, 8);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(m_badge, 0, Qt::AlignTop);
    top->addWidget(m_title, 1, Qt::AlignTop);
    auto* tags = new QVBoxLayout();
    tags->setSpacing(4);
    tags->addWidget(m_available, 0, Qt::AlignRight);
    tags->addWidget(m_online, 0, Qt::AlignRight);
    tags->addStretch();
    top->addLayout(tags);
    column->addLayout(top);
    // Left to guess the format, QLabel would show a text that looks like HTML as markup; the id
    // has to appear literally.
    m_id->setTextFormat(Qt::PlainText);
    m_focal->setTextFormat(Qt::PlainText);
    column->addWidget(m_id);
    column->addWidget(m_focal);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    buttons->addStretch(1);
    buttons->addWidget(m_pin);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_handlers.onTogglePin) {
            m_handlers.onTogglePin(m_model->device());
        }
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_handlers.onEdit) {
            m_handlers.onEdit(m_model->device());
        }
    });
    connect(m_delete, &QToolButton::clicked, this, &DeviceItem::confirmDeleteDevice);
    connect(m_model, &DeviceCardModel::changed, this, &DeviceItem::render);
    KitResources::followStyle(this, [this] { restyle(); });
    AppLocalizer::bind(this, [this] { render(); });
    // Started last, when changed is already connected, so that a change announced during the start
    // reaches render().
    m_model->start();
}

// The model announces a change, and the card renders on that.
void DeviceItem::setDevice(const DiscoveredDevice& device)
{
    m_model->setDevice(device);
}

void DeviceItem::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
    // The edit button is shown only while onEdit is set, so new handlers can change what is
    // visible.
    render();
}

QString DeviceItem::titleText() const
{
    return m_title->text();
}
QString DeviceItem::idText() const
{
    return m_id->text();
}
QString DeviceItem::focalText() const
{
    return m_focal->text();
}
bool DeviceItem::showsAvailable() const
{
    // isHidden() reads the tag's own state. isVisible() would also be false whenever the card or
    // its window is not on screen.
    return !m_available->isHidden();
}
bool DeviceItem::showsOnline() const
{
    return !m_online->isHidden();
}

// Sets what depends on the style alone, then renders, because the pin icon and its colour depend
// on both the style and the device.
void DeviceItem::restyle()
{
    const KitStyle& s = KitResources::style();
    m_title->setColor(s.text);
    QPalette pal = m_id->palette();
    pal.setColor(QPalette::WindowText, s.secondaryText);
    m_id->setPalette(pal);
    m_focal->setPalette(pal);
    const QString tag = QStringLiteral("QLabel{background:%1;color:%2;border-radius:4px;padding:1px 8px;}");
    const QString onAccent = kitColor(KitColor::onAccent).name();
    m_available->setStyleSheet(tag.arg(s.success.name(), onAccent));
    m_online->setStyleSheet(tag.arg(s.primary.name(), onAccent));
    m_edit->setIcon(deviceListIcon(DeviceListIcon::edit, s.secondaryText, 20));
    m_delete->setIcon(deviceListIcon(DeviceListIcon::deleteBin, s.danger, 20));
    render();
}

void DeviceItem::render()
{
    const DiscoveredDevice& d = m_model->device();
    const AppL10n& l10n = AppL10n::current();
    const KitStyle& s = KitResources::style();
    m_badge->set(deviceBadgeColor(d.id), d.model.value_or(QString()));
    m_title->setText(deviceDisplayName(d));
    m_id->setText(l10n.deviceIdLine(d.id));
    const QList<std::int64_t>& lengths = m_model->focalLengths();
    // Without focal lengths the line is left empty, with no bare caption.
    m_focal->setText(
        lengths.isEmpty() ? QString() : l10n.focalLength() + QStringLiteral(": ") + focalLengthText(lengths));
    m_available->setText(l10n.deviceAvailable());
    m_online->setText(l10n.deviceOnline());
    // The two tags are independent, so a card can show both, one or neither.
    m_available->setVisible(m_model->available());
    m_online->setVisible(m_model->online());
    // A pin time marks the device as pinned, whatever its value; it selects the filled icon.
    const bool pinned = d.pinTime.has_value();
    m_pin->setIcon(pinned ? deviceListIcon(DeviceListIcon::pin, s.brand, 20)
                          : deviceListIcon(DeviceListIcon::pinOutline, s.secondaryText, 20));
    m_pin->setToolTip(l10n.pinToTop());
    m_edit->setToolTip(l10n.editAction());
    m_edit->setVisible(static_cast<bool>(m_handlers.onEdit));
    m_delete->setToolTip(l10n.deleteAction());
}

void DeviceItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitStyle& s = KitResources::style();
    QPainterPath path;
    // The half pixel inset puts the one pixel outline on pixel centres, so its straight edges stay
    // sharp and inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, s.surface);
    p.setPen(QPen(s.divider, 1));
    p.drawPath(path);
}

// Releases reach the card from its labels, badge and title, which ignore them; the buttons keep
// their own. Sliding off the card before letting go cancels the tap. The base class is called
// after onTap, so the handler must not delete the card directly; DeviceGrid uses deleteLater() for
// that.
void DeviceItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_handlers.onTap) {
        m_handlers.onTap(m_model->device());
    }
    QFrame::mouseReleaseEvent(event);
}

namespace {

// Parameters are taken by value because the coroutine outlives the dialog callback that starts it.
// An error from the deletion is kept and shown as a toast instead of being thrown on.
QCoro::Task<> removeData(QPointer<QWidget> anchor, QString deviceId)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<> removing = deleteDeviceData(deviceId);
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The window can be closed while the deletion is awaited; the outcome is then not shown.
    if (!anchor) {
        co_return;
    }
    if (failure) {
        KitToast::show(anchor, AppL10n::current().failed() + QStringLiteral(": ") + exceptionText(failure),
            KitToast::Kind::failure);
    } else {
        KitToast::show(anchor, AppL10n::current().deviceDataDeleted(), KitToast::Kind::success);
    }
}

} // namespace

void DeviceItem::confirmDeleteDevice()
{
    // A copy, since setDevice() can change the model while the dialog is open. The device that was
    // confirmed is the one deleted.
    const DiscoveredDevice device = m_model->device();
    auto* dialog = new KitDialog(AppL10n::current().deleteAction(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMessage(AppL10n::current().confirmDeleteDevice(deviceDisplayName(device)));
    auto* withData = new QCheckBox(AppL10n::current().deleteData(), dialog);
    dialog->setBody(withData);
    QPointer<DeviceItem> self(this);
    // Runs on confirmation. The checkbox is read first, because onDelete can lead to the card
    // being taken away; self is checked again afterwards for the same reason.
    dialog->addCancelConfirm([self, dialog, withData, device] {
        const bool removeFiles = withData->isChecked();
        if (self && self->m_handlers.onDelete) {
            self->m_handlers.onDelete(device);
        }
        // Files are removed only if the box is ticked and isSafePathComponent() accepts the id;
        // otherwise just onDelete has run.
        if (removeFiles && isSafePathComponent(device.id)) {
            // The card goes away with its device; the outcome shows over the window.
            QPointer<QWidget> window = self ? self->window() : nullptr;
            runInBackground(removeData(window, device.id), QStringLiteral("Deleting the device's data failed"));
        }
        // Uses the plain dialog pointer after onDelete, so that handler must leave the dialog
        // alive until this returns.
        dialog->accept();
    });
    // open() returns at once, and WA_DeleteOnClose frees the dialog after either answer.
    dialog->open();
}

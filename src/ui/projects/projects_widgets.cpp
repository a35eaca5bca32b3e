/*
 * Builds form rows, a two-sided row that wraps when narrow, and a picture view fed by a shared
 * in-memory cache. Setting a source on the view shows a cached picture at once or starts a
 * coroutine that downloads, decodes on a worker thread, stores and returns the picture. The view's
 * state then decides what is painted and whether the spinner's timer runs. A generation number
 * ties a load and its progress to the source that started it, so results for an earlier source are
 * dropped.
 */
#include "ui/projects/projects_widgets.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/waits.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/picture_decoder.h"
#include "platform/plain_download.h"

#include <QCoroFuture>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

namespace projects {

namespace icons {
// These strings are SVG content without an svg root element. Their strokes say C instead of a
// colour; the colour is handed separately to kitSvgIcon or kitSvgPixmap together with the string.
const char* const add
    = R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
const char* const bell
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0" stroke-linecap="round"/></g>)";
const char* const edit
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4" /></g>)";
const char* const remove
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10.5 11v5.5M13.5 11v5.5"/></g>)";
const char* const picture
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3.5" y="4.5" width="17" height="15" rx="2"/><circle cx="9" cy="9.5" r="1.6"/><path d="M4 17l5-5 4 4 3-3 4 4" stroke-linecap="round"/></g>)";
const char* const lineChart
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M4 4v16h16"/><path d="M7.5 15l3.5-4 3 3 5-6"/></g>)";
const char* const table
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><rect x="3.5" y="4.5" width="17" height="15" rx="2"/><path d="M3.5 9.5h17M3.5 14.5h17M9.5 9.5v10"/></g>)";
const char* const storage
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="4" y="4" width="16" height="6.5" rx="1.5"/><rect x="4" y="13.5" width="16" height="6.5" rx="1.5"/><path d="M7.5 7.2h.1M7.5 16.7h.1" stroke-width="2.4" stroke-linecap="round"/></g>)";
const char* const radioWaves
    = R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><circle cx="12" cy="13" r="1.6" fill="C"/><path d="M8.6 9.6a4.8 4.8 0 0 0 0 6.8M15.4 9.6a4.8 4.8 0 0 1 0 6.8M5.8 6.8a8.8 8.8 0 0 0 0 12.4M18.2 6.8a8.8 8.8 0 0 1 0 12.4"/></g>)";
const char* const target
    = R"(<g fill="none" stroke="C" stroke-width="2"><circle cx="12" cy="12" r="7.5"/><circle cx="12" cy="12" r="3.5"/><circle cx="12" cy="12" r="0.8" fill="C"/></g>)";
const char* const share
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="17" cy="5.5" r="2.5"/><circle cx="6.5" cy="12" r="2.5"/><circle cx="17" cy="18.5" r="2.5"/><path d="M8.7 10.8l6.1-3.9M8.7 13.2l6.1 3.9"/></g>)";
const char* const openFile
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M13.5 4.5h6v6M19.5 4.5L11 13"/><path d="M18 13.5v5a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 4 18.5v-11A1.5 1.5 0 0 1 5.5 6h5"/></g>)";
const char* const folder
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M3.5 6.5a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2.5h7.5a1.5 1.5 0 0 1 1.5 1.5v9a1.5 1.5 0 0 1-1.5 1.5H5a1.5 1.5 0 0 1-1.5-1.5z"/></g>)";
const char* const document
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M6 3.5h8l4.5 4.5v12.5H6z"/><path d="M14 3.5V8h4.5M9 12.5h6M9 16h6" stroke-linecap="round"/></g>)";
const char* const info
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="9"/><path d="M12 11v5.5" stroke-linecap="round"/><circle cx="12" cy="7.8" r="0.6" fill="C"/></g>)";
const char* const refresh
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4.5v4.5H15"/></g>)";
const char* const close
    = R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
const char* const back
    = R"(<path d="M15 5l-7 7 7 7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
} // namespace icons

QToolButton* iconButton(const char* icon, const QColor& color, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(kitSvgIcon(icon, color, size));
    button->setIconSize(QSize(size, size));
    return button;
}

// The label is fixed to rich text because setFormLabel() hands it markup. Plain text set on it
// directly would be read as markup too, so it has to be escaped first.
QLabel* formLabel(int width, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(width);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    setTextColor(label, KitResources::style().text);
    return label;
}

void setFormLabel(QLabel* label, const QString& text, const QString& requiredMark)
{
    // Text and mark are both escaped, so a "<" or "&" in a translation shows as typed; the span
    // around the mark is the only real markup. An empty mark leaves the span out.
    QString html = text.toHtmlEscaped();
    if (!requiredMark.isEmpty()) {
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(KitResources::style().danger.name(), requiredMark.toHtmlEscaped());
    }
    label->setText(html);
}

SelectorRow::SelectorRow(int labelWidth, QWidget* parent)
    : QWidget(parent)
    , m_label(formLabel(labelWidth, this))
    , m_value(new QLabel(this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    row->addWidget(m_label);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setMinimumWidth(0);
    // With the Ignored policy the layout disregards the label's hints, so a long value is cut off
    // instead of widening the row. The stretch of 1 below gives it the width left over by the
    // label and the chevron.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = m_value->font();
    f.setPixelSize(14);
    m_value->setFont(f);
    row->addWidget(m_value, 1);
    auto* chevron = new QLabel(this);
    // The chevron's colour is baked into its pixmap, so it has to be drawn anew for another style;
    // a repaint alone would show the old colour.
    KitResources::followStyle(chevron, [chevron] {
        chevron->setPixmap(
            kitIconPixmap(KitIcon::chevronRight, kitColor(KitColor::mutedText), 16, chevron->devicePixelRatioF()));
    });
    row->addWidget(chevron);
}

void SelectorRow::setValue(const QString& text, bool placeholder)
{
    m_placeholder = placeholder;
    m_value->setText(text);
    // The value may be cut off in a narrow row, so the tooltip carries it in full. A placeholder
    // gets an empty tooltip, which also clears the one of an earlier value.
    m_value->setToolTip(placeholder ? QString() : text);
    setTextColor(m_value, placeholder ? kitColor(KitColor::hintText) : kitColor(KitColor::fieldText));
}

QString SelectorRow::value() const
{
    // This is the text shown, so while a placeholder is set the placeholder comes back, not an
    // empty string.
    return m_value->text();
}

void SelectorRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rectangle test lets a user drag off the row to cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

namespace {
constexpr int kSplitSpacing = 8;

// What a layout would give the widget: its size hint, never below its set minimum.
QSize wanted(const QWidget* w)
{
    return w->sizeHint().expandedTo(w->minimumSize());
}
} // namespace

// Takes over both widgets as children, so neither may be null. There is no layout: place()
// positions them by hand, and the height-for-width policy tells the surrounding layout that the
// height depends on the width given.
SplitRow::SplitRow(QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_leading(leading)
    , m_trailing(trailing)
{
    m_leading->setParent(this);
    m_trailing->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool SplitRow::fitsOneLine(int width) const
{
    // The bound is inclusive: sides 120 and 90 wide need 120 + 8 + 90 = 218, so they share a line
    // at 218 and are stacked at 217. heightForWidth() and place() both decide by this test, which
    // keeps the reserved height in step with the actual arrangement.
    return wanted(m_leading).width() + kSplitSpacing + wanted(m_trailing).width() <= width;
}

QSize SplitRow::sizeHint() const
{
    const QSize a = wanted(m_leading);
    const QSize b = wanted(m_trailing);
    return {a.width() + kSplitSpacing + b.width(), std::max(a.height(), b.height())};
}

QSize SplitRow::minimumSizeHint() const
{
    // As high as its lines at the width it has: a squeezed column keeps both lines.
    const QSize a = m_leading->minimumSizeHint().expandedTo(m_leading->minimumSize());
    const QSize b = m_trailing->minimumSizeHint().expandedTo(m_trailing->minimumSize());
    // The width is that of the wider side, not the sum, so a layout may squeeze the row below its
    // one-line width and thereby make it wrap.
    return {std::max(a.width(), b.width()), heightForWidth(width())};
}

int SplitRow::heightForWidth(int width) const
{
    const int a = wanted(m_leading).height();
    const int b = wanted(m_trailing).height();
    // For sides 20 and 30 high this gives 30 on one line and 20 + 8 + 30 = 58 when stacked.
    return fitsOneLine(width) ? std::max(a, b) : a + kSplitSpacing + b;
}

bool SplitRow::event(QEvent* event)
{
    // A text or font of either side changed: the row's own hints follow.
    if (event->type() == QEvent::LayoutRequest) {
        // Since the row has no layout, Qt reports a child's changed geometry to it as this event.
        // The outer layout must be told as well as the children moved, because a changed text may
        // alter the height needed even when the row's own size stays the same and no resize
        // follows.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SplitRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SplitRow::place()
{
    const QSize a = wanted(m_leading);
    const QSize b = wanted(m_trailing);
    const int w = width();
    const bool oneLine = fitsOneLine(w);
    if (oneLine != m_oneLine) {
        m_oneLine = oneLine;
        updateGeometry(); // its minimum height changes with it
    }
    if (oneLine) {
        const int h = std::max(a.height(), b.height());
        // Each side is centred in the height of the taller one: with heights 20 and 30 the first
        // starts at y = 5 and the second at 0. The trailing side ends at the right edge.
        m_leading->setGeometry(0, (h - a.height()) / 2, a.width(), a.height());
        m_trailing->setGeometry(w - b.width(), (h - b.height()) / 2, b.width(), b.height());
        return;
    }
    // When stacked, each side is cut to the row's width if it wants more, and the trailing one
    // stays right-aligned on the second line.
    m_leading->setGeometry(0, 0, std::min(a.width(), w), a.height());
    const int trailingWidth = std::min(b.width(), w);
    m_trailing->setGeometry(w - trailingWidth, a.height() + kSplitSpacing, trailingWidth, b.height());
}

} // namespace projects

namespace {

// Decodes a picture, at most kMaxSide pixels on its longer side (safe on any thread).
QImage decodePlan(const QByteArray& bytes)
{
    QImage image = decodePicture(bytes, {}, PlanImages::kMaxSide);
    // A null image is passed through, as fetch() recognises an unreadable picture by it.
    // Converting here keeps that work on the worker thread; remember() then finds the format
    // already right.
    if (!image.isNull()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

} // namespace

PlanImages::PlanImages(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_cache(96 * 1024) // kilobytes
{
}

PlanImages::~PlanImages() = default;

QImage PlanImages::cached(const QString& url) const
{
    // The cache owns the object and may delete it on a later insert, so a QImage is returned by
    // value, which shares the pixels. A null image means the picture is not cached.
    const QImage* image = m_cache.object(url);
    return image ? *image : QImage();
}

void PlanImages::remember(const QString& url, const QImage& image)
{
    // Only pictures with a side above kMaxSide are shrunk, keeping their proportions; smaller ones
    // are never enlarged.
    QImage kept = std::max(image.width(), image.height()) > kMaxSide
        ? image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    kept = kept.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The cache takes ownership of the new image and replaces an entry under the same address.
    // Cost is counted in kilobytes like the limit: 1000 by 500 pixels at 4 bytes are 2,000,000
    // bytes, so 1953. The minimum of 1 keeps tiny pictures from counting as free.
    m_cache.insert(url, new QImage(kept), std::max<qsizetype>(1, kept.sizeInBytes() / 1024));
}

// The shared pointer is taken by value so that the cache and the network manager outlive both
// waits, even if the caller drops its own. A cache hit returns without calling progress. Download
// errors and the exception for an unreadable picture go to the awaiting caller, and nothing is
// cached then.
QCoro::Task<QImage> PlanImages::fetch(std::shared_ptr<PlanImages> images, QString url, Progress progress)
{
    if (const QImage* hit = images->m_cache.object(url)) {
        // A copy: GCC 12 moves from what co_return names, which would empty the cache.
        const QImage cached = *hit;
        co_return cached;
    }
    brenmor_client::DownloadLimits limits;
    limits.maxBytes = 32LL * 1024 * 1024;
    limits.onProgress = std::move(progress);
    QCoro::Task<QByteArray> downloading = brenmor_client::downloadWithLimits(images->m_network, url, limits);
    const QByteArray bytes = co_await std::move(downloading);
    // Decoding a large picture would block the interface, so it runs on Qt's thread pool; the
    // cache is touched only after the wait.
    QCoro::Task<QImage> decoding = finishedFuture(QtConcurrent::run(decodePlan, bytes));
    const QImage image = co_await std::move(decoding);
    if (image.isNull()) {
        throw std::runtime_error("The picture cannot be read");
    }
    images->remember(url, image);
    co_return image;
}

RemoteImageView::RemoteImageView(Fit fit, QWidget* parent)
    : QWidget(parent)
    , m_fit(fit)
{
    AppLocalizer::bind(this, [this] { update(); });
    KitResources::followStyle(this, [this] { update(); });
}

void RemoteImageView::setSource(std::shared_ptr<PlanImages> images, const QString& url)
{
    // Raising the number first makes any load still running stale, even when the new source is
    // empty or cached. The old picture, its scaled pixmap and its progress are cleared with it; a
    // progress of -1 means not known.
    const quint64 generation = ++m_generation;
    m_image = QImage();
    m_scaled = QPixmap();
    m_progress = -1;
    if (!images || url.isEmpty()) {
        setState(State::empty);
        return;
    }
    const QImage cached = images->cached(url);
    if (!cached.isNull()) {
        m_image = cached;
        setState(State::ready);
        return;
    }
    setState(State::loading);
    QCoro::Task<> loading = m_calls.run([&] { return load(std::move(images), url, generation); });
    Q_UNUSED(loading);
}

QCoro::Task<> RemoteImageView::load(std::shared_ptr<PlanImages> images, QString url, quint64 generation)
{
    QPointer<RemoteImageView> self(this);
    QImage image;
    try {
        QCoro::Task<QImage> fetching = PlanImages::fetch(
            images, url, [self, generation](qint64 received, qint64 total) {
                // The view may be destroyed or given another source during the download, so both
                // are checked before a member is written. Without a known total there is no
                // fraction to compute, and the spinner keeps turning.
                if (self && self->m_generation == generation && total > 0) {
                    self->m_progress = std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
                    self->update();
                }
            });
        image = co_await std::move(fetching);
    } catch (...) {
    }
    // Any exception ends up here with a null image, which becomes the failed state below. The
    // pointer is tested before the generation, because reading a member of a destroyed view would
    // be invalid.
    if (!self || m_generation != generation) {
        co_return;
    }
    m_image = image;
    setState(image.isNull() ? State::failed : State::ready);
}

void RemoteImageView::setState(State state)
{
    // The timer runs only while loading, and its id of 0 stands for no timer, so repeated loading
    // states do not start a second one. The signal comes last, when state() and the timer already
    // agree, and is sent even if the state is unchanged.
    if (state == State::loading && !m_timer) {
        m_timer = startTimer(60);
    } else if (state != State::loading && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    m_state = state;
    update();
    emit stateChanged(state);
}

void RemoteImageView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        // At 30 degrees every 60 ms a full turn takes 12 ticks, about 720 ms.
        m_spin = (m_spin + 30) % 360;
        update();
    }
}

void RemoteImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const KitStyle& style = KitResources::style();
    const QRectF box = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (m_state != State::ready) {
        p.fillRect(box, kitColor(KitColor::pictureBackdrop));
    }
    if (m_state == State::empty && m_showsNoImage) {
        p.setPen(QPen(style.divider, 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel outline fully inside the widget; on the edge
        // itself half of it would be clipped.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        drawNote(p, AppL10n::current().noImage());
        return;
    }
    if (m_state == State::ready && !m_image.isNull()) {
        // Scaling works in device pixels to stay sharp on high-density screens, and the pixmap's
        // ratio then brings it back to logical size for placing.
        const QSize target = size() * devicePixelRatioF();
        if (m_scaled.isNull() || m_scaled.size() != target) {
            const QImage fitted = m_image.scaled(target,
                m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_scaled = QPixmap::fromImage(fitted);
            m_scaled.setDevicePixelRatio(devicePixelRatioF());
        }
        const QSizeF shown = m_scaled.deviceIndependentSize();
        // With Fit::cover the offset can be negative: a square picture in a 200 by 100 box is
        // scaled to 200 by 200 and drawn at y = -50, so its middle shows and the rest is cut off.
        const QPointF at((box.width() - shown.width()) / 2.0, (box.height() - shown.height()) / 2.0);
        p.drawPixmap(at, m_scaled);
        return;
    }
    if (m_state == State::loading) {
        const double r = 14;
        const QRectF ring(box.center().x() - r, box.center().y() - r, 2 * r, 2 * r);
        p.setPen(QPen(kitColor(KitColor::progressTrack), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(style.primary, 3, Qt::SolidLine, Qt::RoundCap));
        if (m_progress >= 0) {
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting
            // at 90 * 16 and going negative fills clockwise from the top: progress 0.25 spans
            // -1440, a quarter turn.
            p.drawArc(ring, 90 * 16, -static_cast<int>(m_progress * 360 * 16));
        } else {
            p.drawArc(ring, -m_spin * 16, 90 * 16);
        }
        return;
    }
    if (m_state == State::failed) {
        drawNote(p, AppL10n::current().failedToLoadImage());
    }
}

void RemoteImageView::drawNote(QPainter& p, const QString& text)
{
    const QRectF box = rect();
    const QColor muted = kitColor(KitColor::mutedText);
    const QPixmap icon = kitSvgPixmap(projects::icons::picture, muted, 26, devicePixelRatioF());
    const QSizeF iconSize = icon.deviceIndependentSize();
    // The icon ends 2 pixels above the centre and the text starts 4 below it, so the two never
    // overlap whatever the widget's height.
    p.drawPixmap(QPointF(box.center().x() - iconSize.width() / 2, box.center().y() - iconSize.height() - 2), icon);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(muted);
    // One line where it fits, else wrapped over two (the longer languages' notes).
    const QFontMetricsF metrics(f);
    const QRectF room(4, box.center().y() + 4, box.width() - 8, 2 * metrics.lineSpacing());
    p.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

/*
 * Shows Markdown documents behind a loading placeholder and enlarges the manual's pictures on a
 * click. The page picks an asset by kind and language, reads it one turn of the event loop later
 * and hands the text to its view. While the manual is laid out, its view supplies the pictures
 * scaled to the current width, so a new width means setting the text again. A click on a picture
 * reaches the page as a signal, and the page opens the zoom dialog.
 */
#include "ui/account/document_pages.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/settings/language.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "ui/account/logic/document_rules.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLocale currentLocale()
{
    return QLocale(languageLocaleTag(AppLocalizer::instance().language()));
}

} // namespace

DocumentPage::DocumentPage(Kind kind, AssetReader reader, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_reader(std::move(reader))
    , m_stack(new QStackedLayout())
    , m_view(kind == Kind::manual ? new ManualView() : new MarkdownView())
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    // The documents are read on the surface colour (white in the light theme).
    setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        setPalette(pal);
    });
    auto* holder = new QWidget(this);
    holder->setLayout(m_stack);
    auto* spinner = new QLabel(holder);
    spinner->setAlignment(Qt::AlignCenter);
    // Added first, so this is index 0 and the document's column is index 1; load() switches by
    // these numbers.
    m_stack->addWidget(spinner);
    auto* margin = new QWidget(holder);
    auto* column = new QVBoxLayout(margin);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(m_view);
    m_stack->addWidget(margin);
    s.body->addWidget(holder, 1);
    if (auto* manual = qobject_cast<ManualView*>(m_view)) {
        connect(manual, &ManualView::pictureTapped, this, [this](const QString& reference) {
            // Read anew at full size, as the text holds only a scaled copy.
            const QPixmap picture(manualPicturePath(reference));
            if (!picture.isNull()) {
                auto* dialog = new PictureZoomDialog(picture, this);
                // open() returns at once and the page is the parent, so without this a closed
                // dialog would stay in memory until the page goes.
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->open();
            }
        });
    }
    AppLocalizer::bind(this, [this, bar = s.bar, spinner] {
        spinner->setText(AppL10n::current().loading());
        bar->setTitle(m_kind == Kind::manual ? AppL10n::current().userManual() : QString());
        load();
    });
}

void DocumentPage::load()
{
    m_loaded = false;
    m_stack->setCurrentIndex(0);
    switch (m_kind) {
    case Kind::manual:
        m_asset = manualAssetFor(currentLocale());
        break;
    case Kind::termsOfService:
        m_asset = QStringLiteral("tos.md");
        break;
    case Kind::privacyPolicy:
        m_asset = QStringLiteral("pp.md");
        break;
    }
    // The spinner shows until the text is there: read after it has had its chance to paint.
    QTimer::singleShot(0, this, [this, asset = m_asset] {
        // With reads queued for two different assets, m_asset already names the later one, so the
        // earlier read ends here without touching the view.
        if (asset != m_asset) {
            return; // a newer read was started meanwhile
        }
        QString text;
        try {
            text = m_reader(asset);
        } catch (const std::exception& e) {
            // After a failure the manual's text stays empty, while the other two kinds show a
            // message in the document's place.
            const QString why = QString::fromUtf8(e.what());
            const AppL10n& t = AppL10n::current();
            switch (m_kind) {
            case Kind::manual:
                debugLog(QStringLiteral("无法加载用户手册: ") + why);
                break;
            case Kind::termsOfService:
                debugLog(QStringLiteral("无法加载服务条款: ") + why);
                text = t.failedToLoadTos();
                break;
            case Kind::privacyPolicy:
                debugLog(QStringLiteral("无法加载隐私政策: ") + why);
                text = t.failedToLoadPp();
                break;
            }
        }
        if (auto* manual = qobject_cast<ManualView*>(m_view)) {
            manual->setManualText(text);
        } else {
            m_view->setMarkdownText(text);
        }
        // Also reached after a failed read: loaded() says that the read has ended, not that it
        // worked.
        m_loaded = true;
        m_stack->setCurrentIndex(1);
    });
}

ManualView::ManualView(QWidget* parent)
    : MarkdownView(parent)
{
}

void ManualView::setManualText(const QString& markdown)
{
    m_markdown = markdown;
    setMarkdownText(markdown);
}

QVariant ManualView::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource) {
        return MarkdownView::loadResource(type, name);
    }
    const QString reference = name.toString();
    const QString path = manualPicturePath(reference);
    if (path.isEmpty()) {
        return {};
    }
    const QPixmap picture(path);
    if (picture.isNull()) {
        return {};
    }
    // The 32 equals the 16 pixel margins that the page puts left and right of the view: a viewport
    // of 368 passes 400.
    const int width = manualPictureWidth(reference, viewport()->width() + 32);
    if (width <= 0) {
        return {};
    }
    return picture.scaledToWidth(width, Qt::SmoothTransformation);
}

QString ManualView::pictureAt(const QPoint& viewportPos) const
{
    const QPoint docPos = viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    if (position < 0) {
        return {};
    }
    // A cursor reports the format of the character before it, and a hit on the left half of a
    // character gives the position before that character. For a picture that is character 10 in
    // the middle of a line, a hit on its left half gives 10, which reports character 9, so 11 is
    // tried too; its right half gives 11 directly.
    for (int at : {position, position + 1}) {
        QTextCursor cursor(document());
        // The last valid cursor position is the character count less one, which position + 1 could
        // pass.
        cursor.setPosition(qMin(at, document()->characterCount() - 1));
        const QTextCharFormat format = cursor.charFormat();
        if (format.isImageFormat()) {
            return format.toImageFormat().name();
        }
    }
    return {};
}

void ManualView::mouseReleaseEvent(QMouseEvent* event)
{
    // Goes first so that the selection is up to date below: a drag that selected text opens no
    // picture.
    MarkdownView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !textCursor().hasSelection()) {
        const QString reference = pictureAt(event->position().toPoint());
        if (!reference.isEmpty()) {
            emit pictureTapped(reference);
        }
    }
}

void ManualView::resizeEvent(QResizeEvent* event)
{
    MarkdownView::resizeEvent(event);
    // Pictures follow the width: lay the text out again (and load them anew) once the
    // width has settled.
    if (viewport()->width() != m_laidOutWidth) {
        // Noted at once, so later events at the same width, such as a change of height alone,
        // queue nothing.
        m_laidOutWidth = viewport()->width();
        QTimer::singleShot(0, this, [this] {
            if (m_markdown.contains(QLatin1String("!["))) {
                // Setting the text sends the view back to the top, so the scroll position is put
                // back afterwards.
                const int scroll = verticalScrollBar()->value();
                setMarkdownText(m_markdown);
                verticalScrollBar()->setValue(scroll);
            }
        });
    }
}

PictureZoomDialog::PictureZoomDialog(const QPixmap& picture, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_picture(picture)
    , m_scroll(new QScrollArea(this))
    , m_label(new QLabel())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The label keeps the size setZoom() gives it, so a picture larger than the window can be
    // panned.
    kitSetUpScrollArea(m_scroll, {.resizable = false});
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setStyleSheet(kitClearBackgroundStyle());
    m_scroll->setWidget(m_label);
    m_scroll->viewport()->installEventFilter(this);
    m_label->installEventFilter(this);
    column->addWidget(m_scroll);
    const QWidget* area = parent ? parent->window() : nullptr;
    const QSize room = area ? area->size() : QSize(800, 600);
    resize(room);
    if (area) {
        move(area->mapToGlobal(QPoint(0, 0)));
    }
    // Shrinks a large picture to the window but never enlarges a small one: 1600 x 600 in a window
    // of 800 x 600 gives 0.5, 400 x 300 gives 1. The inner qMax keeps an empty picture from
    // dividing by zero.
    m_fit = qMin(
        1.0, qMin(double(room.width()) / qMax(1, picture.width()), double(room.height()) / qMax(1, picture.height())));
    setZoom(1.0);
}

// Scales from the original picture, so repeated zooming does not blur it further. The zoom counts
// from the fitted size: 1600 x 600 with a fit of 0.5 is 3200 x 1200 at zoom 4.
void PictureZoomDialog::setZoom(double zoom)
{
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
    const QSize size = (QSizeF(m_picture.size()) * m_fit * m_zoom).toSize();
    m_label->setPixmap(m_picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_label->resize(size);
}

bool PictureZoomDialog::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // The factors are inverse, so within the limits one step up and one down cancel out.
        setZoom(m_zoom * (wheel->angleDelta().y() > 0 ? 1.25 : 0.8));
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Global positions, because the label itself moves under the pointer while panning.
        m_press = m_last = mouse->globalPosition().toPoint();
        m_dragged = false;
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint now = mouse->globalPosition().toPoint();
        // Stays set until the next press, so a drag that returns to its start does not close the
        // dialog.
        if ((now - m_press).manhattanLength() > QApplication::startDragDistance()) {
            m_dragged = true;
        }
        const QPoint delta = now - m_last;
        m_last = now;
        // Subtracted so that the picture follows the pointer: 10 pixels to the right lower the
        // scroll value by 10.
        m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() - delta.x());
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() - delta.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragged) {
            accept();
        }
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

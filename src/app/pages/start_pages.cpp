/*
 * Builds the pages seen around start-up: an animated splash, the agreement page and a page for a
 * failed start. The splash runs on its own timer and paint events. AgreementPage has its
 * AgreementModel load both texts while it is being constructed and then shows them in two tabs.
 * Agreeing stores a hash of each text before going to the home route, and disagreeing asks for the
 * process to exit. The file access, storage, navigation and exit reach the model through its Deps.
 */
#include "app/pages/start_pages.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/router/route_table.h"
#include "app/settings/preference_store.h"
#include "app/shell/caption_buttons.h"
#include "app/shell/window_drag.h"
#include "app/startup/console.h"
#include "app/startup/font_warm_up.h"
#include "kit/circle_image.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_tabs.h"
#include "kit/markdown_view.h"
#include "kit/pending_picture.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

const QString kProductName = QStringLiteral("卢梅塔");

// The one-letter mark: a bold letter painted with a rotated colour gradient, and the
// maker's logo drawn over it in blue.
class ColorfulText : public QWidget {
public:
    explicit ColorfulText(QWidget* parent)
        : QWidget(parent)
        , m_source(QStringLiteral(":/assets/images/tarvelin.png"))
    {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 22, 0);
        g.setSpread(QGradient::ReflectSpread);
        // The stops lie at 0.25, 0.5, 0.75 and 1, so the first quarter of the 22 pixels is plain
        // first colour. Beyond 22 the reflect spread runs the colours backwards instead of
        // starting over.
        for (std::size_t i = 0; i < 4; ++i) {
            g.setColorAt(0.25 * static_cast<double>(i + 1), kitPaletteColor(KitPalette::splashLetter, i));
        }
        QTransform rotate;
        rotate.rotateRadians(std::numbers::pi / 4);
        QBrush brush(g);
        brush.setTransform(rotate);
        QFont f = font();
        f.setPixelSize(26);
        f.setBold(true);
        QPainterPath letter;
        letter.addText(0, 0, f, QStringLiteral("L"));
        const QRectF box = letter.boundingRect();
        // Centres the drawn shape rather than its baseline, since text added at (0, 0) lies mostly
        // above it. A box from (2, -19), 14 wide and 19 high, has its centre at (9, -9.5); the
        // origin moves to (27, 45.5) and the letter covers x from 29 to 43, around the middle at
        // 36.
        p.translate(width() / 2.0 - box.center().x(), height() / 2.0 - box.center().y());
        p.fillPath(letter, brush);
        // The logo is placed in widget coordinates, with a margin of 6 on each side, so the
        // letter's shift has to go first.
        p.resetTransform();
        const QPixmap& logo = tintedLogo();
        if (!logo.isNull()) {
            p.drawPixmap(QRect((width() - 60) / 2, (height() - 60) / 2, 60, 60), logo);
        }
    }

private:
    // The logo, tinted once at the size it is drawn (its file is read while the page is
    // being built).
    const QPixmap& tintedLogo()
    {
        if (m_tinted) {
            return m_logo;
        }
        // Set before the picture is looked at, so a logo that failed to load is not tried again on
        // each repaint; m_logo then stays null and paintEvent leaves it out.
        m_tinted = true;
        const qreal dpr = devicePixelRatioF();
        // Scaled in device pixels: a ratio of 1.5 gives 90 x 90. Setting the same ratio on the
        // result below brings it back to 60 logical pixels without losing sharpness.
        const QPixmap logo
            = m_source.pixmap().scaled(QSize(60, 60) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_source = PendingPicture();
        if (!logo.isNull()) {
            m_logo = QPixmap(logo.size());
            // A new pixmap has undefined content, and the tint below depends on its alpha.
            m_logo.fill(Qt::transparent);
            QPainter tp(&m_logo);
            tp.drawPixmap(0, 0, logo);
            // SourceIn keeps the alpha already drawn and replaces the colour, so the fill takes
            // the logo's shape instead of covering the square.
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(m_logo.rect(), kitColor(KitColor::splashLogo));
            tp.end();
            m_logo.setDevicePixelRatio(dpr);
        }
        return m_logo;
    }

    PendingPicture m_source;
    QPixmap m_logo;
    bool m_tinted = false;
};

// The animated product name: drawn once, then again at alpha 88 with a horizontal skew
// growing from 0 to 6 degrees over 800 ms on the curve (x - 1)^5 + 1.
class QuenloText : public QWidget {
public:
    QuenloText(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        // The first text that start-up measures: the font configuration that main() began
        // to read on a worker thread has to be complete first.
        awaitFontWarmUp();
        QFont f = font();
        f.setPixelSize(32);
        setFont(f);
        const QSize size = fontMetrics().size(Qt::TextSingleLine, m_text);
        // The margin leaves room for the slanted copy. At 6 degrees a box 50 high shifts by about
        // 2.6 pixels at its top and bottom edges.
        setFixedSize(size + QSize(24, 8));
        m_clock.start();
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The update comes before the stop, so the tick that passes 800 ms still asks for a
            // last frame at the full slant.
            update();
            if (m_clock.elapsed() >= 800) {
                m_timer.stop();
            }
        });
        m_timer.start();
    }

    // Starts fast and slows down: 0 gives 0, 0.5 gives 0.96875 and 1 gives 1. Past 1 it would rise
    // again, which is why paintEvent caps the argument.
    static double curve(double x) { return std::pow(x - 1.0, 5) + 1.0; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double value = curve(std::min(1.0, m_clock.elapsed() / 800.0));
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QColor color = KitResources::style().primary;
        p.translate(width() / 2.0, height() / 2.0);
        const QRectF box(-width() / 2.0, -height() / 2.0, width(), height());
        p.save();
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, m_text);
        color.setAlpha(88);
        p.setPen(color);
        // At the end the angle is pi / 30, or 6 degrees, a factor of about 0.105. x moves by that
        // factor times y, and as the origin is the centre, the top leans left and the bottom
        // right. The final true combines this with the translation; without it the copy would be
        // drawn around the widget's corner.
        p.setTransform(QTransform(1, 0, std::tan(value * std::numbers::pi / 30), 1, 0, 0), true);
        p.drawText(box, Qt::AlignCenter, m_text);
        p.restore();
    }

private:
    QString m_text;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace

QuenloSplash::QuenloSplash(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        pal.setColor(QPalette::WindowText, KitResources::style().text);
        setPalette(pal);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 8, 4, 8);
    topRow->setSpacing(8);
    topRow->addWidget(new CircleImage(QStringLiteral(":/assets/images/icon_head.png"), 28, QColor(0, 0, 0, 0), 1, top));
    auto* name = new QLabel(kProductName, top);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    topRow->addWidget(name);
    topRow->addStretch();
    topRow->addWidget(new CaptionButtons(top), 0, Qt::AlignTop);
    WindowDrag::install(top);
    column->addWidget(top);

    column->addStretch(1);
    auto* centre = new QWidget(this);
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->setSpacing(20);
    centreColumn->addWidget(new ColorfulText(centre), 0, Qt::AlignHCenter);
    centreColumn->addWidget(new QuenloText(kProductName, centre), 0, Qt::AlignHCenter);
    // The equal stretches above, here and below keep the letter and name in the middle of the
    // space under the top row.
    column->addWidget(centre, 1, Qt::AlignCenter);
    column->addStretch(1);
}

void AgreementModel::load()
{
    try {
        m_tos = m_deps.readAsset(QStringLiteral("tos.md"));
        m_pp = m_deps.readAsset(QStringLiteral("pp.md"));
    } catch (const std::exception& e) {
        // Both texts are dropped even when just the second read failed, so the page does not show
        // one without the other. Loading counts as finished either way.
        m_tos.clear();
        m_pp.clear();
        printToConsole(QStringLiteral("Failed to load agreement content: ") + QString::fromUtf8(e.what()));
    }
    m_loading = false;
}

bool AgreementModel::agree(const std::function<bool()>& stillShown)
{
    // Stops at the first failed write and returns false without navigating; the first hash may
    // then be stored without the second.
    if (!m_deps.store->setString(QStringLiteral("tos"), sha256Hex(m_tos))) {
        return false;
    }
    if (!m_deps.store->setString(QStringLiteral("pp"), sha256Hex(m_pp))) {
        return false;
    }
    // Asked after the writes, as the page may have gone by then. An empty stillShown counts as
    // shown. The result is true even when navigation is skipped: it reports the storing.
    if ((!stillShown || stillShown()) && m_deps.navigate) {
        m_deps.navigate(paths::wyHome);
    }
    return true;
}

void AgreementModel::disagree()
{
    if (m_deps.exitProcess) {
        m_deps.exitProcess(0);
    }
}

AgreementPage::AgreementPage(AgreementModel::Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(deps))
    , m_bar(new KitAppBar(QString(), this))
    , m_tabs(new KitTabs(this))
    , m_terms(new MarkdownView(this))
    , m_policy(new MarkdownView(this))
    , m_content(new QStackedWidget(this))
    , m_disagree(new KitButton(KitButton::Kind::danger, QString(), this))
    , m_agree(new KitButton(KitButton::Kind::primary, QString(), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar->addAction(new CaptionButtons(m_bar));
    WindowDrag::install(m_bar);
    column->addWidget(m_bar);

    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    auto* loadingView = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loadingView);
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);

    auto* shown = new QWidget(this);
    auto* shownLayout = new QVBoxLayout(shown);
    shownLayout->setContentsMargins(0, 0, 0, 0);
    shownLayout->setSpacing(0);
    // Added without text, since retranslate fills the tabs by index. Tab 0 is the terms and tab 1
    // the policy, the same order in which docs gets its views, because currentChanged passes the
    // index straight on.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    shownLayout->addWidget(m_tabs);
    auto* docs = new QStackedWidget(shown);
    for (MarkdownView* view : {m_terms, m_policy}) {
        view->document()->setDocumentMargin(8);
        docs->addWidget(view);
    }
    connect(m_tabs, &KitTabs::currentChanged, docs, &QStackedWidget::setCurrentIndex);
    shownLayout->addWidget(docs, 1);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->addStretch();
    buttons->addWidget(m_disagree);
    buttons->addStretch();
    buttons->addWidget(m_agree);
    buttons->addStretch();
    shownLayout->addLayout(buttons);

    m_content->addWidget(loadingView);
    m_content->addWidget(shown);
    column->addWidget(m_content, 1);

    connect(m_disagree, &QPushButton::clicked, this, [this] { m_model.disagree(); });
    connect(m_agree, &QPushButton::clicked, this, [this] {
        // The guarded pointer turns null if the page is deleted, so the check answers false
        // instead of touching a destroyed widget.
        QPointer<AgreementPage> self(this);
        m_model.agree([self] { return self && self->isVisible(); });
    });
    AppLocalizer::bind(this, [this] { retranslate(); });

    // Has to run before the texts are taken from the model and before loading() picks the view:
    // index 0 is the busy bar, 1 the documents.
    m_model.load();
    m_terms->setMarkdownText(m_model.termsText());
    m_policy->setMarkdownText(m_model.policyText());
    m_content->setCurrentIndex(m_model.loading() ? 0 : 1);
}

void AgreementPage::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_bar->setTitle(t.userAgreement());
    m_tabs->setTabText(0, t.termsOfService());
    m_tabs->setTabText(1, t.privacyPolicy());
    m_disagree->setText(t.disagreeAndExit());
    m_agree->setText(t.agreeAndContinue());
}

AppStartErrorPage::AppStartErrorPage(const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_value(new QLabel(value, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new KitAppBar(QStringLiteral("App 启动异常"), this);
    bar->setTitleFontFamily(QStringLiteral("宋体"));
    bar->addAction(new CaptionButtons(bar));
    WindowDrag::install(bar);
    column->addWidget(bar);
    column->addStretch();
    auto* heading = new QLabel(QStringLiteral("应用启动异常:"), this);
    heading->setAlignment(Qt::AlignCenter);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setWordWrap(true);
    // Keeps angle brackets in an error message as text; a QLabel could otherwise take them for
    // markup.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KitResources::followStyle(m_value, [this] {
        QPalette pal = m_value->palette();
        pal.setColor(QPalette::WindowText, kitColor(KitColor::errorText));
        m_value->setPalette(pal);
    });
    column->addWidget(heading);
    column->addWidget(m_value);
    column->addSpacing(12);
    column->addStretch();
}

QString AppStartErrorPage::valueText() const
{
    return m_value->text();
}

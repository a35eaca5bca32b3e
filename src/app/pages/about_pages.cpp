/*
 * Builds the about, contact and version pages. The constructors lay out widgets mostly without
 * text; callbacks given to AppLocalizer::bind fill in the catalogue texts, and callbacks given to
 * KitResources::followStyle set the colours that depend on the theme. The version name arrives
 * separately through appVersionReader(), so the widgets that show it have a stand-by text until
 * then. Links leave the application through openExternalUrl.
 */
#include "app/pages/about_pages.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/app_version.h"
#include "app/pages/external_url.h"
#include "app/pages/maker_info.h"
#include "app/pages/page_parts.h"
#include "app/router/router.h"
#include "app/startup/console.h"
#include "kit/circle_image.h"
#include "kit/feedback_widget.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/no_scroll_behavior.h"
#include "kit/panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The about and contact pages keep the kit's default light look in every theme; only the
// primary colour follows the theme.
const KitStyle& lightLook()
{
    // Default-constructed once and constant, so a change of the style in KitResources does not
    // reach it.
    static const KitStyle light;
    return light;
}

QColor primaryAlpha(int alpha)
{
    // Reads the current style on each call and returns a plain colour, so a widget that should
    // follow the theme has to ask again, as the followStyle callbacks here do. Alpha runs from 0
    // to 255; 33 covers about 13 percent.
    QColor c = KitResources::style().primary;
    c.setAlpha(alpha);
    return c;
}

KitDivider* lightDivider(QWidget* parent)
{
    auto* divider = new KitDivider(Qt::Horizontal, parent);
    divider->setColor(lightLook().divider);
    return divider;
}

// Gives an unfilled label; the caller sets its text in the AppLocalizer::bind callback. Captions
// and the brand name pass wrap as false to stay on one line.
QLabel* textLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color, bool wrap = true)
{
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    label->setWordWrap(wrap);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// The banner with a back arrow over it and the circular picture straddling its lower
// edge, 50 from the left.
class AboutHeader : public QWidget {
public:
    AboutHeader(int bannerHeight, const QString& picture, bool feedback, QWidget* parent)
        : QWidget(parent)
        , m_banner(loadPicture(QStringLiteral(":/assets/images/base_draw.webp")))
        , m_bannerHeight(bannerHeight)
    {
        // A banner of 150 makes the header 206 high: 50 for the lower half of the 100-pixel
        // picture, and 6, which is twice the 3-pixel margin used to place it.
        setFixedHeight(bannerHeight + 50 + 6);
        m_back = new QToolButton(this);
        m_back->setAutoRaise(true);
        m_back->setCursor(Qt::PointingHandCursor);
        m_back->setIconSize(QSize(30, 30));
        m_back->setGeometry(8, 6, 44, 44);
        connect(m_back, &QToolButton::clicked, this, pageparts::goBack);
        auto* circle = new CircleImage(picture, 100, primaryAlpha(255), 3);
        QWidget* shown = circle;
        // With feedback the wrapper is the widget to place, and it receives the circle; without it
        // the circle needs the header as its parent to be shown inside it.
        if (feedback) {
            shown = new FeedbackWidget(circle, 150, 0.9, this);
        } else {
            circle->setParent(this);
        }
        // For a banner of 150 the corner lands at (47, 97). With the 3-pixel margin the picture
        // starts at (50, 100), so its middle lies on the banner's lower edge at 150. The size is
        // taken from the circle in both cases.
        shown->setGeometry(50 - 3, bannerHeight - 50 - 3, circle->width(), circle->height());
        // The back button has no icon before this callback runs, because the icon is drawn in the
        // primary colour and has to be made anew for another style.
        KitResources::followStyle(this, [this, circle] {
            m_back->setIcon(kitIcon(KitIcon::back, KitResources::style().primary, 30));
            circle->setShadowColor(primaryAlpha(255));
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Covers the strip below the banner too, and is the whole background if the banner picture
        // could not be loaded.
        p.fillRect(rect(), lightLook().surface);
        const QRect target(0, 0, width(), m_bannerHeight);
        if (!m_banner.isNull()) {
            // Fills the target without distortion by cutting the overhang evenly from both sides.
            // A banner of 800x400 in a target of 400x150 scales to 400x200, 50 too high; taken
            // back to picture pixels the source is x 0, y 50, 800x300. The multiplications come
            // before the divisions by the scaled size to limit integer rounding, and qMax keeps
            // the divisors above zero.
            const QSize scaled = m_banner.size().scaled(target.size(), Qt::KeepAspectRatioByExpanding);
            const QRect source((scaled.width() - target.width()) / 2 * m_banner.width() / qMax(1, scaled.width()),
                (scaled.height() - target.height()) / 2 * m_banner.height() / qMax(1, scaled.height()),
                target.width() * m_banner.width() / qMax(1, scaled.width()),
                target.height() * m_banner.height() / qMax(1, scaled.height()));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(target, m_banner, source);
        }
    }

private:
    QPixmap m_banner;
    int m_bannerHeight;
    QToolButton* m_back;
};

// The default light look, whatever the theme: white page, dark text.
void useLightLook(QWidget* page)
{
    // Without this a plain child widget does not paint its Window colour and its parent shows
    // through. The palette is also inherited by children, except for roles they set themselves.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, lightLook().surface);
    pal.setColor(QPalette::WindowText, lightLook().text);
    pal.setColor(QPalette::Base, lightLook().surface);
    pal.setColor(QPalette::Text, lightLook().text);
    page->setPalette(pal);
}

QScrollArea* scrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // Lets the content take the width of the view, so wrapped labels break their lines there
    // instead of keeping their own preferred width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the content, which is why callers may create it without a
    // parent.
    scroll->setWidget(content);
    return scroll;
}

} // namespace

InfoPanel::InfoPanel(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    auto* dot = new QWidget(this);
    dot->setFixedSize(14, 14);
    dot->installEventFilter(this);
    QFont f = m_title->font();
    f.setPixelSize(16);
    f.setBold(true);
    m_title->setFont(f);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, lightLook().text);
    m_title->setPalette(titlePalette);
    heading->addWidget(dot);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);
    auto* panel = new Panel(content, primaryAlpha(33), this);
    column->addWidget(panel);
    // Both colours come from the primary colour and are worked out again for each style. The dot's
    // colour is part of its style sheet text, so the whole sheet is rewritten; HexArgb keeps the
    // outline's alpha, which the plain name() would drop.
    KitResources::followStyle(this, [panel, dot] {
        panel->setBackground(primaryAlpha(33));
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;border:1px solid %2;")
                               .arg(KitResources::style().primary.name(),
                                   kitColor(KitColor::dotOutline, false).name(QColor::HexArgb)));
    });
}

void InfoPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString InfoPanel::title() const
{
    return m_title->text();
}

// ---------------------------------------------------------------------------

AboutAppPage::AboutAppPage(QWidget* parent)
    : QWidget(parent)
{
    useLightLook(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AboutHeader(150, QStringLiteral(":/assets/images/icon_head.png"), true, this));

    // Has no parent yet; scrollArea() at the end of the layout adopts it. The header stays
    // outside, so it does not scroll away with the text.
    auto* content = new QWidget();
    useLightLook(content);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(0);
    auto* name = textLabel(content, 30, true, lightLook().text);
    body->addWidget(name);
    body->addSpacing(20);
    m_version = textLabel(content, 16, false, kitColor(KitColor::noteText, false));
    body->addWidget(m_version);
    body->addSpacing(8);
    body->addWidget(lightDivider(content));

    auto* intro = new QWidget();
    auto* introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(0, 0, 0, 0);
    introColumn->setSpacing(8);
    auto* introText = textLabel(intro, 14, false, lightLook().text);
    auto* clientNote = textLabel(intro, 14, false, lightLook().text);
    auto* visitLine = textLabel(intro, 14, false, lightLook().text);
    visitLine->setTextFormat(Qt::RichText);
    // QLabel emits linkActivated only while it does not open links itself. Keeping this off sends
    // each click through openExternalUrl and its check of the scheme.
    visitLine->setOpenExternalLinks(false);
    connect(visitLine, &QLabel::linkActivated, this, [](const QString& link) { openExternalUrl(QUrl(link)); });
    introColumn->addWidget(introText);
    introColumn->addWidget(clientNote);
    introColumn->addWidget(visitLine);
    auto* introPanel = new InfoPanel(intro, content);
    body->addWidget(introPanel);
    body->addWidget(lightDivider(content));
    auto* copyright = textLabel(content, 14, false, lightLook().text);
    auto* copyrightPanel = new InfoPanel(copyright, content);
    body->addWidget(copyrightPanel);
    body->addSpacing(16);
    body->addWidget(pageparts::registrationLine(content), 0, Qt::AlignHCenter);
    body->addStretch();
    column->addWidget(scrollArea(content, this), 1);

    // The widgets are captured as pointers by value, so the callback has to be bound after they
    // have been created.
    AppLocalizer::bind(this, [=, this] {
        const AppL10n& t = AppL10n::current();
        name->setText(t.appName());
        introPanel->setTitle(t.appIntroduction());
        introText->setText(t.appIntroText());
        clientNote->setText(t.appClientNote());
        const QString url = MakerInfo::current().productPageUrl;
        // The catalogue text and the address are escaped because the label reads rich text; an "&"
        // in the address becomes "&amp;". One arg() call with three values replaces them in a
        // single pass, so a "%3" inside the address is not taken for the colour's place.
        visitLine->setText(t.moreProductInfo().toHtmlEscaped()
            + QStringLiteral(" <a href=\"%1\" style=\"color:%3\">%2</a>")
                  .arg(url.toHtmlEscaped(), url.toHtmlEscaped(), kitColor(KitColor::linkText, false).name()));
        copyrightPanel->setTitle(t.copyrightInformation());
        copyright->setText(t.copyrightNotice());
        // Built from the stored name, so running the callback again keeps a version that has
        // already been read.
        m_version->setText(versionLine());
    });
    readVersion();
}

QString AboutAppPage::versionLine() const
{
    const AppL10n& t = AppL10n::current();
    // An empty name, whether not read yet or returned empty by the reader, shows the catalogue's
    // word for unknown.
    return t.version() + QStringLiteral(": ") + (m_versionName.isEmpty() ? t.unknown() : m_versionName);
}

void AboutAppPage::readVersion()
{
    // The answer may come after the page has been closed; the QPointer is then null and the result
    // is dropped.
    QPointer<AboutAppPage> self(this);
    // The first pair of brackets fetches the stored reader, the second runs it.
    QCoro::connect(appVersionReader()(), this, [self](const AppVersionInfo& info) {
        if (self) {
            self->m_versionName = info.versionName;
            self->m_version->setText(self->versionLine());
        }
    });
}

// ---------------------------------------------------------------------------

namespace {

// Stacks an icon over a caption inside a pressable wrapper. The caption is returned through the
// label reference, so the caller can set its text in its own language callback; action is moved
// into the wrapper.
QWidget* linkButton(
    KitIcon icon, const QColor& color, int gap, QLabel*& label, std::function<void()> action, QWidget* parent)
{
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(gap);
    auto* picture = new QLabel(box);
    picture->setPixmap(kitIconPixmap(icon, color, 35, 2.0));
    label = textLabel(box, 13, false, lightLook().text, false);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    auto* feedback = new FeedbackWidget(box, 150, 0.9, parent);
    feedback->setPressAction(std::move(action));
    return feedback;
}

void openOrReport(const QString& address)
{
    // False means a refused scheme, an invalid address or an opener that failed; the console line
    // does not tell these apart.
    if (!openExternalUrl(QUrl(address))) {
        printToConsole(QStringLiteral("Could not launch ") + address);
    }
}

} // namespace

AboutMePage::AboutMePage(QWidget* parent)
    : QWidget(parent)
{
    useLightLook(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AboutHeader(148, QStringLiteral(":/assets/images/favicon.png"), false, this));

    // This layout belongs to the page itself, so the brand row and the divider stay in place and
    // only the contact lines below scroll.
    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 4, 24, 4);
    auto* topRow = new QHBoxLayout();
    auto* brand = textLabel(this, 30, true, lightLook().text, false);
    topRow->addWidget(brand, 1, Qt::AlignBottom);
    // Filled in by linkButton below. The text callback copies these pointers, so it must be bound
    // after both calls or it would hold null.
    QLabel* websiteLabel = nullptr;
    QLabel* emailLabel = nullptr;
    const MakerInfo& maker = MakerInfo::current();
    topRow->addWidget(linkButton(
        KitIcon::web, kitColor(KitColor::linkText, false), 0, websiteLabel,
        [url = maker.websiteUrl] { openOrReport(url); }, this));
    topRow->addSpacing(20);
    topRow->addWidget(linkButton(
        KitIcon::email, kitColor(KitColor::mailIcon, false), 4, emailLabel,
        [mail = maker.salesEmail] { openOrReport(QStringLiteral("mailto:") + mail); }, this));
    body->addLayout(topRow);
    body->addSpacing(20);
    body->addWidget(lightDivider(this));

    auto* contact = new QWidget();
    // The scrolled widget gets the light palette and background itself, as the page's other parts
    // do.
    useLightLook(contact);
    auto* lines = new QVBoxLayout(contact);
    lines->setContentsMargins(0, 8, 0, 0);
    lines->setSpacing(8);
    auto* heading = textLabel(contact, 16, true, lightLook().text);
    auto* phone = textLabel(contact, 14, false, lightLook().text);
    auto* mail = textLabel(contact, 14, false, lightLook().text);
    auto* address = textLabel(contact, 14, false, lightLook().text);
    for (QLabel* l : {heading, phone, mail, address}) {
        // Lets the user copy the phone number, mail and postal address out of the page.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(l);
    }
    lines->addSpacing(10);
    lines->addStretch();
    body->addWidget(scrollArea(contact, this), 1);
    column->addLayout(body, 1);

    AppLocalizer::bind(this, [=] {
        const AppL10n& t = AppL10n::current();
        brand->setText(t.makerBrandName());
        websiteLabel->setText(t.website());
        emailLabel->setText(t.email());
        heading->setText(t.contactHeading());
        // The number comes from MakerInfo and the person from the catalogue; the contactPhone text
        // joins the two, so their order can differ by language.
        phone->setText(t.contactPhone(MakerInfo::current().phone, t.contactPerson()));
        mail->setText(t.contactEmail(MakerInfo::current().salesEmail));
        address->setText(t.contactAddress());
    });
}

// ---------------------------------------------------------------------------

VersionShower::VersionShower(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // Uses m_version as it stands, so the callback shows the default name before the read and the
    // real one after it.
    AppLocalizer::bind(this, [this] { setText(AppL10n::current().versionWithName(m_version)); });
    readVersion();
}

void VersionShower::readVersion()
{
    QPointer<VersionShower> self(this);
    QCoro::connect(appVersionReader()(), this, [self](const AppVersionInfo& info) {
        // An empty name is ignored and the default stays, unlike the about page, which then shows
        // its word for unknown.
        if (self && !info.versionName.isEmpty()) {
            self->m_version = info.versionName;
            self->setText(AppL10n::current().versionWithName(self->m_version));
        }
    });
}

// Unlike the about and contact pages, this one takes its surface and text colours from the current
// style, so they are set in the followStyle callback at the end and not during layout.
VersionInfoPage::VersionInfoPage(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new KitAppBar(QString(), this);
    bar->setBackVisible(true);
    connect(bar, &KitAppBar::backClicked, this, pageparts::goBack);
    column->addWidget(bar);
    column->addSpacing(28);
    auto* top = new QVBoxLayout();
    top->setSpacing(10);
    top->addWidget(new CircleImage(QStringLiteral(":/assets/images/icon_head.png"), 80), 0, Qt::AlignHCenter);
    // A fixed text outside the language callback, so it reads the same in each language.
    auto* name = new QLabel(QStringLiteral("卢梅塔"), this);
    QFont f = name->font();
    f.setPixelSize(20);
    f.setBold(true);
    name->setFont(f);
    top->addWidget(name, 0, Qt::AlignHCenter);
    m_shower = new VersionShower(this);
    top->addWidget(m_shower, 0, Qt::AlignHCenter);
    column->addLayout(top);
    auto* list = new QScrollArea(this);
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    auto* listContent = new QWidget();
    auto* listColumn = new QVBoxLayout(listContent);
    auto* divider = new KitDivider(Qt::Horizontal, listContent);
    divider->setInsets(10, 10);
    listColumn->addWidget(divider);
    // Keeps the divider at the top of the list when the view is taller than its content.
    listColumn->addStretch();
    list->setWidget(listContent);
    applyNoScrollBehavior(list);
    // The stretch factor gives the list the spare height, which pushes the brand line to the foot
    // of the page.
    column->addWidget(list, 1);
    auto* foot = new QLabel(this);
    QFont small = foot->font();
    small.setPixelSize(12);
    foot->setFont(small);
    column->addWidget(foot, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    AppLocalizer::bind(this, [foot] { foot->setText(AppL10n::current().makerBrandName()); });
    KitResources::followStyle(this, [this, bar, foot, list] {
        const KitStyle& s = KitResources::style();
        // Starts from the current palette and changes two roles, so the others are kept. Children
        // inherit both unless they set their own.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, s.surface);
        pal.setColor(QPalette::WindowText, s.text);
        setPalette(pal);
        list->viewport()->setAutoFillBackground(false);
        bar->setFixedColors(s.surface, s.text);
        bar->setBackIconColor(kitColor(KitColor::mutedText));
        // Read after the page's palette has been set, so the foot label starts from the inherited
        // colours and changes only its text to grey.
        QPalette grey = foot->palette();
        grey.setColor(QPalette::WindowText, kitColor(KitColor::mutedText));
        foot->setPalette(grey);
    });
}

/*
 * Builds the settings screens as views over AppConfigBloc. A tap asks the bloc for a change, and
 * the new state comes back through watch or stateChanged, which moves the check marks or rebuilds
 * a grid; the tap handlers set no mark themselves. Translated texts are filled in by
 * AppLocalizer::bind callbacks, and theme colours by KitResources::followStyle or while painting.
 * The pages keep references to the bloc, so it has to outlive them.
 */
#include "app/pages/settings_pages.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/router/router.h"
#include "app/settings/app_config_bloc.h"
#include "app/shell/window_drag.h"
#include "app/theme/app_fonts.h"
#include "kit/feedback_widget.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_cell.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"
#include "kit/kit_switch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

// dark leaves the switch and shares the last return, so a value outside the enumerators also gets
// the dark label. There is no default case, which lets a compiler warn when a new colour is
// missing here.
QString themeColorLabel(ThemeColor color)
{
    const AppL10n& t = AppL10n::current();
    switch (color) {
    case ThemeColor::red:
        return t.themeColorRed();
    case ThemeColor::orange:
        return t.themeColorOrange();
    case ThemeColor::yellow:
        return t.themeColorYellow();
    case ThemeColor::green:
        return t.themeColorGreen();
    case ThemeColor::blue:
        return t.themeColorBlue();
    case ThemeColor::indigo:
        return t.themeColorIndigo();
    case ThemeColor::purple:
        return t.themeColorPurple();
    case ThemeColor::dark:
        break;
    }
    return t.themeColorDark();
}

// ---------------------------------------------------------------------------

LanguageSwitchTile::LanguageSwitchTile(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_cell(new KitCell(QString(), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_cell);
    m_cell->setIcon(KitIcon::globe);
    m_cell->setArrow(true);
    m_cell->setTitleFont(16, false);
    connect(m_cell, &KitCell::clicked, this, &LanguageSwitchTile::openSheet);
    AppLocalizer::bind(this, [this] { m_cell->setTitle(AppL10n::current().settingLanguage()); });
    bloc.watch(
        this, [](const AppConfig& c) { return c.language; },
        [this](const AppConfig& c) {
            m_cell->setSubtitle(languageLabel(c.language) + QStringLiteral(": ") + languageLocaleTag(c.language));
        });
}

void LanguageSwitchTile::openSheet()
{
    // A new page is made for each opening, so the sheet starts from the bloc's state at that
    // moment.
    KitBottomSheet::open(this, new LanguageSettingPage(m_bloc));
}

LanguageSetting::LanguageSetting(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (Language language : kAllLanguages) {
        auto* row = new KitCell(languageLabel(language), this);
        // Capturing the reference parameter refers to the bloc itself, not to the constructor's
        // argument, so the handler works after the constructor returns, as long as the bloc lives.
        // language is copied because it changes with the loop.
        connect(row, &KitCell::clicked, this, [&bloc, language] { bloc.switchLanguage(language); });
        // The divider goes before a row, except the first, so four rows get three dividers and
        // none at the end.
        if (!m_rows.isEmpty()) {
            column->addWidget(new KitDivider(Qt::Horizontal, this));
        }
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch();
    bloc.watch(
        this, [](const AppConfig& c) { return c.language; },
        [this](const AppConfig& c) {
            for (int i = 0; i < m_rows.size(); ++i) {
                // Row i stands for kAllLanguages[i], which holds because the constructor appends
                // the rows in that same order. Sorting or skipping rows there would put the mark
                // on the wrong language.
                m_rows[i]->setChecked(kAllLanguages[static_cast<std::size_t>(i)] == c.language);
            }
        });
}

LanguageSettingPage::LanguageSettingPage(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
    , m_bar(new KitAppBar(QString(), this))
    , m_list(new LanguageSetting(bloc, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_list, 1);
    // Asks for the bar's height plus 4 * 53 + 16 = 228 pixels. The figure is fixed and does not
    // follow the length of kAllLanguages.
    setMinimumHeight(KitAppBar::kHeight + 4 * 53 + 16);
    AppLocalizer::bind(this, [this] { m_bar->setTitle(AppL10n::current().settingLanguage()); });
}

// ---------------------------------------------------------------------------

std::span<const AppSettingRow> appSettingTable()
{
    // Made on first use: the routes are defined in another file.
    static const std::array<AppSettingRow, 2> rows {{
        {AppSettingEntry::language, KitIcon::globe, &AppL10n::settingLanguage, nullptr},
        {AppSettingEntry::versionInfo, KitIcon::info, &AppL10n::versionInfo, &paths::version},
    }};
    // The array is static, so the span and pointers to its rows stay valid after the call;
    // SettingPage keeps such pointers in m_cells.
    return rows;
}

SettingPage::SettingPage(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
{
    // With false the arrow depends on the router: it shows when this page is built while others
    // are pushed.
    const pageparts::Scaffold s = pageparts::makeScaffold(this, false);
    m_bar = s.bar;
    s.body->addSpacing(15);
    for (const AppSettingRow& row : appSettingTable()) {
        // The first row is recognised by its entry value, so an entry may stand in the table just
        // once; a repeat of the first would lose its divider.
        if (row.entry != appSettingTable().front().entry) {
            s.body->addWidget(new KitDivider(Qt::Horizontal, this));
        }
        // A null route marks the language tile, which opens a sheet and sets its own title. It
        // therefore skips m_cells, and the code below can dereference row.route.
        if (!row.route) {
            m_language = new LanguageSwitchTile(bloc, this);
            s.body->addWidget(m_language);
            continue;
        }
        auto* cell = new KitCell(QString(), this);
        cell->setIcon(row.icon);
        cell->setArrow(true);
        // The route text is copied into the handler, while the router is looked up at the tap;
        // without a router the tap does nothing.
        connect(cell, &KitCell::clicked, this, [route = *row.route] {
            if (Router* router = Router::instance()) {
                router->go(route);
            }
        });
        s.body->addWidget(cell);
        m_cells.append({cell, &row});
        if (row.entry == AppSettingEntry::versionInfo) {
            m_version = cell;
        }
    }
    s.body->addStretch();
    s.body->addWidget(pageparts::registrationLine(this), 0, Qt::AlignHCenter);
    s.body->addSpacing(12);
    WindowDrag::install(this);
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_bar->setTitle(t.settings());
        // as_const keeps the loop from detaching the list, which a non-const QList may do when
        // iterated.
        for (const auto& [cell, row] : std::as_const(m_cells)) {
            // label is a pointer to a member function: -> binds before .*, so this reads as
            // t.*(row->label). The outer parentheses are needed because a call would otherwise
            // bind first.
            cell->setTitle((t.*row->label)());
        }
    });
}

// ---------------------------------------------------------------------------

namespace {

// A cell of the font and theme colour grids: width 1.5 times its height, a header bar
// of 30 and a body below it.
class GridCell : public QWidget {
public:
    explicit GridCell(QWidget* parent)
        : QWidget(parent)
    {
        setMinimumSize(120, 80);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // A width of 180 gives 120, the size hint, and 120 gives the minimum height of 80. Fractions
    // are cut off: 200 gives 133.
    int heightForWidth(int w) const override { return static_cast<int>(w / 1.5); }
    QSize sizeHint() const override { return {180, 120}; }
};

class FontCell : public GridCell {
public:
    FontCell(const QString& fontName, bool current, QWidget* parent)
        : GridCell(parent)
        , m_font(fontName)
        , m_current(current)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const QRectF header(r.left(), r.top(), r.width(), 30);
        p.fillRect(header, kitColor(m_current ? KitColor::cellHeaderSelected : KitColor::cellHeader));
        const QFont headerFont = AppFonts::font(m_font, 14);
        p.setFont(headerFont);
        p.setPen(kitColor(KitColor::cellHeaderText));
        const int nameWidth = QFontMetrics(headerFont).horizontalAdvance(m_font);
        p.drawText(header, Qt::AlignCenter, m_font);
        if (m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(KitResources::style().primary);
            // The dot follows the centred name. In a cell 180 wide with a name of 60, the name
            // ends at 120 and the dot's centre is at 90 + 30 + 10 = 130, which leaves a gap of 6
            // after its radius of 4.
            p.drawEllipse(QPointF(header.center().x() + nameWidth / 2.0 + 10, header.center().y()), 4, 4);
        }
        const QRectF body(r.left(), header.bottom(), r.width(), r.height() - 30);
        QPainterPath shape;
        // The outline has square top corners, to meet the header without a notch, and bottom
        // corners curved over 8 pixels with the corner itself as the control point.
        shape.moveTo(body.topLeft());
        shape.lineTo(body.topRight());
        shape.lineTo(body.right(), body.bottom() - 8);
        shape.quadTo(body.bottomRight(), QPointF(body.right() - 8, body.bottom()));
        shape.lineTo(body.left() + 8, body.bottom());
        shape.quadTo(body.bottomLeft(), QPointF(body.left(), body.bottom() - 8));
        shape.closeSubpath();
        QLinearGradient g(body.topLeft(), body.bottomRight());
        g.setColorAt(0, kitColor(KitColor::fontCellGlow));
        // A copy, so that the lower alpha (88 of 255, about 35%) does not reach the shared style.
        QColor primary = KitResources::style().primary;
        primary.setAlpha(88);
        g.setColorAt(1, primary);
        p.fillPath(shape, g);
        p.setFont(AppFonts::font(m_font, 16));
        p.setPen(KitResources::style().text);
        p.drawText(body.adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap, AppL10n::current().fontSample());
    }

private:
    QString m_font;
    bool m_current;
};

class ThemeColorCell : public GridCell {
public:
    ThemeColorCell(ThemeColor color, bool current, QWidget* parent)
        : GridCell(parent)
        , m_color(color)
        , m_current(current)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const QRectF header(r.left(), r.top(), r.width(), 30);
        QPainterPath top;
        // Rounds just the top corners. The rectangle is made 10 taller than the header, from 0 to
        // 40, so its lower curves lie between 30 and 40, and the clip at 30 cuts them off to leave
        // a straight lower edge.
        top.addRoundedRect(header.adjusted(0, 0, 0, 10), 10, 10);
        QPainterPath clip;
        clip.addRect(header);
        p.fillPath(
            top.intersected(clip), kitColor(m_current ? KitColor::cellHeaderSelected : KitColor::colorCellHeader));
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(kitColor(KitColor::onAccent));
        const QString code = themeColorCode(m_color);
        const int codeWidth = QFontMetrics(f).horizontalAdvance(code);
        p.drawText(header, Qt::AlignCenter, code);
        if (m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(kitColor(KitColor::onAccent));
            // With a code 60 wide in a cell of 180, the centre is at 90 + 30 + 12 = 132, which
            // leaves a gap of 5 before the dot of radius 7.
            p.drawEllipse(QPointF(header.center().x() + codeWidth / 2.0 + 12, header.center().y()), 7, 7);
        }
        const QRectF body(r.left(), header.bottom(), r.width(), r.height() - 30);
        QLinearGradient g(body.topLeft(), body.bottomRight());
        const ColorSwatch& swatch = themeColorSwatch(m_color);
        for (std::size_t i = 0; i < swatch.shades.size(); ++i) {
            // Spreads the shades evenly from 0 to 1: five shades would stop at 0, 0.25, 0.5, 0.75
            // and 1. The swatch needs at least two shades, since the divisor is their number less
            // one.
            g.setColorAt(static_cast<double>(i) / (swatch.shades.size() - 1), QColor::fromRgba(swatch.shades[i]));
        }
        QPainterPath shape;
        shape.addRoundedRect(body, 10, 10);
        p.fillPath(shape, g);
        QFont label = font();
        label.setPixelSize(18);
        label.setBold(true);
        p.setFont(label);
        p.setPen(kitColor(KitColor::onAccent));
        p.drawText(body.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, themeColorLabel(m_color));
    }

private:
    ThemeColor m_color;
    bool m_current;
};

// The four columns match the i / 4 and i % 4 placement in both rebuild methods, so the two have to
// change together. Equal stretch shares the width evenly between them, and the top alignment keeps
// the rows from spreading over a tall page.
QGridLayout* makeGrid(QWidget* host)
{
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignTop);
    for (int c = 0; c < 4; ++c) {
        grid->setColumnStretch(c, 1);
    }
    return grid;
}

// Empties the grid before a rebuild. A tap on a cell can lead through the bloc back to this
// function while that cell is still handling the press, so deletion waits for the event loop.
// Until then the cell remains a child of the grid's host, and hiding it keeps it from being drawn
// under its replacement.
void clearGrid(QGridLayout* grid, QList<QWidget*>& cells)
{
    for (QWidget* cell : cells) {
        grid->removeWidget(cell);
        cell->hide();
        cell->deleteLater();
    }
    cells.clear();
}

QScrollArea* scrolled(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which turns the content's background fill on. With both fills
    // off, the page's own background shows through. The content needs its layout before it is
    // handed over, so callers run makeGrid first.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

FontSettingPage::FontSettingPage(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    m_bar = s.bar;
    m_bar->setTitle(QStringLiteral("字体设置 - font setting"));
    auto* content = new QWidget(this);
    m_grid = makeGrid(content);
    s.body->addWidget(scrolled(content, this), 1);
    // Listens to the whole state instead of one watched field, because the title's font depends on
    // the language as well as on the font family.
    connect(&bloc, &AppConfigBloc::stateChanged, this, [this](const AppConfig& c) { rebuild(c); });
    // The cells paint a translated sample text, so a language change has to redraw them too. The
    // bar's title is fixed and stays as it is.
    AppLocalizer::bind(this, [this] { rebuild(m_bloc.state()); });
}

QString FontSettingPage::title() const
{
    return m_bar->title();
}

void FontSettingPage::rebuild(const AppConfig& config)
{
    m_bar->setTitleFontFamily(AppFonts::uiFamilyFor(config.fontFamily, config.language));
    clearGrid(m_grid, m_cells);
    const QStringList& fonts = fontFamilyList();
    for (int i = 0; i < fonts.size(); ++i) {
        const QString name = fonts.at(i);
        // The cell starts without a parent and is handed to the FeedbackWidget, which is what the
        // grid and m_cells hold.
        auto* cell = new FontCell(name, name == config.fontFamily, nullptr);
        auto* feedback = new FeedbackWidget(cell, 200, 0.95, this);
        feedback->setObjectName(name);
        feedback->setPressAction([this, name] { m_bloc.switchFontFamily(name); });
        // Fills row by row: index 5 lands in row 1, column 1.
        m_grid->addWidget(feedback, i / 4, i % 4);
        m_cells.append(feedback);
    }
}

ThemeColorSettingPage::ThemeColorSettingPage(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new KitAppBar(QStringLiteral("主题色设置"), this);
    // This page sets up its own bar instead of using makeScaffold, and passes it fixed colours.
    // They are read from the style again here, so that bar and background change together.
    KitResources::followStyle(this, [this, bar] {
        const KitStyle& s = KitResources::style();
        QPalette pal = palette();
        pal.setColor(QPalette::Window, s.background);
        setPalette(pal);
        bar->setFixedColors(s.appBarBackground, s.appBarText);
    });
    bar->setBackVisible(true);
    connect(bar, &KitAppBar::backClicked, this, pageparts::goBack);
    column->addWidget(bar);
    auto* content = new QWidget(this);
    m_grid = makeGrid(content);
    column->addWidget(scrolled(content, this), 1);
    connect(&bloc, &AppConfigBloc::stateChanged, this, [this](const AppConfig& c) { rebuild(c); });
    // ThemeColorCell reads its label while painting; rebuilding on a language change replaces the
    // cells and so paints the new text.
    AppLocalizer::bind(this, [this] { rebuild(m_bloc.state()); });
}

void ThemeColorSettingPage::rebuild(const AppConfig& config)
{
    clearGrid(m_grid, m_cells);
    for (int i = 0; i < static_cast<int>(kAllThemeColors.size()); ++i) {
        const ThemeColor color = kAllThemeColors[static_cast<std::size_t>(i)];
        // The mark is fixed when the cell is made, so moving it to another colour takes a rebuild.
        auto* cell = new ThemeColorCell(color, color == config.themeColor, nullptr);
        auto* feedback = new FeedbackWidget(cell, 200, 0.95, this);
        feedback->setObjectName(themeColorCode(color));
        feedback->setPressAction([this, color] { m_bloc.switchThemeColor(color); });
        m_grid->addWidget(feedback, i / 4, i % 4);
        m_cells.append(feedback);
    }
}

// ---------------------------------------------------------------------------

ThemeModelSetting::ThemeModelSetting(AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    m_bar = s.bar;
    s.body->addSpacing(15);

    auto* followRow = new QWidget(this);
    followRow->setAutoFillBackground(true);
    auto* followLayout = new QHBoxLayout(followRow);
    followLayout->setContentsMargins(16, 10, 16, 10);
    auto* texts = new QVBoxLayout();
    auto* followTitle = new QLabel(followRow);
    QFont bold = followTitle->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    followTitle->setFont(bold);
    auto* followNote = new QLabel(followRow);
    followNote->setWordWrap(true);
    QFont small = followNote->font();
    small.setPixelSize(12);
    followNote->setFont(small);
    texts->addWidget(followTitle);
    texts->addWidget(followNote);
    followLayout->addLayout(texts, 1);
    m_follow = new KitSwitch(followRow);
    followLayout->addWidget(m_follow);
    s.body->addWidget(followRow);

    auto* heading = new QLabel(this);
    heading->setContentsMargins(16, 14, 16, 6);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(13);
    heading->setFont(headingFont);
    s.body->addWidget(heading);

    m_light = new KitCell(QString(), this);
    m_dark = new KitCell(QString(), this);
    s.body->addWidget(m_light);
    s.body->addWidget(new KitDivider(Qt::Horizontal, this));
    s.body->addWidget(m_dark);
    s.body->addStretch();

    // Switching off goes to light, whatever was set before: dark, then on, then off ends in light.
    // A tap on either row below also leaves the system mode, and the watch then clears the switch.
    connect(m_follow, &KitSwitch::clicked, this,
        [&bloc](bool on) { bloc.changeThemeMode(on ? AppThemeMode::system : AppThemeMode::light); });
    connect(m_light, &KitCell::clicked, this, [&bloc] { bloc.changeThemeMode(AppThemeMode::light); });
    connect(m_dark, &KitCell::clicked, this, [&bloc] { bloc.changeThemeMode(AppThemeMode::dark); });
    bloc.watch(
        this, [](const AppConfig& c) { return c.themeMode; },
        [this](const AppConfig& c) {
            // The three controls compare the same field with different values, so at most one is
            // marked. In system mode both manual rows are unmarked.
            m_follow->setChecked(c.themeMode == AppThemeMode::system);
            m_light->setChecked(c.themeMode == AppThemeMode::light);
            m_dark->setChecked(c.themeMode == AppThemeMode::dark);
        });
    KitResources::followStyle(this, [followRow, followNote, heading] {
        const KitStyle& st = KitResources::style();
        QPalette pal = followRow->palette();
        pal.setColor(QPalette::Window, st.surface);
        followRow->setPalette(pal);
        QPalette grey = followNote->palette();
        grey.setColor(QPalette::WindowText, st.secondaryText);
        followNote->setPalette(grey);
        // The heading takes over the note's whole palette, so the two share the secondary text
        // colour.
        heading->setPalette(grey);
    });
    AppLocalizer::bind(this, [this, followTitle, followNote, heading] {
        const AppL10n& t = AppL10n::current();
        m_bar->setTitle(t.darkMode());
        followTitle->setText(t.followSystem());
        followNote->setText(t.followSystemNote());
        heading->setText(t.manualSetting());
        m_light->setTitle(t.lightMode());
        m_dark->setTitle(t.darkMode());
    });
}

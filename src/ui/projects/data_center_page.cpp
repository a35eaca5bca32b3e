/*
 * Shows a list of data files as cards, with buttons to share, open, reveal or delete each one and
 * a button to delete them all. File work goes through the controller. Loads and deletions run as
 * coroutines under one call scope and report back by signals, while sharing and opening answer at
 * once with a bool. The signal handlers wired in the constructor rebuild the cards from files(),
 * show toasts and then emit the page's own signals. Opening the page, a pull and the refresh
 * button lead to the same load.
 */
#include "ui/projects/data_center_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_confirm.h"
#include "kit/kit_icons.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "ui/projects/projects_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The controller gets its access to the system as three lambdas, each with its own copy of the
// context, so they do not depend on the page. They read m_env, not the env parameter, which has
// already been moved from. m_env must therefore stay declared ahead of m_controller in the class,
// since members are initialized in declaration order.
DataCenterPage::DataCenterPage(ProjectsEnvPtr env, bool showBack, std::optional<QString> projectId, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_showBack(showBack)
    , m_controller(DataCenterSystem {[context = m_env->context] { return context->saveDirectory(); },
                       [context = m_env->context](QString path) { return context->shareFile(path); },
                       [context = m_env->context](QString path) { return context->openFile(path); }},
          std::move(projectId),
          [this](QString title, QString text) {
              // The button label is looked up when the question is asked, so it follows a language
              // changed after the page was made.
              return kitConfirm(this, title, text, AppL10n::current().deleteAction(), true);
          })
    , m_title(new QLabel(this))
    , m_back(projects::iconButton(projects::icons::back, KitResources::style().text, 24, this))
    , m_refresh(projects::iconButton(projects::icons::refresh, KitResources::style().primary, 20, this))
    , m_count(new QLabel(this))
    , m_deleteAll(new QPushButton(this))
    , m_list(new KitPagedList(this))
    , m_cards(new QWidget())
    , m_cardColumn(new QVBoxLayout(m_cards))
    , m_empty(new QLabel())
{
    // Without this a plain child widget does not paint the Window colour set in the palette below.
    setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().background);
        setPalette(pal);
        projects::setTextColor(m_title, KitResources::style().text);
        projects::setTextColor(m_count, KitResources::style().text);
        projects::setTextColor(m_empty, kitColor(KitColor::mutedText));
        // A small text button in the danger colour.
        m_deleteAll->setStyleSheet(
            QStringLiteral("QPushButton{background:transparent;border:none;padding:4px 8px;color:%1;}"
                           "QPushButton:hover{text-decoration:underline;}")
                .arg(KitResources::style().danger.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    m_back->setFixedWidth(40);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setVisible(m_showBack);
    // The slot keeps its 40 pixels even when the back button is hidden. With the 40 pixel refresh
    // button on the other side, the title stays centred in both cases.
    auto* leftSlot = new QWidget(this);
    leftSlot->setFixedWidth(40);
    auto* leftLayout = new QHBoxLayout(leftSlot);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_back);
    header->addWidget(leftSlot);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    header->addWidget(m_title, 1);
    m_refresh->setFixedWidth(40);
    m_refresh->setObjectName(QStringLiteral("refreshFiles"));
    header->addWidget(m_refresh);
    column->addLayout(header);
    column->addSpacing(20);

    auto* countRow = new QHBoxLayout();
    QFont bold = m_count->font();
    bold.setBold(true);
    bold.setPixelSize(14);
    m_count->setFont(bold);
    countRow->addWidget(m_count);
    countRow->addStretch();
    m_deleteAll->setObjectName(QStringLiteral("deleteAll"));
    countRow->addWidget(m_deleteAll);
    column->addLayout(countRow);
    column->addSpacing(12);

    m_cardColumn->setContentsMargins(0, 0, 0, 12);
    m_cardColumn->setSpacing(12);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 64, 0, 64);
    // Cards and empty text share one list item, so render() only has to switch which of them is
    // visible. Both were made without a parent and get this one through the layout.
    auto* content = new QWidget();
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(m_cards);
    contentColumn->addWidget(m_empty);
    m_list->appendItem(content);
    column->addWidget(m_list, 1);

    connect(m_back, &QToolButton::clicked, this, [this] { m_env->context->back(); });
    // The button goes through the list and does not call loadFiles() itself; the load is started
    // by the refreshRequested handler.
    connect(m_refresh, &QToolButton::clicked, m_list, &KitPagedList::refresh);
    connect(m_list, &KitPagedList::refreshRequested, this, [this] {
        // The returned task is not awaited: the outcome arrives through the controller's
        // filesLoaded signal.
        QCoro::Task<> loading = m_calls.run([&] { return loadFiles(); });
        Q_UNUSED(loading);
    });
    connect(m_deleteAll, &QPushButton::clicked, this, &DataCenterPage::deleteAllFiles);
    connect(&m_controller, &DataCenterController::filesLoaded, this, [this](bool ok) {
        // Runs before the result is looked at, so a failed load ends the pull too.
        m_list->finishRefresh();
        if (!ok) {
            KitToast::show(this, AppL10n::current().failedToReadFiles(), KitToast::Kind::failure);
        }
        render();
        emit filesLoaded();
    });
    connect(&m_controller, &DataCenterController::fileDeleted, this, [this](bool ok) {
        // After a failure the cards stay as they are; only a success rebuilds them. deleteFinished
        // is emitted in both cases, after any rebuild, so a listener reads the new count.
        if (!ok) {
            KitToast::show(this, AppL10n::current().fileDeleteFailed(), KitToast::Kind::failure);
        } else {
            render();
            KitToast::show(this, AppL10n::current().fileDeleted(), KitToast::Kind::success);
        }
        emit deleteFinished();
    });
    connect(&m_controller, &DataCenterController::allFilesDeleted, this, [this](bool ok) {
        if (ok) {
            render();
            KitToast::show(this, AppL10n::current().allFilesDeleted(), KitToast::Kind::success);
        } else {
            KitToast::show(this, AppL10n::current().notAllFilesDeleted(), KitToast::Kind::failure);
        }
        emit deleteFinished();
    });
    // All fixed texts are set here. The cards are rebuilt as well, because their tooltips and
    // dates are fixed in one language when they are made.
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_title->setText(t.dataCenterTitle());
        m_back->setToolTip(t.back());
        m_refresh->setToolTip(t.refreshAction());
        m_deleteAll->setText(t.deleteAll());
        m_empty->setText(t.noDataFiles());
        render();
    });
    // The first load starts last, when the handlers above are connected, so its result cannot be
    // missed.
    QCoro::Task<> loading = m_calls.run([&] { return loadFiles(); });
    Q_UNUSED(loading);
}

DataCenterPage::~DataCenterPage() = default;

QCoro::Task<> DataCenterPage::loadFiles()
{
    return m_controller.loadFiles();
}

QString DataCenterPage::countText() const
{
    return m_count->text();
}

bool DataCenterPage::showsEmptyState() const
{
    // isHidden() tells the page's own choice. isVisible() would also be false while the page
    // itself is not on screen.
    return !m_empty->isHidden();
}

// Rebuilds everything that depends on files(). With no files the count is given 0, the delete-all
// button and the card column are hidden and the empty text shows; with three files it is the
// reverse, with three cards.
void DataCenterPage::render()
{
    const AppL10n& t = AppL10n::current();
    m_count->setText(t.fileCount(static_cast<int>(files().size())));
    m_deleteAll->setVisible(!files().empty());
    // takeAt() hands over the layout item but not its widget, so each is freed separately. The
    // card goes by deleteLater() because a rebuild can follow from a click on a button inside that
    // very card.
    while (QLayoutItem* item = m_cardColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->deleteLater();
        }
        delete item;
    }
    for (const DataFile& file : files()) {
        m_cardColumn->addWidget(fileCard(file));
    }
    m_cards->setVisible(!files().empty());
    m_empty->setVisible(files().empty());
}

QWidget* DataCenterPage::fileCard(const DataFile& file)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    auto* card = new projects::Card(m_cards, 12, 12);
    card->setObjectName(QStringLiteral("fileCard"));
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* icon = new QLabel(card);
    icon->setPixmap(kitSvgPixmap(projects::icons::document, style.brand, 32, devicePixelRatioF()));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = projects::textLabel(QString(), 14, false, style.text, card);
    name->setMinimumWidth(0);
    // Ignoring the width hint lets a long name shrink with the row and not push the buttons out;
    // the tooltip holds the full name.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(file.name);
    name->setToolTip(file.name);
    const QString details = formatFileDate(file.modified, toAppLanguage(AppLocalizer::instance().language()))
        + QStringLiteral("  ") + formatFileSize(file.size);
    auto* info = projects::textLabel(details, 12, false, style.secondaryText, card);
    texts->addWidget(name);
    texts->addWidget(info);
    row->addLayout(texts, 1);
    // A copy for the click handlers, which outlive this reference into files().
    const QString path = file.path;
    // One row per button, in the order shown from left to right. The actions share one signature,
    // so a single loop can connect them all.
    const struct {
        const char* icon;
        QColor colour;
        QString tip;
        const char* object;
        void (DataCenterPage::*action)(const QString&);
    } buttons[] = {
        {projects::icons::share, style.primary, t.shareFile(), "shareFile", &DataCenterPage::shareFile},
        {projects::icons::openFile, style.primary, t.openFileAction(), "openFile", &DataCenterPage::openFile},
        {projects::icons::folder, style.primary, t.showInFolder(), "revealFile", &DataCenterPage::revealFile},
        {projects::icons::remove, style.danger, t.deleteAction(), "deleteFile", &DataCenterPage::deleteFile},
    };
    for (const auto& b : buttons) {
        QToolButton* button = projects::iconButton(b.icon, b.colour, 20, card);
        button->setToolTip(b.tip);
        button->setObjectName(QString::fromLatin1(b.object));
        // Copied because b refers to the local table, which is gone by the time of a click.
        const auto action = b.action;
        connect(button, &QToolButton::clicked, this, [this, action, path] { (this->*action)(path); });
        row->addWidget(button);
    }
    card->body()->addLayout(row);
    return card;
}

void DataCenterPage::shareFile(const QString& path)
{
    const bool shared = m_controller.shareFile(path);
    // A success is told as plain information, since the file has only been made ready for sharing.
    KitToast::show(this, shared ? AppL10n::current().fileCopiedForSharing() : AppL10n::current().shareFailed(),
        shared ? KitToast::Kind::info : KitToast::Kind::failure);
}

void DataCenterPage::openFile(const QString& path)
{
    // Only a failure is announced here; a success gives no toast.
    if (!m_controller.openFile(path)) {
        KitToast::show(this, AppL10n::current().openFileFailed(), KitToast::Kind::failure);
    }
}

void DataCenterPage::revealFile(const QString& path)
{
    m_env->context->revealFile(path);
}

void DataCenterPage::deleteFile(const QString& path)
{
    // Returns without waiting for the end; the fileDeleted handler updates the cards and tells the
    // user.
    QCoro::Task<> deleting = m_calls.run([&] { return m_controller.deleteFile(path); });
    Q_UNUSED(deleting);
}

void DataCenterPage::deleteAllFiles()
{
    QCoro::Task<> deleting = m_calls.run([&] { return m_controller.deleteAllFiles(); });
    Q_UNUSED(deleting);
}

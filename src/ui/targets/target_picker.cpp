/*
 * Lets the user pick one target from a searchable list in a popup. The full list stays in
 * m_targets; the search text derives m_shown from it, and a click stores the row's id in m_tapped.
 * Both end in rebuild, which draws the rows with a check mark at chosenId. On confirmation, pick
 * hands that id to its callback.
 */
#include "ui/targets/target_picker.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_colors.h"
#include "kit/kit_styles.h"
#include "kit/popup_wrap.h"
#include "ui/targets/logic/target_search.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

// m_shown copies the member, because the parameter has been moved from by then.
TargetPicker::TargetPicker(QList<Target> targets, std::optional<QString> selectedId, QWidget* parent)
    : QWidget(parent)
    , m_targets(std::move(targets))
    , m_shown(m_targets)
    , m_given(std::move(selectedId))
    , m_search(new QLineEdit(this))
    , m_stack(new QStackedWidget(this))
    , m_list(new QListWidget(m_stack))
    , m_empty(new QLabel(m_stack))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(8);
    m_search->setMinimumHeight(34);
    m_list->setSpacing(2);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item{padding:6px 4px;}"));
    column->addWidget(m_search);
    column->addWidget(m_stack, 1);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(kitTextColorStyle(kitColor(KitColor::emptyListText)));
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Searches the full list each time, so shortening the text brings rows back.
        m_shown = searchTargets(m_targets, text);
        rebuild();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The id must be read before rebuild, which deletes the clicked item.
        m_tapped = item->text();
        rebuild();
    });
    AppLocalizer::bind(this, [this] { render(); });
    rebuild();
}

void TargetPicker::render()
{
    m_search->setPlaceholderText(AppL10n::current().pickerSearchTarget());
    m_empty->setText(AppL10n::current().pickerNoData());
}

void TargetPicker::rebuild()
{
    const QString chosen = chosenId();
    m_list->clear();
    for (const Target& target : std::as_const(m_shown)) {
        auto* item = new QListWidgetItem(target.targetId, m_list);
        // Enabled but not user-checkable: a click reports the row, and the check mark changes
        // through rebuild alone.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(target.targetId == chosen ? Qt::Checked : Qt::Unchecked);
    }
    // The cast gives both branches one type, as QLabel and QListWidget pointers do not convert to
    // each other.
    m_stack->setCurrentWidget(m_shown.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

// Independent of m_shown, so a choice survives a search that hides its row.
QString TargetPicker::chosenId() const
{
    return pickedTargetId(m_tapped, m_given);
}

QStringList TargetPicker::shownIds() const
{
    QStringList ids;
    for (const Target& t : m_shown)
        ids << t.targetId;
    return ids;
}

bool TargetPicker::showsEmptyNote() const
{
    return m_stack->currentWidget() == m_empty;
}

PopupWrap* TargetPicker::pick(QWidget* anchor, const QList<Target>& targets, const std::optional<QString>& selectedId,
    std::function<void(QString)> picked)
{
    QWidget* window = anchor ? anchor->window() : nullptr;
    auto* body = new TargetPicker(targets, selectedId);
    const int windowHeight = window ? window->height() : 800;
    // Takes 60 percent of the window less 200 pixels, but at least 120: a height of 800 gives 280,
    // and 500 gives 120 instead of 100.
    body->list()->setMinimumHeight(std::max(120, static_cast<int>(0.6 * windowHeight) - 200));
    // The popup needs confirm in its constructor, so confirm reaches it through this shared
    // pointer, filled in afterwards.
    auto guard = std::make_shared<QPointer<PopupWrap>>();
    QPointer<TargetPicker> content(body);
    auto confirm = [guard, content, picked] {
        // Read before accept, since closing deletes the popup with its content. picked must hold a
        // callable, as it is called unchecked.
        const QString id = content ? content->chosenId() : QString();
        if (*guard)
            (*guard)->accept();
        picked(id);
    };
    auto* popup = new PopupWrap(AppL10n::current().pickerSelectTarget(), body, confirm, 450, window);
    *guard = popup;
    popup->setObjectName(QStringLiteral("targetPicker"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowModality(Qt::WindowModal);
    popup->open();
    return popup;
}

/*
 * Lays checkable buttons in a row and keeps the choice in m_current, not in the buttons. Clicks
 * and callers both go through setCurrentIndex, which stores the index, restyles the buttons and
 * then reports a change. restyle() writes the checked state back from m_current.
 */
#include "kit/kit_tabs.h"

#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QPushButton>

KitTabs::KitTabs(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    setFixedHeight(44);
    KitResources::followStyle(this, [this] { restyle(); });
}

int KitTabs::addTab(const QString& label)
{
    auto* tab = new QPushButton(label, this);
    tab->setCheckable(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The captured index stays right because tabs are only ever appended.
    const int index = static_cast<int>(m_tabs.size());
    connect(tab, &QPushButton::clicked, this, [this, index] { setCurrentIndex(index); });
    m_tabs.append(tab);
    m_row->addWidget(tab);
    // The first tab becomes current without a currentChanged signal.
    if (m_current < 0) {
        m_current = 0;
    }
    restyle();
    return index;
}

void KitTabs::setTabText(int index, const QString& label)
{
    if (index >= 0 && index < m_tabs.size()) {
        m_tabs[index]->setText(label);
    }
}

QString KitTabs::tabText(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index]->text() : QString();
}

int KitTabs::count() const
{
    return static_cast<int>(m_tabs.size());
}

void KitTabs::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_tabs.size()) {
        return;
    }
    const bool changed = index != m_current;
    m_current = index;
    // This runs for an unchanged index too: a click on the current tab has just unchecked its
    // button, and restyle() checks it again.
    restyle();
    // The signal goes out last, so its receivers already read the new index.
    if (changed) {
        emit currentChanged(index);
    }
}

void KitTabs::restyle()
{
    const KitStyle& s = KitResources::style();
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool on = i == m_current;
        m_tabs[i]->setChecked(on);
        m_tabs[i]->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-bottom:%3px solid %4;"
                           "font-size:15px;padding:0 12px;%5}")
                .arg(s.surface.name(), on ? s.brand.name() : s.secondaryText.name(),
                    on ? QStringLiteral("2") : QStringLiteral("0"), s.brand.name(),
                    on ? QStringLiteral("font-weight:bold;") : QString()));
    }
}

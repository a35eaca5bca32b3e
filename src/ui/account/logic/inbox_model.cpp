/*
 * Builds message cards from inbox items and keeps the paged list they are shown in. next() or
 * refresh() hands out a Request, and its answer comes back through applyPage() or failPage(),
 * which accept it only while its generation is current. Marking one card and clearing the unread
 * ones are begin/finish pairs, where the begin call guards against a second run. When such a call
 * succeeds, its finish step cancels the page load in flight, whose reply may still show the old
 * read state.
 */
#include "ui/account/logic/inbox_model.h"

#include <QDateTime>

NotificationViewData NotificationViewData::readCopy() const
{
    NotificationViewData copy = *this;
    copy.unread = false;
    return copy;
}

NotificationViewData NotificationViewData::fromInboxItem(
    const brenmor_client::UmsInboxItem& item, const QString& fallbackTitle, const QString& noDetails)
{
    NotificationViewData card;
    card.id = item.inboxId;
    card.title = item.title.trimmed();
    if (card.title.isEmpty()) {
        card.title = fallbackTitle;
    }
    for (const QString& line : item.content.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            card.body = line.trimmed();
            break;
        }
    }
    if (card.body.isEmpty()) {
        card.body = noDetails;
    }
    card.level = item.level;
    card.time = item.createdAt;
    card.unread = !item.readFlag;
    return card;
}

NotificationSeverity notificationSeverity(const QString& level, const QString& body)
{
    const QString l = level.toLower();
    const QString b = body.toLower();
    // Level and body are tested together at each step, so a stronger word in the body outranks the
    // level: "p2" with "Critical fault" gives critical.
    if (l == QLatin1String("p0") || b.contains(QLatin1String("critical")) || b.contains(QStringLiteral("危险"))) {
        return NotificationSeverity::critical;
    }
    if (l == QLatin1String("p1") || b.contains(QLatin1String("major")) || b.contains(QStringLiteral("重要"))) {
        return NotificationSeverity::major;
    }
    if (l == QLatin1String("p2") || b.contains(QLatin1String("warning")) || b.contains(QStringLiteral("警告"))) {
        return NotificationSeverity::warning;
    }
    return NotificationSeverity::normal;
}

QString notificationTimeText(std::int64_t ms, const QLocale& locale)
{
    if (ms <= 0) {
        return QStringLiteral("--");
    }
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), QStringLiteral("yyyy/MM/dd HH:mm"));
}

QList<NotificationViewData> InboxListModel::cards() const
{
    QList<NotificationViewData> out;
    for (const Page& p : m_pages) {
        out += p.cards;
    }
    return out;
}

std::optional<InboxListModel::Request> InboxListModel::next()
{
    if (m_loading || !m_hasNext) {
        return std::nullopt;
    }
    const int key = m_pages.isEmpty() ? 0 : m_pages.last().key + 1;
    m_loading = true;
    m_error.reset();
    const bool unreadOnly = m_tab == NotificationTab::unread;
    const int shift = unreadOnly ? m_acknowledged : 0;
    // With pages of ten, key 2 normally starts at 20; after 3 acknowledged cards on the unread tab
    // it starts at 17, so that no message is skipped.
    return Request {m_generation, key, qMax(0, key * kPageSize - shift), unreadOnly};
}

InboxListModel::Request InboxListModel::refresh()
{
    reset();
    // reset() has just lowered m_loading and raised m_hasNext, the two things next() tests, so the
    // optional holds a request here.
    return *next();
}

// The selected tab, the running marks and a running clear are left as they are.
void InboxListModel::reset()
{
    cancel();
    m_pages.clear();
    m_hasNext = true;
    m_error.reset();
    m_acknowledged = 0;
}

void InboxListModel::cancel()
{
    // The new generation makes a reply in flight stale. m_loading has to be lowered here too,
    // because a stale reply returns before touching it and next() would stay blocked.
    ++m_generation;
    m_loading = false;
}

std::optional<InboxListModel::Request> InboxListModel::selectTab(NotificationTab tab)
{
    if (tab == m_tab || m_loading) {
        return std::nullopt;
    }
    m_tab = tab;
    return refresh();
}

bool InboxListModel::applyPage(const Request& request, QList<NotificationViewData> cards, bool hasMore)
{
    // A stale reply must leave m_loading alone, since a newer request may be the one that is
    // loading.
    if (request.generation != m_generation) {
        return false;
    }
    // Cards without an id could not be marked, as beginMarkRead() refuses them. The page is
    // appended even if this empties it, so that the next key still moves on.
    cards.removeIf([](const NotificationViewData& c) { return c.id.isEmpty(); });
    m_pages.append(Page {request.key, std::move(cards)});
    m_hasNext = hasMore;
    m_loading = false;
    m_error.reset();
    return true;
}

bool InboxListModel::failPage(const Request& request, const QString& error)
{
    if (request.generation != m_generation) {
        return false;
    }
    // The pages and m_hasNext stay, so the following next() asks for the same key again.
    m_loading = false;
    m_error = error;
    return true;
}

// The pointer leads into m_pages and holds only until the pages or their cards are changed.
NotificationViewData* InboxListModel::findCard(const QString& id)
{
    for (Page& p : m_pages) {
        for (NotificationViewData& c : p.cards) {
            if (c.id == id) {
                return &c;
            }
        }
    }
    return nullptr;
}

bool InboxListModel::beginMarkRead(const QString& id)
{
    const NotificationViewData* card = findCard(id);
    if (id.isEmpty() || !card || !card->unread || m_running.contains(id)) {
        return false;
    }
    // The id stays here until finishMarkRead() or forgetRunning(), which keeps a second tap from
    // starting another call.
    m_running.insert(id);
    return true;
}

std::optional<InboxListModel::Request> InboxListModel::finishMarkRead(const QString& id, bool ok)
{
    m_running.remove(id);
    if (!ok) {
        return std::nullopt;
    }
    // A page requested before the mark used the old offset. Dropping it lets next() ask again with
    // the shift counted in; after a failed mark nothing has moved, so the load goes on.
    cancel();
    if (m_tab == NotificationTab::all) {
        for (Page& p : m_pages) {
            for (NotificationViewData& c : p.cards) {
                if (c.id == id) {
                    c = c.readCopy();
                }
            }
        }
        return std::nullopt;
    }
    for (Page& p : m_pages) {
        // Emptied pages stay in m_pages, so keys keep counting from the last one. With keys 0 and
        // 1 loaded and one card removed, next() asks for key 2 at offset 19.
        m_acknowledged
            += static_cast<int>(p.cards.removeIf([&id](const NotificationViewData& c) { return c.id == id; }));
    }
    m_error.reset();
    if (cards().isEmpty() && m_hasNext) {
        return refresh();
    }
    return std::nullopt;
}

bool InboxListModel::beginClear(bool signedIn)
{
    if (m_clearing || !signedIn) {
        return false;
    }
    m_clearing = true;
    return true;
}

void InboxListModel::finishClear(bool ok)
{
    m_clearing = false;
    if (!ok) {
        return;
    }
    cancel();
    if (m_tab == NotificationTab::unread) {
        m_pages.clear();
        // With nothing unread left there is no page to ask for, so next() gives nothing until
        // reset() or refresh().
        m_hasNext = false;
        m_error.reset();
        m_acknowledged = 0;
        return;
    }
    for (Page& p : m_pages) {
        for (NotificationViewData& c : p.cards) {
            c = c.readCopy();
        }
    }
}

#pragma once

#include "platform/ums_message_service.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// The message center's list apart from its widgets: cards built from inbox items, the
// two tabs, pages of ten loaded by key, the request generation that drops late
// replies, the mark-as-read and clear-unread flows.

enum class NotificationTab { unread, all };

// How urgent a message looks (its dot).
enum class NotificationSeverity { critical, major, warning, normal };

struct NotificationViewData {
    QString id;
    QString title;
    QString body; // one line
    QString level; // as the platform sends it ("p0")
    std::int64_t time = 0; // ms since the epoch; 0 when not given
    bool unread = false;

    bool operator==(const NotificationViewData&) const = default;

    NotificationViewData readCopy() const;
    // Title trimmed (else `fallbackTitle`); body the first non-blank line of the content,
    // trimmed (else `noDetails`).
    static NotificationViewData fromInboxItem(
        const brenmor_client::UmsInboxItem& item, const QString& fallbackTitle, const QString& noDetails);
};

// First match: level "p0", body "critical", "危险" -> critical; "p1", "major", "重要" ->
// major; "p2", "warning", "警告" -> warning; else normal. Both compared lower-cased.
NotificationSeverity notificationSeverity(const QString& level, const QString& body);

// "--" for a time of 0 or less; else the local time as "yyyy/MM/dd HH:mm".
QString notificationTimeText(std::int64_t ms, const QLocale& locale);

class InboxListModel {
public:
    static constexpr int kPageSize = brenmor_client::UmsMessageService::kPageSize;

    // One page load: apply its answer only while `generation` is current.
    struct Request {
        quint64 generation = 0;
        int key = 0;
        int offset = 0;
        bool unreadOnly = true;

        bool operator==(const Request&) const = default;
    };

    struct Page {
        int key = 0;
        QList<NotificationViewData> cards;
    };

    NotificationTab tab() const { return m_tab; }
    const QList<Page>& pages() const { return m_pages; }
    QList<NotificationViewData> cards() const;
    bool hasNext() const { return m_hasNext; }
    bool loading() const { return m_loading; }
    // The error of the last failed load and the key it was for.
    const std::optional<QString>& error() const { return m_error; }
    bool firstPageFailed() const { return m_error && m_pages.isEmpty(); }
    quint64 generation() const { return m_generation; }
    bool isRunning(const QString& id) const { return m_running.contains(id); }
    bool clearing() const { return m_clearing; }

    // The next page to load, when one is due (not loading, more to come).
    std::optional<Request> next();
    // Drops loaded pages and starts again from key 0.
    Request refresh();
    // Back to the initial state, without loading.
    void reset();
    // A reply still on its way is dropped.
    void cancel();
    // A tap on a tab: nothing when it is the selected one or a load runs; else the
    // first page of the new tab.
    std::optional<Request> selectTab(NotificationTab tab);

    // False when the request is stale (dropped).
    bool applyPage(const Request& request, QList<NotificationViewData> cards, bool hasMore);
    bool failPage(const Request& request, const QString& error);

    // "Got it": true when the call may start (an unread card with an id that is not
    // already being marked); the id is then running.
    bool beginMarkRead(const QString& id);
    // After the call (ok: it did not fail). Returns the load to start, if any: on the
    // Unread tab, when no card is left and more are on the server, the list starts
    // again from key 0 (the server's unread list has shifted by the cards removed).
    std::optional<Request> finishMarkRead(const QString& id, bool ok);
    // The id's call ended with the page closed or the list reset.
    void forgetRunning() { m_running.clear(); }

    // "Clear Unread": true when it may start (signed in, not already clearing).
    bool beginClear(bool signedIn);
    void finishClear(bool ok);

private:
    NotificationViewData* findCard(const QString& id);

    NotificationTab m_tab = NotificationTab::unread;
    QList<Page> m_pages;
    bool m_hasNext = true;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    QSet<QString> m_running;
    bool m_clearing = false;
    // Unread cards acknowledged since the list was loaded from key 0: the server's
    // unread list has moved up by as many, so the next page starts that much earlier.
    int m_acknowledged = 0;
};

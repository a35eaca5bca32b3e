/*
 * Holds one project's alarm contacts and changes them by saving a complete new list. load must
 * succeed once before add, edit and remove do anything, because they check canChange first. Each
 * of them builds a changed copy and passes it to write, which replaces m_contacts only after the
 * platform has accepted the copy, so a refused change leaves the held list intact.
 */
#include "ui/alarms/logic/alarm_contact_book.h"

#include "core/error_text.h"
#include "core/log.h"
#include "core/short_id.h"

#include <exception>

using namespace brenmor_client;

AlarmContactBook::AlarmContactBook(ThingsboardClient& client, AssetId projectId)
    : m_client(client)
    , m_projectId(std::move(projectId))
{
}

QCoro::Task<bool> AlarmContactBook::load(std::shared_ptr<AlarmContactBook> book)
{
    try {
        QCoro::Task<std::vector<AlarmContact>> reading
            = AlarmContact::queryByAssetId(book->m_client, book->m_projectId);
        std::vector<AlarmContact> contacts = co_await std::move(reading);
        book->m_contacts = std::move(contacts);
        book->m_loaded = true;
        co_return true;
    } catch (const std::exception& e) {
        // m_loaded is not reset, so after an earlier successful read changes still start from the
        // list held then.
        debugLog(QStringLiteral("加载告警联系人失败: ") + exceptionText(e));
    }
    co_return false;
}

QCoro::Task<AlarmContactBook::Change> AlarmContactBook::add(
    std::shared_ptr<AlarmContactBook> book, AlarmContact contact)
{
    if (!book->canChange()) {
        co_return Change::ignored;
    }
    // Overwrites any id the contact brought along, such as the clock-based one from
    // buildAlarmContact.
    contact.id = generateShortId(ShortIdType::id);
    std::vector<AlarmContact> next;
    next.reserve(book->m_contacts.size() + 1);
    next.push_back(std::move(contact));
    next.insert(next.end(), book->m_contacts.begin(), book->m_contacts.end());
    QCoro::Task<Change> writing = write(book, std::move(next));
    co_return co_await std::move(writing);
}

QCoro::Task<AlarmContactBook::Change> AlarmContactBook::edit(
    std::shared_ptr<AlarmContactBook> book, int index, AlarmContact edited)
{
    if (!book->canChange()) {
        co_return Change::ignored;
    }
    std::vector<AlarmContact> next = book->m_contacts;
    int at = -1;
    // The id is tried before the index because positions can shift: a contact opened at index 1
    // sits at index 2 once another was added in front.
    if (edited.id) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i].id && *next[i].id == *edited.id) {
                at = int(i);
                break;
            }
        }
    }
    if (at < 0 && index >= 0 && std::size_t(index) < next.size()) {
        at = index;
    }
    // Neither the id nor the index leads to a contact, so nothing is written.
    if (at < 0) {
        co_return Change::ignored;
    }
    next[std::size_t(at)] = std::move(edited);
    QCoro::Task<Change> writing = write(book, std::move(next));
    co_return co_await std::move(writing);
}

QCoro::Task<AlarmContactBook::Change> AlarmContactBook::remove(std::shared_ptr<AlarmContactBook> book, int index)
{
    if (!book->canChange() || index < 0 || std::size_t(index) >= book->m_contacts.size()) {
        co_return Change::ignored;
    }
    std::vector<AlarmContact> next = book->m_contacts;
    next.erase(next.begin() + index);
    QCoro::Task<Change> writing = write(book, std::move(next));
    co_return co_await std::move(writing);
}

QCoro::Task<AlarmContactBook::Change> AlarmContactBook::write(
    std::shared_ptr<AlarmContactBook> book, std::vector<AlarmContact> next)
{
    // Set before the first co_await, so a change requested while the save is suspended is turned
    // away by canChange.
    book->m_busy = true;
    QCoro::Task<bool> saving = AlarmContact::save(book->m_client, book->m_projectId, next);
    const bool saved = co_await std::move(saving);
    book->m_busy = false;
    if (!saved) {
        co_return Change::refused;
    }
    // `next` stays in this coroutine's frame throughout the save and is moved out only here, once
    // it is confirmed.
    book->m_contacts = std::move(next);
    co_return Change::saved;
}

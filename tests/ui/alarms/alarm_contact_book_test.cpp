// The alarm contacts of a project against the simulated platform: every change writes
// the whole list, a refusal keeps the old one, nothing is written after a failed read,
// and a change asked for while another writes is ignored.
#include "platform/sim_client_fixture.h"
#include "support/coro_test.h"
#include "ui/alarms/logic/alarm_contact_book.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::SimResponse;

namespace {

// Drives a shared AlarmContactBook through load, add, edit and remove, then compares its own list
// with what a second, freshly loaded book reads back. SetUp signs in and empties the request
// record, so contactWrites counts only what the running test sent. A load has to succeed before
// the book accepts a change. A change ends as saved, refused or ignored, and the tests tell these
// apart by the result, by the list that remains and by the number of POSTs.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");

// std::get throws if buildAlarmContact answers with a problem instead of a contact, so the name
// passed in must not be blank. The phone number alone is enough; the email and the severities stay
// empty.
AlarmContact contactNamed(const QString& name)
{
    return std::get<AlarmContact>(
        buildAlarmContact(std::nullopt, name, QStringLiteral("+1-555-0100"), QString(), {}, 1'735'689'600'000'000));
}

class AlarmContactBookTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        signIn();
        book = std::make_shared<AlarmContactBook>(*client, AssetId(kHarbour));
        // Drops the requests made while signing in, so a test starts with an empty record.
        sim.clearRequests();
    }

    // Recognises a write by its method and the end of its path, without looking at the entity or
    // at the answer it got.
    int contactWrites() const
    {
        int n = 0;
        for (const auto& r : sim.requests()) {
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/attributes/SERVER_SCOPE"))) {
                ++n;
            }
        }
        return n;
    }

    // Reads through a second book, so the names come from the platform and not from the memory of
    // the book under test. It only sends a read, which contactWrites skips. A contact without a
    // name is listed as "?".
    QStringList storedNames()
    {
        auto fresh = std::make_shared<AlarmContactBook>(*client, AssetId(kHarbour));
        EXPECT_TRUE(testsupport::runTask(AlarmContactBook::load(fresh)));
        QStringList names;
        for (const auto& c : fresh->contacts()) {
            names << c.name.value_or(QStringLiteral("?"));
        }
        return names;
    }

    // The path that load reads. failNext is given the same path to make that read fail.
    QString attributesPath() const
    {
        return QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/values/attributes");
    }

    std::shared_ptr<AlarmContactBook> book;
};

} // namespace

TEST_F(AlarmContactBookTest, addEditAndDeleteEachWriteTheWholeList)
{
    ASSERT_TRUE(testsupport::runTask(AlarmContactBook::load(book)));
    ASSERT_EQ(book->contacts().size(), 1u);

    EXPECT_EQ(testsupport::runTask(AlarmContactBook::add(book, contactNamed(QStringLiteral("Night shift")))),
        AlarmContactBook::Change::saved);
    ASSERT_EQ(book->contacts().size(), 2u);
    EXPECT_EQ(book->contacts()[0].name, QStringLiteral("Night shift")) << "a new contact goes first";
    EXPECT_TRUE(book->contacts()[0].id->startsWith(QStringLiteral("id-"))) << "it gets a short id";
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("Night shift"), QStringLiteral("Harbour office")}));

    // The copy keeps the id of the contact at index 1, while the call below passes index 0. If the
    // index decided, "Night shift" would be replaced and the stored list would be "Harbour desk",
    // "Harbour office".
    AlarmContact renamed = book->contacts()[1];
    renamed.name = QStringLiteral("Harbour desk");
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::edit(book, 0, renamed)), AlarmContactBook::Change::saved)
        << "the id finds the contact, not the index";
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("Night shift"), QStringLiteral("Harbour desk")}));

    // remove goes by the index: 0 takes out "Night shift" and leaves the renamed contact.
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::remove(book, 0)), AlarmContactBook::Change::saved);
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("Harbour desk")}));
    // One POST each for the add, the edit and the remove.
    EXPECT_EQ(contactWrites(), 3);
}

TEST_F(AlarmContactBookTest, aRefusedWriteKeepsTheList)
{
    ASSERT_TRUE(testsupport::runTask(AlarmContactBook::load(book)));
    sim.failNext(QStringLiteral("POST"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/attributes/SERVER_SCOPE"),
        SimResponse::platformError(400, QStringLiteral("refused"), 31));
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::remove(book, 0)), AlarmContactBook::Change::refused);
    EXPECT_EQ(book->contacts().size(), 1u);
    // A book left busy after a refusal would ignore the next change.
    EXPECT_FALSE(book->busy());
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("Harbour office")}));
}

TEST_F(AlarmContactBookTest, nothingIsWrittenAfterAFailedRead)
{
    sim.failNext(QStringLiteral("GET"), attributesPath(), SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_FALSE(testsupport::runTask(AlarmContactBook::load(book)));
    // A write carries the whole list, so adding to a list that was never read would replace the
    // stored "Harbour office" with the new contact alone.
    EXPECT_FALSE(book->canChange());
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::add(book, contactNamed(QStringLiteral("Lost")))),
        AlarmContactBook::Change::ignored);
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::remove(book, 0)), AlarmContactBook::Change::ignored);
    EXPECT_EQ(contactWrites(), 0);

    // Reading again makes the page usable.
    EXPECT_TRUE(testsupport::runTask(AlarmContactBook::load(book)));
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::add(book, contactNamed(QStringLiteral("Kept")))),
        AlarmContactBook::Change::saved);
    // "Harbour office" is still there, which shows that the ignored calls did not touch the stored
    // list.
    EXPECT_EQ(storedNames(), QStringList({QStringLiteral("Kept"), QStringLiteral("Harbour office")}));
}

TEST_F(AlarmContactBookTest, aSecondChangeWhileWritingIsIgnoredThenWorksOnTheResult)
{
    ASSERT_TRUE(testsupport::runTask(AlarmContactBook::load(book)));
    // A QCoro task starts running when it is called, so the book is already busy on the next line
    // although the write has not finished. The task is kept in a variable to be completed further
    // down.
    QCoro::Task<AlarmContactBook::Change> first = AlarmContactBook::add(book, contactNamed(QStringLiteral("One")));
    EXPECT_TRUE(book->busy());
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::add(book, contactNamed(QStringLiteral("Two")))),
        AlarmContactBook::Change::ignored);
    EXPECT_EQ(testsupport::runTask(std::move(first)), AlarmContactBook::Change::saved);
    EXPECT_EQ(contactWrites(), 1);

    // The same contact is accepted once the first write has ended. It is placed before "One", so
    // the change builds on the list the first write left.
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::add(book, contactNamed(QStringLiteral("Two")))),
        AlarmContactBook::Change::saved);
    EXPECT_EQ(
        storedNames(), QStringList({QStringLiteral("Two"), QStringLiteral("One"), QStringLiteral("Harbour office")}));
}

TEST_F(AlarmContactBookTest, storedContactsWithAnUnknownSeverityAreNeverOverwritten)
{
    // One severity the reader does not know, "SEVERE", fails the whole load. If it were dropped
    // instead, the next write of the whole list would erase it from the platform.
    Json stored = Json::array();
    stored.push_back(
        Json::parse(R"({"name":"Legacy","phone":"1","alarmSeverities":["CRITICAL","SEVERE"],"id":"c-9"})"));
    sim.store().setAttribute(QStringLiteral("ASSET"), kHarbour, QStringLiteral("SERVER_SCOPE"), "externalAlarmContacts",
        stored, 1735689700000);
    EXPECT_FALSE(testsupport::runTask(AlarmContactBook::load(book))) << "the strict reader refuses the list";
    EXPECT_EQ(testsupport::runTask(AlarmContactBook::add(book, contactNamed(QStringLiteral("New")))),
        AlarmContactBook::Change::ignored);
    EXPECT_EQ(contactWrites(), 0);
}

// The project alarm configuration page against the simulated platform: it loads the
// thresholds and contacts, edits them locally (editor sheet, delete question) and
// writes them in one request; a refused write keeps the page and its edits.
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "app/threshold/threshold_setting.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "platform/sim_client_fixture.h"
#include "support/coro_test.h"
#include "support/kit_probe.h"
#include "ui/alarms/alarm_contact_editor.h"
#include "ui/alarms/project_alarm_config_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using namespace brenmor_client;
using testsupport::runTask;
using testsupport::waitForToast;
using testsupport::waitUntil;

namespace {

// Opens the page in a window of its own, waits until it has loaded, and then works it through its
// buttons, the contact editor and save. Edits stay in the page until save sends them, so the tests
// look at the contact lines and toasts for local effects and at the recorded POST bodies for what
// was written. The close callback only counts, which leaves the page alive for inspection after it
// asked to close. A separate test checks how the metrics are picked from the dictionaries, without
// a page.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");

class ProjectAlarmConfigPageTest : public SimClientTest {
protected:
    // The localizer is one object for the whole process, so the language is set for every test;
    // the expected texts are English. The project is queried before the requests are cleared,
    // which keeps that query out of the record.
    void SetUp() override
    {
        SimClientTest::SetUp();
        AppLocalizer::instance().setLanguage(Language::en_US);
        signIn();
        project = runTask(ProjectInfo::queryById(*client, AssetId(kHarbour)));
        sim.clearRequests();
    }

    // The page holds a reference to the client, so the window and its page go before the base
    // class tears down. If a test has already deleted the window, the QPointer is null and the
    // delete does nothing.
    void TearDown() override
    {
        delete window;
        SimClientTest::TearDown();
    }

    // Returns once the page has stopped loading. It puts a new window in place of the old one
    // without deleting it, so a test that opens more than one page deletes the window in between.
    ProjectAlarmConfigPage* open(std::vector<ThresholdMetric> metrics)
    {
        window = new QWidget();
        window->resize(800, 700);
        page = new ProjectAlarmConfigPage(
            *client, project, std::move(metrics), [this] { ++closed; }, window);
        page->resize(800, 700);
        window->show();
        EXPECT_TRUE(waitUntil([this] { return !page->loading(); }));
        return page;
    }

    // Gives the parsed bodies in the order of the request record, so back() is the latest write.
    std::vector<Json> attributeWrites() const
    {
        std::vector<Json> out;
        for (const auto& r : sim.requests()) {
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/attributes/SERVER_SCOPE"))) {
                out.push_back(parseJson(r.body));
            }
        }
        return out;
    }

    // Waits for the editor to appear among the children of the window. The result is null if it
    // does not come in time, which callers have to check.
    AlarmContactEditor* editor() const
    {
        AlarmContactEditor* found = nullptr;
        waitUntil([&] {
            found = window->findChild<AlarmContactEditor*>();
            return found != nullptr;
        });
        return found;
    }

    ProjectInfo project;
    QPointer<QWidget> window;
    // Owned by the window as its child; it dangles once the window is deleted.
    ProjectAlarmConfigPage* page = nullptr;
    int closed = 0;
};

} // namespace

TEST_F(ProjectAlarmConfigPageTest, editsGoOutTogetherInOneWriteAndCloseThePage)
{
    open({{QStringLiteral("dx"), QStringLiteral("dx")}});
    ASSERT_NE(page->thresholdTable(), nullptr);
    EXPECT_EQ(page->contactLines().size(), 1);
    EXPECT_TRUE(page->saveButton()->isEnabled());

    page->saveButton()->click();
    EXPECT_TRUE(waitForToast(window, QStringLiteral("No changes detected")));

    // A new contact: the editor refuses a name alone, then takes a phone number.
    page->addContact();
    AlarmContactEditor* sheet = editor();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(QStringLiteral("  Night desk "));
    // The refused entry leaves the sheet open, so the phone number can be added to the same name.
    sheet->confirm();
    EXPECT_TRUE(waitForToast(window, QStringLiteral("Enter at least a phone number or email")));
    sheet->phoneField()->setText(QStringLiteral("5550100"));
    sheet->setSeverities({AlarmSeverity::WARNING, AlarmSeverity::CRITICAL});
    sheet->confirm();
    ASSERT_EQ(page->contactLines().size(), 2);
    EXPECT_EQ(page->contactLines()[0], QStringLiteral("Night desk")) << "listed by name without an e-mail";

    QLineEdit* alert = page->thresholdTable()->inputFor(QStringLiteral("dx"), ThresholdLevel::alert);
    ASSERT_NE(alert, nullptr);
    // In Qt setText does not emit textEdited, which is reserved for edits by the user. The signal
    // is therefore sent by hand on the next line.
    alert->setText(QStringLiteral("6"));
    emit alert->textEdited(alert->text()); // as typed
    // Taken just before saving, so that the check below counts only the writes of this save.
    const int before = static_cast<int>(attributeWrites().size());
    // The coroutine runs up to its first wait and returns. The button is disabled at that point,
    // while the save is still open.
    QCoro::Task<> saving = page->save();
    EXPECT_FALSE(page->saveButton()->isEnabled());
    page->save(); // a second tap while saving does nothing
    runTask(std::move(saving));
    // Exactly 1 also shows that the earlier click without changes and the second save did not
    // close the page.
    ASSERT_TRUE(waitUntil([this] { return closed == 1; }));
    const auto writes = attributeWrites();
    ASSERT_EQ(static_cast<int>(writes.size()), before + 1);
    const Json& written = writes.back();
    // Both kinds of edit must sit in the same body; two separate writes would also fail the count
    // above.
    ASSERT_TRUE(written.contains("dxAlertThreshold") && written.contains("externalAlarmContacts")) << written.dump();
    EXPECT_EQ(written["dxAlertThreshold"], 6);
    ASSERT_EQ(written["externalAlarmContacts"].size(), 2u);
    EXPECT_EQ(written["externalAlarmContacts"][0]["name"], "Night desk");
    EXPECT_EQ(written["externalAlarmContacts"][0]["alarmSeverities"], Json::parse(R"(["WARNING","CRITICAL"])"));
}

TEST_F(ProjectAlarmConfigPageTest, aRefusedWriteKeepsThePageAndItsEdits)
{
    open({});
    EXPECT_EQ(page->thresholdTable(), nullptr) << "no metric, no table";

    // This only raises the question. The line disappears after the dialog is accepted.
    page->deleteContact(0);
    KitDialog* question = testsupport::waitForDialog(window);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->message(), QStringLiteral("This action cannot be undone. Delete \"Harbour office\"?"));
    question->accept();
    ASSERT_TRUE(waitUntil([this] { return page->contactLines().isEmpty(); }));

    // The refusal lasts until it is switched off again, unlike failNext.
    sim.setRefuseAttributeWrites(true);
    runTask(page->save());
    EXPECT_TRUE(waitForToast(window, QStringLiteral("Save failed: The platform refused the change")));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // The contacts still count as changed, so the second save has something to send without the
    // deletion being repeated.
    EXPECT_TRUE(page->config().contactsChanged());

    sim.setRefuseAttributeWrites(false);
    runTask(page->save());
    EXPECT_EQ(closed, 1);
    ASSERT_FALSE(attributeWrites().empty());
    // Deleting the last contact writes an empty array; leaving the key out would keep the stored
    // contact.
    EXPECT_EQ(attributeWrites().back(), Json::parse(R"({"externalAlarmContacts":[]})"));
}

TEST_F(ProjectAlarmConfigPageTest, aFailedContactReadIsShownAndKeepsTheRecordsContacts)
{
    // Without metrics the failed read can only hit the contacts. The page then shows those of the
    // project record that SetUp queried.
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/values/attributes"),
        platformsim::SimResponse::platformError(500, QStringLiteral("down"), 2));
    open({});
    const QString text = QStringLiteral("Failed to load contacts. Check the network and try again.");
    EXPECT_EQ(page->contactsError(), text);
    EXPECT_TRUE(page->thresholdError().isEmpty());
    EXPECT_TRUE(waitForToast(window, text));
    EXPECT_EQ(page->contactLines(), QStringList {QStringLiteral("harbour@example.com")})
        << "listed by its e-mail address";
}

TEST(ProjectAlarmMetrics, enabledTrimmedDistinctCodesInOrder)
{
    auto option = [](const char* code, bool enabled) {
        SysDictOption o;
        o.code = QString::fromLatin1(code);
        o.enabled = enabled;
        return o;
    };
    SysDictionaries dictionaries;
    EXPECT_TRUE(projectAlarmMetrics(dictionaries).empty());
    // Five options give two metrics: " dy " is trimmed to "dy", the disabled "dx" is skipped, the
    // second "dy" is a duplicate, the blank code is dropped, and "dz" stays. The order is that of
    // the first appearance.
    dictionaries[QStringLiteral("monitoring-metric")]
        = {option(" dy ", true), option("dx", false), option("dy", true), option(" ", true), option("dz", true)};
    const auto metrics = projectAlarmMetrics(dictionaries);
    ASSERT_EQ(metrics.size(), 2u);
    EXPECT_EQ(metrics[0].code, QStringLiteral("dy"));
    EXPECT_EQ(metrics[0].label, QStringLiteral("dy"));
    EXPECT_EQ(metrics[1].code, QStringLiteral("dz"));
}

// Every text and mark of the page is drawn by a font of the system in every language:
// its headings once began with pictographs that no installed font has (empty boxes),
// and its loading mark was an hourglass character no installed font has either.
TEST_F(ProjectAlarmConfigPageTest, everyTextAndMarkCanBeDrawn)
{
    // The language is set before the page opens, so the page is built in it, and the window is
    // deleted before the next round opens another.
    for (Language language : kAllLanguages) {
        AppLocalizer::instance().setLanguage(language);
        open({{QStringLiteral("dx"), QStringLiteral("dx")}});
        EXPECT_EQ(testsupport::undrawableCharacters(page), QString()) << languageLocaleTag(language).toStdString();
        delete window;
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// A language switch while the page is open re-translates all of it: its headings, note,
// buttons and contact rows (they once stayed in the language the page was opened in).
TEST_F(ProjectAlarmConfigPageTest, aLanguageSwitchRetranslatesThePage)
{
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    open({{QStringLiteral("dx"), QStringLiteral("dx")}});
    ASSERT_FALSE(page->contactLines().isEmpty()) << "the fixture's project has contacts";
    // Collects the texts of the labels and buttons at any depth below the page into one string, so
    // a text can be found without knowing which widget holds it.
    const auto texts = [this] {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>()) {
            out << l->text();
        }
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            out << b->text();
        }
        return out.join(QLatin1Char('\n'));
    };
    const auto shown = [](const AppL10n& t) {
        return QStringList {t.alarmThresholdSettings(), t.thresholdsSyncNote(), t.alarmContactsHeading(),
            QStringLiteral("+ ") + t.addContact(), t.saveAction(), t.editAction(), t.deleteAction()};
    };
    for (Language language : {Language::zh_HK, Language::en_US}) {
        // Fetched before the switch, because afterwards current() returns the texts of the new
        // language.
        const AppL10n& before = AppL10n::current();
        AppLocalizer::instance().setLanguage(language);
        // Rows removed with deleteLater stay children of the page until the event loop handles the
        // deletion. Without this line their old texts would still be found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the replaced rows
        const QString now = texts();
        for (const QString& text : shown(AppL10n::current())) {
            EXPECT_TRUE(now.contains(text)) << text.toStdString();
        }
        // This works only if none of these texts also occurs in the page in the new language,
        // which matters when a language or a text is added.
        for (const QString& text : shown(before)) {
            EXPECT_FALSE(now.contains(text)) << text.toStdString();
        }
    }
}

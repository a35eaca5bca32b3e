// The manual add form: the identifier rule, the item it hands over, and reporting the
// save's outcome only once the save has ended.
#include "device_list_fixture.h"

#include "core/async/once_signal.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "ui/device_list/device_save_page.h"

#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A save handler the test finishes by hand.
struct SaveGate {
    QList<DeviceSaveItem> items;
    // Fired by the test to let the waiting save go on.
    std::shared_ptr<OnceSignal> release = std::make_shared<OnceSignal>();
    // Read only after the release, so a test can set it at any time before firing. Absent means
    // that the save succeeds.
    std::optional<QString> failure;
};

// Records the item at once, then waits. The gate is a plain pointer and is read again after the
// wait, so it must outlive the save.
QCoro::Task<> gatedSave(DeviceSaveItem item, SaveGate* gate)
{
    gate->items.append(item);
    // A copy in the coroutine keeps the signal alive while it is awaited, even if the gate gets
    // another one.
    std::shared_ptr<OnceSignal> release = gate->release;
    co_await release->wait();
    if (gate->failure) {
        throw std::runtime_error(gate->failure->toStdString());
    }
}

} // namespace

class DeviceSaveTest : public DeviceListTest {
protected:
    // gate and closes are declared before window and so outlive it: the form inside the window
    // holds handlers that use both.
    SaveGate gate;
    int closes = 0;
    QWidget window;
    // Owned by window, its Qt parent, and deleted with it.
    DeviceSave* form = nullptr;

    void SetUp() override
    {
        // Goes first, so the form is built with English texts and loopback addresses already set.
        DeviceListTest::SetUp();
        window.resize(700, 600);
        form = new DeviceSave(
            [this](DeviceSaveItem item) { return gatedSave(item, &gate); }, [this] { ++closes; }, &window);
        form->resize(window.size());
        window.show();
    }

    // Gives an empty text when there is no toast at all, so an empty result is read as nothing
    // shown.
    QString toast() const
    {
        auto* t = window.findChild<KitToast*>();
        return t ? t->text() : QString();
    }
};

TEST_F(DeviceSaveTest, itemsAreTrimmedAndEmptyOptionalTextsAreAbsent)
{
    struct Case {
        QString id, name, ip;
        std::optional<DeviceSaveItem> item;
    };
    // Blanks as a name become an absent name, not an empty one. Blanks as an id give no item, even
    // next to a usable name.
    const QList<Case> cases {
        {QStringLiteral(" SN1 "), QStringLiteral("  "), QString(), DeviceSaveItem {QStringLiteral("SN1"), {}, {}}},
        {QStringLiteral("SN2"), QStringLiteral(" Gate "), QStringLiteral(" 127.0.0.9 "),
            DeviceSaveItem {QStringLiteral("SN2"), QStringLiteral("Gate"), QStringLiteral("127.0.0.9")}},
        {QStringLiteral("   "), QStringLiteral("Gate"), QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceSaveModel::itemOf(c.id, c.name, c.ip), c.item);
    }
}

TEST_F(DeviceSaveTest, blanksEnableAddButAreRefusedWithoutClosing)
{
    EXPECT_FALSE(form->addButton()->isEnabled());
    EXPECT_TRUE(form->identifierErrorText().isEmpty());
    QTest::keyClicks(form->identifierField(), QStringLiteral("   "));
    // Three blanks are enough to enable the button, so its state is no check of the id; the
    // refusal happens on the press.
    EXPECT_TRUE(form->addButton()->isEnabled());
    // Errors show once the field was edited.
    EXPECT_EQ(form->identifierErrorText(), QStringLiteral("Device ID/Serial Number cannot be empty"));
    form->addButton()->click();
    // Gives a save started by mistake time to reach the gate, where it would be recorded.
    testsupport::spinEventLoop(20ms);
    EXPECT_TRUE(gate.items.isEmpty());
    EXPECT_EQ(closes, 0);
}

TEST_F(DeviceSaveTest, idsThatCannotNameAFolderAreRefusedInTheUsersLanguage)
{
    const QString forbidden = QStringLiteral(
        "Device ID/Serial Number cannot contain / \\ : * ? \" < > | or control characters, nor be \".\" or \"..\"");
    // The rule looks at the trimmed text: " .. " is refused as "..", while " SN-1.2_a " passes.
    // The length limit lies between 128 characters, accepted, and 129, refused. The direction
    // override character U+202E is refused with the same message as a control character such as
    // the tab, and letters outside ASCII are allowed.
    const struct {
        QString id;
        std::optional<QString> error;
    } cases[] = {
        {QStringLiteral("../etc"), forbidden},
        {QStringLiteral("a/b"), forbidden},
        {QStringLiteral("a\\b"), forbidden},
        {QStringLiteral("C:x"), forbidden},
        {QStringLiteral(" .. "), forbidden},
        {QStringLiteral("."), forbidden},
        {QStringLiteral("SN\t1"), forbidden},
        {QStringLiteral("SN*1"), forbidden},
        {QStringLiteral("SN\u202E1"), forbidden},
        {QString(129, u'x'), QStringLiteral("Device ID/Serial Number can have at most 128 characters")},
        {QString(128, u'x'), std::nullopt},
        {QStringLiteral(" SN-1.2_a "), std::nullopt},
        {QStringLiteral("设备一号"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceSaveModel::identifierErrorOf(c.id), c.error) << c.id.toStdString();
    }

    // The form shows it while typing, and "Add" stores nothing.
    QTest::keyClicks(form->identifierField(), QStringLiteral("../x"));
    EXPECT_EQ(form->identifierErrorText(), forbidden);
    form->addButton()->click();
    testsupport::spinEventLoop(20ms);
    EXPECT_TRUE(gate.items.isEmpty());
    EXPECT_EQ(closes, 0);
    // The message belongs to the field, so a refused id raises no toast.
    EXPECT_TRUE(toast().isEmpty());
    // The text is chosen at the time of the call, so the same id now gives the Chinese message.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    EXPECT_EQ(DeviceSaveModel::identifierErrorOf(QStringLiteral("../x")),
        QStringLiteral("设备ID/序列号不能包含 / \\ : * ? \" < > | 或控制字符，也不能是“.”或“..”"));
}

TEST_F(DeviceSaveTest, successIsReportedOnlyAfterTheSaveCompleted)
{
    QTest::keyClicks(form->identifierField(), QStringLiteral(" SN9 "));
    QTest::keyClicks(form->ipField(), QStringLiteral("127.0.0.1"));
    form->addButton()->click();
    // Lets the save run up to the gate, where it stays until the release.
    testsupport::spinEventLoop(30ms);
    ASSERT_EQ(gate.items.size(), 1);
    EXPECT_EQ(gate.items[0], (DeviceSaveItem {QStringLiteral("SN9"), std::nullopt, QStringLiteral("127.0.0.1")}));
    // Still saving: no message, the page stays, a second press does nothing.
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(form->addButton()->isEnabled());
    // Goes past the disabled button to the model, which must ignore a second save by itself. The
    // call has to return while the gate is still shut, or runTask() would wait for a release that
    // comes later.
    testsupport::runTask(form->model()->save());
    EXPECT_EQ(gate.items.size(), 1);
    gate.release->fire();
    // The close handler only counts, so the window and its toast are still there to look at
    // afterwards.
    ASSERT_TRUE(testsupport::waitUntil([&] { return closes == 1; }));
    EXPECT_EQ(toast(), QStringLiteral("Successful"));
}

TEST_F(DeviceSaveTest, aFailedSaveShowsItsErrorAndKeepsTheForm)
{
    gate.failure = QStringLiteral("database is locked");
    QTest::keyClicks(form->identifierField(), QStringLiteral("SN7"));
    form->addButton()->click();
    testsupport::spinEventLoop(20ms);
    gate.release->fire();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("database is locked"));
    EXPECT_EQ(closes, 0);
    // The button and the typed id are both back for another try, which only works because the
    // failed save also ended the saving state.
    EXPECT_TRUE(form->addButton()->isEnabled());
    EXPECT_EQ(form->identifierField()->text(), QStringLiteral("SN7"));
}

// The work-order editor against the simulated platform (create with references and one
// attachment, edit sending only what changed, refusals), the attachment picker's type
// and size rules, and the reference sheet's debounced, generation-checked loading.
#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "core/async/waits.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_cell.h"
#include "kit/kit_toast.h"
#include "platform/sim_client_fixture.h"
#include "support/coro_test.h"
#include "ui/workorders/save_workorder_page.h"
#include "ui/workorders/workorder_attachment_picker.h"
#include "ui/workorders/workorder_pickers.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

using namespace brenmor_client;
using platformsim::PlatformSim;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Wraps a value already at hand in a task, so a plain lambda can answer where a coroutine is
// expected. The value is taken by copy because the coroutine frame has to own it.
template <typename T> QCoro::Task<T> ready(T value)
{
    co_return value;
}

void useEnglish()
{
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// The kinds of the toasts showing `text` under the window of `anchor`.
std::vector<KitToast::Kind> toastKinds(QWidget* anchor, const QString& text)
{
    std::vector<KitToast::Kind> out;
    // The search starts at the window and goes through all its descendants, so a toast is found
    // whichever widget below the window is its parent.
    for (const KitToast* toast : anchor->window()->findChildren<KitToast*>()) {
        if (toast->text() == text) {
            out.push_back(toast->kind());
        }
    }
    return out;
}

// Visibility is not checked: a toast from an earlier step counts for as long as the object exists.
// Callers therefore look for a text with contains, or delete old toasts first.
QStringList toastTexts(QWidget* anchor)
{
    QStringList out;
    for (const KitToast* toast : anchor->window()->findChildren<KitToast*>()) {
        out << toast->text();
    }
    return out;
}

WorkorderRefSelection ref(const QString& type, const QString& id, const QString& title)
{
    return WorkorderRefSelection {type, id, title, std::nullopt};
}

// Each test gets a signed-in client, seeded work orders and an empty request log. A test opens a
// page, drives it, and then judges it by two things: the requests the simulator logged and the
// number of times the page reported a save.
class SaveWorkorderPageTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        useEnglish();
        sim.seedWorkorders(3, 1'760'000'000'000);
        signIn();
        // Drops whatever the sign-in logged, so the request counts in a test start at zero.
        sim.clearRequests();
    }

    // With no id the page creates, with an id it edits. The save callback writes to this fixture,
    // so the page must be destroyed before it; a page held in a local of the test body is.
    std::unique_ptr<SaveWorkorderPage> open(
        std::optional<QString> id = std::nullopt, std::optional<WorkorderSaveDraft> draft = std::nullopt)
    {
        auto page = std::make_unique<SaveWorkorderPage>(*client, id, draft, [this] { ++saved; });
        page->resize(800, 900);
        page->show();
        return page;
    }

    // Counts the requests that were sent, not those that succeeded: an update the platform refuses
    // is counted too.
    int operationCount(const QString& operation) const
    {
        int n = 0;
        for (const auto& r : sim.requests()) {
            n += r.path.endsWith(operation) ? 1 : 0;
        }
        return n;
    }

    // Searches from the newest request backwards, so after several submissions the latest body is
    // returned. With no matching request the result is a null Json.
    Json lastOperationBody(const QString& operation) const
    {
        for (auto it = sim.requests().rbegin(); it != sim.requests().rend(); ++it) {
            if (it->path.endsWith(operation)) {
                return parseJson(it->body);
            }
        }
        return Json();
    }

    // Goes up once for each call of the page's save callback. GoogleTest builds a new fixture for
    // each test, so it starts at 0.
    int saved = 0;
};

// Matched against the end of the request path; the refusal test also puts "/r/" in front to name
// the full path.
const QString kCreate = QStringLiteral("QorWorkorder__createWorkorder");
const QString kUpdate = QStringLiteral("QorWorkorder__updateWorkorder");

} // namespace

TEST_F(SaveWorkorderPageTest, createsWithItsReferencesAndOneAttachment)
{
    WorkorderSaveDraft draft;
    draft.title = QStringLiteral("  Tilt on P-3 ");
    draft.workorderType = QStringLiteral("  ");
    draft.refs = {ref(QStringLiteral("PROJECT"), QStringLiteral("p1"), QStringLiteral("North dam"))};
    auto page = open(std::nullopt, draft);
    EXPECT_FALSE(page->editMode());
    EXPECT_EQ(page->workorderType(), QStringLiteral("GENERAL")) << "a blank type starts as GENERAL";
    EXPECT_EQ(page->titleBox()->text(), QStringLiteral("Tilt on P-3"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Create"));

    // Points ask for the project first; the point sheet is scoped to it and excludes
    // the points already listed; an entity already listed is not added twice.
    QStringList asked;
    // The project answered here is p9 while the draft lists p1, so the log of calls can tell which
    // of the two scopes the point sheet.
    std::vector<WorkorderRefSelection> answers {
        ref(QStringLiteral("PROJECT"), QStringLiteral("p9"), QStringLiteral("X")),
        ref(QStringLiteral("POINT"), QStringLiteral("pt1"), QStringLiteral("P-3"))};
    QString nextType = QStringLiteral("POINT");
    SaveWorkorderPage::Choosers choosers;
    // The answers are copies: GCC 12 moves from a captured name in co_return.
    choosers.entityType = [&](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QString(nextType); };
    // Not a coroutine itself: it answers at once.
    choosers.reference = [&](QWidget*, QString type, std::optional<QString> project, QStringList excluded) {
        // One entry is type, project and excluded ids, with "-" for no project. "POINT|p9|pt1" is
        // a point sheet scoped to p9 that leaves out pt1.
        asked << type + QLatin1Char('|') + project.value_or(QStringLiteral("-")) + QLatin1Char('|')
                + excluded.join(QLatin1Char(','));
        std::optional<WorkorderRefSelection> answer;
        for (const auto& a : answers) {
            if (a.entityType == type) {
                answer = a;
            }
        }
        return ready(answer);
    };
    WorkorderAttachmentDraft file;
    file.fileName = QStringLiteral("crack.jpg");
    file.size = 5;
    file.contentBase64 = QByteArray("hello").toBase64();
    choosers.attachment = [&](QWidget*) -> QCoro::Task<std::optional<WorkorderAttachmentDraft>> {
        co_return WorkorderAttachmentDraft(file);
    };
    page->setChoosers(choosers);

    // The first call picks p9 as the scope and adds pt1. The second passes pt1 as excluded, but
    // this chooser answers pt1 again, which tests the page's own check for duplicates.
    runTask(page->addReference());
    runTask(page->addReference());
    EXPECT_EQ(asked,
        QStringList({QStringLiteral("PROJECT|-|"), QStringLiteral("POINT|p9|"), QStringLiteral("PROJECT|-|"),
            QStringLiteral("POINT|p9|pt1")}));
    // The two are p1 from the draft and pt1. The project p9 only narrowed the point sheet and is
    // not listed.
    ASSERT_EQ(page->references().size(), 2u) << "the second pick of the same point adds nothing";
    EXPECT_EQ(page->relationCaption(), QStringLiteral("(2)"));
    runTask(page->chooseAttachment());
    ASSERT_TRUE(page->attachment());

    page->descriptionBox()->setPlainText(QStringLiteral("  Readings jump by 4 mm \n"));
    page->setWorkorderType(QStringLiteral("DEVICE_MAINTENANCE"));
    runTask(page->submit());
    EXPECT_EQ(saved, 1);
    const Json sent = lastOperationBody(kCreate);
    // This refers into `sent`, which therefore has to be a named local that lives until the last
    // check.
    const Json& data = sent["data"];
    EXPECT_EQ(data["title"], "Tilt on P-3");
    EXPECT_EQ(data["description"], "Readings jump by 4 mm");
    EXPECT_EQ(data["workorderType"], "DEVICE_MAINTENANCE");
    // The five bytes of "hello" encode to the eight characters "aGVsbG8=". The comparison is
    // exact, so the body carries no size next to the name and the content.
    EXPECT_EQ(data["attachment"], Json({{"fileName", "crack.jpg"}, {"contentBase64", "aGVsbG8="}}));
    // The draft's reference comes first and the picked one after it. Titles are not sent.
    EXPECT_EQ(data["refs"], Json::parse(R"([{"refRole":"RELATED","entityType":"PROJECT","entityId":"p1"},
                        {"refRole":"RELATED","entityType":"POINT","entityId":"pt1"}])"));
    EXPECT_TRUE(toastTexts(page.get()).contains(QStringLiteral("Work order created")));
}

TEST_F(SaveWorkorderPageTest, createRefusalsAndMissingFieldsKeepTheForm)
{
    auto page = open();
    EXPECT_EQ(page->relationCaption(), QStringLiteral("No relations"));
    EXPECT_EQ(page->workorderType(), QStringLiteral("GENERAL"));

    // Blanks only: a warning, nothing sent.
    page->titleBox()->setText(QStringLiteral("   "));
    // The description is filled in, so the blank title alone has to stop the save.
    page->descriptionBox()->setPlainText(QStringLiteral("text"));
    runTask(page->submit());
    EXPECT_EQ(operationCount(kCreate), 0);
    // Comparing the whole list also shows that the warning appeared once and not several times.
    EXPECT_EQ(toastKinds(page.get(), QStringLiteral("Enter a title and description")),
        std::vector<KitToast::Kind> {KitToast::Kind::warning});

    // The platform refuses: the failure toast, the form and the attachment kept, the
    // button usable again, no result.
    page->titleBox()->setText(QStringLiteral("Pump"));
    // "YQ==" is the single byte "a", in keeping with the size of 1.
    WorkorderAttachmentDraft file {QStringLiteral("a.txt"), 1, QByteArray("YQ==")};
    SaveWorkorderPage::Choosers choosers;
    choosers.attachment = [&](QWidget*) -> QCoro::Task<std::optional<WorkorderAttachmentDraft>> {
        co_return WorkorderAttachmentDraft(file);
    };
    page->setChoosers(choosers);
    runTask(page->chooseAttachment());
    // The failure applies to one request only; the later submission in this test goes through.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/") + kCreate,
        PlatformSim::nopError(500, QStringLiteral("workorder.store"), QStringLiteral("Store unavailable")));
    runTask(page->submit());
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(toastTexts(page.get()).contains(QStringLiteral("Failed to create work order")));
    EXPECT_FALSE(page->submitting());
    EXPECT_TRUE(page->submitButton()->isEnabled());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Create"));
    EXPECT_EQ(page->titleBox()->text(), QStringLiteral("Pump"));
    ASSERT_TRUE(page->attachment());

    // Without the file and references: neither key; a second tap while the save runs
    // sends nothing more.
    page->clearAttachment();
    // Removes the refused request from the log, so the count below covers only the two taps that
    // follow.
    sim.clearRequests();
    // A QCoro task starts running when it is called and returns at its first suspension. The busy
    // state can therefore be checked here before the event loop has run.
    auto first = page->submit();
    EXPECT_TRUE(page->submitting());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Loading..."));
    // This call has to notice the save in progress and end without a request; otherwise two
    // creates would be counted below.
    runTask(page->submit());
    runTask(std::move(first));
    EXPECT_EQ(operationCount(kCreate), 1);
    EXPECT_EQ(saved, 1);
    const Json data = lastOperationBody(kCreate)["data"];
    // An empty reference list is left out of the body altogether, not sent as an empty array.
    EXPECT_FALSE(data.contains("refs"));
    EXPECT_FALSE(data.contains("attachment"));
}

TEST_F(SaveWorkorderPageTest, anUnreadableAttachmentKeepsThePreviousOne)
{
    auto page = open();
    WorkorderAttachmentDraft file {QStringLiteral("a.txt"), 1, QByteArray("YQ==")};
    // Captured by reference, so setting it later changes the behaviour of the chooser the page
    // already holds.
    bool failNow = false;
    SaveWorkorderPage::Choosers choosers;
    choosers.attachment = [&](QWidget*) -> QCoro::Task<std::optional<WorkorderAttachmentDraft>> {
        if (failNow) {
            // An exception thrown in a coroutine is kept in its task and rethrown where the task
            // is awaited. The page has to catch it there, and it puts the message into the toast.
            throw WorkorderAttachmentReadError("Permission denied");
        }
        co_return WorkorderAttachmentDraft(file);
    };
    page->setChoosers(choosers);
    // The first pick succeeds, so there is an attachment for the failed one to leave in place.
    runTask(page->chooseAttachment());
    failNow = true;
    runTask(page->chooseAttachment());
    ASSERT_TRUE(page->attachment());
    EXPECT_EQ(page->attachment()->fileName, QStringLiteral("a.txt"));
    EXPECT_TRUE(toastTexts(page.get()).contains(QStringLiteral("Failed to read the attachment: Permission denied")));
}

TEST_F(SaveWorkorderPageTest, editSendsOnlyTheChangedFields)
{
    WorkorderSaveDraft draft;
    draft.title = QStringLiteral("Pump");
    draft.description = QStringLiteral("Noise");
    draft.workorderType = QStringLiteral("GENERAL");
    draft.refs = {ref(QStringLiteral("DEVICE"), QStringLiteral("d1"), QStringLiteral("M4"))};
    // The draft is also the baseline that changes are measured against. The blanks around the id
    // are trimmed before it is sent, as the check for "WO-S001" shows.
    auto page = open(QStringLiteral(" WO-S001 "), draft);
    ASSERT_TRUE(page->editMode());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Save"));
    // A language switch re-translates the open page.
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Сохранить"));
    useEnglish();
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("Save"));
    EXPECT_FALSE(page->attachment());
    // These controls do not exist in edit mode. The draft does list a device, so the lack of a
    // remove button is not the effect of an empty list.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("addRelation")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("chooseAttachment")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("removeRelation")), nullptr);

    // Trailing blanks are no change.
    page->titleBox()->setText(QStringLiteral("Pump  "));
    runTask(page->submit());
    EXPECT_EQ(operationCount(kUpdate), 0);
    EXPECT_TRUE(toastTexts(page.get()).contains(QStringLiteral("No changes detected")));

    page->setWorkorderType(QStringLiteral("INSTALLATION_DEBUGGING"));
    runTask(page->submit());
    EXPECT_EQ(saved, 1);
    const Json sent = lastOperationBody(kUpdate);
    EXPECT_EQ(sent["id"], "WO-S001");
    // The title box still holds "Pump  " at this point, yet only the type is sent: the comparison
    // with the draft works on trimmed text, field by field.
    EXPECT_EQ(sent["data"], Json({{"workorderType", "INSTALLATION_DEBUGGING"}}));
    EXPECT_TRUE(toastTexts(page.get()).contains(QStringLiteral("Saved successfully")));
}

TEST_F(SaveWorkorderPageTest, anEditThePlatformRefusesShowsFailed)
{
    WorkorderSaveDraft draft;
    draft.title = QStringLiteral("Pump");
    draft.description = QStringLiteral("Noise");
    auto page = open(QStringLiteral("WO-GONE"), draft);
    page->descriptionBox()->setPlainText(QStringLiteral("Louder noise"));
    runTask(page->submit());
    // The request did go out, unlike the edit without changes, so the failure toast comes from the
    // platform's answer.
    EXPECT_EQ(operationCount(kUpdate), 1);
    // The draft names no work-order type, and its absence is not taken for a change: the
    // description is sent alone.
    EXPECT_EQ(lastOperationBody(kUpdate)["data"], Json({{"description", "Louder noise"}}));
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(toastTexts(page.get()).contains(QStringLiteral("Failed")));
    EXPECT_TRUE(page->submitButton()->isEnabled());
    EXPECT_EQ(page->descriptionBox()->toPlainText(), QStringLiteral("Louder noise"));
}

// ---------------------------------------------------------------------------------------
// Attachment picker

namespace {

// What the file dialog answers: the path, or none (cancelled) for an empty one.
QCoro::Task<std::optional<QString>> answerOfDialog(QString path)
{
    // The path is a by-value parameter and so lives in the coroutine frame, independent of the
    // caller's string.
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return path;
}

// Runs the real picker with the file dialog replaced. The dialog is a replaceable function shared
// by the whole process, so the fixture remembers the one it found and puts it back afterwards.
class AttachmentPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        useEnglish();
        saved = workorderFileChooser();
        page.resize(400, 400);
        page.show();
    }
    void TearDown() override { workorderFileChooser() = saved; }

    // A file of `size` bytes (sparse: only its length is written).
    QString file(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }

    // The path is captured by copy because the replacement stays installed after this call
    // returns. The long time limit leaves room for reading and encoding a file at the size limit.
    std::optional<WorkorderAttachmentDraft> pick(const QString& path)
    {
        workorderFileChooser() = [path](QWidget*) { return answerOfDialog(path); };
        return runTask(pickWorkorderAttachment(&page), std::chrono::seconds(60));
    }

    QTemporaryDir dir;
    WorkorderFileChooser saved;
    QWidget page;
};

} // namespace

TEST_F(AttachmentPickerTest, typeAndSizeRules)
{
    struct Case {
        const char* name;
        qint64 size;
        bool accepted;
        const char* warning; // nullptr: none
    };
    // The cases fix the edges of both rules. Upper-case "PDF" is accepted, a name without an
    // extension is not, and only the last suffix counts, so "archive.pdf.zip" is judged as a zip.
    // An empty file is accepted. The size limit is inclusive: exactly the maximum passes and one
    // byte more is refused.
    const Case cases[] = {
        {"report.PDF", 10, true, nullptr},
        {"clip.mkv", 0, true, nullptr},
        {"sheet.csv", 3, true, nullptr},
        {"README", 10, false, "This attachment type is not supported"},
        {"tool.exe", 10, false, "This attachment type is not supported"},
        {"archive.pdf.zip", 10, false, "This attachment type is not supported"},
        {"limit.mp4", kWorkorderAttachmentMaxBytes, true, nullptr},
        {"over.mp4", kWorkorderAttachmentMaxBytes + 1, false, "Attachment cannot exceed 200MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts of the previous case would be counted again, so they are deleted at once and not
        // left to a deferred deletion.
        for (KitToast* t : page.findChildren<KitToast*>()) {
            delete t;
        }
        const auto draft = pick(file(QString::fromLatin1(c.name), c.size));
        EXPECT_EQ(draft.has_value(), c.accepted);
        if (draft) {
            EXPECT_EQ(draft->fileName, QString::fromLatin1(c.name));
            EXPECT_EQ(draft->size, c.size);
            // Base64 turns each started group of 3 bytes into 4 characters, so the division has to
            // round up before the multiplication. 10 bytes give 12 / 3 * 4 = 16, 3 bytes give 4,
            // and 0 bytes give 0.
            EXPECT_EQ(draft->contentBase64.size(), (c.size + 2) / 3 * 4);
        }
        const QStringList toasts = toastTexts(&page);
        if (c.warning) {
            EXPECT_TRUE(toasts.contains(QString::fromLatin1(c.warning))) << toasts.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
        }
        QFile::remove(dir.filePath(QString::fromLatin1(c.name)));
    }
}

TEST_F(AttachmentPickerTest, cancelGivesNoneSilentlyAndAnUnreadableFileThrows)
{
    EXPECT_FALSE(pick(QString()));
    EXPECT_TRUE(toastTexts(&page).isEmpty());

    // A directory with an accepted extension passes the type rule and then cannot be read as a
    // file. This fails without depending on file permissions, which some accounts override.
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    EXPECT_THROW(pick(dir.filePath(QStringLiteral("folder.pdf"))), WorkorderAttachmentReadError);
}

TEST_F(AttachmentPickerTest, theBase64TextIsTheWholeFilesAcrossReadPieces)
{
    // Pieces encoded one by one join into correct base64 only if each piece but the last is a
    // multiple of 3 bytes; otherwise padding lands in the middle. The sizes cover a single byte,
    // an exact 3 MiB, and remainders of one and two bytes, which end in "==" and "=".
    for (const qint64 size :
        {qint64(1), qint64(3 * 1024 * 1024), qint64(3 * 1024 * 1024 + 1), qint64(6 * 1024 * 1024 + 2)}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i) {
            // The values run 7, 138, 18 and so on, and repeat only after 251 bytes. 3 MiB is not a
            // multiple of 251, so a piece that was repeated or swapped at that distance would
            // change the text.
            bytes[i] = char((i * 131 + 7) % 251);
        }
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out the buffered bytes, so the reader below sees the whole file.
        f.close();
        const WorkorderAttachmentDraft draft = readWorkorderAttachmentFile(path);
        EXPECT_EQ(draft.size, size);
        EXPECT_EQ(draft.contentBase64, bytes.toBase64()) << size;
    }
}

// ---------------------------------------------------------------------------------------
// Reference sheet

TEST(WorkorderRefSelectorSheetTest, typingLoadsOnceAfterThePauseAndAStaleReplyIsDropped)
{
    useEnglish();
    QStringList searches;
    // Replies: the search text as the only candidate, after a delay that the search
    // text sets ("slow" answers late).
    WorkorderRefLoader loader = [&](QString, std::optional<QString>, QString search,
                                    QStringList) -> QCoro::Task<std::vector<WorkorderRefSelection>> {
        // Recorded before the delay, so `searches` grows when a load starts, while loading() ends
        // only with the reply. The waits below use this difference to act while a load is still
        // running.
        searches << search;
        QCoro::Task<> waiting = sleepAtLeast(search == QLatin1String("slow") ? 600 : 10);
        co_await std::move(waiting);
        if (search == QLatin1String("boom")) {
            throw std::runtime_error("offline");
        }
        co_return std::vector<WorkorderRefSelection> {ref(QStringLiteral("DEVICE"), search, search)};
    };
    QWidget window;
    window.resize(500, 600);
    // The window owns the sheet. It is declared after `searches` and the loader, so it is
    // destroyed first and the sheet goes before the things its loader refers to.
    auto* sheet = new WorkorderRefSelectorSheet(loader, QStringLiteral("DEVICE"), std::nullopt, {}, &window);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
    // Opening the sheet loads once with an empty search, before anything is typed.
    EXPECT_EQ(searches, QStringList({QString()}));

    // Three keystrokes quickly: one load, 320 ms after the last.
    sheet->searchBox()->setText(QStringLiteral("s"));
    sheet->searchBox()->setText(QStringLiteral("sl"));
    sheet->searchBox()->setText(QStringLiteral("slow"));
    // Waits only for the load to start, so "slow" is still on its way when the next text is typed.
    // A load for "s" or "sl" would have shown up as the last search here.
    ASSERT_TRUE(waitUntil([&] { return searches.size() == 2; }));
    EXPECT_EQ(searches.last(), QStringLiteral("slow"));
    // A newer search overtakes the slow one, which must not replace its list.
    sheet->searchBox()->setText(QStringLiteral(" fast "));
    ASSERT_TRUE(waitUntil([&] { return searches.size() == 3 && !sheet->loading(); }));
    EXPECT_EQ(searches.last(), QStringLiteral("fast"));
    // The condition is never true, so this simply lets 800 ms pass. The slow reply takes 600 ms
    // and has therefore arrived by the time the list is checked.
    testsupport::waitUntil([] { return false; }, std::chrono::milliseconds(800));
    ASSERT_EQ(sheet->candidates().size(), 1u);
    EXPECT_EQ(sheet->candidates().front().id, QStringLiteral("fast"));

    // A failed load keeps the list and says so.
    sheet->searchBox()->setText(QStringLiteral("boom"));
    ASSERT_TRUE(waitUntil([&] { return searches.size() == 4 && !sheet->loading(); }));
    // The one candidate is still the one "fast" had loaded; the failure also ends the loading
    // state, which the wait above relies on.
    ASSERT_EQ(sheet->candidates().size(), 1u);
    EXPECT_TRUE(toastTexts(&window).contains(QStringLiteral("Failed to load options")));
}

// The sheet shown now (a closed one may wait for its deferred deletion).
KitBottomSheet* shownSheet(QWidget& window)
{
    for (KitBottomSheet* sheet : window.findChildren<KitBottomSheet*>()) {
        if (sheet->isVisible()) {
            return sheet;
        }
    }
    return nullptr;
}

TEST(WorkorderSheetsTest, theSheetsAnswerTheChosenRowAndNothingWhenClosed)
{
    useEnglish();
    QWidget window;
    window.resize(500, 700);
    window.show();

    // The entity-type sheet: a tap on a row answers its code; closing answers nothing.
    auto choosing = chooseWorkorderEntityType(&window);
    QWidget* pointRow = nullptr;
    // Rows carry their entity code as object name. The assignment inside the condition leaves the
    // row that was found in `pointRow` for the steps below.
    ASSERT_TRUE(waitUntil([&] { return (pointRow = window.findChild<QWidget*>(QStringLiteral("POINT"))) != nullptr; }));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("USER")), nullptr) << "users are not offered";
    const QPointF centre(pointRow->width() / 2.0, pointRow->height() / 2.0);
    // The row answers to the release alone, so no press is sent. On a release the left button is
    // the one that changed, and none is still held down.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, pointRow->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(pointRow, &release);
    EXPECT_EQ(runTask(std::move(choosing)), std::optional<QString>(QStringLiteral("POINT")));
    // The next step looks for a visible sheet and could pick up this one if it had not finished
    // closing.
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window) == nullptr; }));

    auto closing = chooseWorkorderEntityType(&window);
    KitBottomSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(window)) != nullptr; }));
    // Closing has to complete the waiting task with no value; a task left suspended would keep
    // runTask waiting.
    sheet->dismiss();
    EXPECT_EQ(runTask(std::move(closing)), std::nullopt);

    // The reference sheet answers the chosen candidate, in the loader's order.
    WorkorderRefLoader loader
        = [](QString, std::optional<QString>, QString, QStringList) -> QCoro::Task<std::vector<WorkorderRefSelection>> {
        co_return std::vector<WorkorderRefSelection> {
            ref(QStringLiteral("DEVICE"), QStringLiteral("d1"), QStringLiteral("M4")),
            ref(QStringLiteral("DEVICE"), QStringLiteral("d2"), QStringLiteral("M5"))};
    };
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window) == nullptr; }));
    auto selecting = selectWorkorderRef(&window, loader, QStringLiteral("DEVICE"), std::nullopt, {});
    WorkorderRefSelectorSheet* selector = nullptr;
    // Waits for the candidates as well as the sheet, since a row can be chosen only once the
    // loader has answered.
    ASSERT_TRUE(waitUntil([&] {
        KitBottomSheet* shown = shownSheet(window);
        selector = shown ? shown->findChild<WorkorderRefSelectorSheet*>() : nullptr;
        return selector && !selector->loading();
    }));
    // The index counts from zero, so 1 is the second candidate, d2.
    selector->choose(1);
    const auto chosen = runTask(std::move(selecting));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, QStringLiteral("d2"));
}

// The choice sheets of the editor (entity type, work-order type) in the page of the
// smallest window and of a large one: the title whole, no row squeezed, every row inside
// the sheet or brought into it by scrolling. The entity-type sheet once opened measured
// empty: a strip with half its title and none of its rows.
TEST(WorkorderSheetsTest, theChoiceSheetsShowEveryRowWhole)
{
    struct Sheet {
        const char* name;
        // Opens the sheet; a chooser's answer is left in `pending`.
        std::function<void(QWidget&, std::optional<QCoro::Task<std::optional<QString>>>&)> open;
        // Object names of the expected rows. When empty, all the cells found in the scroll area
        // are taken instead.
        QStringList rows;
    };
    const std::vector<Sheet> sheets {
        {"entity type", [](QWidget& w, auto& pending) { pending.emplace(chooseWorkorderEntityType(&w)); },
            {QStringLiteral("PROJECT"), QStringLiteral("POINT"), QStringLiteral("ALARM"), QStringLiteral("DEVICE")}},
        {"work-order type",
            [](QWidget& w, auto&) {
                // The cell belongs to the window and goes with it. Its sheet hands back no task,
                // so `pending` stays empty for this kind.
                auto* cell = new WorkorderTypeCell(QStringLiteral("GENERAL"), {}, &w);
                cell->openSheet();
            },
            {}},
    };
    // Two languages, two sheets and two window sizes make eight runs, each with a window of its
    // own. The text in `where` names the run in a failure message.
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        for (const Sheet& kind : sheets) {
            for (const QSize size : {QSize(500, 288), QSize(1140, 868)}) {
                const std::string where = std::string(kind.name) + " at " + std::to_string(size.width()) + "x"
                    + std::to_string(size.height()) + " in " + languageLocaleTag(language).toStdString();
                QWidget window;
                window.resize(size);
                window.show();
                std::optional<QCoro::Task<std::optional<QString>>> pending;
                kind.open(window, pending);
                KitBottomSheet* sheet = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(window)) != nullptr; })) << where;
                QWidget* panel = sheet->panel();
                EXPECT_TRUE(window.rect().contains(panel->geometry())) << where;
                auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("sheetRows"));
                ASSERT_NE(scroll, nullptr) << where;
                std::vector<QWidget*> rows;
                for (const QString& name : kind.rows) {
                    // A name that is not found adds a null pointer, so the count of four alone
                    // does not prove the rows exist. The null check in the loop below does.
                    rows.push_back(scroll->widget()->findChild<QWidget*>(name));
                }
                if (kind.rows.isEmpty()) {
                    for (QWidget* cell : scroll->widget()->findChildren<KitCell*>()) {
                        rows.push_back(cell);
                    }
                }
                ASSERT_EQ(rows.size(), 4u) << where;
                // Both rectangles are put into the coordinates of `area`, whose own corner is then
                // (0, 0). mapTo needs `area` to be an ancestor of the widget.
                const auto inside = [](QWidget* w, QWidget* area) {
                    return QRect(QPoint(0, 0), area->size()).contains(QRect(w->mapTo(area, QPoint(0, 0)), w->size()));
                };
                EXPECT_TRUE(inside(sheet->titleLabel(), panel)) << where;
                for (QWidget* row : rows) {
                    ASSERT_NE(row, nullptr) << where;
                    EXPECT_GE(row->height(), row->minimumSizeHint().height()) << where;
                    // Scrolls only as far as the row needs, with no margin. In the small window
                    // this can push another row out of view, so each row is checked right after
                    // its own scroll.
                    scroll->ensureWidgetVisible(row, 0, 0);
                    EXPECT_TRUE(inside(row, scroll->viewport())) << where;
                    EXPECT_TRUE(inside(row, panel)) << where;
                }
                // Only the 1140x868 window is this tall. There the content has to fit completely,
                // which a scroll range of zero shows.
                if (size.height() > 800) {
                    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "no scrolling in a tall window: " << where;
                }
                sheet->dismiss();
                // The entity-type chooser still waits for an answer here. It is run to its end
                // while the window exists, and a dismissed sheet gives no value.
                if (pending) {
                    EXPECT_EQ(runTask(std::move(*pending)), std::nullopt);
                }
            }
        }
    }
    // The language is shared by the whole process, so the last one of the loop would otherwise
    // stay in force.
    useEnglish();
}

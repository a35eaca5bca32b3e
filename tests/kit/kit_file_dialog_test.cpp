// Choosing a file: each way a user picks one hands back its path, after the dialog has
// closed; cancelling or losing the page gives none.
#include "kit/kit_file_dialog.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using testsupport::waitUntil;

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the global namespace
// beside QString and not in the unnamed one below. It makes a failed path comparison readable.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs the helper over a shown page and keeps what it gave.
class KitFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The widget dialog on every platform, so that the test can drive it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // file being there.
        ASSERT_TRUE(dir.isValid());
        plan = dir.filePath(QStringLiteral("plan.png"));
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The dialog filters by file name, so the .png ending is what counts and the content need
        // not be an image.
        file.write("not really a picture");
        file.close();
        page = std::make_unique<QWidget>();
        page->resize(900, 700);
        page->show();
    }

    // The attribute belongs to the whole application and would otherwise carry over into later
    // tests.
    void TearDown() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); }

    // Static, with its parameters taken by value, so the coroutine holds its own copies and its
    // share of the result while it is suspended, whatever happens to the fixture's members. The
    // outer optional says whether an answer came; the inner one is the answer, empty when no file
    // was chosen.
    static QCoro::Task<> choose(
        QWidget* parent, KitOpenFileRequest request, std::shared_ptr<std::optional<std::optional<QString>>> result)
    {
        QCoro::Task<std::optional<QString>> choosing = kitChooseOpenFile(parent, std::move(request));
        const std::optional<QString> chosen = co_await std::move(choosing);
        // Fills the outer optional even when chosen is empty, which is how a cancelled dialog
        // counts as answered.
        result->emplace(chosen);
    }

    // Opens the dialog and gives it once it shows.
    QFileDialog* open()
    {
        // A new holder for each dialog, so an earlier answer cannot satisfy the wait for this one.
        result = std::make_shared<std::optional<std::optional<QString>>>();
        // A QCoro task starts at once and goes on after its Task object is destroyed, so leaving
        // this function does not cancel the choice.
        QCoro::Task<> running = choose(page.get(),
            KitOpenFileRequest {QStringLiteral("Floor plan"), dir.path(), QStringLiteral("Images (*.png *.jpg)")},
            result);
        Q_UNUSED(running);
        QFileDialog* dialog = nullptr;
        // The dialog is looked for among the page's children. If none shows in time, this records
        // a failure and null is returned, which callers must check.
        EXPECT_TRUE(waitUntil([&] {
            for (QFileDialog* shown : page->findChildren<QFileDialog*>()) {
                if (shown->isVisible()) {
                    dialog = shown;
                }
            }
            return dialog != nullptr;
        }));
        return dialog;
    }

    bool answered()
    {
        // Waits for the outer optional only, so it is true for a cancelled choice as well as for a
        // path.
        return waitUntil([&] { return result->has_value(); }, std::chrono::seconds(20));
    }

    QTemporaryDir dir;
    QString plan;
    std::unique_ptr<QWidget> page;
    std::shared_ptr<std::optional<std::optional<QString>>> result;
};

} // namespace

TEST_F(KitFileDialogTest, EachWayOfChoosingGivesThePathOnceTheDialogHasClosed)
{
    const struct {
        const char* name;
        std::function<void(QFileDialog*, const QString& path)> choose;
    } ways[] = {
        {"typing the path and pressing Enter",
            [](QFileDialog* dialog, const QString& path) {
                // The object names used by these ways are those of Qt's own widget dialog, which
                // is why SetUp turns native dialogs off.
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // A fatal assertion inside the lambda leaves only the lambda. The test then goes
                // on to answered(), which fails because nothing was chosen.
                ASSERT_NE(edit, nullptr);
                // As a user would: in the active dialog, with the cursor in the field.
                QApplication::setActiveWindow(dialog);
                edit->setFocus();
                ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
                QTest::keyClicks(edit, path);
                // Keys go to the completion list when it shows, as they do for a user.
                QWidget* popup = QApplication::activePopupWidget();
                QTest::keyClick(popup ? popup : edit, Qt::Key_Return);
            }},
        {"typing the path and clicking Open",
            [](QFileDialog* dialog, const QString& path) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_NE(edit, nullptr);
                ASSERT_NE(buttons, nullptr);
                edit->setText(path);
                QPushButton* openButton = buttons->button(QDialogButtonBox::Open);
                ASSERT_NE(openButton, nullptr);
                // The button follows the text in the field, and a click on a disabled button would
                // do nothing.
                ASSERT_TRUE(waitUntil([&] { return openButton->isEnabled(); }));
                QTest::mouseClick(openButton, Qt::LeftButton);
            }},
        {"double-clicking the file",
            [](QFileDialog* dialog, const QString& path) {
                auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                ASSERT_NE(list, nullptr);
                const QString name = QFileInfo(path).fileName();
                QModelIndex item;
                // The folder is read in the background.
                ASSERT_TRUE(waitUntil([&] {
                    const QAbstractItemModel* model = list->model();
                    for (int row = 0; model && row < model->rowCount(list->rootIndex()); ++row) {
                        const QModelIndex index = model->index(row, 0, list->rootIndex());
                        if (index.data().toString() == name) {
                            item = index;
                            // A row can exist in the model before the view has laid it out. Its
                            // rectangle is empty until then and would give no point to click.
                            return !list->visualRect(index).isEmpty();
                        }
                    }
                    return false;
                }));
                // visualRect is in viewport coordinates, so the clicks below go to the viewport
                // and not to the list itself.
                const QPoint at = list->visualRect(item).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QFileDialog* dialog = open();
        ASSERT_NE(dialog, nullptr);
        // Turns null when the dialog is destroyed, which lets the last check see the deletion
        // without touching a dangling pointer.
        QPointer<QFileDialog> shown(dialog);
        // From the event loop, as the input of a user comes.
        QTimer::singleShot(0, dialog, [&way, dialog, this] { way.choose(dialog, plan); });
        ASSERT_TRUE(answered());
        // The first star goes through the shared pointer and the second through the outer
        // optional, leaving the path itself to compare.
        EXPECT_EQ(**result, std::optional<QString>(plan));
        EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "the dialog is deleted after its answer";
    }
}

TEST_F(KitFileDialogTest, CancellingOrLosingThePageGivesNone)
{
    QFileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(answered());
    EXPECT_EQ(**result, std::optional<QString>());

    ASSERT_NE(open(), nullptr);
    // Destroying the page destroys the dialog as its child, without accept or reject. The waiting
    // coroutine must still resume and answer with none.
    page.reset();
    ASSERT_TRUE(answered());
    EXPECT_EQ(**result, std::optional<QString>());
}

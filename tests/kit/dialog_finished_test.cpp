// Waiting for a dialog: its result when it finishes, none when it goes away first.
#include "kit/dialog_finished.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

TEST(DialogFinishedTest, TheResultOfAFinishedDialogAndNoneForOneThatWentAway)
{
    auto* accepted = new QDialog();
    QTimer::singleShot(0, accepted, [accepted] { accepted->done(QDialog::Accepted); });
    EXPECT_EQ(runTask(dialogFinished(accepted)), std::optional<int>(QDialog::Accepted));
    delete accepted;

    auto* deleted = new QDialog();
    QTimer::singleShot(0, deleted, [deleted] { delete deleted; });
    EXPECT_EQ(runTask(dialogFinished(deleted)), std::nullopt);

    EXPECT_EQ(runTask(dialogFinished(nullptr), 0ms), std::nullopt);
}

} // namespace

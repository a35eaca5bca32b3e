// The kit's widgets: texts and style come from KitResources and follow its changes.
#include "kit/flow_layout.h"
#include "kit/kit_badge.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_calendar.h"
#include "kit/kit_cell.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_fit_scroll_area.h"
#include "kit/kit_modal_scrim.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_snack_bar.h"
#include "kit/kit_switch.h"
#include "kit/kit_tabs.h"
#include "kit/kit_tag.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "kit/markdown_view.h"
#include "kit/popup_wrap.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Sets the texts that differ and leaves the other fields at the defaults of KitTexts.
KitTexts russian()
{
    KitTexts t;
    t.cancel = QStringLiteral("Отмена");
    t.confirm = QStringLiteral("ОК");
    t.switchOn = QStringLiteral("Вкл.");
    t.switchOff = QStringLiteral("Выкл.");
    t.failed = QStringLiteral("Не удалось");
    // Weekday 0 is Sunday.
    t.weekdays[0] = QStringLiteral("Вс");
    return t;
}

// Puts the kit's texts back to English after each test.
class KitWidgetsTest : public ::testing::Test {
protected:
    // KitResources is one instance for the whole program, so a provider left in place would reach
    // the tests that follow. An empty provider brings the built-in texts back.
    void TearDown() override { KitResources::instance().setTextProvider({}); }
    void useTexts(const KitTexts& texts)
    {
        // The provider keeps its own copy of the texts, because it is called after the caller's
        // argument may be gone.
        KitResources::instance().setTextProvider([texts] { return texts; });
    }
};

} // namespace

// The widgets are made while the texts are still English and stay alive over the change, so the
// second round of checks shows that existing widgets are updated, not just new ones.
TEST_F(KitWidgetsTest, dialogsAndSwitchesTakeTheirTextsAgainWhenTheyChange)
{
    QWidget window;
    window.resize(800, 600);
    // The popup lives on the stack and has the window as parent. It is declared after the window
    // so that it is destroyed first and leaves the window's children; the other way round, the
    // window would delete a stack object.
    PopupWrap popup(
        QStringLiteral("Title"), new QLabel(QStringLiteral("body")), [] {}, 450, &window);
    KitDialog* confirm = KitDialog::confirm(&window, QStringLiteral("Delete?"), QStringLiteral("Sure?"), {});
    KitSwitch toggle;
    KitCalendar calendar;
    calendar.showMonth(2025, 1);
    EXPECT_EQ(popup.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(confirm->confirmButton()->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(toggle.caption(), QStringLiteral("Off"));

    // Setting the provider is the one trigger: no widget is told to refresh before the texts are
    // read again.
    useTexts(russian());
    EXPECT_EQ(popup.cancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(popup.confirmButton()->text(), QStringLiteral("ОК"));
    EXPECT_EQ(confirm->cancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(confirm->confirmButton()->text(), QStringLiteral("ОК"));
    // The caption depends on the state as well as on the texts, so after the change the checked
    // state must give the new "on" text.
    toggle.setChecked(true);
    EXPECT_EQ(toggle.caption(), QStringLiteral("Вкл."));
    // The month shown survives the change of texts, as the year at the start of the title tells.
    EXPECT_TRUE(calendar.title().startsWith(QStringLiteral("2025")));
    confirm->close();
}

// Confirm runs the callback and leaves the popup open, so the caller decides when to close it;
// Cancel closes it. A popup made with a null action has no buttons.
TEST_F(KitWidgetsTest, popupConfirmRunsOnlyTheCallersAction)
{
    QWidget window;
    int confirmed = 0;
    PopupWrap withButtons(
        QStringLiteral("T"), new QLabel(), [&confirmed] { ++confirmed; }, 450, &window);
    withButtons.show();
    withButtons.confirmButton()->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(withButtons.isVisible()) << "Confirm does not close by itself";
    withButtons.cancelButton()->click();
    EXPECT_FALSE(withButtons.isVisible());

    PopupWrap plain(QStringLiteral("T"), new QLabel(), nullptr, 450, &window);
    EXPECT_FALSE(plain.hasButtons());
}

// The optional tells "no answer yet" from "answered no", which a plain bool starting as false
// could not.
TEST_F(KitWidgetsTest, confirmationReportsTheAnswer)
{
    QWidget window;
    std::optional<bool> answer;
    KitDialog* d = KitDialog::confirm(&window, QStringLiteral("T"), QStringLiteral("M"), [&](bool ok) { answer = ok; });
    d->confirmButton()->click();
    EXPECT_EQ(answer, std::optional<bool>(true));
    // Cleared so that the second check cannot pass on the answer of the first dialog.
    answer.reset();
    d = KitDialog::confirm(&window, QStringLiteral("T"), QStringLiteral("M"), [&](bool ok) { answer = ok; });
    d->cancelButton()->click();
    EXPECT_EQ(answer, std::optional<bool>(false));
}

// A new toast takes the place of the one before it, and snack bars do the same among themselves.
// Both go on the window that holds the given widget, not on that widget.
TEST_F(KitWidgetsTest, toastsAndSnackBarsReplaceEachOtherAndExpire)
{
    QWidget window;
    window.resize(600, 400);
    QLabel inner(&window);
    KitToast::showSuccess(&inner);
    KitToast* failure = KitToast::showFailure(&inner);
    EXPECT_EQ(failure->text(), QStringLiteral("Failed"));
    EXPECT_EQ(failure->parentWidget(), &window);
    // A text given by the caller is shown in place of the general "Failed".
    EXPECT_EQ(KitToast::showFailure(&inner, QStringLiteral("disk full"))->text(), QStringLiteral("disk full"));
    // Replaced toasts may be deleted only once the event loop runs, so the children are counted
    // after it.
    testsupport::spinEventLoop();
    EXPECT_EQ(window.findChildren<KitToast*>().size(), 1);

    KitSnackBar::show(&inner, QStringLiteral("one"));
    KitSnackBar* two = KitSnackBar::show(&inner, QStringLiteral("two"));
    testsupport::spinEventLoop();
    ASSERT_EQ(window.findChildren<KitSnackBar*>().size(), 1);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a window 400
    // high the bar ends at row 383 and leaves 16 rows free below it.
    EXPECT_EQ(two->geometry().bottom(), window.height() - 16 - 1);
    // Toasts leave by themselves. The wait polls up to five seconds and ends as soon as none is
    // left.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return window.findChildren<KitToast*>().isEmpty(); }, std::chrono::seconds(5)));
}

TEST_F(KitWidgetsTest, aToastRaisedUnderAnOpenDialogShowsOverThatDialog)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QLabel page(&window);
    QDialog dialog(&window);
    // Smaller than the window, so a toast sized for the window could stick out of the dialog; the
    // check on its geometry below rules that out.
    dialog.resize(340, 220);
    // open() returns at once, unlike exec(), so the test can go on while the dialog is up.
    dialog.open();
    testsupport::spinEventLoop();

    // Raised from the page behind the dialog (as the scan dialog's check does).
    KitToast* toast = KitToast::show(&page, QStringLiteral("Please select at least one scanning method"));
    ASSERT_NE(toast, nullptr);
    // The toast was asked for on the page, yet its parent is the open dialog; on the window it
    // would lie behind the dialog.
    EXPECT_EQ(toast->parentWidget(), &dialog);
    EXPECT_TRUE(dialog.rect().contains(toast->geometry()));
    EXPECT_TRUE(toast->isVisible());

    // A toast still showing when its dialog closes moves to the window.
    QPointer<KitToast> moved = toast;
    dialog.close();
    // The pointer turns null if the toast is deleted together with its dialog, so this is checked
    // before it is used.
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(moved->parentWidget(), &window);
    EXPECT_TRUE(moved->isVisible());

    // Once the dialog is closed, toasts show on the window again, one at a time.
    KitToast* after = KitToast::show(&page, QStringLiteral("Saved"));
    EXPECT_EQ(after->parentWidget(), &window);
    testsupport::spinEventLoop();
    // The toast that moved here from the dialog counts too: "Saved" has replaced it.
    EXPECT_EQ(window.findChildren<KitToast*>().size(), 1);
}

// Covers two ways a dialog can be destroyed with a toast on it. When the whole window goes, the
// toast goes too; when just the page goes, the toast moves to the window and stays visible.
TEST_F(KitWidgetsTest, aToastOverADialogGoesQuietlyWhenItsPageOrWindowIsDeleted)
{
    for (const bool wholeWindow : {true, false}) {
        // Held by a unique_ptr so that the test can destroy the window halfway through, with the
        // dialog and toast still up.
        auto window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        auto* page = new QLabel(window.get());
        KitDialog* dialog = KitDialog::confirm(page, QStringLiteral("Update?"), QStringLiteral("Sure?"), {});
        // The toast is placed over a dialog that is showing, so the test waits for that before
        // raising it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
        QPointer<KitToast> toast = KitToast::show(page, QStringLiteral("Checking"));
        ASSERT_FALSE(toast.isNull());
        ASSERT_EQ(toast->parentWidget(), dialog);
        // The dialog hides inside its own destructor, under the page's or the window's.
        if (wholeWindow) {
            window.reset();
            EXPECT_TRUE(toast.isNull()) << "gone with its dialog";
        } else {
            // A deleted widget removes itself from its parent, so the window does not delete the
            // page again at the end of the round.
            delete page;
            ASSERT_FALSE(toast.isNull()) << "the window is still there";
            EXPECT_EQ(toast->parentWidget(), window.get());
            EXPECT_TRUE(toast->isVisible());
        }
    }
}

TEST_F(KitWidgetsTest, toastsKeepTextsThatFitOnOneLineAndBreakLongerOnesBetweenWords)
{
    QWidget window;
    window.resize(640, 320);
    window.show();
    // One short text, one of middle length, one long with spaces and one in Chinese, where spaces
    // are few and the pieces between them are long.
    const QStringList texts {QStringLiteral("Saved"), QStringLiteral("Please select at least one scanning method"),
        QStringLiteral("Идентификатор устройства не может содержать символы / \\ : и управляющие символы"),
        QStringLiteral("设备ID不能包含 / \\ : 或控制字符，也不能是 . 或 ..")};
    for (const QString& text : texts) {
        KitToast* toast = KitToast::show(&window, text);
        testsupport::spinEventLoop(std::chrono::milliseconds(5));
        const QFontMetrics fm(toast->font());
        // The widest piece between spaces is the least room the label may have; with less, a word
        // would be cut in two.
        int widestWord = 0;
        for (const QString& word : text.split(u' ')) {
            widestWord = std::max(widestWord, fm.horizontalAdvance(word));
        }
        // The room the label lays its text out in (its padding is outside it).
        const int room = toast->contentsRect().width();
        EXPECT_GE(room, widestWord) << text.toStdString();
        // A natural width of 100000 asks kitToastTextWidth for the widest room this window allows.
        // A text shorter than that must get its full one-line width, and a longer one must get at
        // least that limit before it wraps.
        EXPECT_GE(room, std::min(fm.horizontalAdvance(text), kitToastTextWidth(100000, window.width())))
            << text.toStdString();
        // In the 640-pixel window the toast, padding included, is at most 608 wide.
        EXPECT_LE(toast->width(), window.width() - 32) << text.toStdString();
    }
}

TEST_F(KitWidgetsTest, theCalendarKeepsItsWeekdayRowRightAboveTheDaysWhenMadeTall)
{
    KitCalendar calendar;
    calendar.setSelectedDate(QDate(2025, 6, 18));
    // Far taller than a month needs, so a layout that shares out the spare height would pull the
    // weekday row and the days apart.
    calendar.resize(360, 900);
    calendar.show();
    testsupport::spinEventLoop();
    QLabel* sunday = nullptr;
    for (QLabel* label : calendar.findChildren<QLabel*>()) {
        // The label is found by its English text, so this test counts on the built-in texts being
        // in place.
        if (label->text() == QLatin1String("Sun")) {
            sunday = label;
        }
    }
    ASSERT_NE(sunday, nullptr);
    // Starts at the calendar's full height and takes the smallest top of the push buttons. Each
    // QPushButton counts as a day here, so one added above the weekday row would fail the check
    // below.
    int firstDayTop = calendar.height();
    for (QPushButton* day : calendar.findChildren<QPushButton*>()) {
        firstDayTop = std::min(firstDayTop, day->geometry().top());
    }
    EXPECT_GE(firstDayTop, sunday->geometry().bottom());
    EXPECT_LE(firstDayTop - sunday->geometry().bottom(), 8);
    // The gap alone is not enough: a label stretched down to the days would pass it with its text
    // far above them. Its height is therefore held to two lines.
    EXPECT_LE(sunday->height(), 2 * sunday->fontMetrics().height());
}

TEST_F(KitWidgetsTest, aTitledSheetIsAtMost450WideWithItsTextOverTheWholeWidth)
{
    QWidget window;
    window.resize(1400, 900);
    window.show();
    auto* text = new QLabel(QStringLiteral("Data export is not available yet; records stay on the device until they "
                                           "are synchronised and exported from this panel."));
    // Wrapping makes the label's height depend on its width, which the height check below relies
    // on.
    text->setWordWrap(true);
    KitBottomSheet* sheet = KitBottomSheet::open(&window, text, QStringLiteral("Export"));
    testsupport::spinEventLoop();
    const QRect panel = sheet->panel()->geometry();
    EXPECT_EQ(panel.width(), KitBottomSheet::kMaxWidth);
    // Centred: a panel 450 wide in a window 1400 wide covers columns 475 to 924, and both centres
    // come out as 699.
    EXPECT_EQ(panel.center().x(), window.rect().center().x());
    EXPECT_EQ(panel.bottom(), window.height() - 1);
    EXPECT_EQ(text->width(), panel.width()) << "the content is not squeezed to its own guess";
    // At its final width the label has the height its wrapped text needs, so no line is cut off.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    ASSERT_NE(sheet->titleLabel(), nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Export"));
    QSignalSpy closed(sheet, &KitBottomSheet::closed);
    sheet->closeButton()->click();
    EXPECT_EQ(closed.count(), 1);

    // A narrow window: the sheet takes its width.
    window.resize(400, 600);
    // 400 is below the maximum width, so the panel takes all of it. With no title given there is
    // no title label, and callers must expect null.
    KitBottomSheet* narrow = KitBottomSheet::open(&window, new QLabel(QStringLiteral("x")));
    testsupport::spinEventLoop();
    EXPECT_EQ(narrow->panel()->width(), 400);
    EXPECT_EQ(narrow->titleLabel(), nullptr);
}

// A sheet over a list that arrives after it opened grows to show the whole list, up to
// its share of the window, and scrolls only beyond that.
TEST_F(KitWidgetsTest, aSheetGrowsWithItsScrollingContentUpToItsShare)
{
    QWidget window;
    window.resize(1600, 1000);
    window.show();
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->addWidget(new QLabel(QStringLiteral("Loading...")));
    auto* scroll = new KitFitScrollArea(rows);
    // The last argument is the share of the window's height the panel may take: 0.85 of 1000 is
    // 850.
    KitBottomSheet* sheet = KitBottomSheet::open(&window, scroll, QStringLiteral("Paths"), 0.85);
    testsupport::spinEventLoop();
    // The height with one short line is the base against which the growth is measured.
    const int loading = sheet->panel()->height();
    const auto addRows = [column, rows](int count) {
        for (int i = 0; i < count; ++i) {
            auto* row = new QLabel(QStringLiteral("Path %1").arg(i), rows);
            // A fixed row height keeps the sums independent of the font; the layout's spacing
            // between rows comes on top.
            row->setFixedHeight(40);
            column->addWidget(row);
        }
    };
    // New rows reach the panel's height through layout events, perhaps over several passes, so the
    // checks poll instead of looking once.
    const auto settled = [&](auto condition) { return testsupport::waitUntil(condition); };

    addRows(12); // about 12 × 46: fits in 850
    // Twelve rows of 40 are 480 without any spacing, so growth of more than 400 shows that the
    // panel followed its content.
    EXPECT_TRUE(settled([&] { return sheet->panel()->height() > loading + 400; })) << sheet->panel()->height();
    // A maximum of 0 means that nothing is left to scroll.
    EXPECT_TRUE(settled([&] { return scroll->verticalScrollBar()->maximum() == 0; })) << "every row in sight";
    EXPECT_LE(sheet->panel()->height(), 850);

    // With these there are 42 rows, at least 1680 high, which is more than the share of any window
    // size used below. From here on the panel's height is the limit itself.
    addRows(30); // far more than fits
    EXPECT_TRUE(settled([&] { return sheet->panel()->height() == 850; })) << sheet->panel()->height();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rest scrolls";

    window.resize(1600, 500);
    // The limit is worked out again when the window changes: 0.85 of 500 is 425, and 0.85 of 1200
    // is 1020.
    EXPECT_TRUE(settled([&] { return sheet->panel()->height() == 425; })) << sheet->panel()->height();
    window.resize(1600, 1200);
    EXPECT_TRUE(settled([&] { return sheet->panel()->height() == 1020; })) << "it grows with the window";
}

// A confirmation stands out from the page: a border of its own, and the window under it
// dimmed with a shadow around it; a dialog opened from it dims that dialog in turn. Once
// closed, nothing of it stays.
TEST_F(KitWidgetsTest, aModalDialogHasABorderAndDimsTheWindowUnderIt)
{
    QWidget window;
    window.resize(900, 700);
    // Gives the grabbed picture a definite background, so that single pixels can be compared.
    window.setAutoFillBackground(true);
    window.show();
    // The colour near the corner before any dialog. A grab renders the window and its child
    // widgets, so it will show the scrim but not the dialogs, which are windows of their own.
    const QRgb page = window.grab().toImage().pixel(20, 20);

    KitDialog* outer = KitDialog::confirm(&window, QStringLiteral("Delete?"), QStringLiteral("Sure?"), {});
    // The scrim may come only after confirm() has returned, so the test waits for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return KitModalScrim::scrimOf(outer) != nullptr; }));
    QWidget* scrim = KitModalScrim::scrimOf(outer);
    EXPECT_EQ(scrim->parentWidget(), &window);
    EXPECT_EQ(scrim->geometry(), window.rect());
    // At least 21 grey levels darker, so a barely visible tint does not count as dimming.
    EXPECT_LT(qGray(window.grab().toImage().pixel(20, 20)), qGray(page) - 20) << "the page is dimmed";
    window.resize(1000, 760);
    // The scrim has to follow the window, or a strip of undimmed page would show after a resize.
    EXPECT_TRUE(testsupport::waitUntil([&] { return scrim->geometry() == window.rect(); }));

    const QImage drawn = outer->grab().toImage();
    // Read at half height on the left edge, away from the corners. The pixel four columns further
    // in must already differ, which bounds the border's thickness.
    EXPECT_EQ(drawn.pixel(0, drawn.height() / 2), kitColor(KitColor::dialogBorder).rgb());
    EXPECT_NE(drawn.pixel(4, drawn.height() / 2), kitColor(KitColor::dialogBorder).rgb()) << "a thin line only";

    KitDialog* inner = KitDialog::confirm(outer, QStringLiteral("Really?"), QStringLiteral("Sure?"), {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return KitModalScrim::scrimOf(inner) != nullptr; }));
    // Takes a picture for people to look at when the variable names a folder. No check depends on
    // it.
    if (const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // What the user sees: the window with both dialogs over it where they stand.
        QImage screen = window.grab().toImage();
        QPainter p(&screen);
        for (QWidget* dialog : {static_cast<QWidget*>(outer), static_cast<QWidget*>(inner)}) {
            // Lets pending layout and painting finish before the dialog is grabbed.
            testsupport::spinEventLoop();
            p.drawPixmap(window.mapFromGlobal(dialog->frameGeometry().topLeft()), dialog->grab());
        }
        // The painter has to let go of the image before the image is saved.
        p.end();
        QDir().mkpath(dir);
        screen.save(dir + QStringLiteral("/kit_nested_dialogs.png"));
    }
    EXPECT_EQ(KitModalScrim::scrimOf(inner)->parentWidget(), outer) << "the dialog under it is dimmed";
    // Becomes null when the scrim is destroyed, which shows that it is gone and not merely hidden.
    QPointer<QWidget> innerScrim = KitModalScrim::scrimOf(inner);
    inner->reject();
    EXPECT_TRUE(testsupport::waitUntil([&] { return innerScrim.isNull(); }));
    // Scrims belong to their own dialogs: closing the inner one removes its scrim and leaves the
    // outer one's alone.
    EXPECT_NE(KitModalScrim::scrimOf(outer), nullptr) << "the window stays dimmed under the first";

    QPointer<QWidget> outerScrim = scrim;
    outer->reject();
    EXPECT_TRUE(testsupport::waitUntil([&] { return outerScrim.isNull(); }));
    // Exactly the first colour again, so no trace of either scrim is left over the page.
    EXPECT_EQ(window.grab().toImage().pixel(20, 20), page);
}

// The width is the text's own, cut to the general maximum and to the host's width less 68, and
// then raised to at least 120. For a host of 400 the cut is 332. For a host of 100 it would be 32,
// so the lower bound wins, even though that is wider than the host.
TEST(KitToastWidth, oneLineWhenItFitsElseTheWidestTheHostAllows)
{
    EXPECT_EQ(kitToastTextWidth(150, 1400), 150);
    EXPECT_EQ(kitToastTextWidth(2000, 1400), KitToast::kMaxTextWidth);
    EXPECT_EQ(kitToastTextWidth(2000, 400), 400 - 68);
    EXPECT_EQ(kitToastTextWidth(2000, 100), 120); // never narrower than a few words
}

TEST_F(KitWidgetsTest, optionPickerHandsBackTheChosenIndex)
{
    QWidget window;
    window.resize(600, 500);
    window.show();
    // -1 is no valid index, so a callback that never ran cannot look like a choice.
    int chosen = -1;
    KitBottomSheet* sheet = KitOptionPicker::pick(&window, QStringLiteral("Pick"),
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 1, [&chosen](int i) { chosen = i; });
    const auto cells = sheet->findChildren<KitCell*>();
    ASSERT_EQ(cells.size(), 3);
    // The index passed to pick() marks the current option; the cells come in the order of the
    // options.
    EXPECT_TRUE(cells[1]->isChecked());
    EXPECT_FALSE(cells[0]->isChecked());
    QSignalSpy closed(sheet, &KitBottomSheet::closed);
    // The signal is emitted directly, so this checks what follows a click, not how the mouse
    // reaches the cell. One choice both reports the index and closes the sheet.
    emit cells[2]->clicked();
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(KitWidgetsTest, badgeCountsAndTabsSwitch)
{
    QWidget host;
    host.resize(40, 40);
    KitBadge badge(&host);
    badge.setCount(7);
    EXPECT_EQ(badge.text(), QStringLiteral("7"));
    badge.setCount(120);
    EXPECT_EQ(badge.text(), QStringLiteral("99+"));
    badge.setCount(0);
    // The host is never shown, so isVisible() would be false whatever the count. isHidden() tells
    // whether the badge itself was hidden.
    EXPECT_TRUE(badge.isHidden());

    KitTabs tabs;
    tabs.addTab(QStringLiteral("One"));
    tabs.addTab(QStringLiteral("Two"));
    QSignalSpy changed(&tabs, &KitTabs::currentChanged);
    tabs.setCurrentIndex(1);
    // Of these three calls just the first emits: the second names the tab already current, and 5
    // is outside the two tabs and leaves the index at 1.
    tabs.setCurrentIndex(1);
    tabs.setCurrentIndex(5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tabs.currentIndex(), 1);
}

// The scheme decides: https and mailto reach the opener, while file and javascript give
// linkRefused and are not opened. Two of the four links end on each side.
TEST_F(KitWidgetsTest, markdownLinksOpenOnlyWebAndMailAddresses)
{
    QList<QUrl> opened;
    // The opener is shared by all views. This one records the addresses instead of starting a
    // browser.
    MarkdownView::setUrlOpener([&opened](const QUrl& u) {
        opened.append(u);
        return true;
    });
    MarkdownView view;
    QSignalSpy refused(&view, &MarkdownView::linkRefused);
    // Emitted as if the link had been clicked, so no text has to be laid out and no point found.
    emit view.anchorClicked(QUrl(QStringLiteral("https://example.invalid/terms")));
    emit view.anchorClicked(QUrl(QStringLiteral("mailto:sales@example.invalid")));
    emit view.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit view.anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(refused.count(), 2);
    // The recording opener holds a reference to the local list, so it must be replaced before the
    // test returns. Its successor opens nothing.
    MarkdownView::setUrlOpener([](const QUrl&) { return false; });
}

TEST_F(KitWidgetsTest, pagedListAsksForMoreNearItsEnd)
{
    KitPagedList list;
    list.resize(300, 200);
    list.show();
    QSignalSpy more(&list, &KitPagedList::loadMoreRequested);
    QSignalSpy refresh(&list, &KitPagedList::refreshRequested);
    // Three short rows do not fill the 200-pixel list, so its end is in view from the start and no
    // scrolling is needed to ask for more.
    for (int i = 0; i < 3; ++i) {
        list.appendItem(new QLabel(QStringLiteral("row")));
    }
    list.setHasMore(true);
    // Gives the layout time to settle. Exactly one request must come out of it, however often the
    // position is looked at.
    testsupport::spinEventLoop();
    EXPECT_EQ(more.count(), 1) << "a short list is already at its end";
    // Ends the load and says that no further page exists.
    list.finishLoadMore(false);
    list.refresh();
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(list.indicatorText(), QStringLiteral("Refreshing"));
    list.finishRefresh();
    // The indicator goes on to report the result after the refresh has ended.
    EXPECT_EQ(list.indicatorText(), QStringLiteral("Refresh complete"));
    EXPECT_EQ(list.itemCount(), 3);
    list.clearItems();
    EXPECT_EQ(list.itemCount(), 0);
}

// The pull and paging of the list, on a scroll area of the caller's.
TEST_F(KitWidgetsTest, pullPagingDrivesAnyScrollArea)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* indicator = new QLabel(&host);
    auto* area = new QListWidget(&host);
    // Scrolling by pixels lets the test step one pixel off the end further down; by items, one
    // step would be a whole row.
    area->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* footer = new QLabel(&host);
    column->addWidget(indicator);
    column->addWidget(area);
    column->addWidget(footer);
    for (int i = 0; i < 100; ++i) {
        area->addItem(QStringLiteral("row %1").arg(i));
    }
    host.resize(300, 200);
    host.show();
    // Declared after the host, which is its parent, so it is destroyed first and the host does not
    // delete it.
    KitPullPaging paging(area, indicator, footer, &host);
    QSignalSpy refresh(&paging, &KitPullPaging::refreshRequested);
    QSignalSpy more(&paging, &KitPullPaging::loadMoreRequested);
    // A scroll area receives its mouse events on the viewport, so the drags are aimed there.
    QWidget* viewport = area->viewport();

    // A short drag springs back; it still counts as a pull past a tap's slop.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(viewport, QPoint(50, 30));
    EXPECT_EQ(paging.indicatorText(), QStringLiteral("Pull to refresh"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_TRUE(paging.pulledSincePress());
    // Past the threshold, the release refreshes.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 10));
    // Each press starts afresh: the pull of the drag before no longer counts.
    EXPECT_FALSE(paging.pulledSincePress());
    // Five pixels past the threshold. The text changes during the drag, but the refresh waits for
    // the release.
    QTest::mouseMove(viewport, QPoint(50, 10 + PullRefreshModel::kThreshold + 5));
    EXPECT_EQ(paging.indicatorText(), QStringLiteral("Release to refresh"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 10 + PullRefreshModel::kThreshold + 5));
    EXPECT_EQ(refresh.count(), 1);
    paging.finishRefresh();
    EXPECT_TRUE(testsupport::waitUntil([&] { return paging.indicatorText().isEmpty(); })) << "the indicator settles";

    // The end in view asks for the next page, once, with "loading" under the area.
    paging.setHasMore(true);
    EXPECT_EQ(more.count(), 0) << "the end is not in view";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    EXPECT_EQ(more.count(), 1);
    // Asks whether the footer would show within the host, apart from the state of the host's own
    // window.
    EXPECT_TRUE(footer->isVisibleTo(&host));
    // One pixel off the end is still close enough to ask for a page; the load in progress is what
    // holds the second request back.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() - 1);
    EXPECT_EQ(more.count(), 1) << "nothing more while a page loads";
    paging.finishLoadMore(false);
    EXPECT_FALSE(footer->isVisibleTo(&host));
    // Away from the top, a drag is no pull.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 10));
    // The list still stands near its end, so the same drag that refreshed before now leaves the
    // count at 1.
    QTest::mouseMove(viewport, QPoint(50, 10 + PullRefreshModel::kThreshold + 5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 10 + PullRefreshModel::kThreshold + 5));
    EXPECT_EQ(refresh.count(), 1);
}

// An exclusive choice stays chosen when tapped again; a free one is tapped off.
TEST_F(KitWidgetsTest, choiceTagsAreExclusiveOnlyWhenAsked)
{
    // The same clicks run in both modes, and the expected states are written in terms of the flag.
    for (const bool exclusive : {true, false}) {
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        auto* first = new KitChoiceTag(QStringLiteral("A"), KitChoiceTag::Look::pill, exclusive, &host);
        auto* second = new KitChoiceTag(QStringLiteral("B"), KitChoiceTag::Look::box, exclusive, &host);
        row->addWidget(first);
        row->addWidget(second);
        host.show();
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::mouseClick(second, Qt::LeftButton);
        // Choosing the second tag clears the first in exclusive mode, though the two have
        // different looks; free tags both stay chosen.
        EXPECT_EQ(first->isChecked(), !exclusive) << exclusive;
        QTest::mouseClick(second, Qt::LeftButton);
        EXPECT_EQ(second->isChecked(), exclusive) << exclusive;
    }
}

// A font sized in pixels (the application's) grows and shrinks like one sized in points;
// neither turns into a one-point font nor an invalid size.
TEST(KitTextTest, scaledFontKeepsTheWayTheFontIsSized)
{
    QFont pixels;
    pixels.setPixelSize(14);
    // Pixel sizes are whole numbers and are rounded to the nearest: 14 × 1.2 is 16.8, so 17, and
    // 14 × 0.9 is 12.6, so 13.
    EXPECT_EQ(kit::scaledFont(pixels, 1.2).pixelSize(), 17);
    EXPECT_EQ(kit::scaledFont(pixels, 0.9).pixelSize(), 13);
    QFont points;
    points.setPointSizeF(10);
    EXPECT_DOUBLE_EQ(kit::scaledFont(points, 1.2).pointSizeF(), 12);
    // QFont gives -1 as the pixel size of a font sized in points, so the result has kept its kind.
    EXPECT_EQ(kit::scaledFont(points, 1.2).pixelSize(), -1);
}

TEST(FlowLayoutTest, wrapsFullLinesSkipsHiddenItemsAndEndsRightAlignedLinesAtTheEdge)
{
    struct Case {
        const char* name;
        bool hideSecond;
        Qt::Alignment alignment;
        QList<QPoint> positions; // of the shown items
        int height;
    };
    // Items are 100 × 20, with gaps of 10 across and 5 down, in a width of 230. Two items take
    // 210; a third would need 320, so it wraps to y = 20 + 5 = 25 and the height is 45. Right
    // alignment moves the first line by the spare 20, to 20 and 130, and the single item to 230 -
    // 100 = 130.
    const Case cases[] = {
        {"left", false, Qt::AlignLeft, {{0, 0}, {110, 0}, {0, 25}}, 45},
        {"hidden item", true, Qt::AlignLeft, {{0, 0}, {110, 0}}, 20},
        {"right", false, Qt::AlignRight, {{20, 0}, {130, 0}, {130, 25}}, 45},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto* flow = new FlowLayout(&host, 10, 5);
        flow->setAlignment(c.alignment);
        QList<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* item = new QWidget(&host);
            item->setFixedSize(100, 20);
            item->show(); // shown with the host, which the test never shows
            flow->addWidget(item);
            items.append(item);
        }
        if (c.hideSecond) {
            items[1]->hide();
            // The hidden item also leaves the list, because the expected positions name just the
            // shown ones.
            items.removeAt(1);
        }
        EXPECT_EQ(flow->heightForWidth(230), c.height) << c.name;
        // The host is not shown, so the test applies the layout by hand.
        flow->setGeometry(QRect(0, 0, 230, c.height));
        QList<QPoint> positions;
        for (QWidget* item : items) {
            positions.append(item->pos());
        }
        EXPECT_EQ(positions, c.positions) << c.name;
    }
}

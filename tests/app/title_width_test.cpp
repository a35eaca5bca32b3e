// Every dialog, popup and sheet title of the catalogue, in every language and every
// font the settings offer, measured with the kit's title font against the width its
// dialog gives it in the smallest window (640 by 320): it wraps between words into at
// most two lines, and no word is cut.
#include "app/l10n/app_l10n.h"
#include "app/settings/app_config.h"
#include "app/theme/app_fonts.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_dialog.h"
#include "kit/popup_wrap.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextLayout>

#include <functional>

namespace {

// For each font setting, language and listed title, the first test builds the app font, asks
// titleRoom for the frame's title font and text width, and checks both the widest word and the
// number of wrapped lines against that width. It creates no widgets, since the widths come from
// the kit's own constants and geometry functions. The second test opens a real popup with a long
// Russian title and checks that its label agrees with those numbers.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 320;

enum class Frame { popup, dialog, sheet };

struct TitleCase {
    const char* name;
    Frame frame;
    int wantedWidth; // a popup's own width; unused for the others
    // A function rather than a string, because the loop asks for the same title once per language.
    std::function<QString(const AppL10n&)> text;
};

const std::vector<TitleCase>& titles()
{
    // Built on the first call and kept, so the reference stays valid for the whole run.
    static const std::vector<TitleCase> cases {
        {"selectTarget", Frame::popup, 450, [](const AppL10n& t) { return t.selectTarget(); }},
        {"selectDate", Frame::popup, 420, [](const AppL10n& t) { return t.selectDate(); }},
        {"selectPictureTime", Frame::popup, 320, [](const AppL10n& t) { return t.selectPictureTime(); }},
        {"selectTimeOfDay", Frame::dialog, 0, [](const AppL10n& t) { return t.selectTimeOfDay(); }},
        {"deleteAction", Frame::dialog, 0, [](const AppL10n& t) { return t.deleteAction(); }},
        {"editDeviceName", Frame::dialog, 0, [](const AppL10n& t) { return t.editDeviceName(); }},
        {"startScan", Frame::dialog, 0, [](const AppL10n& t) { return t.startScan(); }},
        {"opSynchronize", Frame::sheet, 0, [](const AppL10n& t) { return t.opSynchronize(); }},
        {"opExport", Frame::sheet, 0, [](const AppL10n& t) { return t.opExport(); }},
    };
    return cases;
}

// The title font and text width of a frame in the smallest window.
std::pair<QFont, int> titleRoom(Frame frame, int wantedWidth, const QFont& appFont)
{
    switch (frame) {
    case Frame::popup: {
        // The wanted width goes through popupGeometry together with the window size, so the title
        // is measured against the popup's computed width and not the one it asked for.
        const PopupGeometry g = popupGeometry(kWindowWidth, kWindowHeight, 0, wantedWidth);
        return {PopupWrap::kTitleRow.font(appFont), PopupWrap::kTitleRow.textWidth(static_cast<int>(g.width))};
    }
    case Frame::dialog:
        return {KitDialog::kTitleRow.font(appFont), KitDialog::kTitleRow.textWidth(KitDialog::kMinWidth)};
    case Frame::sheet:
        break;
    }
    return {KitBottomSheet::kTitleRow.font(appFont),
        KitBottomSheet::kTitleRow.textWidth(kitBottomSheetWidth(kWindowWidth))};
}

// Lines of `text` wrapped between words at `width`.
int wrappedLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // WordWrap breaks only between words. A word wider than the line stays whole and overflows
    // without adding a line, which is why the test also measures each word.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how much text this line takes, so it must be set before the next
        // createLine call.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

TEST(TitleWidthTest, everyTitleFitsItsDialogInEveryLanguageAndFont)
{
    for (const QString& setting : fontFamilyList()) {
        for (Language language : kAllLanguages) {
            QFont appFont = AppFonts::uiFont(setting, language);
            appFont.setPixelSize(14);
            const AppL10n& l10n = AppL10n::of(language);
            for (const TitleCase& c : titles()) {
                const QString text = c.text(l10n);
                const auto [font, width] = titleRoom(c.frame, c.wantedWidth, appFont);
                const QFontMetrics fm(font);
                const std::string where = std::string(c.name) + " " + languageLocaleTag(language).toStdString() + " "
                    + setting.toStdString() + ": \"" + text.toStdString() + "\"";
                // A title written without spaces counts as one word here and so has to fit on a
                // single line.
                for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
                    EXPECT_LE(fm.horizontalAdvance(word), width) << where;
                }
                EXPECT_LE(wrappedLines(text, font, width), 2) << where;
            }
        }
    }
}

TEST(TitleWidthTest, aPopupTitleThatWrapsIsShownWhole)
{
    QWidget window;
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    QFont appFont = AppFonts::uiFont(QStringLiteral("ComicNeue"), Language::ru_RU);
    appFont.setPixelSize(14);
    window.setFont(appFont);
    const QString title = AppL10n::of(Language::ru_RU).cloudConfigTitle();
    auto* popup = new PopupWrap(title, new QLabel(QStringLiteral("-")), {}, 320, &window);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->open();
    // Lets pending layout work run before the label's sizes are read.
    testsupport::spinEventLoop();
    QLabel* label = popup->titleLabel();
    EXPECT_EQ(label->text(), title);
    // Precondition for the checks below: if the title fitted on one line, they would prove nothing
    // about wrapping.
    ASSERT_GT(label->fontMetrics().horizontalAdvance(title), label->width()) << "the title needs two lines here";
    EXPECT_TRUE(label->wordWrap()) << "a title wider than its room would be cut";
    // heightForWidth is the height the wrapped text needs at the label's real width; a lower label
    // would clip the second line.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // Ties the computed width that the first test relies on to the width of a popup as laid out.
    EXPECT_LE(label->width(), PopupWrap::kTitleRow.textWidth(popup->width()));
    popup->close();
}

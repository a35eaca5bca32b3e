/*
 * Lays out the frame that shell pages start from: a themed background, an app bar at the top and
 * an empty body column that takes the remaining height. The caller fills the returned body, while
 * the bar's arrow leads through goBack to the running router. registrationLine makes a separate
 * tappable line from the current MakerInfo.
 */
#include "app/pages/page_parts.h"

#include "app/pages/external_url.h"
#include "app/pages/maker_info.h"
#include "app/router/router.h"
#include "kit/feedback_widget.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pageparts {

void goBack()
{
    if (Router* router = Router::instance()) {
        router->back();
    }
}

void usePageBackground(QWidget* page)
{
    // Without this fill a child widget would not paint the Window colour set below.
    page->setAutoFillBackground(true);
    KitResources::followStyle(page, [page] {
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, KitResources::style().background);
        page->setPalette(pal);
    });
}

Scaffold makeScaffold(QWidget* page, bool backButton)
{
    usePageBackground(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new KitAppBar(QString(), page);
    // A page opened over another one (a push) can always go back to it.
    const Router* router = Router::instance();
    // Decided once, while the page is built: with backButton false, an empty push stack hides the
    // arrow and one pushed page shows it.
    bar->setBackVisible(backButton || (router && router->pushedCount() > 0));
    QObject::connect(bar, &KitAppBar::backClicked, page, pageparts::goBack);
    column->addWidget(bar);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    column->addLayout(body, 1);
    return {bar, body};
}

QWidget* registrationLine(QWidget* parent)
{
    auto* label = new QLabel(MakerInfo::current().registrationNumber);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kitColor(KitColor::registrationText));
    label->setPalette(pal);
    auto* feedback = new FeedbackWidget(label, 150, 0.9, parent);
    feedback->setPressAction([] { openExternalUrl(QUrl(MakerInfo::current().registrationAuthorityUrl)); });
    return feedback;
}

} // namespace pageparts

/*
 * Shows Markdown and decides what a clicked link does: the click arrives through anchorClicked,
 * and isOpenableLink sends it either to the opener or to the linkRefused signal.
 */
#include "kit/markdown_view.h"

#include "kit/kit_resources.h"

#include <QDesktopServices>

namespace {
// One opener serves all views of the process, so replacing it affects views that already exist.
MarkdownView::UrlOpener& opener()
{
    static MarkdownView::UrlOpener o = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return o;
}
} // namespace

MarkdownView::MarkdownView(QWidget* parent)
    : QTextBrowser(parent)
{
    // Keeps QTextBrowser from following links itself, which would bypass the scheme check below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (isOpenableLink(url)) {
            opener()(url);
        } else {
            emit linkRefused(url);
        }
    });
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        QPalette pal = palette();
        pal.setColor(QPalette::Base, s.surface);
        pal.setColor(QPalette::Text, s.text);
        pal.setColor(QPalette::Link, s.primary);
        setPalette(pal);
    });
}

void MarkdownView::setMarkdownText(const QString& markdown)
{
    setMarkdown(markdown);
}

void MarkdownView::setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

bool MarkdownView::isOpenableLink(const QUrl& url)
{
    // A relative link such as "notes.md" has no scheme and is refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

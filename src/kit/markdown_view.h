#pragma once

#include <QTextBrowser>

#include <functional>

// Read-only Markdown text. Links open with the system only when they are web or mail
// addresses (http, https, mailto); other links do nothing.
class MarkdownView : public QTextBrowser {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit MarkdownView(QWidget* parent = nullptr);

    void setMarkdownText(const QString& markdown);

    // How links are opened (QDesktopServices::openUrl unless replaced, e.g. by tests).
    static void setUrlOpener(UrlOpener opener);
    static bool isOpenableLink(const QUrl& url);

signals:
    void linkRefused(const QUrl& url);
};

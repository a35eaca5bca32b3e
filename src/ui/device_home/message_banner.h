#pragma once

#include "ui/device_home/logic/device_page_rules.h"

#include <QLabel>

// A short message in a coloured bar at the top of a page (success green, error red,
// warning orange) that goes away by itself; a new banner on the same page replaces it.
class MessageBanner : public QLabel {
    Q_OBJECT
public:
    static MessageBanner* show(QWidget* page, const ConnectionBanner& banner);

    ConnectionBanner::Theme theme() const { return m_theme; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBanner(QWidget* page, const ConnectionBanner& banner);
    void place();

    ConnectionBanner::Theme m_theme;
};

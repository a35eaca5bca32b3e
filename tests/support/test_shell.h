#pragma once

#include "app/router/router_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace testsupport {

// A shell of the router view that is its page area and nothing else.
class TestShell : public ShellFrame {
public:
    explicit TestShell(QWidget* parent)
        : ShellFrame(parent)
        , m_pages(new QStackedWidget(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_pages);
    }
    QStackedWidget* pageArea() const override { return m_pages; }

private:
    QStackedWidget* m_pages;
};

} // namespace testsupport

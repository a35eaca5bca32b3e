#include "ui/targets/manage_page_scroll.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

ManagePageColumn managePageColumn(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return {scroll, column};
}

namespace {

class TopRightPin : public QObject {
public:
    TopRightPin(QWidget* button, int right, std::function<int()> top)
        : QObject(button)
        , m_button(button)
        , m_right(right)
        , m_top(std::move(top))
    {
        button->parentWidget()->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_button->parentWidget()) {
            place();
        }
        return false;
    }

private:
    void place()
    {
        const QWidget* parent = m_button->parentWidget();
        m_button->move(parent->width() - m_button->width() - m_right, m_top());
        m_button->raise();
    }

    QWidget* m_button;
    int m_right;
    std::function<int()> m_top;
};

} // namespace

void pinToTopRight(QWidget* button, int right, std::function<int()> top)
{
    new TopRightPin(button, right, std::move(top));
}

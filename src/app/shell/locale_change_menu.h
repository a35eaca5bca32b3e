#pragma once

#include "app/settings/language.h"

#include <QWidget>

class AppConfigBloc;
class QMenu;

// Where the language menu opens (global coordinates): over the button's own rectangle,
// moved up as far as needed to stay inside the window, never above the window's top.
QPoint localeMenuPosition(const QRect& button, const QSize& menu, const QRect& window);

// The language button at the foot of the rail: the current language's label with a
// drop-down arrow; its menu lists the four languages and switches to the chosen one
// (choosing the current one again makes the same call).
class LocaleChangeMenu : public QWidget {
    Q_OBJECT
public:
    explicit LocaleChangeMenu(AppConfigBloc& bloc, QWidget* parent = nullptr);

    QString shownLabel() const { return m_label; }
    // Builds the menu that a tap opens (exposed for tests).
    QMenu* buildMenu();
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppConfigBloc& m_bloc;
    QString m_label;
    bool m_hover = false;
};

#pragma once

#include <QWidget>

class KitAppBar;
class QVBoxLayout;
class QLabel;

// Pieces the shell's pages share.
namespace pageparts {

// A page with the theme's background, an app bar at the top and a column below it. The
// back arrow shows when asked for, and on a page pushed over another one.
struct Scaffold {
    KitAppBar* bar;
    QVBoxLayout* body;
};
Scaffold makeScaffold(QWidget* page, bool backButton);

// What a page's back arrow does: back through the application's router, when there is one.
void goBack();

// Gives a page the theme's page background, and keeps it in step.
void usePageBackground(QWidget* page);

// The small grey-blue line with the site registration number; a tap opens the
// registration authority's page.
QWidget* registrationLine(QWidget* parent);

} // namespace pageparts

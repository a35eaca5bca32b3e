#pragma once

#include "kit/kit_card.h"
#include "kit/kit_text.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

class QPushButton;
class QVBoxLayout;

// Pieces the account area's pages share.
namespace account {

// The line icons of the area (24 by 24 drawings; "C" is the colour).
namespace icons {
extern const char* const assignment;
extern const char* const book;
extern const char* const article;
extern const char* const contact;
extern const char* const settings;
extern const char* const info;
extern const char* const notification;
extern const char* const power;
extern const char* const shield;
extern const char* const user;
extern const char* const add;
extern const char* const edit;
extern const char* const remove;
extern const char* const refresh;
extern const char* const cleaning;
extern const char* const search;
} // namespace icons

// A rounded card on the surface colour with inner padding; its column is `body()`.
class Card : public KitCard {
public:
    explicit Card(QWidget* parent = nullptr, int padding = 16)
        : KitCard(parent, padding, 8, 10)
    {
    }
};

// A label of the given pixel size, weight and colour; a widget's text colour.
using kit::setTextColor;
using kit::textLabel;

// An outlined button in the danger colour ("Log Out", "Clear"), following the theme.
void useDangerOutline(QPushButton* button);

// The error box of the sign-in page and the preference editor: the danger colour on a
// pale fill of it, with a thin frame.
class ErrorBox : public QLabel {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace account

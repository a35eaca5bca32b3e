#pragma once

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLayout;
class QVBoxLayout;
struct DeviceScope;
struct Target;

// What the target managers' cards share: the card that reports a tap outside its
// buttons, the tags, the line of model, distance and altitude, the last-initialisation
// box, and the calibration test of the state button.

// A card that reports a tap anywhere outside its buttons.
class TargetCard : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A new card for `target`, framed as selected or not.
TargetCard* newTargetCard(const Target& target, bool selected);
// A small tag in `colour` on its tint.
QLabel* targetTag(const QString& text, const QColor& colour, QWidget* parent);
// A tag in explicit text and fill colours.
QLabel* targetTag(const QString& text, const QColor& colour, const QColor& fill, QWidget* parent);
// "Model：", "Distance：" and "Altitude Difference：" of the target.
void addTargetTagLine(QVBoxLayout* column, const Target& target, QWidget* card);
// The last-initialisation box, when the target was ever initialised.
void addLastInitBox(QVBoxLayout* column, const Target& target, QWidget* card);
// The card's row of buttons at its lower right, added to `column`: they wrap onto a
// further line, still at the right, where the card is too narrow for all of them.
QLayout* addCardButtonRow(QVBoxLayout* column, QWidget* card);
// A drop-down whose width follows the room it gets rather than its longest item (the
// chosen item is cut where the row is narrow; the list shows every item whole).
void shrinkableChoice(QComboBox* box);

// The calibration test: "wyTest" of the calibration rectangle on `camera` through the
// device page's client, a toast on `anchor` while it is open, and the camera's picture
// `pictureDelay` later. The picture belongs to the device page of `scope`: it is asked
// for after `anchor` closed, never after that page closed (the shared device client may
// point at another device by then).
QCoro::Task<> runCalibrationTest(QPointer<QWidget> anchor, DeviceScope scope, std::int64_t camera, QRectF rect,
    std::chrono::milliseconds pictureDelay = std::chrono::milliseconds(200));

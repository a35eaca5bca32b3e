#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track in the primary colour when on, with the kit's "On" /
// "Off" caption inside it, and a round thumb.
class KitSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit KitSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QString caption() const; // the caption shown in the current state

protected:
    void paintEvent(QPaintEvent* event) override;
};

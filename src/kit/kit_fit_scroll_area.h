#pragma once

#include <QScrollArea>

// A scroll area that asks for the whole height of its content (at the width it has), so
// that a sheet or popup holding it grows with what it shows, up to the room it is given;
// beyond that it scrolls. It asks again whenever the content's layout changes (rows
// that arrive after a fetch, say). The content is resized to its width.
class KitFitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit KitFitScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The content's height at the given width of the scroll area.
    int contentHeight(int width) const;
};

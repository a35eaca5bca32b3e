#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class KitBottomSheet;

// A list of options in a bottom sheet with a title and Cancel; choosing one closes the
// sheet and hands its index to `chosen`.
class KitOptionPicker : public QWidget {
    Q_OBJECT
public:
    static KitBottomSheet* pick(QWidget* anchor, const QString& title, const QStringList& options, int current,
        std::function<void(int)> chosen);

    KitOptionPicker(const QString& title, const QStringList& options, int current, QWidget* parent = nullptr);

signals:
    void chosen(int index);
    void cancelled();
};

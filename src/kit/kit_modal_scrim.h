#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QDialog;

// While a modal dialog is open, the window under it (the main window, or the dialog it
// was opened from) is dimmed, with a soft shadow around the dialog, so that the dialog
// stands out from the page below it. One guard installed on the application covers
// every modal dialog; the kit's dialogs install it themselves.
class KitModalScrim : public QObject {
    Q_OBJECT
public:
    // Installs the guard on the running application (once; later calls do nothing).
    static void install();

    // The dimming layer over the window that `dialog` blocks; null while none is shown.
    static QWidget* scrimOf(const QDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KitModalScrim(QObject* parent);
    ~KitModalScrim() override;
    void hideScrim(const QObject* dialog);

    static KitModalScrim* s_instance;
    // Per dialog seen, its layer while it is shown (the layer also goes when the window
    // under it is deleted).
    QHash<const QObject*, QPointer<QWidget>> m_scrims;
};

#pragma once

#include "app/update/update_dialog_model.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class KitButton;
class QBoxLayout;

// The download dialog over the page area: the new version, its notes, and while
// downloading the sizes, speed and progress; the buttons follow the state.
class WindowsUpdateDialog : public QWidget {
    Q_OBJECT
public:
    WindowsUpdateDialog(VersionInfo info, UpdateDialogModel::Deps deps, QWidget* area);
    ~WindowsUpdateDialog() override;

    // Shows the dialog over `area` (a page area, else the window).
    static WindowsUpdateDialog* open(QWidget* area, const VersionInfo& info, UpdateDialogModel::Deps deps);

    UpdateDialogModel& model() { return *m_model; }
    KitButton* laterButton() const { return m_later; }
    KitButton* browserButton() const { return m_browser; }
    KitButton* updateButton() const { return m_update; }
    KitButton* stopButton() const { return m_stop; }
    QStringList progressLines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void place();

    UpdateDialogModel* m_model;
    QWidget* m_panel;
    QLabel* m_title;
    QLabel* m_text;
    QLabel* m_notes;
    QWidget* m_progress;
    QList<QLabel*> m_lines;
    QProgressBar* m_bar;
    KitButton* m_later;
    KitButton* m_browser;
    KitButton* m_update;
    KitButton* m_stop;
    QBoxLayout* m_buttons;
};

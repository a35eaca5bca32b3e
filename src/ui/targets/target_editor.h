#pragma once

#include "model/available_cruise_path_data.h"
#include "model/target.h"
#include "ui/targets/logic/target_editor_form.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/kit_bottom_sheet.h"
class KitButton;
class KitSwitch;
class QComboBox;
class QLineEdit;
class QPushButton;
class TargetBloc;

// The panel in which a target is created or changed. It checks the inputs, asks the
// questions the case needs and hands the built target to the page's TargetBloc; it
// closes with the saved target on success and stays open with a toast on failure.
class TargetEditor : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<Target>)>;

    TargetEditor(bool create, Target target, TargetBloc* targets, const QString& deviceModel, Done done,
        QWidget* parent = nullptr);

    // Opens the editor in a bottom sheet over the window of `anchor`; `done` receives the
    // saved target, or none when the panel is closed without a save.
    static TargetEditor* open(
        QWidget* anchor, bool create, Target target, TargetBloc* targets, const QString& deviceModel, Done done);

    const TargetEditorForm& form() const { return m_form; }
    bool busy() const { return m_busy; }
    KitBottomSheet* sheet() const { return m_sheet; }

    // The device's cruise path options once read (motorised models), or the failure of
    // reading them: the selectors then keep working from the target list.
    void setCruiseOptions(std::optional<AvailableCruisePathData> options);
    void cruiseOptionsFailed();

    // Runs the save (the "Create"/"Save" button).
    void save();

private:
    QString title() const;
    void rebuildSelectors();
    void continueSave(bool linkAsked);
    void send();
    void finish(std::optional<Target> result);
    QList<Target> targets() const;

    TargetEditorForm m_form;
    QPointer<TargetBloc> m_targets;
    Done m_done;
    QPointer<KitBottomSheet> m_sheet;
    bool m_busy = false;
    bool m_finished = false;

    QLineEdit* m_id = nullptr;
    QPushButton* m_model = nullptr;
    QLineEdit* m_distance = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_weight = nullptr;
    QComboBox* m_path = nullptr;
    QComboBox* m_point = nullptr;
    QComboBox* m_role = nullptr;
    QComboBox* m_link = nullptr;
    KitButton* m_save = nullptr;
    bool m_rebuilding = false;
};

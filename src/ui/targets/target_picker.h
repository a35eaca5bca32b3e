#pragma once

#include "model/target.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class PopupWrap;

// The body of the target picker: a search field and a single-choice list of target ids
// (found by name and id), or "No data available". Confirm passes chosenId().
class TargetPicker : public QWidget {
    Q_OBJECT
public:
    TargetPicker(QList<Target> targets, std::optional<QString> selectedId, QWidget* parent = nullptr);

    // The last tapped id, else the given one, else "".
    QString chosenId() const;
    // The ids listed now, in order.
    QStringList shownIds() const;
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    bool showsEmptyNote() const;

    // Opens the picker as a centred popup over `anchor`'s window; Confirm calls `picked`
    // with the chosen id and closes it, Cancel closes it without a call. Returns the popup.
    static PopupWrap* pick(QWidget* anchor, const QList<Target>& targets, const std::optional<QString>& selectedId,
        std::function<void(QString)> picked);

private:
    void render();
    void rebuild();

    QList<Target> m_targets;
    QList<Target> m_shown;
    std::optional<QString> m_given;
    std::optional<QString> m_tapped;
    QLineEdit* m_search;
    QStackedWidget* m_stack;
    QListWidget* m_list;
    QLabel* m_empty;
};

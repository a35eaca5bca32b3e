#pragma once

#include "model/target.h"
#include "ui/targets/logic/batch_selection.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class KitButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class TargetBloc;

// The selection dialog of the batch operations, over the window of its anchor: a header
// with the title, the "All" box and the count, one row per target with its box and
// status chip, and "Cancel" and the confirm button with the count. A tap outside the
// panel, the cross, Escape and "Cancel" close it without confirming; the confirm button
// hands the ticked ids, in ticking order, to the confirm action once and closes.
class BatchOperationDialog : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title;
        QString subtitle;
        const char* iconSvg = nullptr;
        QList<Target> targets;
        std::function<void(QStringList)> onConfirm;
        QString confirmLabel;
        // The chip and box of a row, asked at every redraw.
        std::function<BatchRowStatus(const Target&)> rowStatus;
    };

    // Opens over the window of `anchor`; closes with the anchor. `redrawOn` (optional)
    // is a target holder whose every new state redraws the rows.
    static BatchOperationDialog* open(QWidget* anchor, Config config, TargetBloc* redrawOn = nullptr);

    const BatchSelection& selection() const { return m_selection; }
    QWidget* panel() const { return m_panel; }
    QWidget* row(const QString& targetId) const;
    QCheckBox* allBox() const { return m_all; }
    QLabel* countPill() const { return m_count; }
    KitButton* confirmButton() const { return m_confirm; }
    KitButton* cancelButton() const { return m_cancel; }

    // A row's box changed (what a tap on the row does).
    void setRow(const QString& targetId, bool on);
    void setAll(bool on);
    void confirm();
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BatchOperationDialog(QWidget* window, Config config);
    void layoutPanel();
    void scheduleRedraw();
    void redraw();
    QWidget* buildRow(const Target& target);

    Config m_config;
    BatchSelection m_selection;
    QWidget* m_panel;
    QCheckBox* m_all = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_selectionHeader = nullptr;
    QVBoxLayout* m_rows = nullptr;
    KitButton* m_cancel = nullptr;
    KitButton* m_confirm = nullptr;
    bool m_redrawPending = false;
    bool m_done = false;
};

// The batch initialisation of the fixed-model manager; its rows follow `targets`' state.
BatchOperationDialog* showBatchInitializeDialog(
    QWidget* anchor, QList<Target> targets, TargetBloc* bloc, std::function<void(QStringList)> onConfirm);
// The batch test of the fixed-model manager.
BatchOperationDialog* showBatchDebugDialog(
    QWidget* anchor, QList<Target> targets, std::function<void(QStringList)> onConfirm);

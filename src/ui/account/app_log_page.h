#pragma once

#include "ui/account/logic/log_viewer_model.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

// The shown log entries as list rows, newest first.
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LevelRole = Qt::UserRole + 1, TimeRole, SeqRole };

    explicit LogListModel(LogViewerModel& entries, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const LogViewerModel::Entry* entryAt(int row) const;
    // Adds new entries, announcing each insertion at the top and removal at the end.
    void add(const QList<LogMessage>& messages);
    // After a change of the filter or a clear.
    void reload();

private:
    LogViewerModel& m_entries;
};

// Draws a log entry as a card: level tag, time, "Copy" at the right, the text below.
// A click on the text opens it in a read-only editor, so that it can be selected.
class LogCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override { }
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // The "Copy" button's place in a card.
    static QRect copyRect(const QRect& card);
    static QRect textRect(const QRect& card);

signals:
    void copyRequested(const QModelIndex& index);

private:
    mutable QHash<quint64, QPair<int, int>> m_heights; // seq -> (width, height)
};

// The in-memory log, newest first, with a level filter, a search, copying and clearing.
// New entries show up while the page is open (gathered for a moment, so that a burst of
// log lines costs one layout).
class AppLogPage : public QWidget {
    Q_OBJECT
public:
    explicit AppLogPage(QWidget* parent = nullptr);

    LogViewerModel& entries() { return m_entries; }
    LogListModel* listModel() const { return m_model; }
    QListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* levelButton(LogLevel level) const;
    QString countText() const;
    bool emptyNoteShown() const;

    void copyEntry(int row);
    void copyAll();
    void clearAll();
    // Shows what arrived since the last time at once (tests, and the flush timer).
    void flushPending();

private:
    void refilter();
    void updateCount();

    LogViewerModel m_entries;
    LogListModel* m_model;
    LogCardDelegate* m_delegate;
    QList<LogMessage> m_pending;
    QList<LogMessage> m_alreadyCopied;
    QTimer* m_flush;
    QLabel* m_count;
    QLineEdit* m_search;
    QListView* m_list;
    QLabel* m_empty;
    QList<QPushButton*> m_levels;
};

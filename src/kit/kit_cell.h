#pragma once

#include "kit/kit_icons.h"

#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;

// One row of a settings or information list: an optional icon, a title with an optional
// subtitle, and at its end an arrow, a check mark or a widget of the caller's.
class KitCell : public QWidget {
    Q_OBJECT
public:
    explicit KitCell(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle); // empty hides it
    void setIcon(KitIcon icon, bool inPrimaryColour = true);
    void setTitleFont(int pointSize, bool bold);
    void setArrow(bool shown); // a forward arrow at the end
    void setChecked(bool checked); // a check mark at the end
    void setTrailing(QWidget* widget); // replaces arrow and check
    void setClickable(bool clickable);

    QString title() const;
    QString subtitle() const;
    bool isChecked() const { return m_checked; }
    bool hasArrow() const { return m_arrow; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_end;
    QHBoxLayout* m_row;
    QWidget* m_trailing = nullptr;
    std::optional<KitIcon> m_iconKind;
    bool m_iconPrimary = true;
    bool m_arrow = false;
    bool m_checked = false;
    bool m_clickable = true;
};

#pragma once

// Small pieces the work-order detail sections share.

#include <QCoroTask>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QString>

#include <exception>
#include <functional>

namespace workordersections {

// Line icons of the sections (kitSvgIcon drawings).
namespace icons {
extern const char* const add;
extern const char* const chat;
extern const char* const file;
extern const char* const download;
extern const char* const upload;
extern const char* const send;
extern const char* const clear;
extern const char* const remove;
} // namespace icons

// One line of text cut with an ellipsis at the label's width (the whole text as tooltip).
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return m_text; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// Text wrapped onto at most `maxLines` lines, the last cut with an ellipsis (the whole
// text as tooltip).
class LineLimitedLabel : public QLabel {
public:
    LineLimitedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);
    const QString& fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString m_text;
    int m_maxLines;
};

// A frame that runs `onClick` when tapped (nothing when it is empty).
class ClickFrame : public QFrame {
public:
    explicit ClickFrame(QWidget* parent = nullptr);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The icon of a reference's entity type.
QIcon entityIcon(const QString& entityType, const QColor& color, int size);

} // namespace workordersections

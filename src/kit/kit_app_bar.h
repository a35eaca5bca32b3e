#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QToolButton;

// A page's app bar: a centred title (size 16, bold), an optional back button on the left
// and actions on the right. By default it takes the theme's app bar colours; fixed colours
// make the bar of the theme colour page (white with black title and back button).
class KitAppBar : public QWidget {
    Q_OBJECT
public:
    explicit KitAppBar(const QString& title = {}, QWidget* parent = nullptr);

    static constexpr int kHeight = 56;

    void setTitle(const QString& title);
    QString title() const;
    void setBackVisible(bool visible);
    bool isBackVisible() const;
    void addAction(QWidget* action);
    void setFixedColors(const QColor& background, const QColor& foreground);
    void setBackIconColor(const QColor& color); // e.g. the primary colour
    void setTitleFontFamily(const QString& family);

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();

    QLabel* m_title;
    QToolButton* m_back;
    QHBoxLayout* m_actions;
    QWidget* m_right;
    QColor m_background;
    QColor m_foreground;
    QColor m_backColor;
};

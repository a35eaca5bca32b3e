#pragma once

#include <QPushButton>

class QToolButton;

// A button of the kit: filled in a role colour, light (outlined), or plain text.
class KitButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { primary, light, danger, success, info, text };

    explicit KitButton(Kind kind, const QString& text = {}, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

private:
    void restyle();
    Kind m_kind;
};

// A round tool button floating over a picture: a translucent dark fill, its icon and text
// in the on-accent colour, no border; `radius` is half its side.
void kitOverlayButtonStyle(QToolButton* button, int radius);

#pragma once

#include <QByteArray>
#include <QVector>
#include <QWidget>

// The modules of a QR code: `size` by `size`, row by row, true for dark.
struct QrMatrix {
    int size = 0;
    QVector<bool> modules;

    bool dark(int x, int y) const { return modules.at(y * size + x); }
    bool isNull() const { return size == 0; }
};

// Encodes bytes as a QR code (error correction level M); an empty matrix when the text
// does not fit, or when the QR module cannot be loaded (the reason is logged once per
// attempt). The module is loaded with the first code.
QrMatrix encodeQr(const QByteArray& text);

// The QR module's absolute path: beside the executable unless set (tests).
QString qrModulePath();
void setQrModulePath(const QString& absolutePath);

// Shows a QR code on white with a quiet zone of four modules, as large as fits.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    const QrMatrix& matrix() const { return m_matrix; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QrMatrix m_matrix;
};

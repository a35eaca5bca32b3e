#include "kit/qr_code_view.h"

#include "kit/kit_colors.h"

#include <QPainter>

#include <qrencode.h>

QrMatrix encodeQr(const QByteArray& text)
{
    QrMatrix m;
    if (text.isEmpty()) {
        return m;
    }
    QRcode* code = QRcode_encodeData(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0, QR_ECLEVEL_M);
    if (!code) {
        return m;
    }
    m.size = code->width;
    m.modules.resize(m.size * m.size);
    for (int i = 0; i < m.size * m.size; ++i) {
        m.modules[i] = (code->data[i] & 1) != 0;
    }
    QRcode_free(code);
    return m;
}

QrCodeView::QrCodeView(QWidget* parent)
    : QWidget(parent)
{
}

void QrCodeView::setText(const QString& text)
{
    m_text = text;
    m_matrix = encodeQr(text.toUtf8());
    update();
}

QSize QrCodeView::sizeHint() const
{
    return {200, 200};
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int side = qMin(width(), height());
    const QRect area((width() - side) / 2, (height() - side) / 2, side, side);
    p.fillRect(area, kitColor(KitColor::qrBackground));
    if (m_matrix.isNull()) {
        return;
    }
    const int cells = m_matrix.size + 8;
    const qreal cell = static_cast<qreal>(side) / cells;
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(KitColor::qrModule));
    for (int y = 0; y < m_matrix.size; ++y) {
        for (int x = 0; x < m_matrix.size; ++x) {
            if (m_matrix.dark(x, y)) {
                p.drawRect(QRectF(area.left() + (x + 4) * cell, area.top() + (y + 4) * cell, cell + 0.5, cell + 0.5));
            }
        }
    }
}

/*
 * Turns text into a QR matrix through an encoder module loaded on demand, and paints that matrix
 * in a widget. Setting the text encodes it at once and stores the result, so painting only reads
 * the stored matrix. The module path is one value shared by the whole process and read again at
 * each encoding.
 */
#include "kit/qr_code_view.h"

#include "kit/kit_colors.h"

#include "core/client_module.h"
#include "core/log.h"
#include "kit/qr_encoder_module.h"

#include <QPainter>

namespace {

ClientModuleLocation& location()
{
    static ClientModuleLocation where(QStringLiteral(WY_QR_MODULE_FILE));
    return where;
}

} // namespace

QString qrModulePath()
{
    return location().path();
}

void setQrModulePath(const QString& absolutePath)
{
    location().setPath(absolutePath);
}

QrMatrix encodeQr(const QByteArray& text)
{
    QrMatrix m;
    if (text.isEmpty()) {
        return m;
    }
    QString error;
    auto* module = loadClientModuleAs<QrEncoderModule>(qrModulePath(), QStringLiteral("QR"), &error);
    if (!module) {
        errorLog(QStringLiteral("QR code cannot be made: ") + error);
        return m;
    }
    int size = 0;
    QVector<bool> modules = module->encode(text, &size);
    // dark() indexes y * size + x, so a vector that does not match the side would be read out of
    // range while painting.
    if (size <= 0 || modules.size() != size * size) {
        return m;
    }
    m.size = size;
    m.modules = std::move(modules);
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
    // Four modules of margin on each side: a 21-module code in a 200-pixel square gives 29 cells
    // of about 6.9 pixels.
    const int cells = m_matrix.size + 8;
    const qreal cell = static_cast<qreal>(side) / cells;
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(KitColor::qrModule));
    for (int y = 0; y < m_matrix.size; ++y) {
        for (int x = 0; x < m_matrix.size; ++x) {
            if (m_matrix.dark(x, y)) {
                // The extra half pixel makes neighbouring dark modules overlap, so that fractional
                // cell edges leave no light seams.
                p.drawRect(QRectF(area.left() + (x + 4) * cell, area.top() + (y + 4) * cell, cell + 0.5, cell + 0.5));
            }
        }
    }
}

// The QR module: QR codes from the QR encoding library. Built as a shared library of its
// own so that the library is loaded only when a code is first shown.
#include "kit/qr_encoder_module.h"

#include <QObject>

#include <qrencode.h>

namespace {

class QrencodeModule : public QObject, public QrEncoderModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WY_QR_ENCODER_MODULE_IID)
    Q_INTERFACES(QrEncoderModule)

public:
    QVector<bool> encode(const QByteArray& text, int* size) override
    {
        *size = 0;
        QVector<bool> modules;
        QRcode* code = QRcode_encodeData(
            static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0, QR_ECLEVEL_M);
        if (!code) {
            return modules;
        }
        *size = code->width;
        modules.resize(code->width * code->width);
        for (int i = 0; i < modules.size(); ++i) {
            modules[i] = (code->data[i] & 1) != 0;
        }
        QRcode_free(code);
        return modules;
    }
};

} // namespace

#include "qr_module.moc"

#pragma once

// The surface of the QR module: the QR encoding library lives in a shared library of its
// own, which the kit loads by absolute path with the first code it encodes
// (qr_code_view.h). Only Qt types cross it, and no exception.

#include <QByteArray>
#include <QVector>
#include <QtPlugin>

class QrEncoderModule {
public:
    virtual ~QrEncoderModule() = default;

    // The modules of the code for `text` (error correction level M), row by row, true for
    // dark, with its side in `size`; empty when the text does not fit.
    virtual QVector<bool> encode(const QByteArray& text, int* size) = 0;
};

#define WY_QR_ENCODER_MODULE_IID "com.brenmor.wyclient.QrEncoderModule/1"
Q_DECLARE_INTERFACE(QrEncoderModule, WY_QR_ENCODER_MODULE_IID)

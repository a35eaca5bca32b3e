#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

bool isSecretKey(QStringView key)
{
    QString folded;
    folded.reserve(key.size());
    for (QChar c : key) {
        if (c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.')) {
            folded.append(c.toLower());
        }
    }
    static const char* const kSuffixes[]
        = {"password", "passwd", "pwd", "psk", "secret", "token", "apikey", "passphrase"};
    for (const char* suffix : kSuffixes) {
        if (folded.endsWith(QLatin1String(suffix))) {
            return true;
        }
    }
    return false;
}

Json maskSecrets(const Json& value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(QString::fromStdString(it.key())) && !it.value().is_null()) {
                out[it.key()] = kMaskedSecret;
            } else {
                out[it.key()] = maskSecrets(it.value());
            }
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& item : value) {
            out.push_back(maskSecrets(item));
        }
        return out;
    }
    return value;
}

QString maskSecretsInText(const QString& text)
{
    // Fast path: nothing that looks like a secret key at all.
    static const QRegularExpression hint(
        QStringLiteral("passw|pwd|psk|secret|token|api_?key|passphrase"), QRegularExpression::CaseInsensitiveOption);
    if (!hint.match(text).hasMatch()) {
        return text;
    }
    QString out = text;
    // "key": "value"  /  'key': 'value'  /  "key": value
    static const QRegularExpression quoted(
        QStringLiteral("([\"'])([A-Za-z0-9_.\\-]*(?:password|passwd|pwd|psk|secret|token|apikey|api_key|passphrase))\\1"
                       "(\\s*[:=]\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'|[^,}\\]\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(quoted, QStringLiteral("\\1\\2\\1\\3\"***\""));
    // key=value  /  key: value (plain text)
    static const QRegularExpression plain(
        QStringLiteral("(\\b[A-Za-z0-9_.\\-]*(?:password|passwd|pwd|psk|secret|token|apikey|api_key|passphrase))"
                       "(\\s*[:=]\\s*)(?![\"'*])([^\\s,;&}\\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(plain, QStringLiteral("\\1\\2***"));
    return out;
}

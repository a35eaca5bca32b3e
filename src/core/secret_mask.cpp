#include "core/secret_mask.h"

#include "core/input_limits.h"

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

namespace {

// Values nested deeper than any parsed outside value can be are not walked: they are
// masked whole, so that the walk stays within a bounded stack.
Json maskSecretsAt(const Json& value, int depth)
{
    if (value.is_object()) {
        if (depth >= inputlimits::kMaxJsonDepth) {
            return kMaskedSecret;
        }
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(QString::fromStdString(it.key())) && !it.value().is_null()) {
                out[it.key()] = kMaskedSecret;
            } else {
                out[it.key()] = maskSecretsAt(it.value(), depth + 1);
            }
        }
        return out;
    }
    if (value.is_array()) {
        if (depth >= inputlimits::kMaxJsonDepth) {
            return kMaskedSecret;
        }
        Json out = Json::array();
        for (const auto& item : value) {
            out.push_back(maskSecretsAt(item, depth + 1));
        }
        return out;
    }
    return value;
}

} // namespace

Json maskSecrets(const Json& value)
{
    return maskSecretsAt(value, 0);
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

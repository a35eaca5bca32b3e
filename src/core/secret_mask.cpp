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
    static const char* const kSuffixes[] = {"password", "passwd", "pass", "pwd", "pw", "psk", "secret", "secretkey",
        "token", "apikey", "wifikey", "passphrase", "authorization"};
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
        // The keys of an object differ, so each is appended as it comes: looking each
        // up among those before it would cost the square of their number.
        Json out = Json::object();
        Json::object_t::Container& entries = out.get_ref<Json::object_t&>();
        entries.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(QString::fromStdString(it.key())) && !it.value().is_null()) {
                entries.emplace_back(it.key(), kMaskedSecret);
            } else {
                entries.emplace_back(it.key(), maskSecretsAt(it.value(), depth + 1));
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

namespace {

// A key as written in JSON text, escapes decoded ("pass\u0077ord" is "password").
QString decodedKey(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 >= raw.size()) {
            out.append(raw[i]);
            continue;
        }
        const QChar next = raw[++i];
        if (next == u'u' && i + 4 < raw.size()) {
            bool ok = false;
            const ushort code = raw.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 4;
                continue;
            }
        }
        out.append(next);
    }
    return out;
}

// Replaces, in every match of `pattern`, the value (capture 4) of a key (capture 2)
// that names a secret by `masked`. Captures: 1 opening quote, 2 key, 3 separator,
// 4 value.
QString maskPairs(const QString& text, const QRegularExpression& pattern, QStringView masked)
{
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!isSecretKey(decodedKey(m.capturedView(2)))) {
            continue;
        }
        out += QStringView(text).mid(copied, m.capturedStart(4) - copied);
        out += masked;
        copied = m.capturedEnd(4);
    }
    if (copied == 0) {
        return text;
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString maskSecretsInText(const QString& text)
{
    // Fast path: nothing that looks like a secret key at all.
    static const QRegularExpression hint(
        QStringLiteral("pass|pw|psk|secret|token|key|authorization|\\\\u"), QRegularExpression::CaseInsensitiveOption);
    if (!hint.match(text).hasMatch()) {
        return text;
    }
    // JSON inside a JSON text, its quotes escaped: \"key\": \"value\"  /  \"key\": value
    static const QRegularExpression embedded(
        QStringLiteral(R"((\\")((?:(?!\\").){1,200}?)\\"(\s*[:=]\s*)(\\"(?:(?!\\").)*\\"|[^,}\]\s\\]+))"));
    QString out = maskPairs(text, embedded, u"\\\"***\\\"");
    // "key": "value"  /  'key': 'value'  /  "key": value (escapes in the key decoded)
    static const QRegularExpression quoted(QStringLiteral(
        R"((["'])((?:\\.|(?!\1)[^\\]){1,200}?)\1(\s*[:=]\s*)("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^,}\]\s]+))"));
    out = maskPairs(out, quoted, u"\"***\"");
    // Authorization: Bearer <token>  (the scheme stays, the credentials go)
    static const QRegularExpression authorization(
        QStringLiteral(R"(\b((?:X-)?Authorization)(\s*[:=]\s*)(Bearer|Basic|Token)(\s+)(?![*])[^\s,;&}\]"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(authorization, QStringLiteral("\\1\\2\\3\\4***"));
    // key=value  /  key: value (plain text)
    static const QRegularExpression plain(
        QStringLiteral("(\\b[A-Za-z0-9_.\\-]*(?:password|passwd|pass|pwd|pw|psk|secret|secret[_.\\-]?key|token|"
                       "api[_.\\-]?key|wifi[_.\\-]?key|passphrase|authorization))"
                       "(\\s*[:=]\\s*)(?![\"'*\\\\]|(?:Bearer|Basic|Token)\\s)([^\\s,;&}\\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(plain, QStringLiteral("\\1\\2***"));
    return out;
}

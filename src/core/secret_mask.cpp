#include "core/secret_mask.h"

#include "core/input_limits.h"

#include <nlohmann/json.hpp>

#include <QReadWriteLock>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <atomic>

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
        "token", "apikey", "wifikey", "passphrase", "authorization", "privatekey", "clientkey", "cacert",
        "provisionkey", "credentials", "cookie"};
    for (const char* suffix : kSuffixes) {
        if (folded.endsWith(QLatin1String(suffix))) {
            return true;
        }
    }
    return false;
}

namespace {

bool anyTypedSecret();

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
    if (value.is_string() && anyTypedSecret()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        const QString masked = maskTypedSecrets(text);
        if (masked != text) {
            return masked.toStdString();
        }
    }
    return value;
}

} // namespace

Json maskSecrets(const Json& value)
{
    return maskSecretsAt(value, 0);
}

namespace {

// A key as written in JSON text, escapes decoded ("pass\u0077ord" is "password"; inside
// JSON text held in a string the escapes are escaped again: "pass\\u0077ord").
QString decodedKey(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\') {
            out.append(raw[i]);
            continue;
        }
        while (i + 1 < raw.size() && raw[i + 1] == u'\\') {
            ++i;
        }
        if (i + 1 >= raw.size()) {
            break;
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

using Replacement = QString (*)(const QRegularExpressionMatch& match);

// Replaces, in every match of `pattern` whose key (capture `keyGroup`) names a secret,
// the value (capture `valueGroup`) by what `replacement` makes of the match; a match
// inside a value replaced before is left.
QString maskPairs(
    const QString& text, const QRegularExpression& pattern, int keyGroup, int valueGroup, Replacement replacement)
{
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(valueGroup) < copied || !isSecretKey(decodedKey(m.capturedView(keyGroup)))) {
            continue; // not a secret, or inside a value masked already
        }
        out += QStringView(text).mid(copied, m.capturedStart(valueGroup) - copied);
        out += replacement(m);
        copied = m.capturedEnd(valueGroup);
    }
    if (copied == 0) {
        return text;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// "***" in the quotes the value had ("x" -> "***", 'x' -> '***', x -> ***).
QString inItsQuotes(QStringView value)
{
    if (!value.isEmpty() && (value.front() == u'"' || value.front() == u'\'')) {
        return QString(value.front()) + QLatin1String(kMaskedSecret) + value.front();
    }
    return QString::fromLatin1(kMaskedSecret);
}

// ---- typed secrets ----

constexpr int kTypedSecretsKept = 32;

struct TypedSecrets {
    QReadWriteLock lock;
    std::atomic<bool> any {false};
    // Every form of the remembered values, the longest first (so that a value holding
    // another is masked whole).
    QStringList forms;
    QStringList values; // oldest first
};

TypedSecrets& typedSecrets()
{
    static TypedSecrets* secrets = new TypedSecrets; // never freed: logging may run at exit
    return *secrets;
}

bool anyTypedSecret()
{
    return typedSecrets().any.load(std::memory_order_acquire);
}

void rebuildForms(TypedSecrets& s)
{
    QStringList forms;
    for (const QString& value : s.values) {
        forms << value;
        // As a JSON text writes it, without its quotes.
        const std::string dumped = dumpJson(Json(value.toStdString()));
        forms << QString::fromStdString(dumped.substr(1, dumped.size() - 2));
        forms << QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    forms.removeDuplicates();
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    s.forms = std::move(forms);
    s.any.store(!s.forms.isEmpty(), std::memory_order_release);
}

} // namespace

void rememberTypedSecret(const QString& value)
{
    if (value.size() < kMinTypedSecretLength) {
        return;
    }
    TypedSecrets& s = typedSecrets();
    QWriteLocker lock(&s.lock);
    s.values.removeAll(value);
    s.values << value;
    while (s.values.size() > kTypedSecretsKept) {
        s.values.removeFirst();
    }
    rebuildForms(s);
}

void forgetTypedSecrets()
{
    TypedSecrets& s = typedSecrets();
    QWriteLocker lock(&s.lock);
    s.values.clear();
    s.forms.clear();
    s.any.store(false, std::memory_order_release);
}

QString maskTypedSecrets(const QString& text)
{
    if (text.isEmpty() || !anyTypedSecret()) {
        return text;
    }
    TypedSecrets& s = typedSecrets();
    QReadLocker lock(&s.lock);
    QString out = text;
    for (const QString& form : s.forms) {
        if (out.contains(form)) {
            out.replace(form, QLatin1String(kMaskedSecret));
        }
    }
    return out;
}

QString maskSecretsInText(const QString& text)
{
    QString out = maskTypedSecrets(text);
    // Fast path: nothing that looks like a secret key at all.
    static const QRegularExpression hint(
        QStringLiteral("pass|pw|psk|secret|token|key|cert|credential|cookie|authorization|\\\\u"),
        QRegularExpression::CaseInsensitiveOption);
    if (!hint.match(out).hasMatch()) {
        return out;
    }
    // JSON inside a JSON text, its quotes escaped once or more: \"key\": \"value\",
    // \\\"key\\\": \\\"value\\\", \"key\": value. Captures: 1 the escape before each quote,
    // 2 key, 3 separator, 4 value.
    static const QRegularExpression embedded(QStringLiteral(
        R"re((?<!\\)(\\+)"((?:[^"\\]|\\+u[0-9A-Fa-f]{4}){1,200}?)\1"(\s*[:=]\s*)(\1".*?(?<!\\)\1"|[^,}\]\s\\]+))re"));
    out = maskPairs(out, embedded, 2, 4, [](const QRegularExpressionMatch& m) {
        const QStringView value = m.capturedView(4);
        if (!value.startsWith(m.capturedView(1))) {
            return QString::fromLatin1(kMaskedSecret);
        }
        const QString quote = m.captured(1) + QLatin1Char('"');
        return quote + QLatin1String(kMaskedSecret) + quote;
    });
    // "key": "value"  /  'key': 'value'  /  "key": value (escapes in the key decoded)
    static const QRegularExpression quoted(QStringLiteral(
        R"((["'])((?:\\.|(?!\1)[^\\]){1,200}?)\1(\s*[:=]\s*)("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^,}\]\s]+))"));
    out = maskPairs(out, quoted, 2, 4, [](const QRegularExpressionMatch&) { return QStringLiteral("\"***\""); });
    // Authorization: Bearer <token>  (the scheme stays, the credentials go)
    static const QRegularExpression authorization(
        QStringLiteral(R"(\b((?:X-)?Authorization)(\s*[:=]\s*)(Bearer|Basic|Token)(\s+)(?![*])[^\s,;&}\]"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(authorization, QStringLiteral("\\1\\2\\3\\4***"));
    // Cookie: a=b; c=d  /  Set-Cookie: ...  (every cookie of the header, to its end)
    static const QRegularExpression cookie(
        QStringLiteral(R"(\b((?:Set-)?Cookie)(\s*[:=]\s*)(?![*"'\s])[^\r\n"'}\]]*[^\s"'}\]])"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(cookie, QStringLiteral("\\1\\2***"));
    // key%3Dvalue  /  key%3Avalue (percent-encoded, up to the next encoded separator)
    static const QRegularExpression encoded(QStringLiteral(
        R"((?<![A-Za-z0-9_.\-])([A-Za-z0-9_.\-]{1,200})(%3[DdAa])((?:(?!%2[6Cc]|%3[Bb])[^\s&,;"'}\]*])+))"));
    out = maskPairs(
        out, encoded, 1, 3, [](const QRegularExpressionMatch&) { return QString::fromLatin1(kMaskedSecret); });
    // key=value  /  key: value  /  key: "a b" (plain text, the key unquoted). The value is
    // only looked at, not taken, so that "failed: password=x" finds the second pair too.
    static const QRegularExpression plain(
        QStringLiteral(R"((?<![A-Za-z0-9_.\-"'\\%])([A-Za-z0-9_.\-]{1,200})(\s*[:=]\s*)(?!(?:Bearer|Basic|Token)\s))"
                       R"((?=("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|(?![*\\"'])[^\s,;&}\]]+)))"),
        QRegularExpression::CaseInsensitiveOption);
    out = maskPairs(out, plain, 1, 3, [](const QRegularExpressionMatch& m) { return inItsQuotes(m.capturedView(3)); });
    return out;
}

/*
 * Fills {name} placeholders in a single pass from left to right, so braces inside an inserted
 * value are not expanded again.
 */
#include "app/l10n/l10n_fill.h"

QString fillL10nTemplate(const QString& text, std::initializer_list<std::pair<QString, QString>> values)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close > i) {
                const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
                bool replaced = false;
                for (const auto& [key, value] : values) {
                    if (name == key) {
                        out += value;
                        replaced = true;
                        break;
                    }
                }
                if (replaced) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown or unclosed placeholder loses nothing: just its brace is copied and the scan
        // goes on behind it, so "{x{n}" with n = 5 gives "{x5".
        out += c;
        ++i;
    }
    return out;
}

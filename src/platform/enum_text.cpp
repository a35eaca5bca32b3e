#include "platform/enum_text.h"

namespace brenmor_client::detail {

std::optional<std::size_t> findEnumText(const char* const* texts, std::size_t count, QStringView text)
{
    // Upper-cased on both sides, as the platform's own clients compare them.
    const QString upper = text.toString().toUpper();
    for (std::size_t i = 0; i < count; ++i) {
        if (upper == QString::fromLatin1(texts[i]).toUpper()) {
            return i;
        }
    }
    return std::nullopt;
}

void throwUnknownEnumText(const char* enumName, QStringView text, const std::string& path)
{
    throw JsonReadError(path, std::string("unknown ") + enumName + " '" + text.toString().toStdString() + "'");
}

} // namespace brenmor_client::detail

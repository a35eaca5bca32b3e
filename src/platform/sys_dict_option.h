#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace brenmor_client {

// One option of a system dictionary (assets of type "SysDict").
struct SysDictOption {
    struct Metadata {
        std::optional<QStringList> deviceTypes;

        bool operator==(const Metadata&) const = default;
    };

    QString code; // never empty
    bool enabled = false;
    std::optional<Metadata> metadata;

    bool operator==(const SysDictOption&) const = default;

    // The options of one dictionary from its "dictOptions" text. Text that is not a JSON
    // list gives none; items that are not objects or have no code are skipped; one item
    // whose metadata is not an object with a text "unit" empties the whole list.
    static QList<SysDictOption> parseOptions(const QString& dictOptions);
};

// Dictionary code to options.
using SysDictionaries = std::map<QString, QList<SysDictOption>>;

// The sign-on settings of the platform.
struct SsoLoginConfig {
    QString authUrl;
    QString clientId;

    bool operator==(const SsoLoginConfig&) const = default;
};

} // namespace brenmor_client

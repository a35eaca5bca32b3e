#pragma once

#include "platform/auth_user.h"
#include "platform/user.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

class AppL10n;

// The rules of the "Other" tab and the account management page, apart from their widgets.

// Whether names are shown last name first: the locale's language is Chinese, Japanese
// or Korean (deprecated codes read as their replacements).
bool lastNameFirst(const QLocale& locale);

// What the account management page shows of the loaded user, falling back to the
// access token's claims.
struct AccountProfile {
    struct Role {
        QString code;
        bool warning = false; // the code, lower-cased, contains "admin"

        bool operator==(const Role&) const = default;
    };

    QString name; // `nameNotSet` when the user has no name
    QString avatarLetter; // "?" without a name
    QString email; // "—" when unknown
    QString username; // "—" when unknown
    QString organization; // "—" when unknown
    QList<Role> roles; // empty: "—"
    bool showOtherSettings = false; // the user's department is exactly "vendor"

    bool operator==(const AccountProfile&) const = default;

    static AccountProfile of(const std::optional<brenmor_client::User>& user,
        const std::optional<brenmor_client::AuthUser>& token, const QString& nameNotSet);
};

inline const QString kNoValue = QStringLiteral("—");

// How a platform role code is shown: the label of a known code (compared trimmed and
// lower-cased, "qor-platform-admin" reads "Platform administrator"), else the code as
// it comes.
QString roleDisplayName(const AppL10n& l10n, const QString& code);

// The checks of a password change, on the texts as typed.
enum class PasswordProblem {
    none,
    emptyField, // any of the three is empty
    mismatch, // new password and confirmation differ
    sameAsOld, // current and new password are equal
};
PasswordProblem checkPasswordChange(const QString& current, const QString& next, const QString& confirmation);

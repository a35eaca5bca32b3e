/*
 * Holds the account page's decisions as functions without state of their own: name order, the
 * profile's texts, the check of a password change and the names of roles. The profile prefers the
 * loaded user and falls back on the sign-in token, then on a placeholder.
 */
#include "ui/account/logic/account_rules.h"

#include "app/l10n/app_l10n.h"

// Only the language counts, not script or territory: zh_CN and zh_TW both give true.
bool lastNameFirst(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
    case QLocale::Japanese:
    case QLocale::Korean:
        return true;
    default:
        return false;
    }
}

AccountProfile AccountProfile::of(const std::optional<brenmor_client::User>& user,
    const std::optional<brenmor_client::AuthUser>& token, const QString& nameNotSet)
{
    AccountProfile p;
    QString name;
    if (user) {
        // An empty display name stays empty: only an absent one gives way to the user name.
        name = user->displayName ? *user->displayName : user->userName.value_or(QString());
    }
    p.name = name.isEmpty() ? nameNotSet : name;
    // Tests the name before the placeholder went in, so a missing name gives "?" and "anna" gives
    // "A".
    p.avatarLetter = name.isEmpty() || name == nameNotSet ? QStringLiteral("?") : name.left(1).toUpper();

    const QString tokenEmail = token ? token->email.value_or(QString()) : QString();
    if (user && !user->email.isEmpty()) {
        p.email = user->email;
    } else {
        p.email = tokenEmail.isEmpty() ? kNoValue : tokenEmail;
    }
    const QString userName = user ? user->userName.value_or(QString()) : QString();
    const QString subject = token ? token->sub : QString();
    p.username = !userName.isEmpty() ? userName : (!subject.isEmpty() ? subject : kNoValue);
    const QString dept = user ? user->deptName.value_or(QString()) : QString();
    p.organization = dept.isEmpty() ? kNoValue : dept;
    if (user && user->roles) {
        for (const QString& role : *user->roles) {
            // Matches anywhere and in any case: "qor-dealer-admin" counts as an admin role,
            // "qor-region-maintainer" does not.
            p.roles.append({role, role.toLower().contains(QLatin1String("admin"))});
        }
    }
    p.showOtherSettings = user && user->deptId == QStringLiteral("vendor");
    return p;
}

// The first problem found wins: "a", "a" and "b" give mismatch, not sameAsOld. Nothing is trimmed,
// so a single space counts as filled in.
PasswordProblem checkPasswordChange(const QString& current, const QString& next, const QString& confirmation)
{
    if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty()) {
        return PasswordProblem::emptyField;
    }
    if (next != confirmation) {
        return PasswordProblem::mismatch;
    }
    if (current == next) {
        return PasswordProblem::sameAsOld;
    }
    return PasswordProblem::none;
}

// Spaces around the code and its case are ignored for the comparison only; an unknown code comes
// back exactly as given.
QString roleDisplayName(const AppL10n& t, const QString& code)
{
    const QString key = code.trimmed().toLower();
    if (key == u"nop-admin") {
        return t.roleSystemAdmin();
    }
    if (key == u"qor-platform-admin") {
        return t.rolePlatformAdmin();
    }
    if (key == u"qor-vendor-maintainer") {
        return t.roleVendorMaintainer();
    }
    if (key == u"qor-region-admin") {
        return t.roleRegionAdmin();
    }
    if (key == u"qor-region-maintainer") {
        return t.roleRegionMaintainer();
    }
    if (key == u"qor-dealer-admin") {
        return t.roleDealerAdmin();
    }
    if (key == u"qor-customer-admin") {
        return t.roleCustomerAdmin();
    }
    return code;
}

/*
 * Translates alarm severity and monitoring type codes into labels of the chosen language, and
 * turns stored monitoring types back into codes. Two constant tables hold one row per code;
 * lookups scan them linearly and return a row, from which the language picks a column. Text that
 * matches no row passes through unchanged, so an unknown code still shows up as itself.
 */
#include "model/platform_labels.h"

#include <array>

namespace {

// Points at zero-terminated UTF-16 literals, which live as long as the program, so the tables can
// be constexpr and rows need no ownership.
struct Label {
    const char16_t* code;
    const char16_t* en;
    const char16_t* zhCN;
    const char16_t* zhHK;
    const char16_t* ru;
};

// Rows run from least to most severe, the reverse of alarmSeverityCodes(); lookups go by code, so
// the order has no effect on labels.
constexpr std::array<Label, 5> kSeverities = {{
    {u"INDETERMINATE", u"Info", u"信息", u"資訊", u"Информация"},
    {u"WARNING", u"Warning", u"警告", u"警告", u"Предупреждение"},
    {u"MINOR", u"Minor", u"次要", u"次要", u"Незначительная"},
    {u"MAJOR", u"Major", u"重要", u"重要", u"Важная"},
    {u"CRITICAL", u"Critical", u"危险", u"危險", u"Критическая"},
}};

// The row order is the order monitoringTypeCodes() returns. The array size must match the rows: a
// larger one would leave trailing rows with null pointers.
constexpr std::array<Label, 13> kMonitoringTypes = {{
    {u"FOUNDATION_PIT", u"Foundation Pit", u"基坑", u"基坑", u"Котлован"},
    {u"DAM", u"Dam", u"大坝", u"大壩", u"Дамба"},
    {u"SLOPE", u"Slope", u"边坡", u"邊坡", u"Склон"},
    {u"BRIDGE", u"Bridge", u"桥梁", u"橋樑", u"Мост"},
    {u"TUNNEL", u"Tunnel", u"隧道", u"隧道", u"Тоннель"},
    {u"PIPELINE", u"Pipeline", u"管道", u"管道", u"Трубопровод"},
    {u"SETTLEMENT", u"Building Settlement", u"建筑沉降", u"建築沉降", u"Осадка здания"},
    {u"METRO", u"Metro", u"地铁", u"地鐵", u"Метро"},
    {u"MINING", u"Mining", u"矿山", u"礦山", u"Шахта"},
    {u"ANCIENT_BUILDING", u"Ancient Building", u"古建筑", u"古建築", u"Историческое здание"},
    {u"TOWER", u"Tower", u"塔类", u"塔類", u"Башня"},
    {u"WHARF", u"Wharf", u"码头", u"碼頭", u"Причал"},
    {u"CUSTOM", u"Custom", u"自定义", u"自定義", u"Пользовательский"},
}};

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The returned pointer refers into the given table and stays valid as long as that table does;
// nullptr means that no code matched exactly.
template <std::size_t N> const Label* findCode(const std::array<Label, N>& table, const QString& code)
{
    for (const Label& l : table) {
        if (code == QStringView(l.code)) {
            return &l;
        }
    }
    return nullptr;
}

QString labelIn(AppLanguage language, const Label& l)
{
    switch (language) {
    case AppLanguage::zhCN:
        return text(l.zhCN);
    case AppLanguage::zhHK:
        return text(l.zhHK);
    case AppLanguage::ru:
        return text(l.ru);
    // English leaves the switch and shares the final return with a value that has no case.
    case AppLanguage::en:
        break;
    }
    return text(l.en);
}

template <std::size_t N> QStringList codesOf(const std::array<Label, N>& table)
{
    QStringList out;
    for (const Label& l : table) {
        out << text(l.code);
    }
    return out;
}

} // namespace

const QStringList& alarmSeverityCodes()
{
    // Built on the first call and kept until program end, so the returned reference stays valid.
    // The list is written out by hand, so a new severity must be added both here and in
    // kSeverities.
    static const QStringList codes = {QStringLiteral("CRITICAL"), QStringLiteral("MAJOR"), QStringLiteral("MINOR"),
        QStringLiteral("WARNING"), QStringLiteral("INDETERMINATE")};
    return codes;
}

const QStringList& monitoringTypeCodes()
{
    static const QStringList codes = codesOf(kMonitoringTypes);
    return codes;
}

QString alarmSeverityLabel(AppLanguage language, const QString& code)
{
    const Label* l = findCode(kSeverities, code);
    return l ? labelIn(language, *l) : code;
}

QString monitoringTypeLabel(AppLanguage language, const std::optional<QString>& code)
{
    if (!code) {
        return QString();
    }
    const Label* l = findCode(kMonitoringTypes, *code);
    return l ? labelIn(language, *l) : *code;
}

std::optional<QString> monitoringTypeCodeFromStoredValue(const std::optional<QString>& value)
{
    if (!value) {
        return std::nullopt;
    }
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Codes are tried before labels, so a value that is already a code comes back as it is.
    if (findCode(kMonitoringTypes, trimmed)) {
        return trimmed;
    }
    for (const Label& l : kMonitoringTypes) {
        // Only the two Chinese columns count: " 大坝 " is trimmed, matches zhCN and gives "DAM",
        // while the English label "Dam" matches nothing and is returned as "Dam".
        if (trimmed == QStringView(l.zhCN) || trimmed == QStringView(l.zhHK)) {
            return text(l.code);
        }
    }
    return trimmed;
}

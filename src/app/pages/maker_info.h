#pragma once

#include <QString>

// The maker's addresses and numbers shown by the settings, about and contact pages.
// They are settings of the product; the texts in the interface languages are catalogue
// entries (brand, legal notice, contact lines).
struct MakerInfo {
    QString productPageUrl = QStringLiteral("https://www.brenmor.com/products");
    QString websiteUrl = QStringLiteral("https://www.brenmor.com");
    QString salesEmail = QStringLiteral("sales@brenmor.com");
    QString phone = QStringLiteral("+86 400 000 0000");
    QString registrationNumber = QStringLiteral("粤ICP备00000000号-1");
    QString registrationAuthorityUrl = QStringLiteral("https://beian.miit.gov.cn/");

    static const MakerInfo& current();
};

#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

// A heading with a small filled circle, over a panel in the primary colour at alpha 33.
class InfoPanel : public QWidget {
    Q_OBJECT
public:
    InfoPanel(QWidget* content, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;

private:
    QLabel* m_title;
};

// "/about_app": the product, the running version, the introduction and the copyright.
// Drawn in the default light look whatever the theme.
class AboutAppPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutAppPage(QWidget* parent = nullptr);
    QString versionLine() const;

private:
    void readVersion();
    QLabel* m_version;
    QString m_versionName; // empty until read
};

// "/about_me": the maker's web site, e-mail and contact data.
class AboutMePage : public QWidget {
    Q_OBJECT
public:
    explicit AboutMePage(QWidget* parent = nullptr);
};

// The version line of the version page: "Version 1.0.0" at first, then the running
// version name once it has been read.
class VersionShower : public QLabel {
    Q_OBJECT
public:
    explicit VersionShower(QWidget* parent = nullptr);
    QString versionText() const { return m_version; }

private:
    void readVersion();
    QString m_version = QStringLiteral("1.0.0");
};

// "/settings/version": the application picture, "卢梅塔", the version line and the
// maker's brand at the foot, in the theme's list-tile colour.
class VersionInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit VersionInfoPage(QWidget* parent = nullptr);
    VersionShower* versionShower() const { return m_shower; }

private:
    VersionShower* m_shower;
};

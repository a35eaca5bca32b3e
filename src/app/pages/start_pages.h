#pragma once

#include "app/startup/app_assets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PreferenceStore;
class KitTabs;
class MarkdownView;
class QStackedWidget;
class QLabel;
class KitButton;
class KitAppBar;

// The splash page: a top bar with the product and the caption buttons, and the maker's
// mark over the animated product name.
class QuenloSplash : public QWidget {
    Q_OBJECT
public:
    explicit QuenloSplash(QWidget* parent = nullptr);
};

// The agreement page's rules, without widgets.
class AgreementModel {
public:
    struct Deps {
        AssetReader readAsset = readAssetText;
        PreferenceStore* store = nullptr;
        std::function<void(const QString&)> navigate; // by location
        std::function<void(int)> exitProcess;
    };

    explicit AgreementModel(Deps deps)
        : m_deps(std::move(deps))
    {
    }

    // Loads the terms, then the policy; a failure leaves both empty.
    void load();
    bool loading() const { return m_loading; }
    const QString& termsText() const { return m_tos; }
    const QString& policyText() const { return m_pp; }

    // Stores the digests of both texts as loaded ("tos" first, then "pp"); a write that
    // fails stops there. Navigates to the device list when `stillShown` says so.
    // Returns whether both were stored.
    bool agree(const std::function<bool()>& stillShown);
    // Ends the process with exit code 0; nothing is stored.
    void disagree();

private:
    Deps m_deps;
    QString m_tos;
    QString m_pp;
    bool m_loading = true;
};

// The agreement page: the terms and the policy in two tabs, with "Disagree and Exit" and
// "Agree and Continue".
class AgreementPage : public QWidget {
    Q_OBJECT
public:
    AgreementPage(AgreementModel::Deps deps, QWidget* parent = nullptr);

    AgreementModel& model() { return m_model; }
    KitButton* agreeButton() const { return m_agree; }
    KitButton* disagreeButton() const { return m_disagree; }
    KitTabs* tabs() const { return m_tabs; }

private:
    void retranslate();

    AgreementModel m_model;
    KitAppBar* m_bar;
    KitTabs* m_tabs;
    MarkdownView* m_terms;
    MarkdownView* m_policy;
    QStackedWidget* m_content;
    KitButton* m_disagree;
    KitButton* m_agree;
};

// The start-error page ("/start_error" with the error, "/404" with the location): the
// value's text under "应用启动异常:"; no actions.
class AppStartErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit AppStartErrorPage(const QString& value, QWidget* parent = nullptr);

    QString valueText() const;

private:
    QLabel* m_value;
};

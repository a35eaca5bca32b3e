#pragma once

#include "core/async/call_scope.h"
#include "ui/account/logic/preference_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

#include <optional>

class KitButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace account {
class ErrorBox;
}

namespace brenmor_client {
class TbClientService;
} // namespace brenmor_client

class UserPreferenceController;

// The editor of one preference: a key (read-only for an existing entry) and a JSON
// object as value. "Save" checks both and closes with the result; the checks' messages
// show under the value.
class PreferenceEditDialog : public QDialog {
    Q_OBJECT
public:
    PreferenceEditDialog(std::optional<QString> existingKey, const Json& value, QWidget* parent = nullptr);

    QLineEdit* keyField() const { return m_key; }
    QPlainTextEdit* valueField() const { return m_value; }
    QString problemText() const;
    const std::optional<PreferenceEdit>& result() const { return m_result; }
    void save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_key;
    QPlainTextEdit* m_value;
    account::ErrorBox* m_problem;
    KitButton* m_cancel;
    KitButton* m_save;
    QWidget* m_footer;
    std::optional<PreferenceEdit> m_result;
};

// The signed-in user's preference entries on the platform: search by key, add, edit and
// delete. Reached only by its route, signed in and in debug mode.
class UserPreferenceSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit UserPreferenceSettingPage(brenmor_client::TbClientService& login, QWidget* parent = nullptr);
    ~UserPreferenceSettingPage() override;

    bool loading() const;
    bool busy() const;
    bool loadFailed() const;
    QStringList shownKeys() const;
    QLineEdit* searchField() const { return m_search; }
    QString stateText() const { return m_stateText; }

    void reload();
    // Opens the editor (for a new entry when `key` is empty).
    PreferenceEditDialog* openEditor(const std::optional<QString>& key);
    void remove(const QString& key);
    void save(PreferenceEdit edit);

signals:
    void loaded();
    void editorOpened(PreferenceEditDialog* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void layoutToolbar();
    QWidget* makeEntryCard(const QString& key, const Json& value);

    brenmor_client::TbClientService& m_login;
    UserPreferenceController* m_controller;
    QLineEdit* m_search;
    QToolButton* m_refresh;
    KitButton* m_add;
    QWidget* m_toolbar;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    QString m_stateText;
    CallScope m_calls;
};

#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/data_center_controller.h"
#include "ui/projects/logic/data_center_model.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class KitPagedList;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The exported files: the save folder (the data center tab) or a project's sub-folder
// (from a project's "Reports"), newest first, each with share, open, show in folder and
// delete; "Delete All" deletes every listed file.
class DataCenterPage : public QWidget {
    Q_OBJECT
public:
    DataCenterPage(ProjectsEnvPtr env, bool showBack, std::optional<QString> projectId, QWidget* parent = nullptr);
    ~DataCenterPage() override;

    // For tests and automation.
    const std::vector<DataFile>& files() const { return m_controller.files(); }
    QString folder() const { return m_controller.folder(); }
    QPushButton* deleteAllButton() const { return m_deleteAll; }
    QString countText() const;
    bool showsEmptyState() const;

    QCoro::Task<> loadFiles();
    void deleteFile(const QString& path);
    void deleteAllFiles();
    void openFile(const QString& path);
    void revealFile(const QString& path);
    void shareFile(const QString& path);

signals:
    void filesLoaded();
    void deleteFinished();

private:
    void render();
    QWidget* fileCard(const DataFile& file);

    ProjectsEnvPtr m_env;
    bool m_showBack;
    DataCenterController m_controller;
    QLabel* m_title;
    QToolButton* m_back;
    QToolButton* m_refresh;
    QLabel* m_count;
    QPushButton* m_deleteAll;
    KitPagedList* m_list;
    QWidget* m_cards;
    QVBoxLayout* m_cardColumn;
    QLabel* m_empty;
    CallScope m_calls;
};

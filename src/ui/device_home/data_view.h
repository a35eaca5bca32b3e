#pragma once

#include "ui/device_home/logic/data_view_model.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

class DataChartView;
class DataTableModel;
class FlowLayout;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;

// The chart-or-table panel of a device's overview. It is handed its inputs anew for
// every state of the chart data and keeps its own state (chart or table, hidden series)
// across them. Inputs that arrive faster than the screen refreshes are coalesced: the
// panel renders at most once per frame, from the newest input.
class DataView : public QWidget {
    Q_OBJECT
public:
    explicit DataView(QWidget* parent = nullptr);
    ~DataView() override;

    void setInput(DataViewInput input);
    // Returns the chart to following the newest data (drops the user's zoom and pan);
    // for a new query, and done by the refresh action too.
    void followNewest();
    const DataViewModel& model() const { return m_model; }

    // Renders a pending input at once (instead of at the next frame).
    void flush();
    bool renderPending() const { return m_frame.isActive(); }
    int renderCount() const { return m_renderCount; }

    DataChartView* chartView() const { return m_chart; }
    QTableView* tableView() const { return m_table; }
    QAbstractButton* modeButton() const;
    QAbstractButton* refreshButton() const;
    QList<QAbstractButton*> legendEntries() const;
    QString chartMessage() const; // the text shown in place of the chart, or empty
    bool showsTableEmptyState() const;

    static constexpr int kFrameMs = 16;
    static constexpr int kBodyHeight = 430;

private:
    void scheduleRender();
    void render();
    void renderHeader();
    void renderLegend();
    void toggleMode();

    DataViewModel m_model;
    QTimer m_frame;
    QElapsedTimer m_sinceRender;
    int m_renderCount = 0;

    // What the header row shows.
    struct Header {
        QString heading;
        bool refresh = false;
        QString refreshTip;
        QString modeText;
        HomeIcon modeIcon = HomeIcon::lineChart;
        QColor brand;

        bool operator==(const Header&) const = default;
    };
    std::optional<Header> m_header;

    QLabel* m_heading;
    QToolButton* m_refresh;
    QToolButton* m_mode;
    QStackedWidget* m_body; // chart page, table page
    QWidget* m_legend;
    FlowLayout* m_legendFlow;
    QList<Field> m_legendSeries; // what the legend shows now
    QSet<QString> m_legendHidden;
    QString m_legendTitle;
    QStackedWidget* m_chartStack; // message, chart
    QLabel* m_chartMessage;
    DataChartView* m_chart;
    QStackedWidget* m_tableStack; // empty state, table
    QTableView* m_table;
    DataTableModel* m_tableModel;
};

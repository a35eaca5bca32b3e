/*
 * Draws a panel that shows measurement series as a chart with a legend, or as a table. Inputs go
 * into one view model, which the chart, the table and its item model read by reference, and a
 * single-shot timer then calls render to bring the widgets up to date. Clicks on the mode button
 * and the legend change the view model and render at once. The header and legend remember what
 * they last showed and are left alone when nothing changed, because live inputs can render once
 * per frame.
 */
#include "ui/device_home/data_view.h"

#include "app/device_page/home_icons.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "ui/device_home/data_chart_view.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The table's rows, read from the data view's model.
class DataTableModel : public QAbstractTableModel {
public:
    explicit DataTableModel(const DataViewModel& model, QObject* parent)
        : QAbstractTableModel(parent)
        , m_model(model)
    {
    }

    // The rows have already changed in the view model when this runs. The empty reset makes the
    // attached view ask again for its row and column counts, headers and cells.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : m_model.tableRowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_model.tableColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid()) {
            return m_model.tableCell(index.row(), index.column());
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_model.tableColumnCount()) {
            return m_model.tableHeader(section);
        }
        return {};
    }

private:
    const DataViewModel& m_model;
};

namespace {

// A table whose columns share the width by weight (time 3, each series 2).
class WeightedTableView : public QTableView {
public:
    WeightedTableView(const DataViewModel& model, QWidget* parent)
        : QTableView(parent)
        , m_model(model)
    {
    }

    // Splits the viewport width by weight. The last column takes what is left, so integer division
    // leaves no gap: weights 3, 2, 2 in 500 pixels give 214, 142 and 500 - 356 = 144.
    void applyWeights()
    {
        const int columns = m_model.tableColumnCount();
        int total = 0;
        for (int c = 0; c < columns; ++c) {
            total += m_model.tableColumnWeight(c);
        }
        const int width = viewport()->width();
        int used = 0;
        for (int c = 0; c < columns; ++c) {
            // The product is formed before the division to keep precision, and a total of zero
            // divides by one instead.
            const int w = c + 1 == columns ? width - used : width * m_model.tableColumnWeight(c) / std::max(1, total);
            horizontalHeader()->resizeSection(c, std::max(1, w));
            used += w;
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The sections have fixed sizes and don't follow the viewport by themselves, so the
        // weights are applied again after each resize.
        QTableView::resizeEvent(event);
        applyWeights();
    }

private:
    const DataViewModel& m_model;
};

// One legend entry: a filled check box in the series colour and the label; a hidden
// series shows a faded box and a grey, struck-through label.
class LegendEntry : public QAbstractButton {
public:
    // The hidden state is fixed for the life of the entry. A click doesn't change it here;
    // renderLegend builds new entries from the view model instead.
    LegendEntry(const Field& field, bool hidden, QWidget* parent)
        : QAbstractButton(parent)
        , m_field(field)
        , m_hidden(hidden)
    {
        setCursor(Qt::PointingHandCursor);
        setText(field.label);
        setObjectName(QStringLiteral("legend_") + field.key);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(!hidden);
        f.setStrikeOut(hidden);
        setFont(f);
    }

    bool isSeriesHidden() const { return m_hidden; }
    const Field& field() const { return m_field; }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Box 18, gap 4, text, then 2 spare pixels: a text 40 pixels wide gives 64. paintEvent
        // starts the text at 22 = 18 + 4, so the two must change together.
        return QSize(18 + 4 + fm.horizontalAdvance(text()) + 2, std::max(20, fm.height() + 2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor box = m_field.color;
        if (m_hidden) {
            box.setAlphaF(0.3);
        }
        const int y = (height() - 18) / 2;
        p.drawPixmap(0, y, homeIconPixmap(HomeIcon::checkBox, box, 18, devicePixelRatioF()));
        p.setPen(kitColor(m_hidden ? KitColor::hintText : KitColor::legendText));
        p.setFont(font());
        p.drawText(QRect(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    Field m_field;
    bool m_hidden;
};

// The brand-coloured square at the start of the header row.
class BrandSquare : public QWidget {
public:
    explicit BrandSquare(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Read at paint time, so the next repaint picks up a changed brand colour.
        p.setBrush(KitResources::style().brand);
        p.drawRoundedRect(rect(), 2, 2);
    }
};

} // namespace

// Builds both pages once; render later only switches between them and fills them. The chart, the
// table and the table model get a reference to m_model, which works because the class declares
// m_model ahead of them and so constructs it first.
DataView::DataView(QWidget* parent)
    : QWidget(parent)
    , m_heading(new QLabel(this))
    , m_refresh(new QToolButton(this))
    , m_mode(new QToolButton(this))
    , m_body(new QStackedWidget(this))
    , m_legend(new QWidget(this))
    , m_legendFlow(new FlowLayout(nullptr, 12, 6))
    , m_chartStack(new QStackedWidget(this))
    , m_chartMessage(new QLabel(this))
    , m_chart(new DataChartView(m_model, this))
    , m_tableStack(new QStackedWidget(this))
    , m_table(new WeightedTableView(m_model, this))
    , m_tableModel(new DataTableModel(m_model, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 4, 0, 4);
    header->setSpacing(6);
    header->addWidget(new BrandSquare(this), 0, Qt::AlignVCenter);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(15);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    header->addWidget(m_heading);
    m_refresh->setObjectName(QStringLiteral("dataViewRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(16, 16));
    m_refresh->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_refresh);
    header->addStretch(1);
    m_mode->setObjectName(QStringLiteral("dataViewMode"));
    m_mode->setAutoRaise(true);
    m_mode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_mode->setIconSize(QSize(16, 16));
    m_mode->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_mode);
    column->addLayout(header);

    // The body: its own widget, so live repaints stay inside it.
    m_body->setFixedHeight(kBodyHeight);
    m_body->setContentsMargins(0, 10, 0, 10);
    column->addWidget(m_body);

    auto* chartPage = new QWidget(m_body);
    auto* chartColumn = new QVBoxLayout(chartPage);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(4);
    // The flow layout was made without a parent; from here on it belongs to m_legend.
    m_legend->setLayout(m_legendFlow);
    chartColumn->addWidget(m_legend);
    m_chartMessage->setAlignment(Qt::AlignCenter);
    m_chartMessage->setWordWrap(true);
    m_chartStack->addWidget(m_chartMessage);
    m_chartStack->addWidget(m_chart);
    chartColumn->addWidget(m_chartStack, 1);
    // Index 0 of m_body. render selects the pages by index, so the chart page must be added before
    // the table stack.
    m_body->addWidget(chartPage);

    auto* empty = new QWidget(m_tableStack);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    auto* emptyText = new QLabel(empty);
    emptyText->setObjectName(QStringLiteral("tableEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    // Index 0 of m_tableStack, which render selects when there are no rows.
    m_tableStack->addWidget(empty);
    m_table->setModel(m_tableModel);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    // Column widths come from applyWeights alone; the user can't drag them.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableStack->addWidget(m_table);
    m_body->addWidget(m_tableStack);

    m_frame.setSingleShot(true);
    connect(&m_frame, &QTimer::timeout, this, &DataView::render);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (!m_model.showsRefresh()) {
            return;
        }
        // The zoom is dropped before the action runs, so the refreshed data appears on an axis
        // that follows it. The action is optional and is checked before the call.
        followNewest();
        if (m_model.input().refreshAction) {
            m_model.input().refreshAction();
        }
    });
    connect(m_mode, &QToolButton::clicked, this, &DataView::toggleMode);
    AppLocalizer::bind(this, [this, emptyText] {
        emptyText->setText(AppL10n::current().noDataAvailable());
        // The refresh tip is looked up in renderHeader, so a render brings the header into the new
        // language.
        scheduleRender();
    });
    KitResources::followStyle(this, [this, emptyIcon, emptyText] {
        m_chartMessage->setStyleSheet(kitTextColorStyle(kitColor(KitColor::noteText)));
        emptyIcon->setPixmap(kitIconPixmap(KitIcon::info, kitColor(KitColor::hintText), 40, devicePixelRatioF()));
        emptyText->setStyleSheet(kitTextColorStyle(kitColor(KitColor::mutedText)));
        m_table->setStyleSheet(
            QStringLiteral("QTableView{border:none;background:transparent;}"
                           "QTableView::item{border-bottom:1px solid %1;padding-left:4px;}"
                           "QHeaderView::section{font-weight:bold;background:transparent;border:none;"
                           "border-bottom:1px solid %2;padding:4px;}")
                .arg(kitColor(KitColor::tableRowLine).name(), kitColor(KitColor::tableHeaderLine).name()));
        // The brand colour is part of the header's remembered state, so this render recolours the
        // header icons when the brand has changed.
        scheduleRender();
    });
}

DataView::~DataView() = default;

// Nothing is drawn yet. Several inputs within one frame replace each other in the view model, and
// only the last is rendered.
void DataView::setInput(DataViewInput input)
{
    m_model.setInput(std::move(input));
    scheduleRender();
}

void DataView::followNewest()
{
    m_chart->follow();
}

// Keeps renders at least kFrameMs apart without delaying one that is already due: 5 ms after the
// last render the timer gets 11 ms, after 40 ms it gets 0. Before the first render the full frame
// counts as elapsed, so that one also waits 0 ms.
void DataView::scheduleRender()
{
    if (m_frame.isActive()) {
        return; // the newest input is taken when the frame comes
    }
    const qint64 since = m_sinceRender.isValid() ? m_sinceRender.elapsed() : kFrameMs;
    m_frame.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

// Does nothing without a pending render. Stopping the timer first keeps the same input from being
// rendered a second time.
void DataView::flush()
{
    if (m_frame.isActive()) {
        m_frame.stop();
        render();
    }
}

void DataView::toggleMode()
{
    m_model.setTableMode(!m_model.tableMode());
    // A pending frame is dropped because the render below already shows the newest input.
    m_frame.stop();
    render();
}

QAbstractButton* DataView::modeButton() const
{
    return m_mode;
}
QAbstractButton* DataView::refreshButton() const
{
    return m_refresh;
}

QList<QAbstractButton*> DataView::legendEntries() const
{
    QList<QAbstractButton*> entries;
    for (int i = 0; i < m_legendFlow->count(); ++i) {
        // The first item of the layout is the title label; the cast fails for it, which leaves the
        // entries in series order.
        if (auto* button = qobject_cast<QAbstractButton*>(m_legendFlow->itemAt(i)->widget())) {
            entries.append(button);
        }
    }
    return entries;
}

QString DataView::chartMessage() const
{
    return m_chartStack->currentWidget() == m_chartMessage ? m_chartMessage->text() : QString();
}

// Tells the outcome of the last render in table mode, since chart mode doesn't touch this stack.
// Before any such render it is true, as the empty page was added first.
bool DataView::showsTableEmptyState() const
{
    return m_tableStack->currentWidget() != m_table;
}

// Rebuilds the legend only if the series, their hidden state or the title changed. Rebuilding on
// every live frame would replace the buttons under the pointer, and a press could lose its
// release.
void DataView::renderLegend()
{
    QSet<QString> hidden;
    for (const Field& f : m_model.input().series) {
        if (m_model.isHidden(f.key)) {
            hidden.insert(f.key);
        }
    }
    // The count matters on the first render: an input with no series and no title equals the
    // initial members, yet the legend hasn't been built.
    if (m_legendSeries == m_model.input().series && m_legendHidden == hidden && m_legendTitle == m_model.input().title
        && m_legendFlow->count() > 0) {
        return;
    }
    m_legendSeries = m_model.input().series;
    m_legendHidden = hidden;
    m_legendTitle = m_model.input().title;
    m_legendFlow->clear();
    auto* title = new QLabel(m_legendTitle, m_legend);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_legendFlow->addWidget(title);
    for (const Field& f : m_legendSeries) {
        auto* entry = new LegendEntry(f, hidden.contains(f.key), m_legend);
        // The key is captured by value because f refers into m_legendSeries, which the render
        // started by this click replaces.
        connect(entry, &QAbstractButton::clicked, this, [this, key = f.key] {
            m_model.toggleHidden(key);
            m_frame.stop();
            render();
        });
        m_legendFlow->addWidget(entry);
    }
    m_legendFlow->invalidate();
}

void DataView::renderHeader()
{
    // Set only on a change: live inputs come once per frame, and a button given its icon
    // again is laid out and painted again.
    const Header header {m_model.heading(), m_model.showsRefresh(), AppL10n::current().dataViewRefresh(),
        m_model.modeButtonText(), m_model.modeButtonIcon(), KitResources::style().brand};
    // m_header is empty before the first render, so the first comparison fails and the widgets get
    // filled. Whatever the lines below show must be a member of Header, or a change to it alone
    // would go unnoticed.
    if (m_header == header) {
        return;
    }
    m_header = header;
    m_heading->setText(header.heading);
    m_refresh->setVisible(header.refresh);
    m_refresh->setIcon(homeIcon(HomeIcon::refresh, header.brand, 16));
    m_refresh->setToolTip(header.refreshTip);
    m_mode->setText(header.modeText);
    m_mode->setIcon(homeIcon(header.modeIcon, header.brand, 16));
}

// Brings the header and the page of the current mode up to date. It runs from the frame timer,
// from flush and directly after a click.
void DataView::render()
{
    ++m_renderCount;
    m_sinceRender.restart();
    renderHeader();

    if (m_model.tableMode()) {
        m_body->setCurrentIndex(1);
        if (m_model.tableRowCount() == 0) {
            m_tableStack->setCurrentIndex(0);
        } else {
            // The reset comes first because it gives the header its new number of sections;
            // applyWeights then sizes those.
            m_tableModel->reload();
            // The cast holds because the constructor makes m_table a WeightedTableView. The header
            // names only the base class, as the derived one is local to this source file.
            static_cast<WeightedTableView*>(m_table)->applyWeights();
            m_tableStack->setCurrentWidget(m_table);
        }
        // The legend and chart keep their old content in table mode. Switching back renders them
        // from the current model.
        return;
    }
    m_body->setCurrentIndex(0);
    m_chart->setLive(m_model.input().isRealtime);
    renderLegend();
    if (m_model.chartBody() == DataViewModel::ChartBody::chart) {
        m_chart->render();
        m_chartStack->setCurrentWidget(m_chart);
    } else {
        // The chart isn't rendered here and keeps its previous content behind the message.
        m_chartMessage->setText(m_model.chartMessage());
        m_chartStack->setCurrentWidget(m_chartMessage);
    }
}

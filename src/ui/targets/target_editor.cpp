/*
 * Shows the form that creates or edits one target and sends the result to the target bloc. Each
 * input writes its value into m_form as it changes; the form object supplies the selector options,
 * checks the entries and builds the target. Saving runs from save() through up to two questions to
 * send(), and the bloc's reply ends it in finish() or leaves the editor open with an error toast.
 * m_busy blocks a second save while one is under way, and m_finished lets the caller's callback
 * run once, whichever way the sheet closes.
 */
#include "ui/targets/target_editor.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_scroll.h"
#include "kit/kit_switch.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "state/target_bloc.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kMessageMs = 3000;

// The label is rich text for the sake of the coloured star, so the caption is escaped: a "<" or
// "&" in a translation shows as it is.
QLabel* requiredLabel(const QString& text, QWidget* parent)
{
    // Not wrapped: a label too long for its row puts its field under it (a wrapped label
    // would be cut to the height of its field).
    return new QLabel(QStringLiteral("<span style='color:%1'>*</span> ").arg(kitColor(KitColor::requiredMark).name())
            + text.toHtmlEscaped(),
        parent);
}

QLineEdit* decimalInput(const QString& text, QWidget* parent)
{
    auto* input = new QLineEdit(text, parent);
    // This is only a hint to on-screen keyboards and restricts nothing. The text goes into the
    // form as typed and is judged when saving.
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return input;
}

} // namespace

TargetEditor::TargetEditor(
    bool create, Target target, TargetBloc* targets, const QString& deviceModel, Done done, QWidget* parent)
    : QWidget(parent)
    , m_form(create, std::move(target), DeviceSpec::checkRotatable(deviceModel))
    , m_targets(targets)
    , m_done(std::move(done))
{
    const AppL10n& l = AppL10n::current();
    setObjectName(QStringLiteral("targetEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Inputs take the row's width; switches keep their own.
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_id = new QLineEdit(m_form.idText, body);
    m_id->setObjectName(QStringLiteral("editorId"));
    // The id can be typed only while creating; an existing target keeps its own.
    m_id->setReadOnly(!create);
    m_id->setClearButtonEnabled(create);
    form->addRow(requiredLabel(l.editorTargetId(), body), m_id);
    connect(m_id, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The id is stored first, so that the selector options are worked out with the new one in
        // place.
        m_form.idText = text;
        rebuildSelectors();
    });

    m_model = new QPushButton(body);
    m_model->setObjectName(QStringLiteral("editorModel"));
    m_model->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto showModel = [this] {
        m_model->setText(
            m_form.targetModel.isEmpty() ? AppL10n::current().editorModelPlaceholder() : m_form.targetModel);
    };
    showModel();
    // The picker answers later, when the editor may be gone. showModel uses the editor's members,
    // so the test of self has to come before it; an index outside the list, such as -1, changes
    // nothing.
    connect(m_model, &QPushButton::clicked, this, [this, showModel] {
        QPointer<TargetEditor> self(this);
        KitOptionPicker::pick(this, AppL10n::current().editorModelPickerTitle(), TargetEditorForm::targetModels(),
            TargetEditorForm::modelIndex(m_form.targetModel), [self, showModel](int index) {
                if (!self || index < 0 || index >= TargetEditorForm::targetModels().size())
                    return;
                self->m_form.targetModel = TargetEditorForm::targetModels().at(index);
                showModel();
            });
    });
    form->addRow(requiredLabel(l.editorTargetModel(), body), m_model);

    m_distance = decimalInput(m_form.distanceText, body);
    m_distance->setObjectName(QStringLiteral("editorDistance"));
    form->addRow(requiredLabel(l.editorDistance(), body), m_distance);
    connect(m_distance, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.distanceText = text; });
    m_height = decimalInput(m_form.heightText, body);
    m_height->setObjectName(QStringLiteral("editorAltitude"));
    form->addRow(requiredLabel(l.editorAltitude(), body), m_height);
    connect(m_height, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.heightText = text; });

    // The path, point, role and link selectors exist only for a rotatable device model. For others
    // their pointers stay null, which rebuildSelectors() relies on to do nothing.
    if (m_form.rotatable()) {
        m_path = new QComboBox(body);
        m_path->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_path->setObjectName(QStringLiteral("editorPath"));
        m_path->setPlaceholderText(l.editorSelectPathHint());
        form->addRow(requiredLabel(l.editorPathLabel(), body), m_path);
        m_point = new QComboBox(body);
        m_point->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_point->setObjectName(QStringLiteral("editorPoint"));
        m_point->setPlaceholderText(l.editorSelectPointHint());
        form->addRow(requiredLabel(l.editorPointLabel(), body), m_point);
        m_role = new QComboBox(body);
        m_role->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_role->setObjectName(QStringLiteral("editorRole"));
        m_role->addItem(l.editorMeasuringPoint(), QStringLiteral("MP"));
        m_role->addItem(l.manageReferencePoint(), QStringLiteral("RP"));
        m_role->addItem(l.editorControlPoint(), QStringLiteral("CP"));
        // findData() gives -1 for a role that is not listed, and the maximum turns that into 0,
        // the measuring point.
        m_role->setCurrentIndex(std::max(0, m_role->findData(m_form.role)));
        form->addRow(new QLabel(l.editorTargetRole(), body), m_role);
        m_link = new QComboBox(body);
        m_link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_link->setObjectName(QStringLiteral("editorLink"));
        m_link->setPlaceholderText(l.editorNone());
        m_link->setEnabled(m_form.linkEditable());
        form->addRow(new QLabel(l.editorLinkedTarget(), body), m_link);

        // The selectors listen to activated, which fires for a choice by the user only. Clearing
        // and refilling them in rebuildSelectors() therefore does not write back into the form.
        connect(m_path, &QComboBox::activated, this, [this](int index) {
            const QVariant v = m_path->itemData(index);
            m_form.choosePath(v.isValid() ? std::optional<std::int64_t>(v.toLongLong()) : std::nullopt);
            // The new path must be in the form before this, since the point options are asked of
            // the form again.
            rebuildSelectors();
        });
        connect(m_point, &QComboBox::activated, this, [this](int index) {
            const QVariant v = m_point->itemData(index);
            m_form.point = v.isValid() ? std::optional<std::int64_t>(v.toLongLong()) : std::nullopt;
        });
        connect(m_role, &QComboBox::activated, this,
            [this](int index) { m_form.chooseRole(m_role->itemData(index).toString()); });
        connect(m_link, &QComboBox::activated, this, [this](int index) {
            const QString id = m_link->itemData(index).toString();
            // The "none" entry carries an empty id, which the form keeps as no link at all.
            m_form.linkId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        });
        // Options are derived from the bloc's target list too, so a change there refills them
        // while the editor is open.
        if (m_targets)
            connect(m_targets, &TargetBloc::stateChanged, this, [this] { rebuildSelectors(); });
        rebuildSelectors();
    }

    // The initial state is set before the signal is connected, so building the form does not call
    // the setter. The connection hangs on body, a child of the editor, and ends with it.
    auto addSwitch = [body, form](const QString& text, bool on, const QString& name, std::function<void(bool)> set) {
        auto* toggle = new KitSwitch(body);
        toggle->setObjectName(name);
        toggle->setChecked(on);
        QObject::connect(toggle, &QAbstractButton::toggled, body, std::move(set));
        form->addRow(new QLabel(text, body), toggle);
    };
    addSwitch(l.manageReferencePoint(), m_form.isBasePoint, QStringLiteral("editorBasePoint"),
        [this](bool on) { m_form.isBasePoint = on; });
    addSwitch(l.editorSkipMeasurement(), m_form.skipMeasurement, QStringLiteral("editorSkip"),
        [this](bool on) { m_form.skipMeasurement = on; });
    addSwitch(l.editorAdaptive(), m_form.isSelfAdaption, QStringLiteral("editorAdaptive"),
        [this](bool on) { m_form.isSelfAdaption = on; });

    m_weight = decimalInput(m_form.weightText, body);
    m_weight->setObjectName(QStringLiteral("editorWeight"));
    m_weight->setPlaceholderText(QStringLiteral("0.0 ~ 1.0"));
    form->addRow(new QLabel(l.editorWeight(), body), m_weight);
    connect(m_weight, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.weightText = text; });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 12);
    auto* cancel = new KitButton(KitButton::Kind::light, l.cancel(), this);
    cancel->setObjectName(QStringLiteral("editorCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    m_save = new KitButton(KitButton::Kind::primary, create ? l.editorCreate() : l.editorSave(), this);
    m_save->setObjectName(QStringLiteral("editorSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_save, 1);
    outer->addLayout(buttons);
}

TargetEditor* TargetEditor::open(
    QWidget* anchor, bool create, Target target, TargetBloc* targets, const QString& deviceModel, Done done)
{
    // The editor is made without a parent and then handed to the sheet as its content. m_sheet is
    // set only after that, which is why finish() tests it.
    auto* editor = new TargetEditor(create, std::move(target), targets, deviceModel, std::move(done));
    KitBottomSheet* sheet = KitBottomSheet::open(anchor, editor, editor->title(), 0.9);
    editor->m_sheet = sheet;
    QPointer<TargetEditor> self(editor);
    // Closing the sheet by its own control (or the dimmed page) is a cancel.
    QObject::connect(sheet, &KitBottomSheet::closed, sheet, [self] {
        // When finish() closes the sheet itself, m_finished is already set and this does nothing;
        // otherwise the caller gets an empty result here.
        if (self && !self->m_finished) {
            self->m_finished = true;
            if (self->m_done)
                self->m_done(std::nullopt);
        }
    });
    return editor;
}

QString TargetEditor::title() const
{
    return m_form.create() ? AppL10n::current().editorAddTarget() : AppL10n::current().editorTargetSetting();
}

QList<Target> TargetEditor::targets() const
{
    // Without a bloc the form works with an empty list; send() then refuses to save.
    return m_targets ? m_targets->state().targets : QList<Target> {};
}

void TargetEditor::setCruiseOptions(std::optional<AvailableCruisePathData> options)
{
    // An empty optional is accepted and clears the options held so far. The form must have them
    // before the selectors are refilled.
    m_form.options = std::move(options);
    rebuildSelectors();
}

void TargetEditor::cruiseOptionsFailed()
{
    debugLog(QStringLiteral("获取巡航路径失败"));
    // Options from an earlier load are dropped as well, so the selectors are refilled without
    // them. The toast is left out once the editor has finished.
    m_form.options.reset();
    if (!m_finished)
        KitToast::show(this, AppL10n::current().editorLoadPathsFailed(), KitToast::Kind::failure);
    rebuildSelectors();
}

void TargetEditor::rebuildSelectors()
{
    // A null m_path means that none of the selectors were made. The flag stops a refill from
    // starting inside another one, which would clear a box while it is being filled.
    if (!m_path || m_rebuilding)
        return;
    m_rebuilding = true;
    const AppL10n& l = AppL10n::current();
    const QList<Target> list = targets();
    auto fill
        = [](QComboBox* box, const QList<TargetEditorForm::CruiseOption>& entries, std::optional<std::int64_t> selected,
              const QString& word, const QString& fallback, const QString& create) {
              box->clear();
              for (const TargetEditorForm::CruiseOption& e : entries)
                  box->addItem(
                      TargetEditorForm::cruiseLabel(e, word, fallback, create), QVariant::fromValue<qint64>(e.number));
              // The number is stored and looked up as qint64, so both sides compare as the same
              // type. With entries 1, 2 and 3, a selected 2 gives index 1; no selection, or a
              // number that is not listed, gives -1 and the placeholder shows.
              box->setCurrentIndex(selected ? box->findData(QVariant::fromValue<qint64>(*selected)) : -1);
          };
    fill(m_path, m_form.pathOptions(list), m_form.path, l.editorPathWord(), l.editorFallback(), l.editorCreate());
    fill(m_point, m_form.pointOptions(list), m_form.point, l.editorPointWord(), l.editorFallback(), l.editorCreate());
    m_link->clear();
    m_link->addItem(l.editorNone(), QString());
    for (const TargetEditorForm::LinkOption& o : m_form.linkOptions(list))
        m_link->addItem(TargetEditorForm::linkLabel(o, l.editorPathWord(), l.editorPointWord()), o.targetId);
    // No link, or a link to a target that is not offered, falls back to index 0, the "none" entry.
    m_link->setCurrentIndex(std::max(0, m_link->findData(m_form.linkId.value_or(QString()))));
    m_rebuilding = false;
}

// Checks the form and stops at the reported problem, or goes on to the questions the check asks
// for. With both askNoCruise and askLink set, the user must agree twice before anything is sent;
// refusing either one leaves the editor open with its entries.
void TargetEditor::save()
{
    if (m_busy || m_finished)
        return;
    const AppL10n& l = AppL10n::current();
    const TargetEditorForm::Check check = m_form.check(targets());
    using P = TargetEditorForm::Problem;
    QString message;
    switch (check.problem) {
    case P::None:
        break;
    case P::IdCharacters:
        message = l.editorIdCharacters();
        break;
    case P::IdExists:
        message = l.editorIdExists();
        break;
    case P::InvalidAltitude:
        message = l.editorInvalidAltitude();
        break;
    case P::InvalidDistance:
        message = l.editorInvalidDistance();
        break;
    case P::InvalidWeight:
        message = l.editorInvalidWeight();
        break;
    case P::SelectPath:
        message = l.editorSelectPathMessage();
        break;
    case P::SelectPoint:
        message = l.editorSelectPointMessage();
        break;
    }
    // An empty message stands for "no problem", so each problem case above has to set a text or
    // the save would go on.
    if (!message.isEmpty()) {
        KitToast::show(this, message, KitToast::Kind::info, kMessageMs);
        return;
    }
    if (check.askNoCruise) {
        QPointer<TargetEditor> self(this);
        // The answer comes after save() has returned. By then the editor may be destroyed,
        // finished or already sending, so all three are tested again.
        KitDialog::confirm(this, title(), l.editorNoCruiseQuestion(), [self, check](bool confirmed) {
            if (confirmed && self && !self->m_finished && !self->m_busy)
                self->continueSave(check.askLink);
        });
        return;
    }
    continueSave(check.askLink);
}

// The second step of saving: sends at once, or after a yes to the link question. It is reached
// directly from save() or from the first question's answer.
void TargetEditor::continueSave(bool askLink)
{
    if (!askLink) {
        send();
        return;
    }
    QPointer<TargetEditor> self(this);
    KitDialog::confirm(
        this, AppL10n::current().confirm(), AppL10n::current().editorLinkQuestion(), [self](bool confirmed) {
            if (confirmed && self && !self->m_finished && !self->m_busy)
                self->send();
        });
}

void TargetEditor::send()
{
    if (!m_targets) {
        KitToast::show(this, AppL10n::current().editorSaveFailed(), KitToast::Kind::failure);
        return;
    }
    // The target is built once and copied into the success callback. The inputs stay open during
    // the call, and the caller still receives what was sent, not later edits.
    const Target built = m_form.build();
    m_busy = true;
    m_save->setEnabled(false);
    QPointer<TargetEditor> self(this);
    // A failure gives the save button back and keeps the entries for another try. A reply that
    // arrives after the editor has finished is ignored. An empty error text counts as none, so the
    // general message is shown.
    TargetBloc::TextCallback onError = [self](std::optional<QString> error) {
        if (!self || self->m_finished)
            return;
        self->m_busy = false;
        self->m_save->setEnabled(true);
        const AppL10n& l = AppL10n::current();
        KitToast::show(self, error && !error->isEmpty() ? l.editorSaveFailedWith(*error) : l.editorSaveFailed(),
            KitToast::Kind::failure);
    };
    if (m_form.create()) {
        // An error passed here does not undo the creation: the user is told, and the editor still
        // finishes with the new target. The toast sits on the window because the sheet closes
        // straight after it.
        TargetBloc::TextCallback onSuccess = [self, built](std::optional<QString> cruiseError) {
            if (!self || self->m_finished)
                return;
            if (cruiseError) {
                const AppL10n& l = AppL10n::current();
                KitToast::show(self->window(),
                    cruiseError->isEmpty() ? l.editorCruiseFailed() : l.editorCruiseFailedWith(*cruiseError));
            }
            self->finish(built);
        };
        m_targets->targetCreated(built, std::move(onSuccess), std::move(onError));
    } else {
        std::function<void()> onSuccess = [self, built] {
            if (self && !self->m_finished)
                self->finish(built);
        };
        m_targets->targetUpdated(built, std::move(onSuccess), std::move(onError));
    }
}

void TargetEditor::finish(std::optional<Target> result)
{
    if (m_finished)
        return;
    // Set before dismiss(), so that the sheet's closed signal does not report a cancel on top of
    // this result.
    m_finished = true;
    // The callback is moved into a local so that calling it after the sheet is dismissed no longer
    // needs the editor's members. It runs last, when the sheet has been told to close.
    Done done = std::move(m_done);
    if (m_sheet)
        m_sheet->dismiss();
    if (done)
        done(std::move(result));
}

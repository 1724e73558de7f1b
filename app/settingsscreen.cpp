/*
 * Builds the settings form once in the constructor and then keeps it in step with the model. Input
 * travels in a circle: a click or flip calls a model operation, the model emits a changed signal,
 * and the matching show method writes the value back into the control and its hint. The folder,
 * limit and shortcut widgets are handed the model itself and are not refreshed from here.
 * Separators are empty widgets that only reserve space; the screen paints the lines. Hiding the
 * screen tells the model, which ends a running recording.
 */
#include "app/settingsscreen.h"

#include "app/folderrow.h"
#include "app/limitrow.h"
#include "app/settingsmodel.h"
#include "app/shortcutfield.h"
#include "platform/appearance.h"
#include "platform/keyglyphs.h"
#include "store/billing.h"
#include "store/durationtext.h"
#include "ui/accessibility.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/segmentedcontrol.h"
#include "ui/toggleswitch.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int windowWidth = 560;
constexpr int sidePadding = 22;
constexpr int titleWidth = 170;
constexpr int columnSpacing = 16;
// 560 less 44 for both sides, 170 for the title and 16 between the columns leaves 330.
constexpr int contentWidth = windowWidth - 2 * sidePadding - titleWidth - columnSpacing;

// The segments are built in this order, and a clicked segment's index looks up its minutes here.
constexpr qint64 taktOptions[] = {15, 30, 60};
// 102 minutes is a multiple of none of the three options, so the example shows a rounding with
// each: up to 1:45 with 15, up to 2:00 with 30 and 60.
constexpr qint64 exampleSeconds = 6120; // 1:42

// Turns a value into the index of its segment. A value outside the options, such as a takt of 45,
// gives nothing rather than a wrong segment. Only plain arrays fit, as the length is deduced from
// the type.
template <typename T, std::size_t N> std::optional<qsizetype> indexOf(const T (&options)[N], T value)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (options[i] == value)
            return qsizetype(i);
    }
    return std::nullopt;
}

} // namespace

SettingsScreen::SettingsScreen(SettingsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(sidePadding, 8, sidePadding, 22);
    stack->setSpacing(0);
    // Ties the screen's size to its layout's size hint, so it grows and shrinks when a wrapped
    // hint or warning changes its number of lines.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto *importStatus = hint(QStringLiteral("importStatus"));
    const auto showImportStatus = [this, importStatus] { importStatus->setPlainText(m_model.importStatus()); };
    connect(&m_model, &SettingsModel::importStatusChanged, importStatus, showImportStatus);
    // A status set before the screen existed sent its signal too early, so it is fetched once
    // here.
    showImportStatus();
    // The widgets are created without a parent; the layouts in addSection() put them under the
    // screen, which then owns them.
    addSection(QStringLiteral("Projekt-CSV"), 8, {new FolderRow(m_model), importStatus});

    QStringList taktLabels;
    for (const qint64 minutes : taktOptions)
        taktLabels << QString::number(minutes) + QStringLiteral(" Min");
    m_takt = segmentedRow(QStringLiteral("takt"), taktLabels);
    connect(m_takt, &SegmentedControl::clicked, &m_model, [this](qsizetype i) { m_model.setTakt(taktOptions[i]); });
    m_taktHint = hint(QStringLiteral("taktHint"));
    addSection(QStringLiteral("Abrechnungstakt"), 6, {m_takt, m_taktHint});

    addSection(QStringLiteral("Abwesenheitsgrenze"), 6,
               {new LimitRow(m_model), hint(QStringLiteral("idleHint"),
                                            QStringLiteral("Danach: Timer pausiert, Zeit dazwischen wird verworfen"))});

    QStringList sortLabels;
    for (const TaskSort sort : TaskSorts::all)
        sortLabels << TaskSorts::label(sort);
    m_sort = segmentedRow(QStringLiteral("sort"), sortLabels);
    // Labels and lookup both use TaskSorts::all, so index and value stay matched when its order
    // changes; the widths below work the same way.
    connect(m_sort, &SegmentedControl::clicked, &m_model, [this](qsizetype i) { m_model.setSort(TaskSorts::all[i]); });
    addSection(
        QStringLiteral("Sortierung"), 6,
        {m_sort, hint(QStringLiteral("sortHint"), QStringLiteral("Reihenfolge der offenen Aufgaben (Tasten 1–9)"))});

    QStringList widthLabels;
    for (const PanelWidth width : PanelWidths::all)
        widthLabels << PanelWidths::label(width);
    m_width = segmentedRow(QStringLiteral("width"), widthLabels);
    connect(m_width, &SegmentedControl::clicked, &m_model,
            [this](qsizetype i) { m_model.setWidth(PanelWidths::all[i]); });
    m_widthHint = hint(QStringLiteral("widthHint"));
    addSection(QStringLiteral("Breite der Liste"), 6, {m_width, m_widthHint});

    auto *shortcut = new ShortcutField(m_model);
    shortcut->setObjectName(QStringLiteral("shortcut"));
    m_shortcutHint = hint(QStringLiteral("shortcutHint"));
    addSection(QStringLiteral("Tastenkürzel Liste"), 6, {shortcut, m_shortcutHint});

    m_reminder = toggle(QStringLiteral("reminder"));
    // The request goes to the model alone; the position to show comes back through showReminder(),
    // which keeps the switch off while the permission is still open.
    connect(m_reminder, &ToggleSwitch::flipRequested, &m_model, &SettingsModel::setReminder);
    m_reminderHint = hint(QStringLiteral("reminderHint"));
    // addSection() returns the title so that it can be attached to the switch as its label.
    labelField(addSection(QStringLiteral("Stündlich nachfragen"), 4, {m_reminder, m_reminderHint}), m_reminder);

    m_launchAtLogin = toggle(QStringLiteral("launchAtLogin"));
    connect(m_launchAtLogin, &ToggleSwitch::flipRequested, &m_model, &SettingsModel::setLaunchAtLogin);
    m_launchHint = hint(QStringLiteral("launchAtLoginHint"));
    // As the last section it drops its lower padding; the screen's own bottom margin of 22 closes
    // the form.
    labelField(addSection(QStringLiteral("Beim Anmelden starten"), 4, {m_launchAtLogin, m_launchHint}, true),
               m_launchAtLogin);

    connect(&m_model, &SettingsModel::taktChanged, this, &SettingsScreen::showTakt);
    connect(&m_model, &SettingsModel::sortChanged, this, &SettingsScreen::showSort);
    connect(&m_model, &SettingsModel::widthChanged, this, &SettingsScreen::showWidth);
    connect(&m_model, &SettingsModel::recordingChanged, this, &SettingsScreen::showRecording);
    // Switch and hint are set together from both values, so either signal leads to the same
    // method. A refusal sends the state first and the error second, and the second run puts up the
    // warning.
    connect(&m_model, &SettingsModel::reminderChanged, this, &SettingsScreen::showReminder);
    connect(&m_model, &SettingsModel::reminderErrorChanged, this, &SettingsScreen::showReminder);
    connect(&m_model, &SettingsModel::launchAtLoginChanged, this, &SettingsScreen::showLaunchAtLogin);
    connect(&m_model, &SettingsModel::launchErrorChanged, this, &SettingsScreen::showLaunchAtLogin);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // The signals report only later changes, so the first values are filled in by hand. This must
    // stay below the creation of the controls: their pointers have no initial value, and the show
    // methods use them unchecked.
    showTakt();
    showSort();
    showWidth();
    showRecording();
    showReminder();
    showLaunchAtLogin();
}

// Appends a section below the existing ones, with a separator before it unless it is the first.
// Title and content are both aligned to the top, so `titleTop` moves the title down to the height
// of the first control.
PaletteLabel *SettingsScreen::addSection(const QString &title, int titleTop, const QList<QWidget *> &content, bool last)
{
    // Holds because the constructor installs a QVBoxLayout before it adds the first section.
    auto *stack = static_cast<QVBoxLayout *>(layout());
    if (!m_sections.isEmpty()) {
        auto *separator = new QWidget(this);
        separator->setFixedHeight(1);
        stack->addWidget(separator);
        m_separators << separator;
    }

    auto *section = new QWidget(this);
    auto *row = new QHBoxLayout(section);
    row->setContentsMargins(0, 16, 0, last ? 0 : 16);
    row->setSpacing(columnSpacing);

    auto *titleLabel = new PaletteLabel(title, 13, QFont::DemiBold, Palette::primaryText);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    titleLabel->setContentsMargins(0, titleTop, 0, 0);
    titleLabel->setLines(PaletteLabel::Lines::wrapped);
    titleLabel->setFixedWidth(titleWidth);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(titleLabel, 0, Qt::AlignTop);

    auto *column = new QWidget;
    column->setFixedWidth(contentWidth);
    auto *columnStack = new QVBoxLayout(column);
    columnStack->setContentsMargins(0, 0, 0, 0);
    columnStack->setSpacing(6);
    // A piece with a fixed horizontal policy keeps its own width at the left edge; the others get
    // no alignment and so fill the column.
    for (QWidget *piece : content)
        columnStack->addWidget(
            piece, 0, piece->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed ? Qt::AlignLeft : Qt::Alignment());
    row->addWidget(column, 0, Qt::AlignTop);

    stack->addWidget(section);
    m_sections << section;
    return titleLabel;
}

SegmentedControl *SettingsScreen::segmentedRow(const QString &name, const QStringList &labels)
{
    auto *control = new SegmentedControl(labels, SegmentedControl::Metrics{13, 14, 28});
    control->setObjectName(name);
    return control;
}

ToggleSwitch *SettingsScreen::toggle(const QString &name)
{
    auto *toggle = new ToggleSwitch;
    toggle->setObjectName(name);
    return toggle;
}

// A hint or, in the warning colour, a warning; wrapped to the content column.
PaletteLabel *SettingsScreen::hint(const QString &name, const QString &text)
{
    // The colour is passed as a function, not as a value, which lets showNote() swap it later.
    auto *label = new PaletteLabel(text, 12, QFont::Normal, Palette::secondaryText);
    label->setObjectName(name);
    label->setLines(PaletteLabel::Lines::wrapped);
    label->setFixedWidth(contentWidth);
    return label;
}

void SettingsScreen::showTakt()
{
    m_takt->setSelected(indexOf(taktOptions, m_model.takt()));
    m_taktHint->setPlainText(QStringLiteral("Aufrundung pro Eintrag – z. B. 1:42 → ") +
                             formatDuration(roundUpToTakt(exampleSeconds, m_model.takt())));
}

void SettingsScreen::showSort()
{
    m_sort->setSelected(indexOf(TaskSorts::all, m_model.sort()));
}

void SettingsScreen::showWidth()
{
    m_width->setSelected(indexOf(PanelWidths::all, m_model.width()));
    m_widthHint->setPlainText(QStringLiteral("Tagesliste und Suche, ") +
                              QString::number(PanelWidths::points(m_model.width())) + QStringLiteral(" Punkte"));
}

void SettingsScreen::showRecording()
{
    m_shortcutHint->setPlainText(m_model.recording()
                                     ? platformKeyGlyph(QStringLiteral("esc bricht ab · mindestens ⌃, ⌥ oder ⌘"), true)
                                     : QStringLiteral("Klicken und neue Kombination drücken"));
}

void SettingsScreen::showReminder()
{
    m_reminder->setChecked(m_model.reminder());
    showNote(m_reminderHint, m_model.reminderError(),
             QStringLiteral("Fragt nach jeder Stunde am Stück: richtiges Projekt?"));
}

void SettingsScreen::showLaunchAtLogin()
{
    m_launchAtLogin->setChecked(m_model.launchAtLogin());
    showNote(m_launchHint, m_model.launchError(), QStringLiteral("Startet Zeitfalter nach der Anmeldung"));
}

// The warning when there is one, else the hint.
void SettingsScreen::showNote(PaletteLabel *label, const std::optional<QString> &warning, const QString &hintText)
{
    // Colour and text are set on each call, so a warning that has been cleared leaves no warning
    // colour on the hint.
    label->setRole(warning ? Palette::warning : Palette::secondaryText);
    label->setPlainText(warning.value_or(hintText));
}

void SettingsScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::panelBackground());
    // The separators are direct children of the screen, so their geometry is already in the
    // coordinates painted here.
    for (const QWidget *separator : std::as_const(m_separators))
        painter.fillRect(separator->geometry(), Palette::separator());
}

void SettingsScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Does nothing unless a recording is running, so it can be called at each hiding.
    m_model.settingsHidden();
}

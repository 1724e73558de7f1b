// The floating panel's model: its state, the rows of its cards and its commands.
#include "panel/panelmodel.h"

#include "panel/panelitems.h"
#include "panel/panelkeys.h"
#include "store/billing.h"
#include "store/dayformatter.h"
#include "store/failuretext.h"
#include "store/settings.h"
#include "store/typedtext.h"

#include <algorithm>
#include <utility>

namespace {

// Completes the open card's form from the known projects and checks it; the form then shows what failed.
std::optional<TaskForm::Result> checkedForm(PanelModel &model, bool requireTime, bool checkPlan)
{
    // Works on a copy, so the model changes in one setForm() call. The project is filled in before
    // validate(), which therefore checks the completed fields.
    TaskForm form = model.form();
    form.applyProject(model.knownProjects());
    const std::optional<TaskForm::Result> result = form.validate(requireTime, checkPlan);
    // Also runs when the check failed. The commit commands then return on the empty result without
    // changing the mode, so the card stays open with this form.
    model.setForm(form);
    return result;
}

} // namespace

// The prefix keeps the kinds apart: a row and a project that both carry "7" become "row-7" and
// "project-7". The free line's id is constant, so it stays the same while its text changes.
QString PanelModel::itemId(const Item &item)
{
    if (const auto *row = std::get_if<RowItem>(&item))
        return u"row-" + row->row.id;
    if (const auto *project = std::get_if<ProjectItem>(&item))
        return u"project-" + project->project.auftragsNr;
    if (const auto *past = std::get_if<PastItem>(&item))
        return u"past-" + past->history.key;
    return QStringLiteral("free");
}

PanelModel::PanelModel(DayStore &store, const Settings &settings, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_items(std::make_unique<PanelItems>(store)),
      m_keys(std::make_unique<PanelKeys>(*this))
{
    // A past day's lines follow every re-read, as the day model's own lists do.
    connect(&m_store, &DayStore::reloaded, this, [this] {
        // readPastRows() dereferences m_pastDay, so it must not run while today is shown.
        if (m_pastDay)
            readPastRows();
    });
    connect(&m_store, &DayStore::nowChanged, this, [this] {
        // Only a failed read is repeated; a past day that was read is not queried again at each
        // tick.
        if (m_pastDay && m_pastReadError)
            readPastRows();
    });
    // Said once, in the line that shows why a change was not stored.
    connect(&m_store, &DayStore::databaseReplaced, this, &PanelModel::noteFileNotice);
    // The first key of a search then only matches: the lists it searches are folded before the user types.
    m_prepareSearch.setSingleShot(true);
    // With an interval of 0 the timer fires once the event loop has worked off its pending events.
    // Starting it again while it is pending restarts it, so several change signals in a row lead
    // to one prepare().
    m_prepareSearch.setInterval(0);
    connect(&m_prepareSearch, &QTimer::timeout, this, [this] { m_items->prepare(); });
    connect(&m_store, &DayStore::projectsChanged, &m_prepareSearch, qOverload<>(&QTimer::start));
    connect(&m_store, &DayStore::historyChanged, &m_prepareSearch, qOverload<>(&QTimer::start));
    // Covers the lists that exist before the first change signal.
    m_prepareSearch.start();
}

// Defined here because the header only forward-declares PanelItems and PanelKeys, and deleting
// them through unique_ptr needs their complete types.
PanelModel::~PanelModel() = default;

void PanelModel::setMode(const Mode &mode)
{
    // Modes compare by value, row id included, so opening the card that is already open emits
    // nothing.
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PanelModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // Must be compared before m_query is overwritten. A text that sameText() takes for the same is
    // still stored and announced, but leaves the selection where it is.
    const bool changed = !TypedText::sameText(m_query, query);
    m_query = query;
    Q_EMIT queryChanged();
    if (changed)
        setSelection(0);
}

// Stores the index without a range check: the list can shrink afterwards anyway, so code that uses
// the selection as an index has to check it first.
void PanelModel::setSelection(qint64 selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void PanelModel::setForm(const TaskForm &form)
{
    const bool changed = !(m_form == form);
    m_form = form; // also takes what the form was prefilled with
    if (changed)
        Q_EMIT formChanged();
}

void PanelModel::raiseFocusToken()
{
    // A counter rather than a flag, so that each request is a change, even when mode and selection
    // stay as they were.
    ++m_focusToken;
    Q_EMIT focusTokenChanged();
}

bool PanelModel::handleKeyDown(const KeyPress &key)
{
    // Cleared before the key is handled: a command run by this key may report a new failure
    // through noteWrite(), which clearing afterwards would wipe out.
    if (!m_writeError.isEmpty()) {
        // What the day model said of its file stays until the panel has shown it: it may have come just before.
        if (m_noticeShown)
            m_notice.clear();
        m_notSaved.clear();
        publishWriteError();
    }
    return m_keys->handle(key);
}

void PanelModel::writeErrorShown()
{
    // Records that the notice present at this moment was painted; one that arrives later resets
    // the flag in noteFileNotice().
    m_noticeShown = !m_notice.isEmpty();
}

bool PanelModel::hasQuery() const
{
    return !TypedText::trimmedBlanks(m_query).isEmpty();
}

bool PanelModel::isTodayShown() const
{
    return !m_pastDay;
}

QString PanelModel::viewDay() const
{
    return m_pastDay.value_or(m_store.day());
}

const QList<PanelModel::Row> &PanelModel::visibleRows() const
{
    return m_pastDay ? m_pastRows : m_store.rows();
}

qint64 PanelModel::viewSeconds() const
{
    return m_pastDay ? totalSeconds(m_pastRows, m_store.now()) : m_store.todaySeconds();
}

qint64 PanelModel::viewBilledSeconds() const
{
    return m_pastDay ? billedSeconds(m_pastRows, m_store.now(), m_settings.taktMinuten())
                     : m_store.todayBilledSeconds();
}

void PanelModel::shiftViewDay(int days)
{
    const std::optional<QDate> date = dayFormatter::readDate(viewDay());
    if (!date)
        return;
    const QDate shifted = date->addDays(days);
    if (!shifted.isValid())
        return;
    const QString key = dayFormatter::format(shifted);
    // The keys are compared as text, so dayFormatter's format must sort in calendar order. A day
    // that is not before today is stored as absent: one day forward from today stays on today, and
    // viewDayChanged() is still emitted.
    setPastDay(key < m_store.day() ? std::optional(key) : std::nullopt);
}

void PanelModel::goToToday()
{
    // Without this check, setPastDay() would emit its signals although today is already shown.
    if (m_pastDay)
        setPastDay(std::nullopt);
}

void PanelModel::setPastDay(const std::optional<QString> &day)
{
    m_pastDay = day;
    // Emitted before the lines are read: at this point m_pastRows still holds what was shown
    // before.
    Q_EMIT viewDayChanged();
    if (m_pastDay) {
        readPastRows();
    } else {
        m_pastRows.clear();
        // Reset along with the lines. Otherwise a later past day failing for the same cause would
        // take the early return in readPastRows() and never emit pastRowsChanged().
        m_pastReadError.reset();
        Q_EMIT pastRowsChanged();
    }
}

void PanelModel::readPastRows()
{
    // Needs m_pastDay to be set. If dayLines() throws, neither member has been touched yet, so the
    // handler can compare them with the new cause.
    try {
        m_pastRows = m_store.dayLines(*m_pastDay);
        m_pastReadError.reset();
    } catch (const std::exception &error) {
        // Another program's lock, say: the day shows no lines but why, never those of the day shown before.
        const QString cause = FailureText::notRead(FailureText::cause(error));
        // Moving from one unreadable day to another with the same cause ends here too;
        // viewDayChanged() has already announced that move.
        if (m_pastRows.isEmpty() && m_pastReadError == cause)
            return; // the retry at each tick changes nothing
        m_pastRows.clear();
        m_pastReadError = cause;
    }
    Q_EMIT pastRowsChanged();
}

QList<PanelModel::Item> PanelModel::items() const
{
    return m_items->items(visibleRows(), m_query, isTodayShown());
}

qint64 PanelModel::matchingProjectCount() const
{
    return m_items->matchingProjectCount(m_query);
}

QList<Project> PanelModel::knownProjects() const
{
    return m_items->knownProjects();
}

QSet<QString> PanelModel::bookedOrderNumbers() const
{
    return m_items->bookedOrderNumbers();
}

TaskForm::Field PanelModel::initialAddFocus() const
{
    // The focus skips the customer when the prefill brought one. A free line fills only the task
    // text, so there the customer is asked for first.
    return TypedText::trimmedBlanks(m_form.kunde).isEmpty() ? TaskForm::Field::kunde : TaskForm::Field::aufgabe;
}

namespace {

// The row the open card names, when the card is a `CardMode` and the row is among `rows`.
template <class CardMode>
std::optional<DayStore::Row> cardRow(const PanelModel::Mode &mode, const QList<DayStore::Row> &rows)
{
    const auto *card = std::get_if<CardMode>(&mode);
    if (!card)
        return std::nullopt;
    // Looked up by id on each call, so the card keeps its row when the list is reordered. When the
    // row is gone the result is empty, and the commit commands return to the list.
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const DayStore::Row &row) { return row.id == card->rowId; });
    if (it == rows.end())
        return std::nullopt;
    return *it;
}

// The position of the first row that `matches`, else 0.
template <class Predicate> qint64 positionOrFirst(const QList<DayStore::Row> &rows, Predicate matches)
{
    const auto it = std::find_if(rows.begin(), rows.end(), matches);
    // An empty list also gives 0, so the result is not always a valid index.
    return it == rows.end() ? 0 : it - rows.begin();
}

} // namespace

std::optional<PanelModel::Row> PanelModel::closingRow() const
{
    // Searches today's rows even if a past day is shown, because beginClose() refuses dated rows.
    // The correct and delete cards accept lines of a past day and so search visibleRows().
    return cardRow<CloseMode>(m_mode, m_store.rows());
}

std::optional<PanelModel::Row> PanelModel::correctingRow() const
{
    return cardRow<CorrectMode>(m_mode, visibleRows());
}

std::optional<PanelModel::Row> PanelModel::deletingRow() const
{
    return cardRow<DeleteMode>(m_mode, visibleRows());
}

QList<PanelModel::Row> PanelModel::awayRows() const
{
    const QList<Row> &open = m_store.rows();
    // first() must not be asked for more than there is: four open tasks give four rows, twelve
    // give nine.
    QList<Row> listed = open.first(std::min(open.size(), digitRows));
    // The paused task is listed after the nine the digits reach, so Return continues it wherever it stands.
    if (const auto *away = std::get_if<AwayMode>(&m_mode)) {
        // The search starts behind the rows already listed, so a paused task among the first nine
        // is not listed twice. With twelve open tasks and the eleventh paused, the result has ten
        // rows and the paused one is at index 9.
        const auto paused = std::find_if(open.begin() + listed.size(), open.end(),
                                         [&](const Row &row) { return row.id == away->absence.entryId; });
        if (paused != open.end())
            listed.append(*paused);
    }
    return listed;
}

void PanelModel::prepareForShow()
{
    goToToday();
    setMode(ListMode{});
    setQuery(QString());
    // Comes after setQuery(), which may itself set the selection to 0. The index counts today's
    // open tasks, so it fits the list only once today is shown and the search is empty.
    setSelection(positionOrFirst(m_store.rows(), [](const Row &row) { return row.isRunning(); }));
    raiseFocusToken();
}

void PanelModel::showAway(const Away &absence)
{
    setQuery(QString());
    setMode(AwayMode{absence});
    // awayRows() adds a paused task beyond the ninth only in away mode, so the mode has to be set
    // before this line.
    setSelection(positionOrFirst(awayRows(), [&](const Row &row) { return row.id == absence.entryId; }));
}

qint64 PanelModel::currentMinutes(const Row &row) const
{
    // Integer division drops the started minute: 3,599 seconds are 59 minutes.
    return row.seconds(m_store.now()) / 60;
}

// Only a different number of whole minutes, measured now, is written.
std::optional<qint64> PanelModel::timeToWrite(const Row &row, qint64 minutes) const
{
    // A row at 5,430 seconds counts as 90 minutes. Leaving 90 in the form writes nothing and keeps
    // the odd 30 seconds, while 95 writes 5,700 seconds.
    if (minutes == currentMinutes(row))
        return std::nullopt;
    return minutes * 60;
}

void PanelModel::activate(const Item &item)
{
    if (const auto *row = std::get_if<RowItem>(&item)) {
        // On a past day, activating a row does nothing: its lines can be corrected but not
        // started.
        if (isTodayShown()) {
            m_store.toggle(row->row.id);
            noteWrite();
        }
    } else if (const auto *project = std::get_if<ProjectItem>(&item)) {
        beginAdd(ProjectTarget{project->project});
    } else if (const auto *past = std::get_if<PastItem>(&item)) {
        beginAdd(PastFreeTarget{past->history});
    } else if (const auto *freeLine = std::get_if<FreeItem>(&item)) {
        if (!freeLine->text.isEmpty())
            beginAdd(FreeTarget{freeLine->text});
    }
}

void PanelModel::pressRow(qint64 index)
{
    const QList<Row> rows = visibleRows();
    // A digit can point past the end, such as 7 with five rows; the selection then stays
    // untouched.
    if (index < 0 || index >= rows.size())
        return;
    setSelection(index);
    activate(RowItem{rows[index], index + 1});
}

void PanelModel::editRow(qint64 index)
{
    // A copy, not a reference: beginCorrect() holds on to the row while signals are emitted, and a
    // slot that changes the list must not invalidate it.
    const QList<Row> rows = visibleRows();
    if (index < 0 || index >= rows.size())
        return;
    setSelection(index);
    beginCorrect(rows[index]);
}

void PanelModel::beginAdd(const AddTarget &target)
{
    // Starts from an empty form, so nothing typed in an earlier card is carried over.
    TaskForm form;
    if (const auto *project = std::get_if<ProjectTarget>(&target)) {
        form.nr = project->project.auftragsNr;
        form.kunde = project->project.kunde;
        form.projekt = project->project.bezeichnung;
    } else if (const auto *freeLine = std::get_if<FreeTarget>(&target)) {
        form.aufgabe = freeLine->text;
    } else if (const auto *past = std::get_if<PastFreeTarget>(&target)) {
        form.kunde = past->history.kunde;
        form.projekt = past->history.bezeichnung;
    }
    // Set before the mode, so whoever reacts to modeChanged() finds the form already prefilled.
    setForm(form);
    setMode(AddMode{target});
}

void PanelModel::commitAdd()
{
    if (!std::holds_alternative<AddMode>(m_mode))
        return;
    // A new task needs no time, but its plan is checked.
    const std::optional<TaskForm::Result> result = checkedForm(*this, false, true);
    if (!result)
        return;

    const std::optional<Aufgabe> task = m_store.addTask(result->texte, result->planMinuten);
    noteWrite();
    setMode(ListMode{});
    setQuery(QString());
    const QList<Row> &rows = m_store.rows();
    // The new task is found by its id, wherever the store placed it. When addTask() returns none,
    // or the row is not listed, the first line is selected.
    const auto it =
        task ? std::find_if(rows.begin(), rows.end(), [&](const Row &row) { return row.id == task->id; }) : rows.end();
    setSelection(it == rows.end() ? 0 : it - rows.begin());
    raiseFocusToken();
}

void PanelModel::cancel()
{
    setMode(ListMode{});
    raiseFocusToken();
}

void PanelModel::beginClose(const Row &row)
{
    // A dated row is a day's stored line, not an open task, so there is nothing to complete.
    if (row.datum)
        return;
    setForm(TaskForm(row.texte, row.planMinuten, row.seconds(m_store.now())));
    // Up and Down do not step the time until the time field reports the focus. Set before the mode
    // so that the new card finds it.
    m_timeFocused = false;
    setMode(CloseMode{row.id});
}

void PanelModel::commitClose()
{
    const std::optional<Row> row = closingRow();
    if (!row) {
        setMode(ListMode{});
        return;
    }
    const std::optional<TaskForm::Result> result = checkedForm(*this, true, false);
    // The minutes are optional in the result and are dereferenced below, so both levels are
    // checked.
    if (!result || !result->minutes)
        return;

    // Passes the row's own plan, because the form's plan was not checked for this card.
    m_store.completeTask(row->id, result->texte, row->planMinuten, timeToWrite(*row, *result->minutes));
    noteWrite();
    setMode(ListMode{});
    setQuery(QString());
    // The list may have become shorter: index 4 of five rows becomes 3 when four remain. The inner
    // max() gives 0 instead of -1 for an empty list.
    setSelection(std::min<qint64>(m_selection, std::max<qint64>(m_store.rows().size() - 1, 0)));
    raiseFocusToken();
}

void PanelModel::beginCorrect(const Row &row)
{
    setForm(TaskForm(row.texte, row.planMinuten, row.seconds(m_store.now())));
    // Unlike in the close card, Up and Down step the time as soon as the card opens.
    m_timeFocused = true;
    setMode(CorrectMode{row.id});
}

void PanelModel::commitCorrect()
{
    const std::optional<Row> row = correctingRow();
    if (!row) {
        setMode(ListMode{});
        return;
    }
    // Only a task has a plan to check and save; saveLine() takes none, but needs the date of the
    // line.
    const bool isTaskRow = !row->datum.has_value();
    const std::optional<TaskForm::Result> result = checkedForm(*this, true, isTaskRow);
    if (!result || !result->minutes)
        return;

    // Time and texts in one write: both are stored or neither.
    const std::optional<qint64> seconds = timeToWrite(*row, *result->minutes);
    if (isTaskRow)
        m_store.saveTask(row->id, seconds, result->texte, result->planMinuten);
    else
        m_store.saveLine(*row, seconds, result->texte, *row->datum);
    noteWrite();
    setMode(ListMode{});
    raiseFocusToken();
}

void PanelModel::confirmDelete()
{
    const std::optional<Row> row = deletingRow();
    if (!row) {
        setMode(ListMode{});
        return;
    }
    m_store.remove(*row);
    noteWrite();
    setMode(ListMode{});
    // Counts items() rather than the rows: the search text is kept here, so the list may be
    // filtered and hold projects or past entries too.
    setSelection(std::min<qint64>(m_selection, std::max<qint64>(items().size() - 1, 0)));
    raiseFocusToken();
}

void PanelModel::adjustFormTime(qint64 deltaMinutes)
{
    // Stepped on a copy, so formChanged() is emitted only if the step really altered the form.
    TaskForm form = m_form;
    form.stepTime(deltaMinutes);
    setForm(form);
}

void PanelModel::leaveAway(const std::optional<QString> &taskId)
{
    if (taskId) {
        m_store.start(*taskId);
        noteWrite();
    }
    // Back in the list before hideRequested() goes out, so its receivers no longer find the away
    // mode.
    setMode(ListMode{});
    hide();
}

void PanelModel::hide()
{
    Q_EMIT hideRequested();
}

void PanelModel::openEntries()
{
    Q_EMIT entriesRequested();
}

void PanelModel::noteWrite()
{
    // A successful write leaves an earlier failure message standing; the next key removes it.
    const std::optional<QString> &cause = m_store.lastWriteError();
    if (!cause)
        return;
    m_notSaved = FailureText::notSaved(*cause);
    publishWriteError();
}

void PanelModel::noteFileNotice(const QString &text)
{
    // Notices nobody has seen yet add up: "A" followed by "B" reads "A B". Once "A" has been
    // shown, "B" replaces it.
    m_notice = m_noticeShown || m_notice.isEmpty() ? text : m_notice + u' ' + text;
    m_noticeShown = false;
    publishWriteError();
}

void PanelModel::publishWriteError()
{
    // The same key may have moved the day model to another file, which was said and tells why: both stay, that
    // first.
    QString text = QStringList{m_notice, m_notSaved}.join(u' ').trimmed();
    // If one part is empty, the join leaves a blank at one end, which trimmed() removes. Two empty
    // parts give an empty text, and that takes the message away.
    if (text == m_writeError)
        return;
    m_writeError = std::move(text);
    Q_EMIT writeErrorChanged();
}

// The entries model's state, its filter and the reading of the list, and its edit and delete cards.
#include "entries/entriesmodel.h"

#include "entries/entrieskeys.h"
#include "store/durationtext.h"
#include "store/failuretext.h"
#include "store/knownprojects.h"
#include "store/parseday.h"
#include "store/saturating.h"
#include "store/settings.h"
#include "store/typedtext.h"

#include <QMetaObject>

#include <algorithm>

namespace {

constexpr int unrestrictedLimit = 10;

// The first line of `rows` that carries `id`.
std::optional<DayStore::Row> rowWithId(const LineList &rows, const QString &id)
{
    const qsizetype index = rows.indexOf(id);
    if (index < 0)
        return std::nullopt;
    return rows.at(index);
}

} // namespace

// The store and the settings are kept as references and must outlive the model. The key handler
// gets *this during construction, which works because it only stores the reference.
EntriesModel::EntriesModel(DayStore &store, const Settings &settings, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_keys(std::make_unique<EntriesKeys>(*this))
{
    // Read again after every re-read of the day model, once the operation behind it has returned.
    connect(&m_store, &DayStore::reloaded, this, [this] {
        // The queued call is bound to this object, so one still waiting when the model is
        // destroyed is dropped.
        QMetaObject::invokeMethod(
            this, [this] { reload(false); }, Qt::QueuedConnection);
    });
    reload(false);
}

// Defined here because the header only declares EntriesKeys, and unique_ptr needs the full type to
// delete it.
EntriesModel::~EntriesModel() = default;

void EntriesModel::setMode(const Mode &mode)
{
    if (m_mode == mode)
        return;
    // Cleared before the mode changes, so the next card does not start with the failure of the one
    // before.
    setSaveError(QString());
    m_mode = mode;
    Q_EMIT modeChanged();
}

// `input` is one of the three text members and `changed` its signal. The signal goes out before
// the reload, so its listeners see the new text with the old rows until rowsChanged follows.
void EntriesModel::setInput(QString &input, const QString &text, void (EntriesModel::*changed)())
{
    // While a card is open the filter stays: the line under the card must stay listed.
    if (input == text || !std::holds_alternative<List>(m_mode))
        return;
    input = text;
    Q_EMIT(this->*changed)();
    reload(true);
}

void EntriesModel::setText(const QString &text)
{
    setInput(m_text, text, &EntriesModel::textChanged);
}

void EntriesModel::setFromText(const QString &text)
{
    setInput(m_fromText, text, &EntriesModel::fromTextChanged);
}

void EntriesModel::setToText(const QString &text)
{
    setInput(m_toText, text, &EntriesModel::toTextChanged);
}

// Stores the index unchecked; selectedRow tests it against the rows and reload limits it to the
// last one.
void EntriesModel::setSelection(qint64 selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void EntriesModel::setSearchFocusToken(qint64 token)
{
    if (m_searchFocusToken == token)
        return;
    m_searchFocusToken = token;
    Q_EMIT searchFocusTokenChanged();
}

// Emits on every call without comparing, unlike the other setters.
void EntriesModel::setForm(const TaskForm &form)
{
    m_form = form;
    Q_EMIT formChanged();
}

void EntriesModel::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
}

void EntriesModel::focusSearch()
{
    // A new number each time makes the setter emit again, even when the previous request was the
    // same.
    setSearchFocusToken(Saturating::add(m_searchFocusToken, 1));
}

std::optional<QString> EntriesModel::typedDay(const QString &text) const
{
    return EntryQuery::parseDay(text, m_store.now());
}

bool EntriesModel::isTypedDayInvalid(const QString &text) const
{
    // A blank field is not an error: it leaves that end of the range open.
    return !TypedText::trimmedBlanks(text).isEmpty() && !typedDay(text);
}

std::optional<QString> EntriesModel::fromDay() const
{
    return typedDay(m_fromText);
}

std::optional<QString> EntriesModel::toDay() const
{
    return typedDay(m_toText);
}

bool EntriesModel::fromInvalid() const
{
    return isTypedDayInvalid(m_fromText);
}

bool EntriesModel::toInvalid() const
{
    return isTypedDayInvalid(m_toText);
}

// The days are compared as text, which relies on parseDay giving a form that sorts by date. From
// 10 May to 3 May becomes 3 to 10 May; with only one day given nothing is swapped.
EntryQuery::Filter EntriesModel::filter() const
{
    std::optional<QString> from = fromDay();
    std::optional<QString> to = toDay();
    // A range typed backwards still finds its days.
    if (from && to && *to < *from)
        std::swap(from, to);
    return {m_text, from, to, unrestrictedLimit};
}

std::optional<QuickRange> EntriesModel::currentQuickRange() const
{
    // The days as typed, not as the filter orders them.
    const std::optional<QString> from = fromDay();
    const std::optional<QString> to = toDay();
    if (!from || !to)
        return std::nullopt;
    // The first match wins, so if two ranges cover the same days, the earlier one in the list is
    // reported.
    for (const QuickRange range : QuickRanges::all) {
        const auto [first, last] = QuickRanges::range(range, m_store.now());
        if (first == *from && last == *to)
            return range;
    }
    return std::nullopt;
}

LineList::Totals EntriesModel::totals() const
{
    return m_rows.totals(m_store.now(), m_settings.taktMinuten());
}

bool EntriesModel::handleKey(const KeyPress &key)
{
    return m_keys->handle(key);
}

std::optional<EntriesModel::Row> EntriesModel::selectedRow() const
{
    // On an empty list the selection is 0 and so is the size, which gives no row.
    if (m_selection < 0 || m_selection >= m_rows.size())
        return std::nullopt;
    return m_rows[m_selection];
}

std::optional<EntriesModel::Row> EntriesModel::editingRow() const
{
    // Looked up afresh on each call: once a reload drops the line from the list, the result is
    // empty although the mode still names it.
    if (const Edit *edit = std::get_if<Edit>(&m_mode))
        return rowWithId(m_rows, edit->id);
    return std::nullopt;
}

std::optional<EntriesModel::Row> EntriesModel::deletingRow() const
{
    if (const Delete *deleting = std::get_if<Delete>(&m_mode))
        return rowWithId(m_rows, deleting->id);
    return std::nullopt;
}

QList<Project> EntriesModel::knownProjects() const
{
    // The leading :: is needed, since this method's own name hides the free function.
    return ::knownProjects(m_store.projects(), m_store.history());
}

void EntriesModel::reload(bool resetSelection)
{
    try {
        m_rows = m_store.searchEntries(filter());
    } catch (const std::exception &) {
        // A failed read (another program holds the file) keeps the last list, as the day model keeps its own.
    }
    Q_EMIT rowsChanged();
    if (resetSelection)
        setSelection(0);
    // Keeps the index within the new list: 5 with 3 rows left becomes 2, and on an empty list the
    // limit is 0.
    setSelection(std::min<qint64>(m_selection, std::max<qint64>(m_rows.size() - 1, 0)));
}

void EntriesModel::applyQuickRange(QuickRange range)
{
    // Goes through the two date texts, so the fields show the range and currentQuickRange finds it
    // again. Each setter reloads by itself, so the first reload still uses the old end day.
    const auto [first, last] = QuickRanges::range(range, m_store.now());
    setFromText(germanDate(first));
    setToText(germanDate(last));
}

void EntriesModel::beginEdit(const Row &row)
{
    if (const qsizetype index = m_rows.indexOf(row.id); index >= 0)
        setSelection(index);
    const qint64 seconds = row.seconds(m_store.now());
    // Prefilled through the form, so a negative line's "-0:30" reads back as -30 minutes when left as it is.
    TaskForm form(row.texte, std::nullopt, seconds);
    form.date = germanDate(row.datum.value_or(m_store.day()));
    // Whole minutes, cut towards zero: 119 seconds give 1. changesTime compares against this value
    // when the card is saved.
    m_shownMinutes = seconds / 60;
    setSaveError(QString());
    // The form is filled before the mode changes, so a card created on modeChanged finds its
    // values.
    setForm(form);
    setMode(Edit{row.id});
}

void EntriesModel::stepTime(qint64 minutes)
{
    TaskForm form = m_form;
    form.stepTime(minutes);
    setForm(form);
}

void EntriesModel::saveForm()
{
    const std::optional<Row> row = editingRow();
    if (!row) {
        setMode(List{});
        return;
    }
    TaskForm form = m_form;
    form.applyProject(knownProjects());
    const std::optional<TaskForm::Result> result = form.validate(true, false);
    const std::optional<QString> datum = EntryQuery::parseDay(form.date, m_store.now());
    // An unreadable day and one after the store's current day are both marked. The form is then
    // published even if the save stops here, so that its marks reach the card.
    if (!datum || *datum > m_store.day())
        form.invalid.insert(TaskForm::Field::date);
    setForm(form);
    // Past this point `datum` holds a day, because a missing one has put the date field into
    // `invalid`.
    if (!result || !result->minutes || !form.invalid.isEmpty())
        return;

    const qint64 minutes = *result->minutes;
    // No seconds means the time stays as it is. If the card opened with 90 minutes and the line
    // now stands at 93, entering 90 or 93 passes none, while 95 passes 5700 seconds.
    const std::optional<qint64> seconds = changesTime(minutes, *row) ? std::optional(minutes * 60) : std::nullopt;
    if (!m_store.saveLine(*row, seconds, result->texte, *datum)) {
        // Nothing was stored: the card stays open and says why.
        if (const std::optional<QString> &cause = m_store.lastWriteError())
            setSaveError(FailureText::notSaved(*cause));
        return;
    }

    setMode(List{});
    reload(false);
    // The id is built from day, task and text, so an edit can change it. The new one is used to
    // find the saved line; if the filter no longer lists it, the selection stays where the reload
    // left it.
    const QString id = DayRow::rowID(*datum, row->taskId, result->texte);
    if (const qsizetype index = m_rows.indexOf(id); index >= 0)
        setSelection(index);
    focusSearch();
}

bool EntriesModel::changesTime(qint64 minutes, const Row &row) const
{
    return minutes != m_shownMinutes && minutes != row.seconds(m_store.now()) / 60;
}

void EntriesModel::confirmDelete()
{
    const Delete *deleting = std::get_if<Delete>(&m_mode);
    if (!deleting)
        return;
    // A line that has left the list needs no removal, and the card simply closes.
    if (const std::optional<Row> row = deletingRow(); row && !m_store.remove(*row)) {
        // Nothing was deleted: the card stays open with its line and says why.
        if (const std::optional<QString> &cause = m_store.lastWriteError()) {
            setSaveError(FailureText::notSaved(*cause));
            return;
        }
    }
    setMode(List{});
    reload(false);
    focusSearch();
}

void EntriesModel::closeCard()
{
    setMode(List{});
    focusSearch();
}

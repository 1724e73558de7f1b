// The entries model's edit and delete cards: opening, stepping the time, saving and deleting one day line.
#include "entries/entriesmodel.h"

#include "store/durationtext.h"
#include "store/failuretext.h"
#include "store/parseday.h"

#include <algorithm>

void EntriesModel::beginEdit(const Row &row)
{
    if (const qsizetype index = m_rows.indexOf(row.id); index >= 0)
        setSelection(index);
    const qint64 seconds = row.seconds(m_store.now());
    // Prefilled through the form, so a negative line's "-0:30" reads back as -30 minutes when left as it is.
    TaskForm form(row.texte, std::nullopt, seconds);
    form.date = germanDate(row.datum.value_or(m_store.day()));
    m_shownMinutes = seconds / 60;
    setSaveError(QString());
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
    if (!datum || *datum > m_store.day())
        form.invalid.insert(TaskForm::Field::date);
    setForm(form);
    if (!result || !result->minutes || !form.invalid.isEmpty())
        return;

    // The time is written only when the typed minutes differ from both what the card showed and what the line
    // holds now, so a running line saved with its time untouched keeps the seconds it ran meanwhile.
    const qint64 minutes = *result->minutes;
    const bool timeChanged = minutes != m_shownMinutes && minutes != row->seconds(m_store.now()) / 60;
    const std::optional<qint64> seconds = timeChanged ? std::optional(minutes * 60) : std::nullopt;
    if (!m_store.saveLine(*row, seconds, result->texte, *datum)) {
        // Nothing was stored: the card stays open and says why.
        if (const std::optional<QString> &cause = m_store.lastWriteError())
            setSaveError(FailureText::notSaved(*cause));
        return;
    }

    setMode(List{});
    reload(false);
    const QString id = EntryQuery::rowID(*datum, row->taskId, result->texte);
    if (const qsizetype index = m_rows.indexOf(id); index >= 0)
        setSelection(index);
    raiseSearchFocusToken();
}

void EntriesModel::confirmDelete()
{
    const Delete *deleting = std::get_if<Delete>(&m_mode);
    if (!deleting)
        return;
    if (const std::optional<Row> row = deletingRow())
        m_store.remove(*row);
    setMode(List{});
    reload(false);
    raiseSearchFocusToken();
}

void EntriesModel::closeCard()
{
    setMode(List{});
    raiseSearchFocusToken();
}

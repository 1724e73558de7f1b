/*
 * Turns stored task values into editable text and reads that text back. The constructor writes
 * plan and time as text, and validate() parses them into a Result or records the failing fields in
 * `invalid`. timeMinutes() is the reader of the time text for both validate() and stepTime().
 * Between validations, applyProject() and stepTime() take away only the flag of a field they fill;
 * validate() replaces the whole set.
 */
#include "store/taskform.h"

#include "store/durationtext.h"
#include "store/typedtext.h"

#include <limits>

namespace {

// Composing comes last, so an umlaut typed with a combining mark and a precomposed one give the
// same key.
QString upperKey(QStringView text)
{
    return text.toString().toUpper().normalized(QString::NormalizationForm_C);
}

bool isEmptyWhenTrimmed(const QString &text)
{
    return TypedText::trimmedBlanks(text).isEmpty();
}

} // namespace

TaskForm::TaskForm(const Texte &texte, std::optional<qint64> planMinuten, std::optional<qint64> seconds)
    : nr(texte.auftragsNr.value_or(QString())), kunde(texte.kunde), projekt(texte.projekt), aufgabe(texte.aufgabe)
{
    // The bound is checked before multiplying by 60, because signed overflow is undefined.
    constexpr qint64 maxMinutes = std::numeric_limits<qint64>::max() / 60;
    if (planMinuten) {
        // A plan too large to show as hours stays visible as minutes; validation then flags it.
        const bool fits = *planMinuten <= maxMinutes && *planMinuten >= -maxMinutes;
        plan = fits ? formatDuration(*planMinuten * 60) : QString::number(*planMinuten) + u'm';
    }
    if (seconds) {
        time = formatDuration(*seconds);
        // Text and minutes are kept as a pair, by which timeMinutes() recognises an unedited time:
        // -1830 seconds keep -30 minutes.
        m_prefilledTime = time;
        m_prefilledMinutes = *seconds / 60; // cut toward zero, as the text shows it
    }
}

void TaskForm::applyProject(const QList<Project> &projects)
{
    const QString key = upperKey(TypedText::trimmedBlanks(nr));
    // A blank number would otherwise match a project stored without one.
    if (key.isEmpty())
        return;
    for (const Project &project : projects) {
        if (upperKey(project.auftragsNr) != key)
            continue;
        // The stored spelling replaces the typed one, so case and outer blanks follow the project.
        nr = project.auftragsNr;
        if (isEmptyWhenTrimmed(kunde)) {
            kunde = project.kunde;
            invalid.remove(Field::kunde);
        }
        // No flag to remove here: validate() never marks this field.
        if (isEmptyWhenTrimmed(projekt))
            projekt = project.bezeichnung;
        return;
    }
}

std::optional<TaskForm::Result> TaskForm::validate(bool requireTime, bool checkPlan)
{
    QSet<Field> flags;
    const Texte texte = Texte{nr, kunde, projekt, aufgabe}.trimmed();
    if (texte.kunde.isEmpty())
        flags.insert(Field::kunde);
    if (texte.aufgabe.isEmpty())
        flags.insert(Field::aufgabe);

    // A blank plan is allowed; only text that does not parse is flagged, and only with
    // `checkPlan`.
    const QStringView planText = TypedText::trimmedBlanks(plan);
    const std::optional<qint64> planMinutes = parseDuration(planText);
    if (checkPlan && !planText.isEmpty() && !planMinutes)
        flags.insert(Field::plan);

    std::optional<qint64> minutes;
    if (requireTime) {
        minutes = timeMinutes();
        if (!minutes)
            flags.insert(Field::time);
    }

    // Assigned before the early return, so a successful pass also clears old flags.
    invalid = flags;
    if (!flags.isEmpty())
        return std::nullopt;
    return Result{texte, checkPlan ? planMinutes : std::nullopt, minutes};
}

std::optional<qint64> TaskForm::timeMinutes() const
{
    // The match is exact: after any edit, even an added blank, the text goes through the parser.
    if (m_prefilledMinutes && time == m_prefilledTime)
        return m_prefilledMinutes;
    return parseDuration(time);
}

void TaskForm::stepTime(qint64 deltaMinutes)
{
    constexpr qint64 maxMinutes = std::numeric_limits<qint64>::max() / 60;
    qint64 minutes = timeMinutes().value_or(0);
    // A sum that would leave the range of seconds leaves the time as it is.
    if (__builtin_add_overflow(minutes, deltaMinutes, &minutes) || minutes > maxMinutes)
        return;
    // 10 minutes stepped by -15 give -5 and become 0. Clamping before the multiplication also
    // keeps a huge negative count from overflowing.
    time = formatDuration(std::max<qint64>(minutes, 0) * 60);
    invalid.remove(Field::time);
}

bool TaskForm::operator==(const TaskForm &other) const
{
    using TypedText::sameText;
    return sameText(nr, other.nr) && sameText(kunde, other.kunde) && sameText(projekt, other.projekt) &&
           sameText(aufgabe, other.aufgabe) && sameText(plan, other.plan) && sameText(time, other.time) &&
           sameText(date, other.date) && invalid == other.invalid;
}

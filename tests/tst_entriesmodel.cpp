/*
 * Checks the model behind a list of time entries, from the typed filter through the listed lines
 * to saving and deleting through a card. A test writes entries into a fixture's database, opens
 * the model, drives it as the user interface would, and then compares both the model's state and
 * the stored entries. Lines must be written before the model opens, or be followed by a reload,
 * because the list is a snapshot. Work that the model postpones shows only after the fixture has
 * settled. Each test builds its own fixture, so no data or clock change carries over to the next.
 */
#include "entriesfixture.h"
#include "store/preferences.h"
#include "store/rowmapping.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<QuickRange>)

namespace {

// The expected dates rely on the fixture's clock standing on this day, a Wednesday, at 10:00 local
// time. Days are stored in this ISO form, in which text order is also date order, while the form
// and the filter fields use the German day.month.year form.
const QString today = u"2025-03-12"_s;
const QString yesterday = u"2025-03-11"_s;

// Turns a set of flagged fields into text that can be compared and read in a failure message.
QStringList fieldNames(const QSet<TaskForm::Field> &fields)
{
    // The names are looked up by the enum's numeric value, so this list must keep the order of
    // TaskForm::Field. A field added or moved there without a change here would report a wrong
    // name or read past the end.
    static const QStringList names{u"date"_s, u"time"_s, u"nr"_s, u"kunde"_s, u"projekt"_s, u"aufgabe"_s, u"plan"_s};
    QStringList result;
    for (const TaskForm::Field field : fields)
        result << names[int(field)];
    // A QSet has no fixed order, so sorting makes the result comparable. The expected lists in the
    // test tables must therefore be in alphabetical order too.
    result.sort();
    return result;
}

// Changes a copy and hands it back whole, so the model sees several changed fields as one setForm
// call and not as a series of half-finished forms.
void editForm(EntriesModel &model, const std::function<void(TaskForm &)> &change)
{
    TaskForm form = model.form();
    change(form);
    model.setForm(form);
}

} // namespace

// QTest runs the private slots in the order of declaration and calls a slot ending in _data first
// to get the rows for the test of the same name. A data slot whose name no longer matches its test
// is not used for it.
class TestEntriesModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once before the first test. The local times written by the tests and the
    // day on which "now" falls depend on the zone, so it must be set before a fixture is built.
    void initTestCase() { useBerlinTime(); }

    void startsEmptyInListMode();
    void filter_data();
    void filter();
    void lists_data();
    void lists();
    void applyQuickRange_data();
    void applyQuickRange();
    void unchangedInputDoesNotReload();
    void reloadClampsSelection_data();
    void reloadClampsSelection();
    void reloadsOnceAfterEachDayModelReload();
    void failedReadKeepsTheLastList();
    void totals_data();
    void totals();
    void runningLineCountsToNow();

    void beginEditFillsTheForm();
    void stepTime_data();
    void stepTime();
    void saveTime_data();
    void saveTime();
    void runningLineKeepsItsSeconds_data();
    void runningLineKeepsItsSeconds();
    void failedSaveWritesNothing();
    void textsAreStoredInNfc();
    void invalidFormWritesNothing_data();
    void invalidFormWritesNothing();
    void typedOrderNumberCompletesTheForm();
    void knownProjectsListBookableFirst();
    void moveMergesWithTheLineOfThatDay();
    void moveOutOfTheRangeKeepsClampedSelection();
    void vanishedLineIsNotWritten();
    void confirmDelete_data();
    void confirmDelete();
    void confirmDeleteOnlyInDeleteMode();
    void failedDeleteKeepsTheCard();
    void filterStaysWhileACardIsOpen_data();
    void filterStaysWhileACardIsOpen();
};

void TestEntriesModel::startsEmptyInListMode()
{
    EntriesFixture f;
    EntriesModel &model = f.openModel();
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QVERIFY(model.text().isEmpty() && model.fromText().isEmpty() && model.toText().isEmpty());
    QVERIFY(model.rows().isEmpty());
    QCOMPARE(model.selection(), 0);
    // The token starts at 0 and goes up when the focus should return to the search field. Later
    // tests read it as a counter: 1 after a successful save or delete, still 0 when nothing was
    // written.
    QCOMPARE(model.searchFocusToken(), 0);
    QVERIFY(model.form() == TaskForm());
    QVERIFY(!model.editFocus);
    QVERIFY(model.saveError().isEmpty());
}

// In the columns "from" and "to" an empty text stands for a missing bound. "unrestricted" tells
// whether the filter narrows the list at all, which decides whether the default limit of ten lines
// matters.
void TestEntriesModel::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("toText");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("fromInvalid");
    QTest::addColumn<bool>("toInvalid");
    QTest::addColumn<std::optional<QuickRange>>("quickRange");
    QTest::addColumn<bool>("unrestricted");

    const std::optional<QuickRange> none;
    // Only the filter gets the exchanged days. The fields keep what was typed, as the last
    // comparison in the test checks.
    QTest::newRow("range typed backwards is exchanged, marks no range")
        << ""
        << "31.12.2024"
        << "1.12.2024"
        << "2024-12-01"
        << "2024-12-31" << false << false << none << false;
    // An unreadable day must not narrow the list: the field is flagged, its bound stays missing,
    // and the filter counts as unrestricted.
    QTest::newRow("impossible day is flagged and left out") << ""
                                                            << "32.1."
                                                            << ""
                                                            << ""
                                                            << "" << true << false << none << true;
    QTest::newRow("day without year: the clock's year") << ""
                                                        << "5.3."
                                                        << ""
                                                        << "2025-03-05"
                                                        << "" << false << false << none << false;
    QTest::newRow("two-digit year") << ""
                                    << "5.3.25"
                                    << ""
                                    << "2025-03-05"
                                    << "" << false << false << none << false;
    QTest::newRow("this week") << ""
                               << "10.03.2025"
                               << "16.03.2025"
                               << "2025-03-10"
                               << "2025-03-16" << false << false << std::optional(QuickRange::thisWeek) << false;
    // Gives the same filter as the row before, 10 to 16 March, but marks no quick range. The mark
    // therefore depends on the order of the two fields and not just on the resulting days.
    QTest::newRow("this week typed backwards") << ""
                                               << "16.03.2025"
                                               << "10.03.2025"
                                               << "2025-03-10"
                                               << "2025-03-16" << false << false << none << false;
    // Both spellings mean 12 March 2025, so a range is recognised by the days it stands for and
    // not by the exact text: a missing year, a missing zero and outer blanks do not matter.
    QTest::newRow("today") << ""
                           << "12.3."
                           << " 12.03.2025 " << today << today << false << false << std::optional(QuickRange::today)
                           << false;
    QTest::newRow("blanks in a day field are no day") << ""
                                                      << " \t"
                                                      << ""
                                                      << ""
                                                      << "" << false << false << none << true;
    QTest::newRow("only the last day") << ""
                                       << ""
                                       << "1.3."
                                       << ""
                                       << "2025-03-01" << false << false << none << false;
    QTest::newRow("unreadable last day") << ""
                                         << ""
                                         << "abc"
                                         << ""
                                         << "" << false << true << none << true;
    // The blanks stay in the filter's text and still do not count as a search, so isUnrestricted
    // must look past them.
    QTest::newRow("search of blanks") << "  "
                                      << ""
                                      << ""
                                      << ""
                                      << "" << false << false << none << true;
    QTest::newRow("search text") << " bau "
                                 << ""
                                 << ""
                                 << ""
                                 << "" << false << false << none << false;
}

void TestEntriesModel::filter()
{
    QFETCH(QString, text);
    QFETCH(QString, fromText);
    QFETCH(QString, toText);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, fromInvalid);
    QFETCH(bool, toInvalid);
    QFETCH(std::optional<QuickRange>, quickRange);
    QFETCH(bool, unrestricted);

    EntriesFixture f;
    EntriesModel &model = f.openModel();
    model.setText(text);
    model.setFromText(fromText);
    model.setToText(toText);

    const EntryQuery::Filter filter = model.filter();
    QCOMPARE(filter.text, text);
    // A missing bound and an empty text look the same here, which lets the table use plain
    // strings.
    QCOMPARE(filter.from.value_or(QString()), from);
    QCOMPARE(filter.to.value_or(QString()), to);
    QCOMPARE(filter.defaultLimit, 10);
    QCOMPARE(filter.isUnrestricted(), unrestricted);
    QCOMPARE(model.fromInvalid(), fromInvalid);
    QCOMPARE(model.toInvalid(), toInvalid);
    QCOMPARE(model.currentQuickRange(), quickRange);
    QCOMPARE(model.fromText(), fromText);
}

void TestEntriesModel::lists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("toText");
    QTest::addColumn<QStringList>("days");

    // The ten days from 12 down to 3 March, newest first. The test writes 17 lines, five older
    // ones and twelve in March, so 1 and 2 March must fall to the default limit.
    QStringList newest;
    for (int day = 12; day >= 3; --day)
        newest << u"2025-03-%1"_s.arg(day, 2, 10, QChar(u'0'));
    QTest::newRow("empty bar: the ten newest lines") << ""
                                                     << ""
                                                     << "" << newest;
    QTest::newRow("search of blanks: the same") << " "
                                                << ""
                                                << "" << newest;
    QTest::newRow("unreadable first day: as if empty") << ""
                                                       << "32.1."
                                                       << "" << newest;
    // The data also holds lines on 30 November and 1 January, right outside the range. Getting
    // exactly these three shows that both end days are included and the neighbours are not.
    QTest::newRow("December typed backwards")
        << ""
        << "31.12.2024"
        << "1.12.2024" << QStringList{u"2024-12-31"_s, u"2024-12-15"_s, u"2024-12-01"_s};
    // None of these lines is among the ten newest. A search therefore has to look through all the
    // stored days and not just through the lines an empty bar would list.
    QTest::newRow("search over all days")
        << "kunde 1"
        << ""
        << "" << QStringList{u"2025-01-01"_s, u"2024-12-31"_s, u"2024-12-15"_s, u"2024-12-01"_s, u"2024-11-30"_s};
    // The last day is left empty, so the range is open towards the future. Of the twelve lines of
    // this task, only those of 11 and 12 March remain.
    QTest::newRow("search within a range") << "kunde 2"
                                           << "11.3."
                                           << "" << QStringList{today, yesterday};
}

void TestEntriesModel::lists()
{
    QFETCH(QString, text);
    QFETCH(QString, fromText);
    QFETCH(QString, toText);
    QFETCH(QStringList, days);

    EntriesFixture f;
    // Two tasks keep the groups apart: a search for the first customer finds only the older lines,
    // a search for the second only those in March.
    const QString older = f.task(1);
    const QString march = f.task(2);
    for (const QString &day : {u"2024-11-30"_s, u"2024-12-01"_s, u"2024-12-15"_s, u"2024-12-31"_s, u"2025-01-01"_s})
        f.line(older, day, 600);
    for (int day = 1; day <= 12; ++day)
        f.line(march, u"2025-03-%1"_s.arg(day, 2, 10, QChar(u'0')), 600);
    EntriesModel &model = f.openModel();
    model.setText(text);
    model.setFromText(fromText);
    model.setToText(toText);

    QCOMPARE(f.days(), days);
    QCOMPARE(model.fromText(), fromText);
}

// Counted from Wednesday, 12 March 2025: weeks run from Monday to Sunday, so this week is 10 to 16
// March and includes days still to come. Months run to their last day, which is the 28th for
// February 2025.
void TestEntriesModel::applyQuickRange_data()
{
    QTest::addColumn<QuickRange>("range");
    QTest::addColumn<QString>("fromText");
    QTest::addColumn<QString>("toText");
    QTest::newRow("today") << QuickRange::today << "12.03.2025"
                           << "12.03.2025";
    QTest::newRow("yesterday") << QuickRange::yesterday << "11.03.2025"
                               << "11.03.2025";
    QTest::newRow("this week from Monday") << QuickRange::thisWeek << "10.03.2025"
                                           << "16.03.2025";
    QTest::newRow("last week") << QuickRange::lastWeek << "03.03.2025"
                               << "09.03.2025";
    QTest::newRow("this month") << QuickRange::thisMonth << "01.03.2025"
                                << "31.03.2025";
    QTest::newRow("last month") << QuickRange::lastMonth << "01.02.2025"
                                << "28.02.2025";
}

void TestEntriesModel::applyQuickRange()
{
    QFETCH(QuickRange, range);
    QFETCH(QString, fromText);
    QFETCH(QString, toText);

    EntriesFixture f;
    const QString id = f.task(1);
    for (int day = 1; day <= 12; ++day)
        f.line(id, u"2025-03-%1"_s.arg(day, 2, 10, QChar(u'0')), 600);
    EntriesModel &model = f.openModel();
    // A selection other than 0 is needed here, or the reset to the first line after the range is
    // applied could not be seen.
    model.setSelection(3);
    model.applyQuickRange(range);
    QCOMPARE(model.fromText(), fromText);
    QCOMPARE(model.toText(), toText);
    QCOMPARE(model.currentQuickRange(), std::optional(range));
    QCOMPARE(model.selection(), 0);

    model.setSelection(model.rows().size() - 1);
    // Created after the first call, so it counts only what the second one causes. Applying a range
    // that is already in the fields must neither read the list again nor move the selection: for
    // last week, seven lines are listed and the seventh stays selected.
    QSignalSpy reloads(&model, &EntriesModel::rowsChanged);
    model.applyQuickRange(range);
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(model.selection(), model.rows().size() - 1);
}

void TestEntriesModel::unchangedInputDoesNotReload()
{
    EntriesFixture f;
    const QString id = f.task(1);
    for (int day = 1; day <= 4; ++day)
        f.line(id, u"2025-03-0%1"_s.arg(day), 600);
    EntriesModel &model = f.openModel();
    model.setText(u"kunde"_s);
    model.setSelection(2);
    // The first search and the selection come before the spy, so the calls below start from a
    // settled state. Typing the same text again and clearing a field that is already empty both
    // leave the list and the selection alone.
    QSignalSpy reloads(&model, &EntriesModel::rowsChanged);
    model.setText(u"kunde"_s);
    model.setFromText(QString());
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(model.selection(), 2);

    // The shorter text still finds the same four lines, yet the selection returns to 0. The reset
    // follows from the changed input and not from a changed result.
    model.setText(u"kund"_s);
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(model.selection(), 0);
}

void TestEntriesModel::reloadClampsSelection_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<qint64>("selection");
    // Eight lines with the last one selected, index 7. After the delete the days 6, 7 and 8 are
    // left, so the index becomes the smaller of 7 and 3 - 1, which is 2. With no line left it is 0
    // and not -1.
    QTest::newRow("8 lines, 3 left: the third") << 3 << qint64(2);
    QTest::newRow("8 lines, none left: 0") << 0 << qint64(0);
    QTest::newRow("8 lines, all left: unchanged") << 8 << qint64(7);
}

void TestEntriesModel::reloadClampsSelection()
{
    QFETCH(int, kept);
    QFETCH(qint64, selection);

    EntriesFixture f;
    const QString id = f.task(1);
    for (int day = 1; day <= 8; ++day)
        f.line(id, u"2025-03-0%1"_s.arg(day), 600);
    EntriesModel &model = f.openModel();
    QCOMPARE(model.rows().size(), 8);
    model.setSelection(7);

    // Deletes the oldest days behind the model's back. With 3 lines kept the bound is 2025-03-05;
    // with 8 kept it is 2025-03-00, a text that sorts before each stored day, so nothing is
    // deleted.
    Sql::execute(f.db(), "DELETE FROM timeEntry WHERE datum <= ?", u"2025-03-0%1"_s.arg(8 - kept));
    // Unlike a changed filter, this reload keeps the selection as far as the new list allows.
    model.reload(false);
    QCOMPARE(model.rows().size(), kept);
    QCOMPARE(model.selection(), selection);
}

void TestEntriesModel::reloadsOnceAfterEachDayModelReload()
{
    EntriesFixture f;
    const QString id = f.task(1);
    f.line(id, yesterday, 600);
    f.line(id, u"2025-03-10"_s, 600);
    EntriesModel &model = f.openModel();
    model.setSelection(1);
    QSignalSpy reloads(&model, &EntriesModel::rowsChanged);

    // Written straight to the database, so the model cannot know of this line until it reads
    // again.
    f.line(id, u"2025-03-09"_s, 600);
    f.store->reload();
    f.store->reload();
    QCOMPARE(reloads.count(), 0); // never inside the day model's publication
    QCOMPARE(model.rows().size(), 2);
    // Runs the postponed work. Two store reloads lead to two list reloads, which are not merged
    // into one, and the selection stays at index 1 although a third line has appeared.
    EntriesFixture::settle();
    QCOMPARE(reloads.count(), 2);
    QCOMPARE(model.rows().size(), 3);
    QCOMPARE(model.selection(), 1);
}

void TestEntriesModel::failedReadKeepsTheLastList()
{
    EntriesFixture f;
    f.line(f.task(1), today, 600);
    f.line(f.task(2), yesterday, 600);
    EntriesModel &model = f.openModel();
    model.setSelection(1);

    // A second connection to the same file plays another program. The model has to be open before
    // the lock is taken, since it needs a list it can fall back on.
    SQLite::Database other(f.appDatabase.filePath().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    // The read fails under the lock, but the input still counts: the text is taken over and the
    // selection goes to 0, while the two lines of the last good read stay listed.
    model.setText(u"kunde 1"_s);
    QCOMPARE(model.text(), u"kunde 1"_s);
    QCOMPARE(f.days(), (QStringList{today, yesterday}));
    QCOMPARE(model.selection(), 0);

    other.exec("ROLLBACK");
    // The text did not change after the failed read, so setting it again would not read. An
    // explicit reload is what applies the waiting search.
    model.reload(false);
    QCOMPARE(f.days(), QStringList{today});
}

void TestEntriesModel::totals_data()
{
    QTest::addColumn<std::optional<qint64>>("takt");
    QTest::addColumn<QList<qint64>>("seconds");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("billed");
    // The step is 15 minutes, or 900 seconds: 1 becomes 900, 900 stays 900, 901 becomes 1800 and 0
    // stays 0, together 3600. Rounding the sum of 1802 instead would give only 2700, so the order
    // of rounding and adding matters.
    QTest::newRow("15 minutes: each line rounded up")
        << std::optional<qint64>(15) << QList<qint64>{1, 900, 901, 0} << qint64(1802) << qint64(3600);
    QTest::newRow("missing: 30 minutes") << std::optional<qint64>() << QList<qint64>{1} << qint64(1) << qint64(1800);
    // A step of 0 cannot be used for rounding, so it is handled like a missing one: 30 minutes,
    // which bills a single second as 1800.
    QTest::newRow("0: 30 minutes") << std::optional<qint64>(0) << QList<qint64>{1} << qint64(1) << qint64(1800);
}

void TestEntriesModel::totals()
{
    QFETCH(std::optional<qint64>, takt);
    QFETCH(QList<qint64>, seconds);
    QFETCH(qint64, total);
    QFETCH(qint64, billed);

    EntriesFixture f;
    f.setTaktMinuten(takt);
    // Each value gets its own task. Entries with the same day, task and texts form one line, and
    // the rounding per line could then not be checked.
    for (int i = 0; i < seconds.size(); ++i)
        f.line(f.task(i + 1), yesterday, seconds[i]);
    EntriesModel &model = f.openModel();
    QCOMPARE(model.rows().size(), seconds.size());
    QCOMPARE(model.totals().totalSeconds, total);
    QCOMPARE(model.totals().billedSeconds, billed);
}

void TestEntriesModel::runningLineCountsToNow()
{
    EntriesFixture f;
    const QString id = f.task(1);
    // An entry without an end is still running. The clock stands at 10:00, so it counts 30
    // minutes, exactly one billing step, while the 60 seconds of the other line are rounded up to
    // a full 1800.
    f.addEntry(id, local(u"2025-03-12 09:30:00"_s), std::nullopt);
    f.line(id, yesterday, 60);
    EntriesModel &model = f.openModel();
    QCOMPARE(model.totals().totalSeconds, 1800 + 60);
    QCOMPARE(model.totals().billedSeconds, 1800 + 1800);
}

void TestEntriesModel::beginEditFillsTheForm()
{
    EntriesFixture f;
    const QString id = f.task(1);
    f.line(id, today, 60);
    // The texts are given as customer, project, task and order number. 5445 seconds are 1:30:45,
    // which the form shows as 1:30: seconds are cut off and not rounded.
    f.line(id, yesterday, 5445, texte(u"Bau AG"_s, u"Dach"_s, u"Ziegel"_s, u"P00000001"_s));
    EntriesModel &model = f.openModel();
    const DayStore::Row row = model.rows().at(1);
    model.beginEdit(row);

    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::Edit{row.id}));
    // The card was opened on the second line while the first was selected, so beginEdit has to
    // move the selection along.
    QCOMPARE(model.selection(), 1);
    QCOMPARE(model.editingRow(), std::optional(row));
    const TaskForm &form = model.form();
    QCOMPARE(form.nr, u"P00000001"_s);
    QCOMPARE(form.kunde, u"Bau AG"_s);
    QCOMPARE(form.projekt, u"Dach"_s);
    QCOMPARE(form.aufgabe, u"Ziegel"_s);
    QVERIFY(form.plan.isEmpty());
    QCOMPARE(form.time, u"1:30"_s);
    QCOMPARE(form.date, u"11.03.2025"_s);
    QVERIFY(form.invalid.isEmpty());
}

void TestEntriesModel::stepTime_data()
{
    QTest::addColumn<qint64>("lineSeconds");
    QTest::addColumn<QString>("time"); // empty: as the card showed it
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");
    QTest::newRow("1:07 up") << qint64(3600) << "1:07" << 15 << "1:22";
    QTest::newRow("1:07 down") << qint64(3600) << "1:07" << -15 << "0:52";
    QTest::newRow("0:10 down stops at 0") << qint64(3600) << "0:10" << -15 << "0:00";
    QTest::newRow("unreadable up counts from 0") << qint64(3600) << "abc" << 15 << "0:15";
    // The line holds -30 minutes, and a step up gives -15, which is shown as 0:00. Counting from
    // zero instead would give 0:15.
    QTest::newRow("negative line counts from its signed time") << qint64(-1800) << "" << 15 << "0:00";
    QTest::newRow("negative line down") << qint64(-1800) << "" << -15 << "0:00";
}

void TestEntriesModel::stepTime()
{
    QFETCH(qint64, lineSeconds);
    QFETCH(QString, time);
    QFETCH(int, step);
    QFETCH(QString, result);

    EntriesFixture f;
    f.line(f.task(1), yesterday, lineSeconds);
    EntriesModel &model = f.openModel();
    model.beginEdit(model.rows().at(0));
    editForm(model, [&](TaskForm &form) {
        if (!time.isEmpty())
            form.time = time;
        // Flagged beforehand, also when the time itself is readable, so that the last check can
        // show that stepping clears the flag.
        form.invalid.insert(TaskForm::Field::time);
    });
    model.stepTime(step);
    QCOMPARE(model.form().time, result);
    QVERIFY(!model.form().invalid.contains(TaskForm::Field::time));
}

// The form knows only whole minutes, so saving must tell an untouched time from a changed one. The
// column "corrections" counts the entries added to reach the typed time; the existing entries are
// not adjusted for it.
void TestEntriesModel::saveTime_data()
{
    QTest::addColumn<qint64>("lineSeconds");
    QTest::addColumn<QString>("time"); // empty: as the card showed it
    QTest::addColumn<qint64>("corrections");
    QTest::addColumn<qint64>("total");
    QTest::newRow("1:30:45 left at 1:30 adds nothing") << qint64(5445) << "" << qint64(0) << qint64(5445);
    QTest::newRow("1:30:45 typed 1:30 adds nothing") << qint64(5445) << "1:30" << qint64(0) << qint64(5445);
    // 1:31 means exactly 5460 seconds. The correction covers the difference to the stored 5445, so
    // the 45 seconds hidden in the form are taken into account and not added on top.
    QTest::newRow("1:30:45 typed 1:31: +15 s") << qint64(5445) << "1:31" << qint64(1) << qint64(5460);
    QTest::newRow("negative line left as it is stays negative") << qint64(-1800) << "" << qint64(0) << qint64(-1800);
    // 0:45 is 2700 seconds. Starting from -1800, the correction has to be 4500 seconds.
    QTest::newRow("negative line typed 0:45") << qint64(-1800) << "0:45" << qint64(1) << qint64(2700);
}

void TestEntriesModel::saveTime()
{
    QFETCH(qint64, lineSeconds);
    QFETCH(QString, time);
    QFETCH(qint64, corrections);
    QFETCH(qint64, total);

    EntriesFixture f;
    f.line(f.task(1), yesterday, lineSeconds);
    EntriesModel &model = f.openModel();
    model.beginEdit(model.rows().at(0));
    if (!time.isEmpty())
        editForm(model, [&](TaskForm &form) { form.time = time; });
    // Taken right before the save, so the difference below holds only the entries that saving
    // itself adds.
    const qint64 before = f.entryCount();
    model.saveForm();

    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(model.searchFocusToken(), 1);
    QCOMPARE(f.entryCount() - before, corrections);
    QCOMPARE(model.rows().size(), 1);
    QCOMPARE(model.rows().at(0).seconds(f.clock), total);
}

void TestEntriesModel::runningLineKeepsItsSeconds_data()
{
    QTest::addColumn<QString>("time"); // empty: as the card showed it
    QTest::addColumn<qint64>("secondsAfterMinute");
    // The entry starts at 9:00 and the card opens at 10:00 showing 1:00. Five minutes pass before
    // the save and one after it, which makes 66 minutes. Reading the outdated 1:00 as an input
    // would take the five minutes away.
    QTest::newRow("only the texts: the time run meanwhile stays") << "" << qint64(66 * 60);
    // A changed time holds for the moment of saving: 2:00 then, plus the one minute that runs on
    // afterwards, makes 121 minutes.
    QTest::newRow("a new time counts from the save") << "2:00" << qint64(121 * 60);
}

void TestEntriesModel::runningLineKeepsItsSeconds()
{
    QFETCH(QString, time);
    QFETCH(qint64, secondsAfterMinute);

    EntriesFixture f;
    const QString id = f.task(1);
    f.addEntry(id, local(u"2025-03-12 09:00:00"_s), std::nullopt);
    EntriesModel &model = f.openModel();
    model.beginEdit(model.rows().at(0));
    QCOMPARE(model.form().time, u"1:00"_s);
    // The time in the form now lags behind the line. This gap is what separates a time left alone
    // from a time typed anew.
    f.advance(5min);
    EntriesFixture::settle();
    editForm(model, [&](TaskForm &form) {
        form.aufgabe = u"Neu"_s;
        if (!time.isEmpty())
            form.time = time;
    });
    model.saveForm();
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));

    f.advance(1min);
    EntriesFixture::settle();
    QCOMPARE(model.rows().size(), 1);
    const DayStore::Row line = model.rows().at(0);
    QCOMPARE(line.texte.aufgabe, u"Neu"_s);
    QVERIFY(line.isRunning());
    QCOMPARE(line.seconds(f.clock), secondsAfterMinute);
}

void TestEntriesModel::failedSaveWritesNothing()
{
    EntriesFixture f;
    f.line(f.task(1), yesterday, 5445);
    EntriesModel &model = f.openModel();
    const DayStore::Row row = model.rows().at(0);
    model.beginEdit(row);
    editForm(model, [](TaskForm &form) {
        form.time = u"2:00"_s;
        form.aufgabe = u"Neu"_s;
    });
    // The correction goes in; rewriting the texts then fails, so the correction must go too.
    Sql::execute(f.db(), "CREATE TRIGGER refuse BEFORE UPDATE ON timeEntry BEGIN SELECT RAISE(ABORT, 'Platte voll'); "
                         "END");
    QSignalSpy errors(&model, &EntriesModel::saveErrorChanged);
    model.saveForm();

    QCOMPARE(model.saveError(), u"Nicht gespeichert: Eine Regel der Datenbank wurde verletzt"_s);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::Edit{row.id}));
    QCOMPARE(model.searchFocusToken(), 0);
    QCOMPARE(model.form().time, u"2:00"_s);
    // The count is still 1, so the correction was undone together with the failed change of the
    // texts: both belong to one transaction.
    QCOMPARE(f.entryCount(), 1);
    // Lets a postponed reload happen first, so the row compared next would show a change that had
    // slipped through.
    EntriesFixture::settle();
    QCOMPARE(model.editingRow(), std::optional(row));

    Sql::execute(f.db(), "DROP TRIGGER refuse");
    // The form kept its input through the failure, so the same save works once the trigger is
    // gone, clears the message and closes the card.
    model.saveForm();
    QVERIFY(model.saveError().isEmpty());
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(model.rows().at(0).texte.aufgabe, u"Neu"_s);
    QCOMPARE(model.rows().at(0).seconds(f.clock), 7200);
}

void TestEntriesModel::textsAreStoredInNfc()
{
    EntriesFixture f;
    const QString moved = f.task(1);
    f.line(moved, today, 600);
    f.line(f.task(2), yesterday, 600);
    f.line(f.task(3), u"2025-03-10"_s, 600);
    EntriesModel &model = f.openModel();
    model.beginEdit(model.rows().at(0));
    editForm(model, [](TaskForm &form) {
        // A plain u followed by a combining diaeresis, with a blank in front. Stored, it must be
        // the single character ü without the blank; the accent and the tab in the next field are
        // handled alike. Otherwise texts that look the same would make separate lines.
        form.kunde = u" Mu\u0308ller "_s;
        form.aufgabe = u"Cafe\u0301\t"_s;
        form.date = u"10.3.2025"_s;
    });
    model.saveForm();

    const Texte stored = texte(u"M\u00FCller"_s, QString(), u"Caf\u00E9"_s);
    const QList<TimeEntry> entries = f.entries();
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const TimeEntry &e) { return e.taskId == moved; });
    QCOMPARE(entry->texte(), stored);
    QCOMPARE(model.selection(), 2); // on the tenth, after the line that started earlier
    // A line's id is built from its day, its task and its texts, so this save changes it. The
    // selection can follow the line only if the new id is formed from the cleaned texts that were
    // stored and not from those typed.
    QCOMPARE(model.selectedRow()->id, DayRow::rowID(u"2025-03-10"_s, moved, stored));
}

// Flags are listed in the sorted order that fieldNames returns. All faulty fields are reported at
// once, not just the first. The last two dates around the clock's day mark the limit: 13 March
// lies in the future and is refused, 12 March is accepted.
void TestEntriesModel::invalidFormWritesNothing_data()
{
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<QString>("aufgabe");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("flags");
    QTest::newRow("empty customer and task") << ""
                                             << " "
                                             << "1:00"
                                             << "11.03.2025" << QStringList{u"aufgabe"_s, u"kunde"_s};
    QTest::newRow("and an unreadable day: all three") << ""
                                                      << ""
                                                      << "1:00"
                                                      << "32.1." << QStringList{u"aufgabe"_s, u"date"_s, u"kunde"_s};
    QTest::newRow("tomorrow") << "K"
                              << "A"
                              << "1:00"
                              << "13.03.2025" << QStringList{u"date"_s};
    QTest::newRow("unreadable time") << "K"
                                     << "A"
                                     << "1 Stunde"
                                     << "11.03.2025" << QStringList{u"time"_s};
    QTest::newRow("today is allowed") << "K"
                                      << "A"
                                      << "1:00"
                                      << "12.03.2025" << QStringList();
}

void TestEntriesModel::invalidFormWritesNothing()
{
    QFETCH(QString, kunde);
    QFETCH(QString, aufgabe);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QFETCH(QStringList, flags);

    EntriesFixture f;
    f.line(f.task(1), yesterday, 3600);
    EntriesModel &model = f.openModel();
    const DayStore::Row row = model.rows().at(0);
    model.beginEdit(row);
    editForm(model, [&](TaskForm &form) {
        form.kunde = kunde;
        form.aufgabe = aufgabe;
        form.time = time;
        form.date = date;
    });
    const QList<TimeEntry> before = f.entries();
    model.saveForm();

    QCOMPARE(fieldNames(model.form().invalid), flags);
    // An empty list of flags marks the row that is meant to succeed: its only entry moves from
    // yesterday to today. The other rows must leave the card open and the stored entries exactly
    // as they were.
    if (flags.isEmpty()) {
        QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
        QCOMPARE(f.entries().first().datum, today);
    } else {
        QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::Edit{row.id}));
        QCOMPARE(f.entries(), before);
        QCOMPARE(model.searchFocusToken(), 0);
    }
}

void TestEntriesModel::typedOrderNumberCompletesTheForm()
{
    EntriesFixture f;
    Sql::insert(f.db(), Project{u"P12345678"_s, u"Dach"_s, u"Huber KG"_s, std::nullopt, true});
    f.line(f.task(1), yesterday, 3600);
    EntriesModel &model = f.openModel();
    model.beginEdit(model.rows().at(0));
    editForm(model, [](TaskForm &form) {
        // Blanks and small letters must not keep the number from being found. The customer was
        // cleared and is a required field, so the save can succeed only if the project's data is
        // filled in before the form is checked. The task text is left as it was.
        form.nr = u" p12345678 "_s;
        form.kunde.clear();
        form.projekt.clear();
    });
    model.saveForm();

    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(f.entries().first().texte(), texte(u"Huber KG"_s, u"Dach"_s, u"Aufgabe 1"_s, u"P12345678"_s));
}

void TestEntriesModel::knownProjectsListBookableFirst()
{
    EntriesFixture f;
    Sql::insert(f.db(), Project{u"P00000001"_s, u"Dach"_s, u"Huber KG"_s, std::nullopt, true});
    const QString id = f.task(1);
    // Has the same order number as the stored project but another customer and project name. It
    // must appear as an entry of its own and not be swallowed by the stored one.
    f.line(id, yesterday, 600, texte(u"Huber"_s, u"Alt"_s, u"A"_s, u"P00000001"_s));
    f.line(id, u"2025-03-10"_s, 600, texte(u"Bau AG"_s, u"Keller"_s, u"B"_s, u"P00000002"_s));
    // Has no order number, so it adds nothing to the known projects: one stored and two from
    // earlier lines make three.
    f.line(id, u"2025-03-09"_s, 600, texte(u"Frei"_s, QString(), u"C"_s));
    EntriesModel &model = f.openModel();

    const QList<Project> known = model.knownProjects();
    QCOMPARE(known.size(), 3);
    QCOMPARE(known[0], f.store->projects().first());
    QStringList fromHistory;
    for (qsizetype i = 1; i < known.size(); ++i) {
        QVERIFY(!known[i].imExport);
        fromHistory << known[i].auftragsNr + u' ' + known[i].kunde;
    }
    // Sorted because the test fixes only that the stored project comes first, not the order of
    // those taken from earlier lines.
    fromHistory.sort();
    QCOMPARE(fromHistory, (QStringList{u"P00000001 Huber"_s, u"P00000002 Bau AG"_s}));
}

void TestEntriesModel::moveMergesWithTheLineOfThatDay()
{
    EntriesFixture f;
    const QString id = f.task(1);
    f.line(id, today, 600);
    f.line(id, yesterday, 1800);
    f.line(id, u"2025-03-10"_s, 600);
    EntriesModel &model = f.openModel();
    model.beginEdit(model.rows().at(1));
    // Task and texts stay the same, so on 10 March the moved line gets the id of the line already
    // there. The two become one with 1800 + 600 = 2400 seconds, and the selection follows to index
    // 1.
    editForm(model, [](TaskForm &form) { form.date = u"10.03.2025"_s; });
    model.saveForm();

    QCOMPARE(f.days(), (QStringList{today, u"2025-03-10"_s}));
    QCOMPARE(model.selection(), 1);
    QCOMPARE(model.selectedRow()->seconds(f.clock), 2400);
}

void TestEntriesModel::moveOutOfTheRangeKeepsClampedSelection()
{
    EntriesFixture f;
    f.line(f.task(1), today, 600);
    f.line(f.task(2), yesterday, 600);
    EntriesModel &model = f.openModel();
    // Has to be set before the card opens, because the filter does not change under an open card.
    model.setFromText(u"11.3."_s);
    model.beginEdit(model.rows().at(1));
    // 1 March lies outside the range, so the saved line disappears from the list and cannot be
    // selected. Index 1 is then clamped to the one line left, index 0.
    editForm(model, [](TaskForm &form) { form.date = u"1.3.2025"_s; });
    model.saveForm();

    QCOMPARE(f.days(), QStringList{today});
    QCOMPARE(model.selection(), 0);
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
}

void TestEntriesModel::vanishedLineIsNotWritten()
{
    EntriesFixture f;
    const QString id = f.task(1);
    f.line(id, today, 600);
    f.line(id, yesterday, 600);
    EntriesModel &model = f.openModel();
    const DayStore::Row gone = model.rows().at(1);
    model.beginEdit(gone);
    editForm(model, [](TaskForm &form) { form.time = u"3:00"_s; });
    // Removes the line under the open card. After the reload the mode still holds its id, but
    // editingRow no longer finds a line for it.
    Sql::execute(f.db(), "DELETE FROM timeEntry WHERE datum = ?", yesterday);
    model.reload(false);
    QVERIFY(!model.editingRow());
    // Saving closes the card without writing the typed 3:00, which would otherwise bring a deleted
    // line back as a lone correction. The token stays 0 because nothing was saved.
    model.saveForm();
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(model.searchFocusToken(), 0);
    QCOMPARE(f.entryCount(), 1);

    // The same holds for deleting: an id that matches no line closes the card, and the line of
    // today is left untouched.
    model.setMode(EntriesModel::Delete{gone.id});
    model.confirmDelete();
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(f.entryCount(), 1);
}

void TestEntriesModel::confirmDelete_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<qint64>("selection");
    // The list runs from the newest day to the oldest, T4 to T1. Deleting index 3 removes T1, and
    // the selection is clamped from 3 to 2.
    QTest::newRow("last of four: the new last line")
        << 4 << qint64(3) << QStringList{u"T4"_s, u"T3"_s, u"T2"_s} << qint64(2);
    // Deleting index 1 removes T3. The index stays 1 and now points to T2, the line that followed.
    QTest::newRow("second of four: the one that followed")
        << 4 << qint64(1) << QStringList{u"T4"_s, u"T2"_s, u"T1"_s} << qint64(1);
    QTest::newRow("the only line: empty, 0") << 1 << qint64(0) << QStringList() << qint64(0);
}

void TestEntriesModel::confirmDelete()
{
    QFETCH(int, lines);
    QFETCH(qint64, selected);
    QFETCH(QStringList, left);
    QFETCH(qint64, selection);

    EntriesFixture f;
    for (int i = 1; i <= lines; ++i)
        f.line(f.task(i), u"2025-03-0%1"_s.arg(i), 600);
    EntriesModel &model = f.openModel();
    model.setSelection(selected);
    model.setMode(EntriesModel::Delete{model.rows().at(selected).id});
    model.confirmDelete();

    QStringList tasks;
    for (qsizetype i = 0; i < model.rows().size(); ++i)
        tasks << model.rows().at(i).taskId;
    QCOMPARE(tasks, left);
    QCOMPARE(model.selection(), selection);
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(model.searchFocusToken(), 1);
    QCOMPARE(f.entryCount(), lines - 1);
}

void TestEntriesModel::confirmDeleteOnlyInDeleteMode()
{
    EntriesFixture f;
    f.line(f.task(1), yesterday, 600);
    EntriesModel &model = f.openModel();
    // Tried once in list mode and once with the edit card open. Neither may delete anything, close
    // the card or move the focus, even though a line is selected both times.
    model.confirmDelete();
    model.beginEdit(model.rows().at(0));
    model.confirmDelete();
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::Edit{model.rows().at(0).id}));
    QCOMPARE(model.searchFocusToken(), 0);
    QCOMPARE(f.entryCount(), 1);
}

// Another program holds the database: the delete fails at once, the card stays open with its line and says why,
// and once the lock is gone the same confirmation deletes the line.
void TestEntriesModel::failedDeleteKeepsTheCard()
{
    EntriesFixture f;
    f.line(f.task(1), yesterday, 600);
    f.line(f.task(2), yesterday, 900);
    EntriesModel &model = f.openModel();
    const DayStore::Row row = model.rows().at(0);
    model.setMode(EntriesModel::Delete{row.id});

    SQLite::Database other(f.store->filePath().toStdString(), SQLite::OPEN_READWRITE);
    // This lock keeps others from writing but still lets them read, so the delete fails while the
    // lines under the card remain readable. The exclusive lock in the test of the failed read is
    // the stricter one.
    other.exec("BEGIN IMMEDIATE");
    QSignalSpy errors(&model, &EntriesModel::saveErrorChanged);
    model.confirmDelete();
    QCOMPARE(model.saveError(), u"Nicht gespeichert: Die Datenbank ist gerade von einem anderen Programm gesperrt"_s);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::Delete{row.id}));
    QCOMPARE(model.searchFocusToken(), 0);
    other.exec("ROLLBACK");
    // A postponed reload could make the card lose its line, so deletingRow is checked only after
    // it has had its chance to run.
    EntriesFixture::settle();
    QCOMPARE(model.deletingRow(), std::optional(row));
    QCOMPARE(f.entryCount(), 2);

    model.confirmDelete();
    QVERIFY(model.saveError().isEmpty());
    QCOMPARE(model.mode(), EntriesModel::Mode(EntriesModel::List{}));
    QCOMPARE(model.searchFocusToken(), 1);
    QCOMPARE(f.entryCount(), 1);
    QCOMPARE(model.rows().size(), 1);
    QVERIFY(model.rows().at(0).id != row.id);
}

void TestEntriesModel::filterStaysWhileACardIsOpen_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("edit card") << false;
    QTest::newRow("delete card") << true;
}

// The line under an open card stays listed: neither typed texts nor a quick range change the filter until the
// card is closed.
void TestEntriesModel::filterStaysWhileACardIsOpen()
{
    QFETCH(bool, deleting);
    EntriesFixture f;
    f.line(f.task(1), yesterday, 600);
    EntriesModel &model = f.openModel();
    const DayStore::Row row = model.rows().at(0);
    if (deleting)
        model.setMode(EntriesModel::Delete{row.id});
    else
        model.beginEdit(row);
    // Created once the card is open, so only the attempts to change the filter are counted.
    QSignalSpy reloads(&model, &EntriesModel::rowsChanged);

    model.setText(u"nichts"_s);
    model.setFromText(u"01.01.2020"_s);
    model.setToText(u"02.01.2020"_s);
    // A quick range writes both day fields itself, so it needs the same block as the typed texts.
    // Last month would also hide the line of 11 March that the card belongs to.
    model.applyQuickRange(QuickRange::lastMonth);
    QCOMPARE(model.text(), QString());
    QCOMPARE(model.fromText(), QString());
    QCOMPARE(model.toText(), QString());
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(deleting ? model.deletingRow() : model.editingRow(), std::optional(row));

    model.closeCard();
    // The same text that was refused before is accepted once the card is closed. It matches no
    // line, so the empty list proves that the filter really took effect.
    model.setText(u"nichts"_s);
    QCOMPARE(model.text(), u"nichts"_s);
    QVERIFY(model.rows().isEmpty());
}

// Provides a main function with an event loop but without a user interface, which is enough for
// signals and postponed reloads. The class is declared in a source file, so the generated
// meta-object code has to be included after it.
QTEST_GUILESS_MAIN(TestEntriesModel)
#include "tst_entriesmodel.moc"

/*
 * Table-driven Qt tests of TaskForm, the text a user types for a task, and the path it takes:
 * prefilled from stored values, completed from a project list, stepped in time, then validated
 * into a typed result. The data slots build rows of input and expected output, largely through
 * formOf, and the slots of the same name without _data run one row at a time. Whole forms are
 * compared with TaskForm's own operator==, so the equality tests at the end also support the
 * earlier ones.
 */
#include "store/taskform.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Field = TaskForm::Field;
using Fields = QSet<TaskForm::Field>;
using Minutes = std::optional<qint64>;

// QTest keeps column values by metatype, so the types named in addColumn and QFETCH are declared
// here. The macro specializes a template of Qt's and therefore has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Texte)
Q_DECLARE_METATYPE(Minutes)
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(QList<Project>)
Q_DECLARE_METATYPE(TaskForm)

namespace {

// Sets the fields directly instead of using the prefilling constructor, so the form has no
// prefilled time to fall back on. The date is not a parameter and stays as the default constructor
// leaves it.
TaskForm formOf(const QString &nr, const QString &kunde, const QString &projekt, const QString &aufgabe,
                const QString &plan = {}, const QString &time = {}, const Fields &invalid = {})
{
    TaskForm form;
    form.nr = nr;
    form.kunde = kunde;
    form.projekt = projekt;
    form.aufgabe = aufgabe;
    form.plan = plan;
    form.time = time;
    form.invalid = invalid;
    return form;
}

// The second string is the project's title and the third its customer, the reverse of formOf,
// which takes kunde before projekt.
const Project bau{u"P00000001"_s, u"Umbau Halle"_s, u"Bau AG"_s, std::nullopt, true};
const Project dach{u"P00000002"_s, u"Dach"_s, u"Huber KG"_s, std::nullopt, true};

} // namespace

// Qt Test runs the private slots and finds the rows for a slot by its name plus _data, so the two
// must be renamed together.
class TestTaskForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prefill_data();
    void prefill();
    void applyProject_data();
    void applyProject();
    void validate_data();
    void validate();
    void timeLeftAsPrefilledKeepsItsSign_data();
    void timeLeftAsPrefilledKeepsItsSign();
    void stepTime_data();
    void stepTime();
    void equality_data();
    void equality();
    void equalityOfFlagsAndPrefill();
};

// Both number columns use Minutes as a plain optional qint64, although the second one holds
// seconds. An absent value must give an empty text, not a zero.
void TestTaskForm::prefill_data()
{
    QTest::addColumn<Texte>("texte");
    QTest::addColumn<Minutes>("plan");
    QTest::addColumn<Minutes>("seconds");
    QTest::addColumn<QString>("nr");
    QTest::addColumn<QString>("planText");
    QTest::addColumn<QString>("timeText");

    const Texte free{std::nullopt, u"Müller"_s, {}, u"Meeting\nmit Kunde"_s};
    const Texte numbered{u"P00000001"_s, u"Bau AG"_s, u"Umbau"_s, u"Planung"_s};
    QTest::newRow("nothing optional") << free << Minutes() << Minutes() << ""
                                      << ""
                                      << "";
    QTest::newRow("90 planned minutes") << numbered << Minutes(90) << Minutes() << "P00000001"
                                        << "1:30"
                                        << "";
    QTest::newRow("600 planned minutes") << free << Minutes(600) << Minutes() << ""
                                         << "10:00"
                                         << "";
    // 3599 seconds are 59 minutes and 59 seconds; the rest is dropped, not rounded up to 1:00.
    QTest::newRow("seconds cut to minutes") << free << Minutes() << Minutes(3599) << ""
                                            << ""
                                            << "0:59";
    // Less than a minute still gives a text, which sets it apart from no seconds at all.
    QTest::newRow("59 seconds") << free << Minutes() << Minutes(59) << ""
                                << ""
                                << "0:00";
    QTest::newRow("5400 seconds") << free << Minutes() << Minutes(5400) << ""
                                  << ""
                                  << "1:30";
    QTest::newRow("negative total") << free << Minutes() << Minutes(-1800) << ""
                                    << ""
                                    << "-0:30";
    // A plan of this size is expected as bare minutes with an m instead of hours and minutes.
    QTest::newRow("plan too large for hours") << free << Minutes(std::numeric_limits<qint64>::max()) << Minutes() << ""
                                              << "9223372036854775807m"
                                              << "";
}

void TestTaskForm::prefill()
{
    QFETCH(Texte, texte);
    QFETCH(Minutes, plan);
    QFETCH(Minutes, seconds);
    const TaskForm form(texte, plan, seconds);
    QTEST(form.nr, "nr");
    QCOMPARE(form.kunde, texte.kunde);
    QCOMPARE(form.projekt, texte.projekt);
    QCOMPARE(form.aufgabe, texte.aufgabe);
    QTEST(form.plan, "planText");
    QTEST(form.time, "timeText");
    QVERIFY(form.date.isEmpty());
    QVERIFY(form.invalid.isEmpty());
}

void TestTaskForm::applyProject_data()
{
    QTest::addColumn<TaskForm>("form");
    QTest::addColumn<QList<Project>>("projects");
    QTest::addColumn<TaskForm>("expected");

    const QList<Project> both{bau, dach};
    // The number matches despite blanks and case and takes the list's spelling. A customer of
    // blanks counts as empty and is filled, which removes its flag; the flag of the text, which no
    // project supplies, stays.
    QTest::newRow("lower case with blanks fills customer and title")
        << formOf(u" p00000001\t"_s, u"  "_s, {}, u"Text"_s, {}, {}, {Field::kunde, Field::aufgabe}) << both
        << formOf(u"P00000001"_s, u"Bau AG"_s, u"Umbau Halle"_s, u"Text"_s, {}, {}, {Field::aufgabe});
    // Only the empty title is filled. The customer was typed, so neither it nor its flag is
    // touched.
    QTest::newRow("own customer and its flag stay")
        << formOf(u"P00000002"_s, u"Anders"_s, {}, {}, {}, {}, {Field::kunde}) << both
        << formOf(u"P00000002"_s, u"Anders"_s, u"Dach"_s, {}, {}, {}, {Field::kunde});
    QTest::newRow("own project stays") << formOf(u"p00000002"_s, {}, u"Eigenes"_s, {}) << both
                                       << formOf(u"P00000002"_s, u"Huber KG"_s, u"Eigenes"_s, {});
    QTest::newRow("no match keeps the blanks")
        << formOf(u" P99 "_s, {}, {}, {}) << both << formOf(u" P99 "_s, {}, {}, {});
    QTest::newRow("empty list") << formOf(u"P00000001"_s, {}, {}, {}) << QList<Project>()
                                << formOf(u"P00000001"_s, {}, {}, {});
    QTest::newRow("blank number") << formOf(u" \t"_s, {}, {}, {}) << both << formOf(u" \t"_s, {}, {}, {});
    // Differs from bau's number only in case. The list's order decides, even though the later
    // entry matches the typed number exactly.
    const Project lower{u"p00000001"_s, u"Klein"_s, u"Erster"_s, std::nullopt, false};
    QTest::newRow("first of two numbers that differ in case wins")
        << formOf(u"P00000001"_s, {}, {}, {}) << QList<Project>{lower, bau}
        << formOf(u"p00000001"_s, u"Erster"_s, u"Klein"_s, {});
    // The form has a small a followed by a combining diaeresis, the list a precomposed capital, so
    // matching has to ignore case and normalize at once.
    const Project accented{u"PÄ1"_s, u"Umlaut"_s, u"Kunde"_s, std::nullopt, true};
    QTest::newRow("canonically equal spelling matches")
        << formOf(u"pa\u03081"_s, {}, {}, {}) << QList<Project>{accented}
        << formOf(u"PÄ1"_s, u"Kunde"_s, u"Umlaut"_s, {});
}

void TestTaskForm::applyProject()
{
    QFETCH(TaskForm, form);
    QFETCH(QList<Project>, projects);
    form.applyProject(projects);
    // Compares the flags along with the texts, because operator== takes both into account.
    QTEST(form, "expected");
}

void TestTaskForm::validate_data()
{
    QTest::addColumn<TaskForm>("form");
    QTest::addColumn<bool>("requireTime");
    QTest::addColumn<bool>("checkPlan");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Texte>("texte");
    QTest::addColumn<Minutes>("planMinuten");
    QTest::addColumn<Minutes>("minutes");
    QTest::addColumn<Fields>("invalid");

    const Texte trimmed{std::nullopt, u"Müller"_s, u"Projekt"_s, u"Meeting"_s};
    // A number of blanks becomes no number, and the flags of an earlier validation go, even that
    // of the date, which is not validated here.
    QTest::newRow("add: texts only, trimmed, old flags dropped")
        << formOf(u"  "_s, u" Müller\n"_s, u"Projekt "_s, u"\tMeeting"_s, {}, {}, {Field::date, Field::plan}) << false
        << true << true << trimmed << Minutes() << Minutes() << Fields();
    // U+2028, the line separator, counts as blank too. In rows that fail, the expected texts and
    // minutes are only placeholders: without a result they are not compared.
    QTest::newRow("add: blank customer and text are flagged")
        << formOf({}, u" \n "_s, {}, u"\u2028"_s) << false << true << false << Texte() << Minutes() << Minutes()
        << Fields{Field::kunde, Field::aufgabe};
    QTest::newRow("add: unreadable plan flagged")
        << formOf({}, u"Müller"_s, {}, u"Meeting"_s, u"zwei"_s) << false << true << false << Texte() << Minutes()
        << Minutes() << Fields{Field::plan};
    // A plan may be decimal hours with a comma: 1,5 hours are 90 minutes.
    QTest::newRow("add: plan read") << formOf(u"P1"_s, u"Müller"_s, {}, u"Meeting"_s, u" 1,5 "_s) << false << true
                                    << true << Texte{u"P1"_s, u"Müller"_s, {}, u"Meeting"_s} << Minutes(90) << Minutes()
                                    << Fields();
    QTest::newRow("time not required: not looked at")
        << formOf({}, u"Müller"_s, u"Projekt"_s, u"Meeting"_s, {}, u"kaputt"_s) << false << true << true << trimmed
        << Minutes() << Minutes() << Fields();
    QTest::newRow("close: plan not checked nor read")
        << formOf({}, u"Müller"_s, u"Projekt"_s, u"Meeting"_s, u"zwei"_s, u"1:30"_s) << true << false << true << trimmed
        << Minutes() << Minutes(90) << Fields();
    QTest::newRow("close: empty time flagged") << formOf({}, u"Müller"_s, u"Projekt"_s, u"Meeting"_s) << true << false
                                               << false << Texte() << Minutes() << Minutes() << Fields{Field::time};
    // Sixty is not a valid minute part, so 1:60 is unreadable. Validation goes on after the first
    // error and flags all four fields; the empty number and project are optional.
    QTest::newRow("close: every flag at once")
        << formOf({}, {}, {}, {}, u"x"_s, u"1:60"_s) << true << true << false << Texte() << Minutes() << Minutes()
        << Fields{Field::kunde, Field::aufgabe, Field::plan, Field::time};
}

void TestTaskForm::validate()
{
    QFETCH(TaskForm, form);
    QFETCH(bool, requireTime);
    QFETCH(bool, checkPlan);
    QFETCH(bool, valid);
    // validate() rewrites the flags in place, so the copy has to be taken first.
    const TaskForm before = form;
    const std::optional<TaskForm::Result> result = form.validate(requireTime, checkPlan);
    QTEST(form.invalid, "invalid");
    QCOMPARE(result.has_value(), valid);
    if (result) {
        QTEST(result->texte, "texte");
        QTEST(result->planMinuten, "planMinuten");
        QTEST(result->minutes, "minutes");
    }
    // Validation never changes what was typed.
    form.invalid = before.invalid;
    QCOMPARE(form, before);
}

void TestTaskForm::timeLeftAsPrefilledKeepsItsSign_data()
{
    QTest::addColumn<qint64>("seconds");
    // A null string leaves the prefilled text alone.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Minutes>("minutes");

    QTest::newRow("-0:30 untouched") << qint64(-1800) << QString() << Minutes(-30);
    // -3630 seconds are -60.5 minutes and are cut toward zero to -60, just as -59 seconds become 0
    // below.
    QTest::newRow("-1:00 and odd seconds untouched") << qint64(-3630) << QString() << Minutes(-60);
    QTest::newRow("-0:00 untouched") << qint64(-59) << QString() << Minutes(0);
    QTest::newRow("positive untouched") << qint64(5430) << QString() << Minutes(90);
    QTest::newRow("typed over a negative total") << qint64(-1800) << u"0:30"_s << Minutes(30);
    // Text equal to the prefilled one counts as untouched, so the sign holds. In the next row the
    // prefilled text is 0:10, and the same typed -0:30 reads as 30.
    QTest::newRow("typed back to the prefilled text") << qint64(-1800) << u"-0:30"_s << Minutes(-30);
    QTest::newRow("a typed minus is not a sign") << qint64(600) << u"-0:30"_s << Minutes(30);
}

void TestTaskForm::timeLeftAsPrefilledKeepsItsSign()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, typed);
    TaskForm form(Texte{std::nullopt, u"Müller"_s, {}, u"Meeting"_s}, std::nullopt, seconds);
    if (!typed.isNull())
        form.time = typed;
    // timeMinutes() and validate() must agree on the sign, so both are checked against the same
    // column.
    QTEST(form.timeMinutes(), "minutes");
    const std::optional<TaskForm::Result> result = form.validate(true, false);
    QVERIFY(result);
    QTEST(result->minutes, "minutes");
}

void TestTaskForm::stepTime_data()
{
    QTest::addColumn<TaskForm>("form");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("flagged");

    const Texte texte{std::nullopt, u"Müller"_s, {}, u"Meeting"_s};
    // The most whole minutes whose seconds still fit in a qint64: 153722867280912930.
    const QString largest = QString::number(std::numeric_limits<qint64>::max() / 60) + u'm';
    // The step is added as it is, without rounding to a quarter of an hour. A step that succeeds
    // also clears the time's flag.
    QTest::newRow("up from 1:07") << formOf({}, {}, {}, {}, {}, u"1:07"_s, {Field::time}) << 15 << "1:22" << false;
    QTest::newRow("down from 1:07") << formOf({}, {}, {}, {}, {}, u"1:07"_s) << -15 << "0:52" << false;
    QTest::newRow("down from 0:10 stops at 0") << formOf({}, {}, {}, {}, {}, u"0:10"_s) << -15 << "0:00" << false;
    QTest::newRow("up from empty") << formOf({}, {}, {}, {}, {}, {}, {Field::time}) << 15 << "0:15" << false;
    QTest::newRow("up from unreadable") << formOf({}, {}, {}, {}, {}, u"abc"_s, {Field::time}) << 15 << "0:15" << false;
    QTest::newRow("up from a prefilled -0:30") << TaskForm(texte, std::nullopt, -1800) << 15 << "0:00" << false;
    // The negative total enters the sum, -10 + 15 = 5, and only a result below zero is raised to
    // 0, as with -30 + 15 above.
    QTest::newRow("up from a prefilled -0:10") << TaskForm(texte, std::nullopt, -600) << 15 << "0:05" << false;
    // A step that would go past the limit changes neither the text nor the flag.
    QTest::newRow("largest time is left alone")
        << formOf({}, {}, {}, {}, {}, largest, {Field::time}) << 15 << largest << true;
}

void TestTaskForm::stepTime()
{
    QFETCH(TaskForm, form);
    QFETCH(int, delta);
    form.stepTime(delta);
    QTEST(form.time, "time");
    QTEST(form.invalid.contains(Field::time), "flagged");
}

void TestTaskForm::equality_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same code units") << u"Müller"_s << u"Müller"_s << true;
    QTest::newRow("precomposed and combining") << u"M\u00FCller"_s << u"Mu\u0308ller"_s << true;
    QTest::newRow("Hangul syllable and jamo") << u"\uAC00"_s << u"\u1100\u1161"_s << true;
    // The fi ligature is only compatibility equivalent to the two letters, so equality must rest
    // on canonical normalization; a compatibility form would wrongly make these equal.
    QTest::newRow("compatibility form differs") << u"\uFB01le"_s << u"file"_s << false;
    QTest::newRow("other letter") << u"Müller"_s << u"Muller"_s << false;
}

void TestTaskForm::equality()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, equal);
    // Fresh forms in each round differ in one field at most, so a field left out of operator==
    // fails the unequal rows. A new text field has to be added to this list.
    for (QString TaskForm::*field : {&TaskForm::nr, &TaskForm::kunde, &TaskForm::projekt, &TaskForm::aufgabe,
                                     &TaskForm::plan, &TaskForm::time, &TaskForm::date}) {
        TaskForm a;
        TaskForm b;
        a.*field = first;
        b.*field = second;
        QCOMPARE(a == b, equal);
    }
}

void TestTaskForm::equalityOfFlagsAndPrefill()
{
    const TaskForm a = formOf({}, u"Müller"_s, {}, u"Meeting"_s);
    TaskForm b = a;
    QCOMPARE(a, b);
    b.invalid.insert(Field::date);
    QVERIFY(!(a == b));
    // Drops the flag again, so that the date alone makes the next difference.
    b = a;
    b.date = u"05.03.2025"_s;
    QVERIFY(!(a == b));
    // What a form was prefilled with is not part of its identity.
    const TaskForm prefilled(Texte{std::nullopt, u"Müller"_s, {}, u"Meeting"_s}, std::nullopt, 0);
    TaskForm typed = a;
    typed.time = u"0:00"_s;
    QCOMPARE(prefilled, typed);
}

// Needs no display, as it creates only a QCoreApplication. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTaskForm)
#include "tst_taskform.moc"

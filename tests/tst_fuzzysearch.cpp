/*
 * Checks the fuzzy search over projects and their history, from folding and splitting text up to
 * ranked suggestions. Small builders create projects and history lines, suggest() runs them
 * through a fresh index, and ids() reduces the result to strings that can be compared at a glance.
 * Most tests are tables of rows with hand-computed results. The Plain namespace repeats the whole
 * search step by step, and a randomised test holds one long-lived index against it while a query
 * grows and shrinks. Days are compared as midnight in Berlin, so main() has to set the time zone
 * before any test reads a day.
 */
#include "store/dayformatter.h"
#include "store/fuzzysearch.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimeZone>

using EntryQuery::History;
using FuzzySearch::Suggestion;

namespace {

// Gives midnight at the start of the day in Berlin as an instant. "2025-03-01" becomes 23:00 UTC
// on 28 February, as Berlin is one hour ahead in winter. The zone is named here, while history
// days are read in the process's local zone, so the two agree only because main() sets TZ.
Instant berlin(const QString &day)
{
    const QDateTime local(QDate::fromString(day, u"yyyy-MM-dd"), QTime(0, 0), QTimeZone("Europe/Berlin"));
    return Instant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Takes the customer before the project text, while Project itself is initialised with the text
// before the customer. Keep the two orders apart when adding rows. Without a day for used, the
// project counts as never used.
Project project(const QString &nr, const QString &kunde, const QString &bezeichnung = {},
                const std::optional<QString> &used = std::nullopt)
{
    // The final true marks a listed project; one made from a history line carries false there, as
    // projectMadeFromHistory() expects.
    return Project{nr, bezeichnung, kunde, used ? std::optional(berlin(*used)) : std::nullopt, true};
}

// The order number doubles as the key, so a test can exclude the same entry either by number or by
// key.
History numbered(const QString &nr, const QString &kunde, const QString &bezeichnung, const QString &lastDatum,
                 const QString &notizen = {})
{
    return History{nr, nr, kunde, bezeichnung, lastDatum, 1, notizen};
}

// A history line without an order number. Its key is built from the trimmed and folded texts: "Bau
// AG" and "Halle" give "frei:bau ag|halle", and an empty project text leaves "frei:bau ag|". The
// expected lists in the tests spell these keys out.
History freeLine(const QString &kunde, const QString &bezeichnung, const QString &lastDatum,
                 const QString &notizen = {})
{
    const QString key = "frei:" + FuzzySearch::fold(kunde.trimmed()) + "|" + FuzzySearch::fold(bezeichnung.trimmed());
    return History{key, std::nullopt, kunde, bezeichnung, lastDatum, 1, notizen};
}

// The prefix keeps the two kinds apart. A project made from history also appears as "project-",
// since it is a ProjectSuggestion, so only lines without a number give "past-".
QStringList ids(const QList<Suggestion> &suggestions)
{
    QStringList result;
    for (const Suggestion &s : suggestions) {
        if (const auto *p = std::get_if<FuzzySearch::ProjectSuggestion>(&s))
            result.append("project-" + p->project.auftragsNr);
        else
            result.append("past-" + std::get<FuzzySearch::FreeSuggestion>(s).history.key);
    }
    return result;
}

// The suggestions of an index over the lists, as the panel asks for them.
QList<Suggestion> suggest(const QString &query, const QList<Project> &projects, const QList<History> &history,
                          int limit = 8, const QSet<QString> &excludedNumbers = {},
                          const QSet<QString> &excludedKeys = {})
{
    QList<Suggestion> result;
    // The index is built anew on each call, so nothing an index remembers between queries can
    // influence these tests. indexAgreesWithThePlainSearch() is the one that keeps an index alive
    // over many queries.
    const FuzzySearch::Index index(projects, history, excludedNumbers, excludedKeys);
    for (const FuzzySearch::RankedSuggestion &ranked : index.rank(FuzzySearch::words(query), limit))
        result.append(ranked.suggestion);
    return result;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. Renaming one of a pair without the other separates the rows from
// their test.
class TestFuzzySearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fold_data();
    void fold();
    void foldByTableMatchesFullFolding();
    void words_data();
    void words();
    void isSubsequence_data();
    void isSubsequence();
    void wordStarts_data();
    void wordStarts();
    void projectScores_data();
    void projectScores();
    void ranking_data();
    void ranking();
    void historyAttachedToItsProject();
    void projectMadeFromHistory();
    void exclusions();
    void limit();
    void changedNotesAreReadAgain();
    void emptyQueries_data();
    void emptyQueries();
    void indexAgreesWithThePlainSearch();
    void charactersAgreeWithTheSearch_data();
    void charactersAgreeWithTheSearch();
    void shortWordsAreFoundWhereContained_data();
    void shortWordsAreFoundWhereContained();
};

// Folding lowers case, drops accents and writes sharp s as "ss", yet leaves other compatibility
// forms alone: the ligature stays one letter and a full-width A becomes a full-width a. It may
// therefore lengthen a text, as "Straße" has six letters and "strasse" seven, so positions in
// folded text are not positions in the original.
void TestFuzzySearch::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("sharp s") << "Straße"
                             << "strasse";
    QTest::newRow("capitals") << "STRASSE"
                              << "strasse";
    QTest::newRow("already folded") << "strasse"
                                    << "strasse";
    QTest::newRow("capital sharp s") << QStringLiteral("GROẞ") << "gross";
    QTest::newRow("umlaut") << "Müller"
                            << "muller";
    QTest::newRow("capital umlauts") << "ÄÖÜ"
                                     << "aou";
    // The same word as in the umlaut row but with the umlaut as a separate mark after the u. Both
    // spellings have to fold alike, or text from different sources would not match.
    QTest::newRow("decomposed umlaut") << QStringLiteral("Mu\u0308ller") << "muller";
    QTest::newRow("accents") << "Crème Brûlée"
                             << "creme brulee";
    QTest::newRow("ring") << "Ångström"
                          << "angstrom";
    QTest::newRow("dotted capital i") << "İstanbul"
                                      << "istanbul";
    QTest::newRow("greek tonos") << "Άλφα"
                                 << "αλφα";
    QTest::newRow("cyrillic short i") << "Йога"
                                      << "иога";
    QTest::newRow("ligature kept") << "Œuvre"
                                   << "œuvre";
    QTest::newRow("width not folded") << QStringLiteral("\uFF21") << QStringLiteral("\uFF41");
    QTest::newRow("han unchanged") << "中文"
                                   << "中文";
    // Canonical decomposition splits Hangul syllables into their letters, so folding that strips
    // marks this way has to leave the syllables joined in the end.
    QTest::newRow("hangul stays whole") << "한국"
                                        << "한국";
    QTest::newRow("vietnamese") << "Tiếng Việt"
                                << "tieng viet";
    QTest::newRow("tab and middle dot kept") << "A\t·B"
                                             << "a\t·b";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFuzzySearch::fold()
{
    // QFETCH finds a column by its name, so the variable has to be called exactly what addColumn()
    // was given.
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(FuzzySearch::fold(text), folded);
}

void TestFuzzySearch::foldByTableMatchesFullFolding()
{
    // Latin, Greek and Cyrillic text folds character by character; a Han character forces the full
    // normalising path, which must give the same text.
    const QString han = QStringLiteral("中");
    // Covers each code unit from U+0080 to U+058F. The added acute accent makes every character
    // also meet a following mark, and the capital Y shows that folding carries on after it: for é
    // the text folds to "xey".
    for (char16_t c = 0x80; c < 0x590; ++c) {
        const QString text = QStringLiteral("x") + QChar(c) + QStringLiteral("\u0301Y");
        const QString full = FuzzySearch::fold(text + han);
        // Makes sure the Han character is still the last one, because chopped(1) below removes
        // exactly one unit and would otherwise cut into the text being compared.
        QVERIFY2(full.endsWith(han), qPrintable(QString::number(c, 16)));
        QVERIFY2(FuzzySearch::fold(text) == full.chopped(1), qPrintable(QString::number(c, 16)));
    }
}

// Only the blank and the middle dot separate words, and empty pieces between separators are
// dropped. Tabs and no-break spaces remain inside a word. Repeats are kept, so "bau bau" yields
// two tokens, and each token adds to a score.
void TestFuzzySearch::words_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("blanks and middle dot") << "Müller·Straße  Bau" << QStringList{"muller", "strasse", "bau"};
    QTest::newRow("tab does not split") << "a\tb" << QStringList{"a\tb"};
    QTest::newRow("no-break space does not split")
        << QStringLiteral("a\u00A0b") << QStringList{QStringLiteral("a\u00A0b")};
    QTest::newRow("separators only") << " · · " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("repeated token kept") << "bau bau" << QStringList{"bau", "bau"};
    QTest::newRow("separators at the ends") << "·a··b·" << QStringList{"a", "b"};
}

void TestFuzzySearch::words()
{
    QFETCH(QString, query);
    QFETCH(QStringList, tokens);
    QCOMPARE(FuzzySearch::words(query), tokens);
}

// Characters are compared as a reader sees them, not by code unit. That is why a plain e is not
// found in an e followed by an accent, while a composed é is found in that same pair.
void TestFuzzySearch::isSubsequence_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<bool>("result");
    QTest::newRow("in order with gaps") << "nba"
                                        << "neubau" << true;
    QTest::newRow("order matters") << "ban"
                                   << "neubau" << false;
    QTest::newRow("empty needle") << ""
                                  << "neubau" << true;
    QTest::newRow("empty needle, empty haystack") << ""
                                                  << "" << true;
    QTest::newRow("empty haystack") << "a"
                                    << "" << false;
    QTest::newRow("needs every repeat") << "aa"
                                        << "a" << false;
    // The needle holds é as one code point and the haystack as e plus a mark; they still count as
    // the same character.
    QTest::newRow("canonically equal") << QStringLiteral("c\u00E9") << QStringLiteral("cafe\u0301") << true;
    QTest::newRow("base letter is not the accented one") << "e" << QStringLiteral("e\u0301") << false;
    // Carriage return and line feed together form one character, so a lone carriage return is not
    // part of it.
    QTest::newRow("carriage return is not cr-lf") << "\r"
                                                  << "\r\n"
                                                  << false;
    // Each of these letters takes two UTF-16 units. The outer two are found in order with the
    // middle one skipped as a whole.
    QTest::newRow("beyond the basic plane") << QStringLiteral("𝔞𝔠") << QStringLiteral("𝔞𝔟𝔠") << true;
}

void TestFuzzySearch::isSubsequence()
{
    QFETCH(QString, needle);
    QFETCH(QString, haystack);
    QFETCH(bool, result);
    QCOMPARE(FuzzySearch::isSubsequence(needle, haystack), result);
}

// A word starts at the beginning of the text or after something that is neither letter nor digit.
// Positions count UTF-16 units from zero, so in "ab-bau" the b after the hyphen is at 3.
void TestFuzzySearch::wordStarts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("wordStart");
    QTest::newRow("text start") << "bau" << 0 << true;
    QTest::newRow("after a blank") << "neu bau" << 4 << true;
    QTest::newRow("after a hyphen") << "ab-bau" << 3 << true;
    QTest::newRow("inside a word") << "neubau" << 3 << false;
    QTest::newRow("after a digit") << "p1bau" << 2 << false;
    QTest::newRow("after a non-latin letter") << "ñbau" << 1 << false;
    // The mark at position 1 belongs to the character before it. On a letter the word goes on, and
    // on a blank, as in the next row, a new word begins at 2.
    QTest::newRow("after a mark on a letter") << QStringLiteral("a\u20DDbau") << 2 << false;
    QTest::newRow("after a mark on a blank") << QStringLiteral(" \u20DDbau") << 2 << true;
}

void TestFuzzySearch::wordStarts()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(bool, wordStart);
    QCOMPARE(FuzzySearch::isWordStart(text, position), wordStart);
}

// The projects have neither history nor a day of last use, so equal scores fall through to the
// last rule, the greater number first.
void TestFuzzySearch::projectScores_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<Project>>("projects");
    QTest::addColumn<QStringList>("ranked");

    const Project neubau = project("P00000001", "Neubau GmbH", "Halle");
    const Project bauAg = project("P00000002", "Bau AG", "Halle");
    const Project rohbau = project("P00000003", "Bau AG", "Rohbau");
    const Project abbau = project("P00000004", "Abbau Bau", "Halle");
    const Project neubauOnly = project("P00000005", "Neubau GmbH");
    const Project nba = project("P00000006", "Nba Solutions");
    // Matches "gmbh" and "nbau" fuzzily only: 1 + 1.
    const Project fuzzyOnly = project("P00000007", "Gamebuh Nabau");

    // Title bonus 3 + 1, word start 3, inside a word 2; only the first occurrence counts (Abbau's later "Bau" would
    // tie it with Bau AG); equal scores go by the greater number.
    QTest::newRow("word weights") << "bau" << QList{neubau, bauAg, rohbau, abbau}
                                  << QStringList{"P00000003", "P00000002", "P00000004", "P00000001"};
    // Bau AG: 3 + 3 + 1; Neubau: 2 + 3 + 1; with only the first token both would tie at 3 and 2.
    QTest::newRow("tokens add up") << "bau halle" << QList{neubau, bauAg} << QStringList{"P00000002", "P00000001"};
    // The order number is part of the searched text, so typing the first eight characters of
    // "P00000002" finds the project.
    QTest::newRow("order number") << "p0000000" << QList{bauAg} << QStringList{"P00000002"};
    QTest::newRow("folded query") << "BÄU" << QList{neubau, bauAg} << QStringList{"P00000002", "P00000001"};
    QTest::newRow("missing token drops") << "bau kran" << QList{bauAg} << QStringList();
    // The letters n, b and a occur in this order in "neubau" and the word begins with n. The next
    // row fails because "eba" begins with e, although its letters are in order too.
    QTest::newRow("fuzzy") << "nba" << QList{neubauOnly} << QStringList{"P00000005"};
    QTest::newRow("fuzzy needs the word's first letter") << "eba" << QList{neubauOnly} << QStringList();
    QTest::newRow("fuzzy needs 3 characters") << "nb" << QList{neubauOnly} << QStringList();
    // One strict match anywhere turns the fuzzy pass off, so "Neubau GmbH" disappears as soon as
    // "Nba Solutions" contains the query as typed.
    QTest::newRow("no fuzzy pass after a strict match") << "nba" << QList{neubauOnly, nba} << QStringList{"P00000006"};
    // Neubau: 3 strict + 1 fuzzy, before the project that matches both tokens fuzzily.
    QTest::newRow("fuzzy pass scores strict tokens too")
        << "gmbh nbau" << QList{neubauOnly, bauAg, fuzzyOnly} << QStringList{"P00000005", "P00000007"};
}

// The projects a query finds, in the order of their scores, and how many there are.
void TestFuzzySearch::projectScores()
{
    QFETCH(QString, query);
    QFETCH(QList<Project>, projects);
    QFETCH(QStringList, ranked);
    QStringList expected;
    for (const QString &nr : ranked)
        expected << "project-" + nr;
    // The limit of 10 is above the length of each list in the rows, so nothing is cut off and the
    // number of suggestions can be compared with the match count below.
    QCOMPARE(ids(suggest(query, projects, {}, 10)), expected);
    QCOMPARE(FuzzySearch::Index(projects, {}).projectMatchCount(FuzzySearch::words(query)), ranked.size());
}

// Sorting goes by score, then by having history, then by the later day, then by the greater
// number, and finally by input order. Each tie-break row keeps the earlier criteria equal, so that
// one rule alone decides.
void TestFuzzySearch::ranking_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<Project>>("projects");
    QTest::addColumn<QList<History>>("history");
    QTest::addColumn<QStringList>("expected");
    using HL = QList<History>;
    using PL = QList<Project>;

    QTest::newRow("equal score: later use first")
        << "bau"
        << PL{project("P00000001", "Bau AG", {}, "2025-03-01"), project("P00000002", "Bau AG", {}, "2025-03-05")}
        << HL{} << QStringList{"project-P00000002", "project-P00000001"};
    QTest::newRow("equal score: used before never used")
        << "bau" << PL{project("P00000001", "Bau AG"), project("P00000002", "Bau AG", {}, "2025-03-01")} << HL{}
        << QStringList{"project-P00000002", "project-P00000001"};
    QTest::newRow("equal recency: higher number first")
        << "bau"
        << PL{project("P00000001", "Bau AG", {}, "2025-03-01"), project("P00000009", "Bau AG", {}, "2025-03-01")}
        << HL{} << QStringList{"project-P00000009", "project-P00000001"};
    QTest::newRow("never used: higher number first")
        << "bau" << PL{project("P00000001", "Bau AG"), project("P00000009", "Bau AG")} << HL{}
        << QStringList{"project-P00000009", "project-P00000001"};
    // Both projects score 3. The second was last touched in 2020 and still comes first, because
    // having any history is compared before the day.
    QTest::newRow("history outranks a later use")
        << "bau" << PL{project("P00000001", "Bau AG", {}, "2025-03-05"), project("P00000002", "Bau AG")}
        << HL{numbered("P00000002", "Bau AG", {}, "2020-01-01")}
        << QStringList{"project-P00000002", "project-P00000001"};
    QTest::newRow("score outranks history")
        << "bau" << PL{project("P00000001", "Neubau"), project("P00000002", "Bau AG")}
        << HL{numbered("P00000001", "Neubau", {}, "2025-03-01")}
        << QStringList{"project-P00000002", "project-P00000001"};
    // The first project takes its history day, 10 March, over its last use in January. The second
    // keeps its last use on 5 March over a history day in February, so the first one leads.
    QTest::newRow("recency: later of last use and history day")
        << "bau"
        << PL{project("P00000001", "Bau AG", {}, "2025-01-01"), project("P00000002", "Bau AG", {}, "2025-03-05")}
        << HL{numbered("P00000002", "Bau AG", {}, "2025-02-01"), numbered("P00000001", "Bau AG", {}, "2025-03-10")}
        << QStringList{"project-P00000001", "project-P00000002"};
    // "kaputt" is no day, so the first project falls back to its last use on 1 January and comes
    // behind 5 March. The entry still counts as history.
    QTest::newRow("unreadable history day is ignored")
        << "bau"
        << PL{project("P00000001", "Bau AG", {}, "2025-01-01"), project("P00000002", "Bau AG", {}, "2025-03-05")}
        << HL{numbered("P00000002", "Bau AG", {}, "2025-02-01"), numbered("P00000001", "Bau AG", {}, "kaputt")}
        << QStringList{"project-P00000002", "project-P00000001"};
    // A free line has an empty number, which sorts below any real one, so the project comes first
    // although the free line stands earlier in the list.
    QTest::newRow("full tie: project number before free line")
        << "bau" << PL{project("P00000001", "Bau AG", "Halle")}
        << HL{freeLine("Bau AG", "Halle", "2025-03-01"), numbered("P00000001", "Bau AG", "Halle", "2025-03-01")}
        << QStringList{"project-P00000001", "past-frei:bau ag|halle"};
    QTest::newRow("full tie of free lines keeps history order")
        << "bau" << PL{} << HL{freeLine("Bau", "Zwei", "2025-03-01"), freeLine("Bau", "Eins", "2025-03-01")}
        << QStringList{"past-frei:bau|zwei", "past-frei:bau|eins"};
    // With no project text the customer serves as the title and earns the title bonus, giving 3 +
    // 1. The line with "Halle" as its title scores 3 and comes second in spite of its later day.
    QTest::newRow("free line without project text: customer is the title")
        << "bau" << PL{} << HL{freeLine("Bau", "Halle", "2025-03-01"), freeLine("Bau", "", "2025-01-01")}
        << QStringList{"past-frei:bau|", "past-frei:bau|halle"};
    // 6 (strict), 5 (notes: 3 + 3 - 1) and 5 (strict, inside a word): recency orders the two fives.
    QTest::newRow("notes fallback one below, newer")
        << "meier server" << PL{}
        << HL{freeLine("Meier", "Wartung", "2025-03-02", "Server neu"),
              freeLine("Meier Xserver", "Wartung", "2025-03-01"), freeLine("Meier Server", "Wartung", "2024-01-01")}
        << QStringList{"past-frei:meier server|wartung", "past-frei:meier|wartung", "past-frei:meier xserver|wartung"};
    QTest::newRow("notes fallback one below, older")
        << "meier server" << PL{}
        << HL{freeLine("Meier", "Wartung", "2025-03-01", "Server neu"),
              freeLine("Meier Xserver", "Wartung", "2025-03-02"), freeLine("Meier Server", "Wartung", "2024-01-01")}
        << QStringList{"past-frei:meier server|wartung", "past-frei:meier xserver|wartung", "past-frei:meier|wartung"};
    QTest::newRow("notes of a project's history")
        << "bau abnahme" << PL{project("P00000001", "Bau AG")}
        << HL{numbered("P00000001", "Bau AG", {}, "2025-03-01", "Abnahme Halle")} << QStringList{"project-P00000001"};
    // Two characters are too few for fuzzy matching but may still be found in notes. "ab" starts a
    // word there, which gives 3 - 1 = 2.
    QTest::newRow("two characters through notes")
        << "ab" << PL{} << HL{freeLine("Meier", "Wartung", "2025-03-01", "ab Montag")}
        << QStringList{"past-frei:meier|wartung"};
    QTest::newRow("notes need every token")
        << "meier montag zzz" << PL{} << HL{freeLine("Meier", "Wartung", "2025-03-01", "ab Montag")} << QStringList{};
    QTest::newRow("fuzzy only without any strict match")
        << "nba" << PL{project("P00000001", "Neubau GmbH")} << HL{freeLine("Nba Solutions", "", "2025-03-01")}
        << QStringList{"past-frei:nba solutions|"};
    // Both match only fuzzily and score 1, so the history of the free line decides, and the listed
    // project without any comes second.
    QTest::newRow("fuzzy over projects and history")
        << "nba" << PL{project("P00000001", "Neubau GmbH")} << HL{freeLine("Kran Neubau", "", "2025-03-01")}
        << QStringList{"past-frei:kran neubau|", "project-P00000001"};
    QTest::newRow("two characters never fuzzy")
        << "nb" << PL{project("P00000001", "Neubau GmbH")} << HL{} << QStringList{};
    QTest::newRow("duplicate project number: first kept")
        << "bau" << PL{project("P00000001", "Bau AG"), project("P00000001", "Bau AG", "Rohbau")} << HL{}
        << QStringList{"project-P00000001"};
}

void TestFuzzySearch::ranking()
{
    QFETCH(QString, query);
    QFETCH(QList<Project>, projects);
    QFETCH(QList<History>, history);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(suggest(query, projects, history)), expected);
}

// The first entry of a number in list order is the one attached, and further ones are dropped. The
// listed project keeps its own customer and text even where the entry differs.
void TestFuzzySearch::historyAttachedToItsProject()
{
    const Project listed = project("P00000001", "Bau AG", "Halle", "2025-01-01");
    const History entry = numbered("P00000001", "Bau GmbH", "Halle alt", "2025-03-01", "Abnahme");
    const History older = numbered("P00000001", "Alt", "Alt", "2024-03-01");
    const QList<Suggestion> result = suggest("bau", {listed}, {entry, older});
    // The extra parentheses keep the commas in the braces from being taken as separate arguments
    // of the macro.
    QCOMPARE(result, (QList<Suggestion>{FuzzySearch::ProjectSuggestion{listed, entry}}));
    QCOMPARE(ids(result), QStringList{"project-P00000001"});
}

// A numbered entry whose project is not in the list yields a project filled from the entry, with
// the entry's day as last use and the listed flag false.
void TestFuzzySearch::projectMadeFromHistory()
{
    const History entry = numbered("P00000007", "Bau AG", "Halle", "2025-03-01");
    const Project made{"P00000007", "Halle", "Bau AG", berlin("2025-03-01"), false};
    QCOMPARE(suggest("halle", {}, {entry}), (QList<Suggestion>{FuzzySearch::ProjectSuggestion{made, entry}}));

    // An unreadable day does not drop the entry; it only leaves the made project without a day of
    // last use.
    const History broken = numbered("P00000008", "Bau AG", "Halle", "kein Tag");
    const Project undated{"P00000008", "Halle", "Bau AG", std::nullopt, false};
    QCOMPARE(suggest("halle", {}, {broken}), (QList<Suggestion>{FuzzySearch::ProjectSuggestion{undated, broken}}));

    const History free = freeLine("Bau AG", "Halle", "2025-03-01");
    const QList<Suggestion> freeResult = suggest("halle", {}, {free});
    QCOMPARE(freeResult, QList<Suggestion>{FuzzySearch::FreeSuggestion{free}});
    QCOMPARE(ids(freeResult), QStringList{"past-frei:bau ag|halle"});
    QVERIFY(std::holds_alternative<FuzzySearch::FreeSuggestion>(freeResult.first()));
}

// An excluded number removes the listed project together with its history, so the entry must not
// bring it back as a made project. An excluded key removes only a history entry that would stand
// on its own.
void TestFuzzySearch::exclusions()
{
    const QList<Project> projects{project("P00000001", "Bau AG")};
    const QList<History> history{numbered("P00000001", "Bau AG", {}, "2025-03-03"),
                                 numbered("P00000002", "Bau AG", {}, "2025-03-02"),
                                 freeLine("Bau AG", "Halle", "2025-03-01")};

    QCOMPARE(ids(suggest("bau", projects, history, 8, {"P00000001"})),
             (QStringList{"project-P00000002", "past-frei:bau ag|halle"}));
    QCOMPARE(ids(suggest("bau", projects, history, 8, {"P00000002"})),
             (QStringList{"project-P00000001", "past-frei:bau ag|halle"}));

    // An excluded key leaves the project of that number, still with its entry attached.
    const QList<Suggestion> keyed = suggest("bau", projects, history, 8, {}, {"P00000001"});
    QCOMPARE(ids(keyed), (QStringList{"project-P00000001", "project-P00000002", "past-frei:bau ag|halle"}));
    QCOMPARE(std::get<FuzzySearch::ProjectSuggestion>(keyed.first()).history, std::optional(history.first()));
    // The key of the second order goes along with the free line's. That order exists only as a
    // history entry, so excluding the key removes its suggestion, unlike the listed project above.
    QCOMPARE(ids(suggest("bau", projects, history, 8, {}, {"frei:bau ag|halle", "P00000002"})),
             QStringList{"project-P00000001"});
}

// All twenty score the same, so the day of last use decides. Day 7 becomes "P00000007" used on
// "2025-03-07", and with a limit of 8 the days 20 down to 13 remain.
void TestFuzzySearch::limit()
{
    QList<Project> projects;
    QStringList newest;
    for (int day = 1; day <= 20; ++day) {
        const QString nr = QStringLiteral("P%1").arg(day, 8, 10, QLatin1Char('0'));
        projects.append(project(nr, "Bau AG", {}, QStringLiteral("2025-03-%1").arg(day, 2, 10, QLatin1Char('0'))));
    }
    for (int day = 20; day > 12; --day)
        newest.append(QStringLiteral("project-P%1").arg(day, 8, 10, QLatin1Char('0')));
    QCOMPARE(ids(suggest("bau", projects, {}, 8)), newest);
    QCOMPARE(suggest("bau", projects, {}, 0), QList<Suggestion>{});
    // A negative limit gives an empty list, just like zero, and does not mean unlimited.
    QCOMPARE(suggest("bau", projects, {}, -1), QList<Suggestion>{});
    QCOMPARE(suggest("bau", projects, {}, 100).size(), 20);
}

void TestFuzzySearch::changedNotesAreReadAgain()
{
    // Long notes are folded once across calls; a changed text must never match by its old contents.
    QList<History> history{freeLine("Meier", "Wartung", "2025-03-01", QString(100, u'x') + " Älpha")};
    QCOMPARE(suggest("meier alpha", {}, history).size(), 1);
    // The same question again, so that the answer may come from notes folded in the first call
    // before the text is changed underneath.
    QCOMPARE(suggest("meier alpha", {}, history).size(), 1);
    history[0].notizen.replace("Älpha", "Gamma");
    QCOMPARE(suggest("meier alpha", {}, history).size(), 0);
    QCOMPARE(suggest("meier gamma", {}, history).size(), 1);
}

// All of these split into no words at all. Such a query has to find nothing, though having no word
// to miss could just as well be read as matching everything.
void TestFuzzySearch::emptyQueries_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("empty") << "";
    QTest::newRow("one blank") << " ";
    QTest::newRow("blank, middle dot, blank") << " · ";
}

void TestFuzzySearch::emptyQueries()
{
    QFETCH(QString, query);
    const QList<Project> projects{project("P00000001", "Bau AG")};
    const QList<History> history{freeLine("Bau AG", "", "2025-03-01")};
    QVERIFY(suggest(query, projects, history).isEmpty());
    QCOMPARE(FuzzySearch::Index(projects, history).projectMatchCount(FuzzySearch::words(query)), 0);
}

// The search as written out step by step, without any index, cache or shortcut: what the index must give.
namespace Plain {

// One project or free line with what is needed to rank it. The texts are unfolded, as score()
// folds them itself. nr is empty for a free line, which places it after numbered projects in a
// full tie.
struct Candidate
{
    Suggestion suggestion;
    QString haystack;
    QString title;
    QString notes;
    std::optional<Instant> recency;
    QString nr;
    bool hasHistory = false;
};

// A hit at the start of a word is worth 3 and one inside a word 2. Callers pass the first
// occurrence only, so a later and better one does not raise the value.
int weight(const QString &text, qsizetype at)
{
    return FuzzySearch::isWordStart(text, at) ? 3 : 2;
}

// Gives the score of a candidate, or nothing if some token is missing. Each token adds its weight
// plus 1 if the title contains it: "bau" against customer "Bau AG" and title "Rohbau" gives 3 + 1
// = 4. Without tokens the result would be 0, which is a match, so callers have to turn empty
// queries away first.
std::optional<int> score(bool fuzzy, const Candidate &c, const QStringList &tokens)
{
    const QString h = FuzzySearch::fold(c.haystack);
    const QString t = FuzzySearch::fold(c.title);
    int total = 0;
    bool all = true;
    for (const QString &token : tokens) {
        const qsizetype at = h.indexOf(token);
        if (at >= 0) {
            // A literal hit is tried first even in the fuzzy pass, so it keeps its full weight
            // there. For "gmbh nbau" against "Neubau GmbH" the sum is 3 + 1 = 4.
            total += weight(h, at) + (t.contains(token) ? 1 : 0);
        } else if (fuzzy && FuzzySearch::matchesSomeWord(token, h)) {
            total += 1;
        } else {
            all = false;
            break;
        }
    }
    if (all)
        return total;
    // Notes are consulted only after the normal text has failed for some token, in either pass,
    // and what was added up so far is thrown away.
    if (c.notes.isEmpty())
        return std::nullopt;
    // The normal text comes first, so a token found in both is weighed where it stands there and
    // not in the notes.
    const QString withNotes = FuzzySearch::fold(c.haystack + " " + c.notes);
    int s = 0;
    for (const QString &token : tokens) {
        const qsizetype at = withNotes.indexOf(token);
        if (at < 0)
            return std::nullopt;
        s += weight(withNotes, at);
    }
    // The deduction puts a match through notes just below the same match without them. "meier
    // server" scores 3 + 3 = 6 when both words are in the normal text and 5 when one is only in
    // the notes. Fuzzy matching and the title bonus play no part here.
    return s - 1;
}

// Takes the later of last use and history day, or whichever of them exists. h may be null for a
// project without history, and an unreadable day counts as none.
std::optional<Instant> recency(const std::optional<Instant> &lastUse, const History *h)
{
    const std::optional<Instant> day = h ? dayFormatter::read(h->lastDatum) : std::nullopt;
    if (lastUse && day)
        return std::max(*lastUse, *day);
    return lastUse ? lastUse : day;
}

// Lists the projects first and then what history adds, the order that remains for candidates equal
// in everything else. Here a number appears once, while each free line is a candidate of its own.
QList<Candidate> candidates(const QList<Project> &projects, const QList<History> &history)
{
    QHash<QString, History> byNumber;
    for (const History &h : history) {
        // The first entry of a number wins, so the order of the history list decides which one is
        // attached to the project.
        if (h.auftragsNr && !byNumber.contains(*h.auftragsNr))
            byNumber.insert(*h.auftragsNr, h);
    }
    // Shared by both loops below: it drops a repeated project number, and it keeps a history entry
    // from appearing again when its number was already handled.
    QSet<QString> seen;
    QList<Candidate> result;
    for (const Project &p : projects) {
        if (seen.contains(p.auftragsNr))
            continue;
        seen.insert(p.auftragsNr);
        const std::optional<History> h =
            byNumber.contains(p.auftragsNr) ? std::optional(byNumber[p.auftragsNr]) : std::nullopt;
        // The order of the texts matters for the score, since the first occurrence is weighed. In
        // "Bau AG Rohbau" the word is found at the start and counts 3, not 2 as inside "Rohbau".
        result.append({FuzzySearch::ProjectSuggestion{p, h}, p.kunde + " " + p.bezeichnung + " " + p.auftragsNr,
                       p.bezeichnung, h ? h->notizen : QString(), recency(p.zuletztGenutzt, h ? &*h : nullptr),
                       p.auftragsNr, h.has_value()});
    }
    for (const History &h : history) {
        if (h.auftragsNr) {
            if (seen.contains(*h.auftragsNr))
                continue;
            seen.insert(*h.auftragsNr);
            const Project made{*h.auftragsNr, h.bezeichnung, h.kunde, dayFormatter::read(h.lastDatum), false};
            result.append({FuzzySearch::ProjectSuggestion{made, h}, h.kunde + " " + h.bezeichnung + " " + *h.auftragsNr,
                           h.bezeichnung, h.notizen, recency(std::nullopt, &h), *h.auftragsNr, true});
        } else {
            // A free line is itself history, so it always ranks as having some, ahead of a project
            // without any at the same score.
            result.append({FuzzySearch::FreeSuggestion{h}, h.kunde + " " + h.bezeichnung,
                           h.bezeichnung.isEmpty() ? h.kunde : h.bezeichnung, h.notizen, recency(std::nullopt, &h),
                           QString(), true});
        }
    }
    return result;
}

QList<Suggestion> suggestions(const QString &query, const QList<Project> &projects, const QList<History> &history,
                              int limit)
{
    const QStringList tokens = FuzzySearch::words(query);
    // score() would accept every candidate for an empty list of tokens, so this return is what
    // makes an empty query find nothing.
    if (tokens.isEmpty())
        return {};
    const QList<Candidate> all = candidates(projects, history);
    QList<std::pair<Candidate, int>> scored;
    // The fuzzy pass runs only if the strict one found nothing among projects and history
    // together.
    for (const bool fuzzy : {false, true}) {
        for (const Candidate &c : all) {
            if (const std::optional<int> s = score(fuzzy, c, tokens))
                scored.append({c, *s});
        }
        if (!scored.isEmpty())
            break;
    }
    // The sort has to be stable, because two free lines with equal score and day compare as equal
    // and are expected in the order of the history list.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &x, const auto &y) {
        const Candidate &a = x.first;
        const Candidate &b = y.first;
        if (x.second != y.second)
            return x.second > y.second;
        if (a.hasHistory != b.hasHistory)
            return a.hasHistory;
        // A known day comes before an unknown one, and of two known days the later comes first. If
        // only a is unknown, both halves are false and b goes ahead.
        if (a.recency != b.recency)
            return !b.recency || (a.recency && *a.recency > *b.recency);
        // The numbers are compared as text, so "P00000009" comes before "P00000001", and the empty
        // number of a free line comes last.
        return a.nr > b.nr;
    });
    QList<Suggestion> result;
    // The limit is an int and the size a qsizetype, so std::min needs its type named. With a
    // negative limit the loop does not run at all.
    for (qsizetype i = 0; i < std::min<qsizetype>(limit, scored.size()); ++i)
        result.append(scored[i].first.suggestion);
    return result;
}

// Counts matching projects without looking at history or notes. The fuzzy pass therefore depends
// on projects alone: for "nba" with the project "Neubau GmbH" and a free line "Nba Solutions" this
// gives 1, while suggestions() returns just the free line. A number listed twice is counted twice,
// unlike in candidates().
qsizetype projectMatches(const QString &query, const QList<Project> &projects)
{
    const QStringList tokens = FuzzySearch::words(query);
    if (tokens.isEmpty())
        return 0;
    for (const bool fuzzy : {false, true}) {
        qsizetype count = 0;
        for (const Project &p : projects) {
            Candidate c{FuzzySearch::ProjectSuggestion{p, std::nullopt},
                        p.kunde + " " + p.bezeichnung + " " + p.auftragsNr,
                        p.bezeichnung,
                        QString(),
                        std::nullopt,
                        p.auftragsNr,
                        false};
            count += score(fuzzy, c, tokens).has_value();
        }
        if (count > 0)
            return count;
    }
    return 0;
}

} // namespace Plain

// Random lists with many ties, and queries typed, grown and cut one character at a time: the index (which
// narrows a growing query to the last matches and keeps the best by a partial sort) gives what the plain
// search gives, with the highlight of every title.
void TestFuzzySearch::indexAgreesWithThePlainSearch()
{
    // The words overlap on purpose of the ties: "Straße" and "strasse" fold to the same text, as
    // do "Bau" and "BAU", and "bau" is also contained in "Neubau", "Abbau" and "Umbau".
    const QStringList words{"Müller", "Bau",         "Neubau", "Straße", "Halle", "Dach",    "Abbau",   "Meier",
                            "Server", "Grundschule", "Umbau",  "Köln",   "GmbH",  "Wartung", "strasse", "BAU"};
    const QStringList days{"2025-03-01", "2025-03-02", "2025-02-28", "kein Tag", "2024-12-31"};
    // The fixed seed gives the same lists and keystrokes on each run, so a failing query can be
    // reproduced. Adding or moving a draw changes everything drawn after it.
    QRandomGenerator random(5);
    // Joins between zero and most words, possibly the same one repeatedly, so empty customers,
    // project texts and notes occur as well.
    const auto some = [&](int most) {
        QStringList picked;
        for (int i = random.bounded(0, most + 1); i > 0; --i)
            picked << words[random.bounded(int(words.size()))];
        return picked.join(' ');
    };
    for (int round = 0; round < 12; ++round) {
        QList<Project> projects;
        for (int i = random.bounded(5, 60); i > 0; --i) {
            // One project in three was never used. The others draw from the first three days only,
            // because berlin() needs a real date and "kein Tag" stands behind them.
            const std::optional<QString> used =
                random.bounded(3) ? std::optional(days[random.bounded(3)]) : std::nullopt;
            // Up to 59 projects share 40 possible numbers, so repeated numbers are common. History
            // draws from 60, and its upper 20 never belong to a listed project, which gives
            // projects made from history.
            projects << project(QStringLiteral("P%1").arg(10000000 + random.bounded(40)), some(2), some(3), used);
        }
        QList<History> history;
        for (int i = random.bounded(0, 40); i > 0; --i) {
            const QString day = days[random.bounded(int(days.size()))];
            if (random.bounded(2))
                history << numbered(QStringLiteral("P%1").arg(10000000 + random.bounded(60)), some(2), some(2), day,
                                    some(4));
            else
                history << freeLine(some(2), some(2), day, some(3));
        }
        // Lives through all sixty keystrokes of the round, so whatever it keeps from one query has
        // to remain correct for the next, also after a cut or a separator.
        const FuzzySearch::Index index(projects, history);
        QString query;
        for (int key = 0; key < 60; ++key) {
            // Six of ten steps type a letter, two a separator, and two cut the last character, or
            // do nothing while the query is empty.
            const int action = random.bounded(10);
            if (action < 6) {
                const QString word = words[random.bounded(int(words.size()))];
                // Takes a single letter from anywhere in a word, not only from its start. A typed
                // ß folds to "ss", so one keystroke can lengthen the last token by two.
                query += word.mid(random.bounded(int(word.size())), 1).toLower();
            } else if (action < 8) {
                query += random.bounded(2) ? " " : "·";
            } else if (!query.isEmpty()) {
                query.chop(1);
            }
            // Draws 0 to 9, so the limit changes between keystrokes. Matches cut off by a small
            // limit must still be there when the next query asks for more.
            const int limit = random.bounded(0, 10);
            const QList<Suggestion> expected = Plain::suggestions(query, projects, history, limit);
            const QList<FuzzySearch::RankedSuggestion> ranked = index.rank(FuzzySearch::words(query), limit);
            QList<Suggestion> got;
            for (const FuzzySearch::RankedSuggestion &r : ranked) {
                got << r.suggestion;
                // Picks the title by the same rule as Plain::candidates(): the project text, or
                // the customer for a free line without one.
                const QString title = std::visit(
                    [](const auto &s) {
                        using S = std::decay_t<decltype(s)>;
                        // s is a const reference, so its type has to be decayed before it equals
                        // the suggestion type. Each branch uses members of one type only, hence
                        // the decision at compile time.
                        if constexpr (std::is_same_v<S, FuzzySearch::ProjectSuggestion>)
                            return s.project.bezeichnung;
                        else
                            return s.history.bezeichnung.isEmpty() ? s.history.kunde : s.history.bezeichnung;
                    },
                    r.suggestion);
                QCOMPARE(r.titleMatches, FuzzySearch::highlightMatches(title, FuzzySearch::words(query)));
            }
            QVERIFY2(got == expected, qPrintable("query \"" + query + "\""));
            // Asked right after rank() on the same index, so counting must give the right number
            // whatever that call has left behind.
            QCOMPARE(index.projectMatchCount(FuzzySearch::words(query)), Plain::projectMatches(query, projects));
        }
    }
}

// The column says whether the set of characters alone settles the query, not whether the query
// matches. A missing character rules a word out, whereas a longer word whose letters are all held
// stays open, since the set knows nothing of their order.
void TestFuzzySearch::charactersAgreeWithTheSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("decided");
    const QString plain = QStringLiteral("Müller & Söhne GmbH Dachsanierung P00012345 Angebot-2");
    const QString beyond = QStringLiteral("Büro № 5 — Straße ½ Łódź");
    QTest::newRow("letter held") << plain << QStringLiteral("a") << true;
    QTest::newRow("letter lacking") << plain << QStringLiteral("x") << true;
    QTest::newRow("digit held") << plain << QStringLiteral("5") << true;
    QTest::newRow("digit lacking") << plain << QStringLiteral("7") << true;
    QTest::newRow("umlaut folds to a held letter") << plain << QStringLiteral("ü") << true;
    // Both words are single letters, so holding or lacking them is the whole answer: m is there, z
    // is not, and the query fails without a search.
    QTest::newRow("two single letters") << plain << QStringLiteral("m z") << true;
    QTest::newRow("two letters, both held") << plain << QStringLiteral("mu") << false;
    QTest::newRow("two letters, one lacking") << plain << QStringLiteral("mx") << true;
    QTest::newRow("in order, held") << plain << QStringLiteral("mlr") << false;
    QTest::newRow("in order, lacking") << plain << QStringLiteral("mlz") << true;
    QTest::newRow("punctuation") << plain << QStringLiteral("&") << false;
    QTest::newRow("punctuation lacking") << plain << QStringLiteral("%") << true;
    // Folds to "ss", so it counts as a word of two letters and stays undecided even though s is
    // held.
    QTest::newRow("sharp s") << plain << QStringLiteral("ß") << false;
    QTest::newRow("beyond ascii, letter held") << beyond << QStringLiteral("b") << true;
    QTest::newRow("beyond ascii, letter lacking") << beyond << QStringLiteral("q") << true;
    // In a text with characters beyond ASCII a longer word stays open even where a letter is
    // lacking, while the single letter q in the row above is still decided.
    QTest::newRow("beyond ascii, word lacking") << beyond << QStringLiteral("qu") << false;
    QTest::newRow("beyond ascii, the text's own") << beyond << QStringLiteral("№") << false;
    QTest::newRow("beyond ascii, stroke") << beyond << QStringLiteral("lodz") << false;
    QTest::newRow("middle dot splits") << plain << QStringLiteral("dach\u00B7x") << true;
}

void TestFuzzySearch::charactersAgreeWithTheSearch()
{
    // Where the characters decide, they answer what the search answers; where they do not, the search runs.
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, decided);
    // The words come out of words() already folded, so the mask has to be taken from folded text
    // too, or "ü" would not meet the u of "Müller".
    const QString folded = FuzzySearch::fold(text);
    const QStringList words = FuzzySearch::words(query);
    const std::optional<bool> verdict = FuzzySearch::WordCharacters(words).verdict(FuzzySearch::characterMask(folded));
    // Checked apart from the answer itself: a verdict that stopped deciding, or decided too much,
    // would show up here even where the search agrees with it.
    QCOMPARE(verdict.has_value(), decided);
    if (verdict)
        QCOMPARE(*verdict, FuzzySearch::matchesAllWords(folded, words));
}

// The texts are written in folded form, because matchesAllWords() receives them directly. Words of
// one or two letters must be contained as they stand, with no gaps allowed.
void TestFuzzySearch::shortWordsAreFoundWhereContained_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("found");
    const QString text = QStringLiteral("muller dachbau p00012345 angebot-2");
    QTest::newRow("at the start") << text << QStringLiteral("mu") << true;
    QTest::newRow("at the end") << text << QStringLiteral("-2") << true;
    QTest::newRow("last unit alone") << text << QStringLiteral("2") << true;
    QTest::newRow("second occurrence of the first letter") << text << QStringLiteral("ba") << true;
    // The b is the last unit of the text, so there is nothing left after it to compare with x, and
    // the search has to stop there.
    QTest::newRow("first letter only at the end") << QStringLiteral("dach b") << QStringLiteral("bx") << false;
    // Both letters occur in "muller" in the right order, but two letters are too few for a fuzzy
    // match, so the gap between them makes it fail.
    QTest::newRow("letters apart") << text << QStringLiteral("mr") << false;
    QTest::newRow("reversed") << text << QStringLiteral("um") << false;
    QTest::newRow("repeated letter") << QStringLiteral("baal") << QStringLiteral("aa") << true;
    QTest::newRow("repeated letter, once") << QStringLiteral("bal") << QStringLiteral("aa") << false;
    QTest::newRow("whole text") << QStringLiteral("ab") << QStringLiteral("ab") << true;
    QTest::newRow("longer than the text") << QStringLiteral("a") << QStringLiteral("ab") << false;
    QTest::newRow("empty text") << QString() << QStringLiteral("a") << false;
    QTest::newRow("astral character") << QStringLiteral("note \U0001D11E") << QStringLiteral("\U0001D11E") << true;
    // Both characters begin with the same surrogate, D834, and differ in the second, DD1E against
    // DD1F. Comparing the first unit alone would wrongly report a match.
    QTest::newRow("astral character lacking") << QStringLiteral("note \U0001D11F") << QStringLiteral("\U0001D11E")
                                              << false;
    QTest::newRow("three letters still") << text << QStringLiteral("dac") << true;
}

void TestFuzzySearch::shortWordsAreFoundWhereContained()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(bool, found);
    QCOMPARE(FuzzySearch::matchesAllWords(text, {word}), found);
}

// Written out instead of using the QTEST macros so that the zone is set before any test code runs.
// The result of qExec() becomes the exit code, which is nonzero when a test fails.
int main(int argc, char **argv)
{
    // History days are read as local midnight in the zone fixed on first use; pin it first.
    qputenv("TZ", "Europe/Berlin");
    TestFuzzySearch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fuzzysearch.moc"

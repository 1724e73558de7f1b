/*
 * Checks the way from a semicolon-separated project list to the rows of the project table. The
 * parse tests hand text straight to parseProjects(); the others write Projekte.txt into a folder,
 * run importProjects() and compare the table as text through projectRows(). An import has three
 * outcomes that must stay distinct: a count, no value when there is no list, and a
 * ProjectImportError. Tests of existing data call seed() first, so that they can show what an
 * import changes and what a failed or empty one leaves alone.
 */
#include "otheruser.h"
#include "store/appdatabase.h"
#include "store/projectcsvparser.h"
#include "store/projectimport.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Projects = QList<ParsedProject>;
Q_DECLARE_METATYPE(Projects)

namespace {

// The number alone goes through Latin-1; title and customer arrive as QString, so umlauts in the
// literals are decoded as UTF-8.
ParsedProject project(const char *nr, const QString &bezeichnung, const QString &kunde)
{
    return {QString::fromLatin1(nr), bezeichnung, kunde};
}

// A list as users keep it: byte-order mark, CR LF, a header, semicolons in titles, blanks to collapse,
// a title over two lines and a broken record whose text falls into the next title.
const QByteArray fixture = "\xEF\xBB\xBF"
                           "BEZEICHNUNG;Kunde;Auftragsnr.;Bemerkung\r\n"
                           "Relaunch Website;M\xC3\xBC"
                           "ller GmbH;P10000001;\r\n"
                           "Wartung;  Vertrag;2025;Stadtwerke  Nord ;P10000002;intern\r\n"
                           "Schulung\tTeil 1;Bau AG;P10000003;x\r\n"
                           "Migration des\r\n"
                           "Altsystems;Kunde  B;P10000004;\r\n"
                           "Kaputt;Kunde;P1000000;\r\n"
                           "Support;Kunde C;P10000005;\r\n"
                           "Alter Titel;Kunde D;P10000001;neu\r\n"
                           "Ohne Kunde;P10000006;";

// P10000001 appears twice because the parser keeps both records; merging them is left to the
// import. The line with "P1000000" has one digit too few, is no record, and so ends up in front of
// the title "Support".
const Projects fixtureProjects = {
    project("P10000001", "Relaunch Website", "Müller GmbH"),
    project("P10000002", "Wartung; Vertrag;2025", "Stadtwerke Nord"),
    project("P10000003", "Schulung\tTeil 1", "Bau AG"),
    project("P10000004", "Migration des Altsystems", "Kunde B"),
    project("P10000005", "Kaputt;Kunde;P1000000; Support", "Kunde C"),
    project("P10000001", "Alter Titel", "Kunde D"),
    project("P10000006", "Ohne Kunde", ""),
};

// A failing check returns from this helper, not from the test that called it. The test is marked
// as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every row as "auftragsNr|bezeichnung|kunde|zuletztGenutzt|imExport", sorted by number.
QStringList projectRows(AppDatabase &db)
{
    QStringList rows;
    // NULL is shown as "-", so a project without a last use can be told from one with an empty
    // text in that column.
    SQLite::Statement query(db.connection(), "SELECT auftragsNr, bezeichnung, kunde, "
                                             "COALESCE(zuletztGenutzt, '-'), imExport FROM project "
                                             "ORDER BY auftragsNr");
    while (query.executeStep()) {
        QStringList fields;
        for (int i = 0; i < 5; ++i)
            fields << QString::fromStdString(query.getColumn(i).getString());
        rows << fields.join(u'|');
    }
    return rows;
}

// What an import of `folder` gives: the count, "nichts" when there is no list, or the error's message.
QByteArray importOutcome(const QString &folder, AppDatabase &db)
{
    try {
        const std::optional<qsizetype> count = ProjectCSVParser::importProjects(folder, db);
        // A list without records gives "0", which must not be mixed up with "nichts" for a list
        // that is not there.
        return count ? QByteArray::number(*count) : QByteArray("nichts");
    } catch (const ProjectImportError &error) {
        // The message is copied into the byte array, so it outlives the exception object.
        return error.what();
    }
}

// Three starting points: a listed project with a last use, a listed one that the fixture does not
// contain, and an unlisted one without a last use. Together they show whether an import updates,
// unlists or leaves a row.
void seed(AppDatabase &db)
{
    db.connection().exec("INSERT INTO project (auftragsNr, bezeichnung, kunde, zuletztGenutzt, imExport) VALUES "
                         "('P10000001', 'Alt', 'Altkunde', '2024-05-06 07:08:09.000', 1), "
                         "('P90000009', 'Verschwunden', 'Weg AG', '2023-01-02 03:04:05.678', 1), "
                         "('P80000008', 'Ruhend', 'Still', NULL, 0)");
}

} // namespace

class TestProjectImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void parse_data();
    void parse();
    void parseFixture();

    void importFixture();
    void reimportListsAndUnlists();
    void missingFile();
    void folderIsCreated();
    void nothingToImport_data();
    void nothingToImport();
    void failures_data();
    void failures();
    void failedWriteRollsBack();
    void largeLists_data();
    void largeLists();

private:
    // The folder is declared before the database and thus destroyed after it, the same order that
    // cleanup() follows.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_db;
    QString m_folder;
};

void TestProjectImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A new database for every row, so no test sees projects imported by another.
    m_db = std::make_unique<AppDatabase>(m_dir->filePath("data"));
    // Just the path; the folder is not created here. folderIsCreated() depends on that, and the
    // tests that need the folder make it themselves.
    m_folder = m_dir->filePath("Projektordner");
}

void TestProjectImport::cleanup()
{
    // The database lives inside the temporary folder, so it has to be closed before the folder is
    // removed.
    m_db.reset();
    m_dir.reset();
}

void TestProjectImport::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Projects>("expected");

    const Projects none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("header only") << "Bezeichnung;Kunde;Nr;X\n" << none;
    // The smallest complete record: title, customer, a number of P and eight digits, and one
    // further field. Neither a header nor a line end is required.
    QTest::newRow("plain record without line end")
        << "Titel;Kunde;P12345678;frei" << Projects{project("P12345678", "Titel", "Kunde")};
    QTest::newRow("header in mixed case is skipped") << "bEzEiChNuNg;x\nTitel;Kunde;P12345678;\n"
                                                     << Projects{project("P12345678", "Titel", "Kunde")};
    // The mark stands before the word, so it has to be gone before the header is recognised;
    // otherwise the header would become part of the first title.
    QTest::newRow("byte-order mark before header") << "\uFEFFBezeichnung;Kunde\nT;K;P12345678;\n"
                                                   << Projects{project("P12345678", "T", "K")};
    // Without a semicolon the line is ordinary text, and like other text before a record it is
    // joined to the title with a blank.
    QTest::newRow("header word without semicolon is no header")
        << "Bezeichnung Kunde\nT;K;P12345678;\n"
        << Projects{project("P12345678", "Bezeichnung Kunde T", "K")};
    // A header is skipped at the very start only. Further down the same words belong to the next
    // title.
    QTest::newRow("header-like second line joins the next title")
        << "A;B;P11111111;\nbezeichnung;kunde\nT;K;P22222222;\n"
        << Projects{project("P11111111", "A", "B"), project("P22222222", "bezeichnung;kunde T", "K")};
    // The last text before the number is the customer, and what stands before it is the title with
    // its semicolons: "a;b;c" and "d".
    QTest::newRow("four texts before the number") << "a;b;c;d;P12345678;\n"
                                                  << Projects{project("P12345678", "a;b;c", "d")};
    // With a single text before the number there is nothing to split off, so the customer stays
    // empty. The first record shows that even the title may be empty.
    QTest::newRow("no semicolon before the number: whole lead is the title")
        << ";P12345678;\nNur Titel;P87654321;\n"
        << Projects{project("P12345678", "", ""), project("P87654321", "Nur Titel", "")};
    QTest::newRow("title over two lines") << "Erste Zeile\nzweite Zeile;Kunde;P12345678;x\n"
                                          << Projects{project("P12345678", "Erste Zeile zweite Zeile", "Kunde")};
    // A lone CR ends a line just as CR LF does, so "C" starts a new line and is then joined with
    // "D" to "C D".
    QTest::newRow("CR and CR LF mixed") << "A;B;P11111111;\rC\r\nD;E;P22222222;\r\n"
                                        << Projects{project("P11111111", "A", "B"), project("P22222222", "C D", "E")};
    // The number is followed by no semicolon, so the further field is missing and the line is no
    // record. Its whole text, number included, moves into the next title.
    QTest::newRow("three fields only carry over") << "Alt;K;P11111111\nNeu;K2;P22222222;\n"
                                                  << Projects{project("P22222222", "Alt;K;P11111111 Neu", "K2")};
    QTest::newRow("lower-case p carries over") << "Alt;K;p11111111;\nNeu;K2;P22222222;\n"
                                               << Projects{project("P22222222", "Alt;K;p11111111; Neu", "K2")};
    // The number needs exactly eight digits, neither seven here nor nine in the next row, and a
    // capital P.
    QTest::newRow("seven digits carry over") << "Alt;K;P1111111;\nNeu;K2;P22222222;\n"
                                             << Projects{project("P22222222", "Alt;K;P1111111; Neu", "K2")};
    QTest::newRow("nine digits carry over") << "Alt;K;P111111111;\nNeu;K2;P22222222;\n"
                                            << Projects{project("P22222222", "Alt;K;P111111111; Neu", "K2")};
    // Exactly one field may follow the number; "a;b" makes two, so the line is carried over like a
    // broken one.
    QTest::newRow("two further fields carry over") << "Alt;K;P11111111;a;b\nNeu;K2;P22222222;\n"
                                                   << Projects{project("P22222222", "Alt;K;P11111111;a;b Neu", "K2")};
    // Ordinary blanks alone are collapsed and trimmed. In the title the blank at the end goes,
    // while the tab and the no-break space before it stay.
    QTest::newRow("blanks collapse, tab and no-break space stay")
        << "  Zwei  Blanks\t|\u00a0 ;  Kunde   A  ;P12345678;\n"
        << Projects{project("P12345678", "Zwei Blanks\t|\u00a0", "Kunde A")};
    QTest::newRow("same number twice counts twice")
        << "A;B;P12345678;\nC;D;P12345678;\n"
        << Projects{project("P12345678", "A", "B"), project("P12345678", "C", "D")};
    // Carried text needs a later record to join; at the end of the list there is none, and no
    // project is made of it.
    QTest::newRow("text after the last record is dropped") << "A;B;P12345678;\nRest ohne Nummer\n"
                                                           << Projects{project("P12345678", "A", "B")};
    QTest::newRow("lines without any order number") << "eins;zwei\ndrei;vier\n\n" << none;
    // "u" followed by U+0308 becomes the single character "ü", so both spellings of a name end up
    // equal in the table.
    QTest::newRow("decomposed umlaut is composed") << "Mu\u0308ller;K;P12345678;\n"
                                                   << Projects{project("P12345678", "Müller", "K")};
    QTest::newRow("further field may be empty at end of text")
        << "A;B;P12345678;" << Projects{project("P12345678", "A", "B")};
}

void TestProjectImport::parse()
{
    QFETCH(QString, text);
    QFETCH(Projects, expected);
    QCOMPARE(ProjectCSVParser::parseProjects(text), expected);
}

void TestProjectImport::parseFixture()
{
    QCOMPARE(ProjectCSVParser::parseProjects(QString::fromUtf8(fixture)), fixtureProjects);
}

void TestProjectImport::importFixture()
{
    QVERIFY(QDir().mkpath(m_folder));
    writeFile(m_folder + "/Projekte.txt", fixture);
    seed(*m_db);

    // Seven records are counted, although they bring just six different numbers. With the two
    // seeded projects that the list does not name, the table ends up with eight rows.
    QCOMPARE(ProjectCSVParser::importProjects(m_folder, *m_db), std::optional<qsizetype>(7));
    // The later duplicate wins; known numbers keep their last use; unlisted ones stay, unlisted.
    QCOMPARE(projectRows(*m_db), (QStringList{
                                     "P10000001|Alter Titel|Kunde D|2024-05-06 07:08:09.000|1",
                                     "P10000002|Wartung; Vertrag;2025|Stadtwerke Nord|-|1",
                                     "P10000003|Schulung\tTeil 1|Bau AG|-|1",
                                     "P10000004|Migration des Altsystems|Kunde B|-|1",
                                     "P10000005|Kaputt;Kunde;P1000000; Support|Kunde C|-|1",
                                     "P10000006|Ohne Kunde||-|1",
                                     "P80000008|Ruhend|Still|-|0",
                                     "P90000009|Verschwunden|Weg AG|2023-01-02 03:04:05.678|0",
                                 }));
}

void TestProjectImport::reimportListsAndUnlists()
{
    QVERIFY(QDir().mkpath(m_folder));
    seed(*m_db);
    // The first import lists one number and so takes the mark from P90000009. The second brings
    // that number back and unlists P10000001 instead; both dates of last use survive the changes.
    writeFile(m_folder + "/Projekte.txt", "Neu;Kunde;P10000001;\n");
    QCOMPARE(ProjectCSVParser::importProjects(m_folder, *m_db), std::optional<qsizetype>(1));
    writeFile(m_folder + "/Projekte.txt", "Zurück;Weg AG;P90000009;\nRuhend;Still;P80000008;\n");
    QCOMPARE(ProjectCSVParser::importProjects(m_folder, *m_db), std::optional<qsizetype>(2));
    QCOMPARE(projectRows(*m_db), (QStringList{
                                     "P10000001|Neu|Kunde|2024-05-06 07:08:09.000|0",
                                     "P80000008|Ruhend|Still|-|1",
                                     "P90000009|Zurück|Weg AG|2023-01-02 03:04:05.678|1",
                                 }));
}

void TestProjectImport::missingFile()
{
    seed(*m_db);
    const QStringList before = projectRows(*m_db);
    QVERIFY(QDir().mkpath(m_folder));
    // No value, as opposed to 0: there was no list to read. The seeded projects therefore keep
    // their marks, as the last comparison shows.
    QCOMPARE(ProjectCSVParser::importProjects(m_folder, *m_db), std::optional<qsizetype>());
    // A dangling link is nothing there, too.
    QVERIFY(QFile::link(m_folder + "/nirgends.txt", m_folder + "/Projekte.txt"));
    QCOMPARE(ProjectCSVParser::importProjects(m_folder, *m_db), std::optional<qsizetype>());
    QCOMPARE(projectRows(*m_db), before);
}

void TestProjectImport::folderIsCreated()
{
    // Two levels below a folder that does not exist yet either, so the missing parents have to be
    // created as well.
    const QString nested = m_folder + "/a/b";
    QCOMPARE(ProjectCSVParser::importProjects(nested, *m_db), std::optional<qsizetype>());
    QVERIFY(QFileInfo(nested).isDir());
    // A folder that cannot be made (a file is in the way) is just as empty.
    writeFile(m_dir->filePath("datei"), "x");
    QCOMPARE(ProjectCSVParser::importProjects(m_dir->filePath("datei/unter"), *m_db), std::optional<qsizetype>());
}

void TestProjectImport::nothingToImport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("header only") << QByteArray("\xEF\xBB\xBF"
                                               "Bezeichnung;Kunde;Nr;Info\r\n");
    QTest::newRow("lines without order number") << QByteArray("Titel;Kunde\r\nNoch;eine;Zeile\r\n");
    QTest::newRow("broken numbers only") << QByteArray("A;B;P1234567;\nC;D;p12345678;\n");
}

void TestProjectImport::nothingToImport()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(QDir().mkpath(m_folder));
    seed(*m_db);
    const QStringList before = projectRows(*m_db);
    writeFile(m_folder + "/Projekte.txt", bytes);
    // The file exists, hence 0 and not an empty optional. Still nothing is unlisted: a list
    // without a single record must not take the marks off the projects in the table.
    QCOMPARE(ProjectCSVParser::importProjects(m_folder, *m_db), std::optional<qsizetype>(0));
    QCOMPARE(projectRows(*m_db), before);
}

void TestProjectImport::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // A part of the expected message; failures() searches for it and does not compare the whole
    // text.
    QTest::addColumn<QString>("message");

    const QString utf8 = QStringLiteral("ist kein gültiger UTF-8-Text");
    const QByteArray good = "Titel;Kunde;P12345678;\n";
    // One wrong byte refuses the complete file, even though a valid record follows it.
    QTest::newRow("Latin-1 umlaut") << "file" << ("M\xFCller;K;P12345678;\n" + good) << utf8;
    QTest::newRow("lone continuation byte") << "file" << (good + "\x80") << utf8;
    // C0 AF would spell "/" in two bytes where one is enough, a form that UTF-8 forbids.
    QTest::newRow("overlong slash") << "file" << (good + "\xC0\xAF") << utf8;
    // The three bytes would give U+D800, a surrogate, which is no character of its own.
    QTest::newRow("encoded surrogate") << "file" << (good + "\xED\xA0\x80") << utf8;
    // Decodes to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << "file" << (good + "\xF4\x90\x80\x80") << utf8;
    // E2 announces three bytes, but the text stops after the second.
    QTest::newRow("truncated at end") << "file" << (good + "\xE2\x82") << utf8;
    // The length is given because the text contains zero bytes; without it the array would end
    // after three bytes.
    QTest::newRow("UTF-16 with byte-order mark") << "file" << QByteArray("\xFF\xFEx\0;\0", 6) << utf8;
    QTest::newRow("a folder named Projekte.txt") << "folder" << QByteArray() << "ist ein Ordner";
    // Opening a pipe for reading normally waits until someone writes to it, so the kind of file
    // has to be known before the import opens it.
    QTest::newRow("a pipe") << "fifo" << QByteArray() << "keine gewöhnliche Datei";
    QTest::newRow("no read permission") << "unreadable" << good << "konnte nicht gelesen werden";
    QTest::newRow("a folder that cannot be read")
        << "unreadable folder" << good << "konnte nicht gelesen werden: Der Zugriff wurde verweigert";
    QTest::newRow("read error") << "readerror" << QByteArray() << "konnte nicht gelesen werden";
    QTest::newRow("larger than 64 MB") << "huge" << QByteArray() << "ist zu groß";
}

void TestProjectImport::failures()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    QVERIFY(QDir().mkpath(m_folder));
    seed(*m_db);
    const QStringList before = projectRows(*m_db);
    const QString path = m_folder + "/Projekte.txt";
    if (kind == "file") {
        writeFile(path, bytes);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind.startsWith("unreadable")) {
        writeFile(path, bytes);
        // Reachable for another user up to what cannot be read.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(m_folder, QFileDevice::Permissions(0x7755)));
        if (kind == "unreadable")
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        else
            QVERIFY(QFile::setPermissions(m_folder, {}));
        // If this process can still read the file and there is no other user to run as, the
        // failure cannot be brought about, and the row is skipped.
        if (!OtherUser::available() && ::access(QFile::encodeName(path).constData(), R_OK) == 0)
            QSKIP("running with rights that read any file");
    } else if (kind == "readerror") {
        // Opens like a regular file, then fails on the first read.
        QVERIFY(QFile::link("/proc/self/mem", path));
    } else if (kind == "huge") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the length without writing any content: 67108865 bytes, one more than 64 MB.
        QVERIFY(file.resize(64 * 1024 * 1024 + 1));
    }

    // Permissions do not stop root: then another user imports.
    const QString outcome = QString::fromUtf8(kind.startsWith("unreadable") && OtherUser::available()
                                                  ? OtherUser().run([&] { return importOutcome(m_folder, *m_db); })
                                                  : importOutcome(m_folder, *m_db));
    // Given back before the checks, because a failing check returns at once and the temporary
    // folder could not be cleared away while its subfolder is closed.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(outcome.contains(message) && outcome.contains(path), qPrintable(outcome));
    // A failed import must leave titles and marks alone, whether it stopped before or while
    // reading.
    QCOMPARE(projectRows(*m_db), before);
}

void TestProjectImport::failedWriteRollsBack()
{
    QVERIFY(QDir().mkpath(m_folder));
    seed(*m_db);
    const QStringList before = projectRows(*m_db);
    // The third upsert fails after the unlisting and two upserts have run.
    m_db->connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON project WHEN NEW.auftragsNr = 'P33333333' "
                            "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
    // The second record reuses the seeded P10000001, so its title would have changed from "Alt" to
    // "C". The comparison at the end thus covers an updated row as well as the added P11111111.
    writeFile(m_folder + "/Projekte.txt", "A;B;P11111111;\nC;D;P10000001;\nE;F;P33333333;\n");
    try {
        ProjectCSVParser::importProjects(m_folder, *m_db);
        // Reached only if the import does not throw; the test would then fail here and not pass by
        // accident.
        QFAIL("no error");
    } catch (const ProjectImportError &error) {
        // The text comes from the trigger, so the database's own reason has to be passed on in the
        // import error.
        QVERIFY2(QString::fromUtf8(error.what()).contains("abgelehnt"), qPrintable(QString::fromUtf8(error.what())));
    }
    QCOMPARE(projectRows(*m_db), before);
}

void TestProjectImport::largeLists_data()
{
    // With records, parsing and writing are both put under load. Without, the text is one line of
    // 10 MB that holds no number, so a search that starts over at many places would become very
    // slow.
    QTest::addColumn<bool>("withRecords");
    QTest::newRow("10 MB of records") << true;
    QTest::newRow("10 MB without an order number") << false;
}

void TestProjectImport::largeLists()
{
    QFETCH(bool, withRecords);
    QVERIFY(QDir().mkpath(m_folder));
    seed(*m_db);
    const QStringList before = projectRows(*m_db);
    QByteArray bytes;
    // The loop stops after the first piece that crosses 10 MB, so a little spare room avoids a
    // last reallocation.
    bytes.reserve(10 * 1024 * 1024 + 100);
    qsizetype records = 0;
    while (bytes.size() < 10 * 1024 * 1024) {
        // Adding the counter to 10000000 keeps the numbers different and at eight digits: the
        // first record is P10000000, the second P10000001.
        if (withRecords)
            bytes += "Projekt " + QByteArray::number(records) + " mit etwas längerem Titel; Kunde " +
                     QByteArray::number(records % 97) + ";P" + QByteArray::number(10000000 + records) +
                     ";Bemerkung\r\n";
        else
            bytes += "Eine sehr lange Zeile ohne Auftragsnummer; nur Text; und noch mehr Text ";
        ++records;
    }
    writeFile(m_folder + "/Projekte.txt", bytes);

    QElapsedTimer timer;
    timer.start();
    const std::optional<qsizetype> count = ProjectCSVParser::importProjects(m_folder, *m_db);
    // The time is reported for information; no limit is checked, so a slow machine does not fail
    // the test.
    qInfo() << "import of" << bytes.size() << "bytes took" << timer.elapsed() << "ms";
    if (withRecords) {
        QCOMPARE(count, std::optional(records));
        // P10000001 is among the generated numbers and takes over its seeded row. The other two
        // seeded projects are not, which makes the 2.
        QCOMPARE(projectRows(*m_db).size(), records + 2);
    } else {
        QCOMPARE(count, std::optional<qsizetype>(0));
        QCOMPARE(projectRows(*m_db), before);
    }
}

QTEST_GUILESS_MAIN(TestProjectImport)
#include "tst_projectimport.moc"

/*
 * Switches the start at login on and off through XdgAutostart and checks the desktop entries this
 * leaves on disk. Three places play together: the user's autostart folder, which is written, the
 * system-wide one named by XDG_CONFIG_DIRS, and the applications folder, whose installed entry
 * serves as the template. init() empties or replaces all three before each test and data row, so a
 * test first writes the files it needs and then creates its XdgAutostart. setEnabled() returns
 * nullopt on success and otherwise a German message for the user.
 */
#include "platform/xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The space makes quoting in the Exec line necessary.
const QString program = QStringLiteral("/opt/Zeit falter/bin/zeitfalter");

// Holds what must not survive switching on: an Exec with a field code, D-Bus activation, a Hidden
// key and a GNOME switch that is off. The action group has an Exec of its own, to show that other
// groups are left alone.
const QByteArray installedEntry = "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Zeitfalter\n"
                                  "Exec=zeitfalter %u\n"
                                  "DBusActivatable=true\n"
                                  "Hidden=false\n"
                                  "X-GNOME-Autostart-enabled=false\n"
                                  "Icon=zeitfalter\n"
                                  "\n"
                                  "[Desktop Action neu]\n"
                                  "Name=Neu\n"
                                  "Exec=zeitfalter --neu\n";

// What installedEntry becomes: Exec names the quoted program without "%u", DBusActivatable and
// Hidden are gone, and the switch, now true, stands at the end of the main group, before the blank
// line. The comparison is byte for byte, so the order of lines counts.
const QByteArray enabledEntry = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Zeitfalter\n"
                                "Exec=\"/opt/Zeit falter/bin/zeitfalter\"\n"
                                "Icon=zeitfalter\n"
                                "X-GNOME-Autostart-enabled=true\n"
                                "\n"
                                "[Desktop Action neu]\n"
                                "Name=Neu\n"
                                "Exec=zeitfalter --neu\n";

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString userEntry()
{
    return configFolder() + QStringLiteral("/autostart/de.zeitfalter.Zeitfalter.desktop");
}

// A failed QVERIFY leaves just this helper: the test is marked as failed, but its caller runs on.
// The file is flushed and closed when it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void execValue_data();
    void execValue();
    void onWritesTheInstalledEntry();
    void offRemovesTheEntry();
    void systemWideEntryIsHidden();
    void builtInEntryWhenUninstalled();
    void readBack_data();
    void readBack();
    void failedWriteGivesTheCause();
    void unstartableProgramIsRefused_data();
    void unstartableProgramIsRefused();

private:
    std::unique_ptr<QTemporaryDir> m_systemConfig;
};

// Both user folders are removed with all they hold, so the run needs XDG_CONFIG_HOME and
// XDG_DATA_HOME set to folders of its own. XDG_CONFIG_DIRS points to a new empty folder, or an
// entry installed on the machine would make isEnabled() true.
void TestAutostart::init()
{
    m_systemConfig = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_DIRS", m_systemConfig->path().toUtf8());
    QDir(configFolder()).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)).removeRecursively();
}

void TestAutostart::cleanup()
{
    // Removes the plain file that failedWriteGivesTheCause() puts in the folder's place. After the
    // other tests "autostart" is a folder or absent, and the call does nothing.
    QFile::remove(configFolder() + QStringLiteral("/autostart"));
    m_systemConfig.reset();
}

void TestAutostart::execValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "/usr/bin/zeitfalter"
                           << R"("/usr/bin/zeitfalter")";
    QTest::newRow("space") << "/opt/a b/zeitfalter"
                           << R"("/opt/a b/zeitfalter")";
    // Quoting escapes with one backslash; the string escapes double every backslash.
    QTest::newRow("dollar") << "/opt/a$b/z"
                            << R"("/opt/a\\$b/z")";
    QTest::newRow("backtick") << "/opt/a`b/z"
                              << R"("/opt/a\\`b/z")";
    QTest::newRow("double quote") << "/opt/a\"b/z"
                                  << R"("/opt/a\\"b/z")";
    // One backslash becomes two by quoting, and the string escapes double these to four.
    QTest::newRow("backslash") << "/opt/a\\b/z"
                               << R"("/opt/a\\\\b/z")";
    // A single percent sign would begin a field code such as %u.
    QTest::newRow("percent") << "/opt/100%/z"
                             << R"("/opt/100%%/z")";
    // The line break turns into a backslash and an "n", as a real one would end the value. This
    // belongs to the string escapes alone, hence a single backslash.
    QTest::newRow("line break") << "/opt/a\nb/z"
                                << R"("/opt/a\nb/z")";
}

void TestAutostart::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QCOMPARE(XdgAutostart::execValue(path), value);
}

void TestAutostart::onWritesTheInstalledEntry()
{
    writeFile(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
                  QStringLiteral("/de.zeitfalter.Zeitfalter.desktop"),
              installedEntry);
    XdgAutostart autostart(program);
    // An entry in the applications folder alone does not start anything at login.
    QVERIFY(!autostart.isEnabled());
    QCOMPARE(autostart.setEnabled(true), std::nullopt);
    QCOMPARE(readFile(userEntry()), enabledEntry);
    QVERIFY(autostart.isEnabled());
    // Switching on again rewrites the same file.
    QCOMPARE(autostart.setEnabled(true), std::nullopt);
    QCOMPARE(readFile(userEntry()), enabledEntry);
    // Hidden files are listed too, so a temporary file left behind by the writing would show up.
    QCOMPARE(QDir(QFileInfo(userEntry()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("de.zeitfalter.Zeitfalter.desktop")});
}

void TestAutostart::offRemovesTheEntry()
{
    XdgAutostart autostart(program);
    QCOMPARE(autostart.setEnabled(false), std::nullopt); // nothing there to remove
    QCOMPARE(autostart.setEnabled(true), std::nullopt);
    QCOMPARE(autostart.setEnabled(false), std::nullopt);
    QVERIFY(!QFile::exists(userEntry()));
    QVERIFY(!autostart.isEnabled());
}

void TestAutostart::systemWideEntryIsHidden()
{
    writeFile(m_systemConfig->filePath(QStringLiteral("autostart/de.zeitfalter.Zeitfalter.desktop")),
              "[Desktop Entry]\nType=Application\nName=Zeitfalter\nExec=zeitfalter\n");
    XdgAutostart autostart(program);
    QVERIFY(autostart.isEnabled());

    // The system-wide file stays where it is; a user entry of the same name with Hidden=true
    // overrides it. Removing the user's file, as in offRemovesTheEntry(), would leave the program
    // starting.
    QCOMPARE(autostart.setEnabled(false), std::nullopt);
    QVERIFY(!autostart.isEnabled());
    const QByteArray hidden = readFile(userEntry());
    QVERIFY2(hidden.contains("\nHidden=true\n"), hidden.constData());
    QVERIFY(!hidden.contains("X-GNOME-Autostart-enabled"));

    QCOMPARE(autostart.setEnabled(true), std::nullopt);
    QVERIFY(autostart.isEnabled());
    // The key has to go altogether: even "Hidden=false" would fail here.
    QVERIFY(!readFile(userEntry()).contains("Hidden"));
}

// init() left the applications folder empty, so there is no template and the entry comes from the
// program itself.
void TestAutostart::builtInEntryWhenUninstalled()
{
    XdgAutostart autostart(program);
    QCOMPARE(autostart.setEnabled(true), std::nullopt);
    const QList<QByteArray> lines = readFile(userEntry()).split('\n');
    QCOMPARE(lines.value(0), QByteArray("[Desktop Entry]"));
    QVERIFY(lines.contains("Type=Application"));
    // Counted rather than looked up, so that a key written twice fails.
    QCOMPARE(lines.count("Exec=\"/opt/Zeit falter/bin/zeitfalter\""), 1);
    QCOMPARE(lines.count("X-GNOME-Autostart-enabled=true"), 1);
    // Started at login by its own command line, not activated over D-Bus (which would show the panel).
    QVERIFY(!lines.contains("DBusActivatable=true"));
    QVERIFY(autostart.isEnabled());
}

void TestAutostart::readBack_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain entry") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << true;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=x\nHidden=true\n") << false;
    // The spaces around "=" are part of the case: they must not keep the key from being
    // recognised.
    QTest::newRow("GNOME switch off") << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled = false\n")
                                      << false;
    // Keys count in the [Desktop Entry] group alone.
    QTest::newRow("Hidden in another group") << QByteArray("[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n") << true;
}

void TestAutostart::readBack()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, enabled);
    writeFile(userEntry(), entry);
    // A new object that has written nothing, so the answer has to come from the file.
    QCOMPARE(XdgAutostart(program).isEnabled(), enabled);
}

void TestAutostart::failedWriteGivesTheCause()
{
    // A plain file where the folder should be makes the write fail whatever the user's rights,
    // even for root.
    writeFile(configFolder() + QStringLiteral("/autostart"), "kein Ordner");
    XdgAutostart autostart(program);
    const std::optional<QString> error = autostart.setEnabled(true);
    QVERIFY(error);
    // The text after the colon is the cause of the failure and is left out of the comparison.
    QVERIFY2(error->startsWith(QStringLiteral("Der Autostart-Eintrag ") + userEntry() +
                               QStringLiteral(" konnte nicht geschrieben werden: ")),
             qPrintable(*error));
    QVERIFY(!autostart.isEnabled());
}

void TestAutostart::unstartableProgramIsRefused_data()
{
    QTest::addColumn<QString>("path");
    // Qt finds no path for an executable whose path is not valid UTF-8.
    QTest::newRow("not UTF-8, as Qt reports it") << QString();
    // The byte 0xff occurs in no valid UTF-8 text.
    QTest::newRow("not UTF-8, decoded") << QFile::decodeName("/opt/zeit\xff/zeitfalter");
    QTest::newRow("relative") << "zeitfalter";
    // execValue() does double the percent sign, but setEnabled() must still refuse such a path.
    QTest::newRow("percent, which GLib does not load") << "/opt/100%/zeitfalter";
}

void TestAutostart::unstartableProgramIsRefused()
{
    QFETCH(QString, path);
    XdgAutostart autostart(path);
    const std::optional<QString> error = autostart.setEnabled(true);
    QVERIFY(error);
    QVERIFY2(error->startsWith(QStringLiteral("Zeitfalter kann nicht beim Anmelden starten: ")), qPrintable(*error));
    // The refusal has to come before anything is written.
    QVERIFY(!QFileInfo::exists(userEntry()));
    QVERIFY(!autostart.isEnabled());
}

// No widgets or palette are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"

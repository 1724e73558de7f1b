/*
 * Checks how preferences are read from and saved to an INI file, and how a key press becomes a hot
 * key. Qt Test calls init() before each data row, which opens a SettingsFile in a temporary folder
 * shared by the whole run and empties it. Tests then put raw values in through store(), or write
 * the file themselves, and compare what the typed getters of m_preferences->settings return. The
 * common rule under test is that a missing or unusable value gives the default, and that reading
 * leaves the store as it was.
 */
#include "settingsfile.h"
#include "store/hotkeycombo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using Stored = QList<std::pair<QString, QVariant>>;

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void settingsFileIsPrivate();
    void enumerations_data();
    void enumerations();
    void integers_data();
    void integers();
    void storedHotKey_data();
    void storedHotKey();
    void hotKeyFromIniFile();
    void savedHotKeyReadsBack_data();
    void savedHotKeyReadsBack();
    void hotKeyFromKeyPress_data();
    void hotKeyFromKeyPress();
    void displayParts_data();
    void displayParts();
    void projectFolder();
    void hostileSettingsFile();

private:
    void store(const Stored &values);

    // Declared before m_preferences, so it is destroyed after it; the folder is still there while
    // the settings object goes away.
    QTemporaryDir m_folder;
    std::unique_ptr<SettingsFile> m_preferences;
};

void TestPreferences::init()
{
    m_preferences = std::make_unique<SettingsFile>(m_folder.path());
    // The folder is the same for the whole run, so a file from an earlier row can still hold keys.
    // Without the clearing, a row such as "nothing stored" would read them.
    m_preferences->stored.clear();
    // projectFolder() sets this variable and does not unset it, so it is dropped here before it
    // can redirect the project folder in a later test.
    qunsetenv("ZEITFALTER_DATA_DIR");
}

void TestPreferences::cleanup()
{
    // Has to come before the reset, because the store belongs to the object that the reset
    // destroys.
    m_preferences->stored.clear();
    m_preferences.reset();
}

// Passes the values on with the type the row gives them, so numbers and lists reach the getters as
// such and not as text. hotKeyFromIniFile() covers the text form.
void TestPreferences::store(const Stored &values)
{
    for (const auto &[key, value] : values)
        m_preferences->stored.setValue(key, value);
}

void TestPreferences::settingsFileIsPrivate()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // With the variable unset, the next line would compare against "/Zeitfalter/Zeitfalter.conf"
    // at the root of the file system.
    QVERIFY(!config.isEmpty());
    QCOMPARE(Settings::defaultFile(), config + QStringLiteral("/Zeitfalter/Zeitfalter.conf"));
}

void TestPreferences::enumerations_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<PanelWidth>("width");
    QTest::addColumn<TaskSort>("sort");

    QTest::newRow("nothing stored") << Stored{} << PanelWidth::standard << TaskSort::angelegt;
    QTest::newRow("exact raw values") << Stored{{"panelBreite", "breit"}, {"sortierung", "kunde"}} << PanelWidth::breit
                                      << TaskSort::kunde;
    QTest::newRow("schmal and projekt") << Stored{{"panelBreite", "schmal"}, {"sortierung", "projekt"}}
                                        << PanelWidth::schmal << TaskSort::projekt;
    // Raw values are matched exactly, including case: "breit" is the stored form, "Breit" the
    // label shown to people, and the label gives the default.
    QTest::newRow("labels are not raw values")
        << Stored{{"panelBreite", "Breit"}, {"sortierung", "Kunde"}} << PanelWidth::standard << TaskSort::angelegt;
    QTest::newRow("no trimming") << Stored{{"panelBreite", " breit"}, {"sortierung", "kunde "}} << PanelWidth::standard
                                 << TaskSort::angelegt;
    // QVariant turns a list of exactly one string into that string, so a plain toString() would
    // yield the valid "breit". The expected default means the stored type counts as well.
    QTest::newRow("a list is no text") << Stored{{"panelBreite", QStringList{"breit"}},
                                                 {"sortierung", QStringList{"kunde"}}}
                                       << PanelWidth::standard << TaskSort::angelegt;
    // Here a conversion to text would not help either: 2 becomes "2", which is no raw value, and a
    // list of two has no single text.
    QTest::newRow("wrong type") << Stored{{"panelBreite", 2}, {"sortierung", QStringList{"kunde", "projekt"}}}
                                << PanelWidth::standard << TaskSort::angelegt;
}

void TestPreferences::enumerations()
{
    QFETCH(Stored, stored);
    QFETCH(PanelWidth, width);
    QFETCH(TaskSort, sort);
    store(stored);
    QCOMPARE(m_preferences->settings.panelWidth(), width);
    QCOMPARE(m_preferences->settings.taskSort(), sort);
    // Raw values and labels go both ways for every case.
    for (const PanelWidth w : PanelWidths::all)
        QCOMPARE(PanelWidths::fromRawValue(PanelWidths::rawValue(w)), std::optional(w));
    for (const TaskSort s : TaskSorts::all)
        QCOMPARE(TaskSorts::fromRawValue(TaskSorts::rawValue(s)), std::optional(s));
    QCOMPARE(PanelWidths::label(PanelWidth::breit), QStringLiteral("Breit"));
    QCOMPARE(TaskSorts::label(TaskSort::angelegt), QStringLiteral("Angelegt"));
    QCOMPARE(PanelWidths::points(PanelWidth::schmal), 600);
    QCOMPARE(PanelWidths::points(PanelWidth::standard), 720);
    QCOMPARE(PanelWidths::points(PanelWidth::breit), 880);
}

void TestPreferences::integers_data()
{
    // One value is stored under both keys. Their defaults differ, 30 and 15, so a fallback can be
    // told from a number that was really read.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("takt");
    QTest::addColumn<qint64>("limit");

    const QVariant missing;
    QTest::newRow("missing") << missing << qint64(30) << qint64(15);
    // Zero and negative numbers count as not stored; the smallest value that is kept is 1.
    QTest::newRow("zero") << QVariant(0) << qint64(30) << qint64(15);
    QTest::newRow("negative") << QVariant(-5) << qint64(30) << qint64(15);
    QTest::newRow("one") << QVariant(1) << qint64(1) << qint64(1);
    QTest::newRow("45 kept unchanged") << QVariant(45) << qint64(45) << qint64(45);
    QTest::newRow("text as read from the file") << QVariant("60") << qint64(60) << qint64(60);
    QTest::newRow("not a number") << QVariant("abc") << qint64(30) << qint64(15);
    // QString::toLongLong() would refuse "4.7" as a whole, so the getter needs a way of reading
    // that cuts off the fraction: 4.7 becomes 4, not 5 and not the default.
    QTest::newRow("decimal truncated") << QVariant("4.7") << qint64(4) << qint64(4);
    // The text has 20 digits, while the largest qint64, 9223372036854775807, has 19. A number that
    // is too large is held at that maximum and does not fall back to the default.
    QTest::newRow("beyond 64 bits saturates")
        << QVariant("99999999999999999999") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
    // The opposite direction ends at the default, because a number below 1 is not accepted however
    // it is read.
    QTest::newRow("far below 64 bits") << QVariant("-99999999999999999999") << qint64(30) << qint64(15);
    QTest::newRow("list") << QVariant(QStringList{"1", "2"}) << qint64(30) << qint64(15);
}

void TestPreferences::integers()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, takt);
    QFETCH(qint64, limit);
    // For the "missing" row the variant is invalid and nothing may be written, so that the keys
    // are really absent.
    if (value.isValid())
        store({{"taktMinuten", value}, {"abwesenheitMinuten", value}});
    QCOMPARE(m_preferences->settings.taktMinuten(), takt);
    QCOMPARE(m_preferences->settings.abwesenheitMinuten(), limit);
}

void TestPreferences::storedHotKey_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<HotKeyCombo>("expected");

    // The default combination, expected wherever the stored parts cannot be used. 4608 is 4096 for
    // control plus 512 for shift.
    const HotKeyCombo controlShiftT{17, 4608, "T"};
    QTest::newRow("nothing stored") << Stored{} << controlShiftT;
    // Code and name belong together. With one of them missing the whole combination is replaced,
    // so the stored modifier 256 does not survive next to the default key.
    QTest::newRow("code without name") << Stored{{"hotkeyCode", 0}, {"hotkeyModifier", 256}} << controlShiftT;
    QTest::newRow("name without code") << Stored{{"hotkeyTaste", "A"}, {"hotkeyModifier", 256}} << controlShiftT;
    // A missing modifier is treated differently from a missing code or name: it reads as 0 and the
    // rest is kept.
    QTest::newRow("missing modifier reads 0")
        << Stored{{"hotkeyCode", 0}, {"hotkeyTaste", "A"}} << HotKeyCombo{0, 0, "A"};
    QTest::newRow("all three") << Stored{{"hotkeyCode", 40}, {"hotkeyModifier", 2304}, {"hotkeyTaste", "K"}}
                               << HotKeyCombo{40, 2304, "K"};
    // The leading blank and the lower case stay. Trimming and upper-casing belong to
    // fromKeyPress(), not to reading.
    QTest::newRow("name used as stored") << Stored{{"hotkeyCode", 3}, {"hotkeyModifier", 256}, {"hotkeyTaste", " f"}}
                                         << HotKeyCombo{3, 256, " f"};
    QTest::newRow("largest 32-bit values")
        << Stored{{"hotkeyCode", "4294967295"}, {"hotkeyModifier", "4294967295"}, {"hotkeyTaste", "X"}}
        << HotKeyCombo{4294967295u, 4294967295u, "X"};
    // 4294967296 is 2^32, one more than the row above. Cut to 32 bits it would become 0, a valid
    // code, and the user would silently get another key; so the range has to be checked before
    // narrowing.
    QTest::newRow("code above 32 bits") << Stored{{"hotkeyCode", "4294967296"}, {"hotkeyTaste", "A"}} << controlShiftT;
    QTest::newRow("negative code") << Stored{{"hotkeyCode", -1}, {"hotkeyTaste", "A"}} << controlShiftT;
    // 2^40 has 32 zero bits at its low end, so cutting it would look like "no modifier" where the
    // default is expected.
    QTest::newRow("modifier above 32 bits")
        << Stored{{"hotkeyCode", 0}, {"hotkeyModifier", qint64(1) << 40}, {"hotkeyTaste", "A"}} << controlShiftT;
    QTest::newRow("negative modifier") << Stored{{"hotkeyCode", 0}, {"hotkeyModifier", "-4096"}, {"hotkeyTaste", "A"}}
                                       << controlShiftT;
    QTest::newRow("code beyond 64 bits") << Stored{{"hotkeyCode", "99999999999999999999"}, {"hotkeyTaste", "A"}}
                                         << controlShiftT;
    // Text that is no number reads as 0 and the combination is kept, whereas a number out of range
    // discards it.
    QTest::newRow("code not a number reads 0")
        << Stored{{"hotkeyCode", "abc"}, {"hotkeyTaste", "A"}} << HotKeyCombo{0, 0, "A"};
    QTest::newRow("name stored as a number")
        << Stored{{"hotkeyCode", 18}, {"hotkeyTaste", 1}} << HotKeyCombo{18, 0, "1"};
    // 32 characters is the longest name accepted; one more, in the next row, gives up the complete
    // combination and does not shorten the name.
    QTest::newRow("name of 32 characters")
        << Stored{{"hotkeyCode", 5}, {"hotkeyTaste", QString(32, u'W')}} << HotKeyCombo{5, 0, QString(32, u'W')};
    QTest::newRow("name longer than any key's name")
        << Stored{{"hotkeyCode", 5}, {"hotkeyTaste", QString(33, u'W')}} << controlShiftT;
    QTest::newRow("name stored as a list")
        << Stored{{"hotkeyCode", 0}, {"hotkeyTaste", QStringList{"A", "B"}}} << controlShiftT;
}

void TestPreferences::storedHotKey()
{
    QFETCH(Stored, stored);
    QFETCH(HotKeyCombo, expected);
    store(stored);
    QCOMPARE(m_preferences->settings.hotKey(), expected);
    // Reading never writes back.
    QCOMPARE(m_preferences->stored.allKeys().size(), stored.size());
}

void TestPreferences::hotKeyFromIniFile()
{
    // The form the settings file really has after a restart: every value is text.
    const QString path = m_preferences->path;
    QSettings file(path, QSettings::IniFormat);
    // One more than 32 bits can hold. Modifier and name are usable, so the default expected below
    // can be due to the code alone.
    file.setValue("hotkeyCode", "4294967296");
    file.setValue("hotkeyModifier", "256");
    file.setValue("hotkeyTaste", "A");
    file.sync();
    QSettings reread(path, QSettings::IniFormat);
    // Makes sure of the premise: if the value came back as a number, the test would not cover the
    // text form.
    QCOMPARE(reread.value("hotkeyCode").metaType().id(), QMetaType::QString);
    m_preferences->stored.sync();
    QCOMPARE(m_preferences->settings.hotKey(), HotKeyCombo::defaultCombo());
    // Replacing just the code is enough to make the combination valid; modifier and name are still
    // those set above.
    file.setValue("hotkeyCode", "12");
    file.sync();
    m_preferences->stored.sync();
    QCOMPARE(m_preferences->settings.hotKey(), (HotKeyCombo{12, 256, "A"}));
}

void TestPreferences::savedHotKeyReadsBack_data()
{
    QTest::addColumn<HotKeyCombo>("combo");
    QTest::newRow("default") << HotKeyCombo::defaultCombo();
    QTest::newRow("option-shift-A") << HotKeyCombo{0, 2560, "A"};
    // 4294967295 is the largest code that reading accepts, and the glyph is not ASCII, so both
    // number range and text encoding are put to the test.
    QTest::newRow("glyph and 32-bit extremes") << HotKeyCombo{4294967295u, 0, "↩"};
    // Comma and quote have a meaning in QSettings' INI format: an unquoted comma separates list
    // entries, and a name that came back as a list would be refused.
    QTest::newRow("name with comma and quote") << HotKeyCombo{43, 256, ",\""};
    // An empty name that is stored differs from a missing one: it reads back as it is and does not
    // lead to the default.
    QTest::newRow("empty name") << HotKeyCombo{7, 4096, ""};
}

void TestPreferences::savedHotKeyReadsBack()
{
    QFETCH(HotKeyCombo, combo);
    m_preferences->settings.setHotKey(combo);
    QCOMPARE(m_preferences->settings.hotKey(), combo);
    m_preferences->stored.sync();
    QSettings reread(m_preferences->path, QSettings::IniFormat);
    // Compared as text to pin down the form in the file: the largest code has to appear as
    // 4294967295, not as -1.
    QCOMPARE(reread.value("hotkeyCode").toString(), QString::number(combo.keyCode));
    QCOMPARE(reread.value("hotkeyModifier").toString(), QString::number(combo.carbonModifiers));
    QCOMPARE(reread.value("hotkeyTaste").toString(), combo.key);
}

void TestPreferences::hotKeyFromKeyPress_data()
{
    // The column is int because the rows pass plain int literals, and Qt Test wants the streamed
    // type to match the column's type exactly.
    QTest::addColumn<int>("keyCode");
    // Letters switch on the modifier arguments of fromKeyPress(): s shift, c control, o option, m
    // command. They are looked up with contains(), so their order in the text does not matter.
    QTest::addColumn<QString>("modifiers"); // s c o m
    QTest::addColumn<QString>("characters");
    QTest::addColumn<std::optional<HotKeyCombo>>("expected");

    const std::optional<HotKeyCombo> none;
    // Shift does not count as a modifier of its own, since shift and a letter is ordinary typing;
    // at least one of the other three has to be held.
    QTest::newRow("shift alone is not enough") << 17 << "s"
                                               << "t" << none;
    QTest::newRow("no modifier") << 17 << ""
                                 << "t" << none;
    // 0xA00 is 0x800 for option plus 0x200 for shift, and the typed "a" is stored in upper case.
    QTest::newRow("option-shift-A") << 0 << "so"
                                    << "a" << std::optional(HotKeyCombo{0, 0xA00, "A"});
    QTest::newRow("control-option-T") << 17 << "co"
                                      << "t" << std::optional(HotKeyCombo{17, 0x1800, "T"});
    // 0x1B00 adds up from 0x1000 control, 0x800 option, 0x200 shift and 0x100 command.
    QTest::newRow("all four") << 17 << "scom"
                              << "t" << std::optional(HotKeyCombo{17, 0x1B00, "T"});
    // The glyph depends on the key code and not on the character: the same "\r" from code 76
    // further down gives no combination.
    QTest::newRow("command-Return") << 36 << "m"
                                    << "\r" << std::optional(HotKeyCombo{36, 256, "↩"});
    QTest::newRow("command-Escape") << 53 << "m"
                                    << "\x1b" << none;
    QTest::newRow("control-Delete") << 51 << "c"
                                    << "\x7f" << none;
    // Trimming would leave nothing of a blank, so this key needs a name of its own.
    QTest::newRow("control-Space") << 49 << "c"
                                   << " " << std::optional(HotKeyCombo{49, 4096, "Space"});
    QTest::newRow("control-Tab") << 48 << "c"
                                 << "\t" << std::optional(HotKeyCombo{48, 4096, "⇥"});
    // Without any characters the name has to come from the key code; where the code has no name
    // either, as with 10 below, there is no combination.
    QTest::newRow("arrows by code") << 126 << "m" << QString() << std::optional(HotKeyCombo{126, 256, "↑"});
    // Upper-casing can lengthen the text, so a name must not be taken to be a single character.
    QTest::newRow("sharp s upper-cases to SS") << 27 << "o"
                                               << "ß" << std::optional(HotKeyCombo{27, 2048, "SS"});
    QTest::newRow("umlaut") << 41 << "c"
                            << "ö" << std::optional(HotKeyCombo{41, 4096, "Ö"});
    QTest::newRow("no characters, no key cap name") << 10 << "c" << QString() << none;
    QTest::newRow("F13 named by its code") << 105 << "c" << QString() << std::optional(HotKeyCombo{105, 4096, "F13"});
    QTest::newRow("forward Delete's control character") << 117 << "o"
                                                        << "\x7f" << none;
    QTest::newRow("keypad 1 without Num Lock") << 83 << "c" << QString() << std::optional(HotKeyCombo{83, 4096, "1"});
    QTest::newRow("keypad Enter's end of text") << 76 << "m"
                                                << "\x03" << none;
    QTest::newRow("keypad Enter's carriage return") << 76 << "c"
                                                    << "\r" << none;
    QTest::newRow("keypad Enter without characters") << 76 << "c" << QString() << none;
    QTest::newRow("keypad plus types its character") << 69 << "c"
                                                     << "+" << std::optional(HotKeyCombo{69, 4096, "+"});
    // The same limit of 32 characters as in storedHotKey_data(). Refusing the name here prevents
    // saving a combination that would read back as the default.
    QTest::newRow("name that would not read back") << 50 << "c" << QString(33, u'W') << none;
    QTest::newRow("only blanks and a format character") << 50 << "c"
                                                        << " \u200b\u00a0\t" << none;
    QTest::newRow("trimmed around the name") << 18 << "c"
                                             << "\u200e1\n"
                                             << std::optional(HotKeyCombo{18, 4096, "1"});
    // 0xFFFF is the last value that fits quint16. The test casts the column's int, so a row with
    // 0x10000 would arrive as code 0.
    QTest::newRow("largest key code") << 0xFFFF << "m"
                                      << "x" << std::optional(HotKeyCombo{0xFFFF, 256, "X"});
}

void TestPreferences::hotKeyFromKeyPress()
{
    QFETCH(int, keyCode);
    QFETCH(QString, modifiers);
    QFETCH(QString, characters);
    QFETCH(std::optional<HotKeyCombo>, expected);
    QCOMPARE(HotKeyCombo::fromKeyPress(quint16(keyCode), modifiers.contains(u's'), modifiers.contains(u'c'),
                                       modifiers.contains(u'o'), modifiers.contains(u'm'), characters),
             expected);
}

void TestPreferences::displayParts_data()
{
    QTest::addColumn<HotKeyCombo>("combo");
    QTest::addColumn<QStringList>("parts");
    // The symbols have a fixed order, control, option, shift, command, followed by the key. 4608
    // is 4096 + 512, hence control and shift.
    QTest::newRow("default") << HotKeyCombo::defaultCombo() << QStringList{"⌃", "⇧", "T"};
    QTest::newRow("control and command") << HotKeyCombo{40, 4352, "K"} << QStringList{"⌃", "⌘", "K"};
    // 4864 is 4096 + 512 + 256, so shift stands between control and command.
    QTest::newRow("control, shift and command") << HotKeyCombo{40, 4864, "K"} << QStringList{"⌃", "⇧", "⌘", "K"};
    QTest::newRow("no modifier") << HotKeyCombo{0, 0, "A"} << QStringList{"A"};
    QTest::newRow("all four in order") << HotKeyCombo{0, 0x1B00, "A"} << QStringList{"⌃", "⌥", "⇧", "⌘", "A"};
    // 0x10000 has no symbol and is passed over; 0x800 remains and gives option.
    QTest::newRow("other bits ignored") << HotKeyCombo{0, 0x10000 | 0x800, "A"} << QStringList{"⌥", "A"};
}

void TestPreferences::displayParts()
{
    QFETCH(HotKeyCombo, combo);
    QFETCH(QStringList, parts);
    QCOMPARE(combo.displayParts(), parts);
}

void TestPreferences::projectFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(documents.startsWith(QDir::homePath()));
    QCOMPARE(m_preferences->settings.configuredProjectFolder(), documents + QStringLiteral("/Zeitfalter"));
    // Asking for the folder must not create it. The same is checked below for a configured folder.
    QVERIFY(!QFileInfo::exists(documents + QStringLiteral("/Zeitfalter")));

    QTemporaryDir temp;
    const QString missing = temp.filePath("nicht/da");
    m_preferences->stored.setValue("csvOrdner", missing);
    QCOMPARE(m_preferences->settings.configuredProjectFolder(), missing);
    QVERIFY(!QFileInfo::exists(missing));
    // The tilde is handed back as written, without being expanded to the home folder.
    m_preferences->stored.setValue("csvOrdner", "~/Projekte");
    QCOMPARE(m_preferences->settings.configuredProjectFolder(), QStringLiteral("~/Projekte"));

    qputenv("ZEITFALTER_DATA_DIR", temp.path().toUtf8());
    // The variable overrides projectFolder() but not configuredProjectFolder(), which goes on
    // reporting what is stored.
    QCOMPARE(m_preferences->settings.configuredProjectFolder(), QStringLiteral("~/Projekte"));
    QCOMPARE(m_preferences->settings.projectFolder(), temp.path());
}

// A settings file written by someone else, with texts of a megabyte: each counts as not stored, and reading
// them writes nothing back.
void TestPreferences::hostileSettingsFile()
{
    const QByteArray huge(1024 * 1024, 'W');
    const QString path = m_preferences->path;
    // The store may not have written anything yet, so the folder of the file is created first.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Code 40 and modifier 2304 are valid, so the name alone has to bring down the hot key. The
    // folder starts with a slash and the numbers consist of digits, which leaves their length as
    // the reason for refusing them.
    file.write("[General]\nhotkeyCode=40\nhotkeyModifier=2304\nhotkeyTaste=" + huge + "\ncsvOrdner=/" + huge +
               "\npanelBreite=" + huge + "\nsortierung=" + huge + "\ntaktMinuten=" + QByteArray(huge.size(), '7') +
               "\nabwesenheitMinuten=" + QByteArray(huge.size(), '9') + "\n");
    file.close();
    // Taken after close(), when the bytes have been written out, so that a later difference can
    // only come from another write.
    const QDateTime written = QFileInfo(path).lastModified();
    m_preferences->stored.sync();

    QCOMPARE(m_preferences->settings.hotKey(), HotKeyCombo::defaultCombo());
    QCOMPARE(m_preferences->settings.configuredProjectFolder(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Zeitfalter"));
    QCOMPARE(m_preferences->settings.panelWidth(), PanelWidth::standard);
    QCOMPARE(m_preferences->settings.taskSort(), TaskSort::angelegt);
    // Differs from the 20-digit number in integers_data(), which is held at the qint64 maximum: a
    // text of a megabyte is not read as a number at all.
    QCOMPARE(m_preferences->settings.taktMinuten(), 30);
    QCOMPARE(m_preferences->settings.abwesenheitMinuten(), 15);
    // A getter that had set a value would have left a pending change, and this call would write it
    // and move the time stamp.
    m_preferences->stored.sync();
    QCOMPARE(QFileInfo(path).lastModified(), written);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"

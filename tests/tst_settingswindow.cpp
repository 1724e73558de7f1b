/*
 * Drives the real settings window through simulated clicks, keys and focus changes, then compares
 * what it shows with the model and the stored values. Each test first writes the stored values it
 * needs, because showWindow builds model, menu and controller from what is stored at that moment.
 * Input then travels from a widget to the model and on to the settings, and the tests look at both
 * ends. The folder dialog and the login item are fakes, so the tests set their answers and
 * failures directly. Setup and teardown run around every test and every data row, so nothing
 * carries over except the temporary folder.
 */
#include "app/folderrow.h"
#include "app/mainmenu.h"
#include "app/settingsmodel.h"
#include "app/settingswindowcontroller.h"
#include "appearanceswitch.h"
#include "fakefolderdialog.h"
#include "fakeloginitem.h"
#include "platform/appearance.h"
#include "settingsfile.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/segmentedcontrol.h"
#include "ui/toggleswitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test and pairs a function with the slot of the same name
// plus _data, which supplies its rows. Helpers therefore stay in the plain private section below;
// as slots they could be run as tests themselves.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void oneWindowKeepsItsPlace();
    void sectionsInOrder();
    void folderDisplayPath_data();
    void folderDisplayPath();
    void longFolderKeepsTheWidth();
    void billingHint_data();
    void billingHint();
    void widthHint_data();
    void widthHint();
    void limitField_data();
    void limitField();
    void recording();
    void hidingCancelsTheRecording();
    void hugeStoredKeyName();
    void reminderSwitch_data();
    void reminderSwitch();
    void failedLaunchAtLogin();
    void clicksReachTheModel_data();
    void clicksReachTheModel();
    void followsTheAppearance_data();
    void followsTheAppearance();

private:
    QWidget *showWindow();
    // Looks a widget up by object name and type, so a matching name on a different class counts as
    // not found. It ends the whole run with qFatal rather than returning null, which lets callers
    // dereference the result unchecked. That also covers a call made before a window is shown.
    template <typename T> T *find(const QString &name) const
    {
        T *widget = m_window ? m_window->findChild<T *>(name) : nullptr;
        if (!widget)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    QAbstractButton *segment(const QString &control, const QString &label) const;
    QString text(const QString &label) const { return find<PaletteLabel>(label)->text(); }

    // One folder for the whole run: every SettingsFile is created on this same path, which is why
    // init has to clear the stored values.
    QTemporaryDir m_folder;
    std::unique_ptr<SettingsFile> m_preferences;
    // The model is handed this object and the login item when it is built, and tests change both
    // afterwards. They must therefore outlive the model; declaring them before it gives that order
    // on destruction too.
    FakeFolderDialog m_dialog;
    FakeLoginItem m_loginItem;
    std::unique_ptr<SettingsModel> m_model;
    std::unique_ptr<MainMenu> m_menu;
    std::unique_ptr<SettingsWindowController> m_controller;
    // Borrowed pointer to the window on screen, set by showWindow. Nothing here deletes it, and
    // init sets it back to null before the next test.
    QWidget *m_window = nullptr;
    int m_taktCalls = 0;
    int m_sortCalls = 0;
    // One entry per recordingChanged signal: nullopt when recording starts, the current
    // combination when it ends. The order of entries is part of what the tests check.
    QList<std::optional<HotKeyCombo>> m_rebinds;
};

void TestSettingsWindow::init()
{
    m_preferences = std::make_unique<SettingsFile>(m_folder.path());
    // Drops what an earlier test or data row left in the shared folder, so each test starts from
    // the defaults.
    m_preferences->stored.clear();
    m_dialog = FakeFolderDialog();
    m_loginItem = FakeLoginItem();
    m_taktCalls = m_sortCalls = 0;
    m_rebinds.clear();
    m_window = nullptr;
}

void TestSettingsWindow::cleanup()
{
    // The controller was built on the model and the menu, so it goes first. The model goes before
    // init replaces the settings object it refers to.
    m_controller.reset();
    m_menu.reset();
    m_model.reset();
    // Ends the appearance a test forced, so later tests don't inherit it.
    useAppearance(std::nullopt);
}

// Builds the model from what is stored now, and shows its window.
QWidget *TestSettingsWindow::showWindow()
{
    Settings &settings = m_preferences->settings;
    m_model = std::make_unique<SettingsModel>(settings, m_dialog, m_loginItem, [] {});
    // The model is the context object, so these connections end with it. The counters see only
    // changes made after the model exists; values that a test stores beforehand are not counted.
    connect(&settings, &Settings::taktMinutenChanged, m_model.get(), [this] { ++m_taktCalls; });
    connect(&settings, &Settings::taskSortChanged, m_model.get(), [this] { ++m_sortCalls; });
    // What the delegate registers: nothing while recording, the stored combination after it.
    connect(m_model.get(), &SettingsModel::recordingChanged, this, [this, &settings] {
        // Reads the combination at the moment of the signal, so the settings must already hold the
        // final value when recording ends.
        m_rebinds << (m_model->recording() ? std::nullopt : std::optional(settings.hotKey()));
    });
    m_menu = std::make_unique<MainMenu>([] {});
    m_controller = std::make_unique<SettingsWindowController>(*m_model, *m_menu);
    m_controller->show();
    // The controller's window is found among the application's top-level widgets by object name.
    // Requiring visibility makes this fail when show() creates a window but leaves it hidden.
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto it = std::find_if(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return w->objectName() == QLatin1String("settingsWindow") && w->isVisible();
    });
    m_window = it == windows.cend() ? nullptr : *it;
    // Clicks, grabs and geometry need a window that is really on screen. If it isn't exposed in
    // time the result is null, and the QVERIFY in the calling test reports that.
    if (m_window && !QTest::qWaitForWindowExposed(m_window))
        m_window = nullptr;
    return m_window;
}

// Picks a button by its exact text within one control, so the same label in another control can't
// match. A missing label ends the run, as a missing widget does in find.
QAbstractButton *TestSettingsWindow::segment(const QString &control, const QString &label) const
{
    for (QAbstractButton *button : find<SegmentedControl>(control)->findChildren<QAbstractButton *>()) {
        if (button->text() == label)
            return button;
    }
    qFatal("no segment %s in %s", qPrintable(label), qPrintable(control));
}

void TestSettingsWindow::oneWindowKeepsItsPlace()
{
    QWidget *window = showWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(window->width(), 560);
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the user can't resize the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());

    m_controller->show();
    // Unlike the search in showWindow, this counts hidden windows too, so a second window that was
    // created but not shown would still be noticed.
    const auto settingsWindows = [] {
        const QWidgetList all = QApplication::topLevelWidgets();
        return std::count_if(all.cbegin(), all.cend(),
                             [](const QWidget *w) { return w->objectName() == QLatin1String("settingsWindow"); });
    };
    QCOMPARE(settingsWindows(), 1);

    window->move(window->pos() + QPoint(37, 23));
    // The position is read back after the move, so the later comparison uses where the window
    // really ended up.
    const QPoint moved = window->pos();
    QVERIFY(window->close());
    // The pointer is used after close(), and the same widget must come back below. The test relies
    // on closing merely hiding the window; deleting it on close would leave this pointer dangling.
    QVERIFY(!window->isVisible());
    m_controller->show();
    QCOMPARE(settingsWindows(), 1);
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), moved);
}

void TestSettingsWindow::sectionsInOrder()
{
    QVERIFY(showWindow());
    QList<PaletteLabel *> titles = m_window->findChildren<PaletteLabel *>(QStringLiteral("sectionTitle"));
    // findChildren returns the object tree's order, which says nothing about the layout. Sorting
    // by y in window coordinates checks the order seen on screen, even if the titles have
    // different parents.
    std::sort(titles.begin(), titles.end(), [this](const QWidget *a, const QWidget *b) {
        return a->mapTo(m_window, QPoint()).y() < b->mapTo(m_window, QPoint()).y();
    });
    QStringList texts;
    for (const PaletteLabel *title : titles) {
        texts << title->text();
        QCOMPARE(title->width(), 170);
        QCOMPARE(title->mapTo(m_window, QPoint()).x(), 22);
    }
    QCOMPARE(texts,
             (QStringList{"Projekt-CSV", "Abrechnungstakt", "Abwesenheitsgrenze", "Sortierung", "Breite der Liste",
                          "Tastenkürzel Liste", "Stündlich nachfragen", "Beim Anmelden starten"}));
    QCOMPARE(text(QStringLiteral("idleHint")),
             QStringLiteral("Danach: Timer pausiert, Zeit dazwischen wird verworfen"));
    QCOMPARE(text(QStringLiteral("sortHint")), QStringLiteral("Reihenfolge der offenen Aufgaben (Tasten 1–9)"));
    QCOMPARE(text(QStringLiteral("launchAtLoginHint")), QStringLiteral("Startet Zeitfalter nach der Anmeldung"));
    QCOMPARE(text(QStringLiteral("reminderHint")),
             QStringLiteral("Fragt nach jeder Stunde am Stück: richtiges Projekt?"));
}

void TestSettingsWindow::folderDisplayPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("home itself") << "/home/anna"
                                 << "~";
    QTest::newRow("below home") << "/home/anna/x"
                                << "~/x";
    // The case that a plain prefix test gets wrong: /home/annabel/x begins with /home/anna, and
    // cutting that off would show ~bel/x. Only a match that ends at a path separator may be
    // shortened.
    QTest::newRow("sibling extending the name") << "/home/annabel/x"
                                                << "/home/annabel/x";
    QTest::newRow("elsewhere") << "/srv/projekte"
                               << "/srv/projekte";
}

void TestSettingsWindow::folderDisplayPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    // The expected values assume a home of /home/anna, so HOME is replaced for this test. It goes
    // back only after the window's label has been compared, because that text depends on it too.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/anna");
    // The leading :: is needed: inside this class the test slot of the same name hides the free
    // function.
    QCOMPARE(::folderDisplayPath(folder), shown);

    m_preferences->stored.setValue(QStringLiteral("csvOrdner"), folder);
    QVERIFY(showWindow());
    QCOMPARE(find<QLabel>(QStringLiteral("folderPath"))->text(), shown);
    qputenv("HOME", home);
}

void TestSettingsWindow::longFolderKeepsTheWidth()
{
    // A path of 305 characters without a break after /srv/, far wider than the row. It must
    // neither widen the window nor make the label taller.
    m_preferences->stored.setValue(QStringLiteral("csvOrdner"), QString(QStringLiteral("/srv/") + QString(300, u'x')));
    QVERIFY(showWindow());
    QCOMPARE(m_window->width(), 560);
    const QLabel *path = find<QLabel>(QStringLiteral("folderPath"));
    QCOMPARE(path->height(), 32);
    // geometry() is relative to the parent widget, so this comparison has a meaning only while the
    // label and the button share one parent.
    QVERIFY(path->geometry().right() < find<QAbstractButton>(QStringLiteral("chooseFolder"))->geometry().left());
}

void TestSettingsWindow::billingHint_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("selected"); // empty: none
    QTest::addColumn<QString>("rounded");
    // The hint's example is 1:42, that is 102 minutes, rounded up to the next multiple of the
    // increment. With 15 this gives 105 minutes or 1:45, with 30 and 60 it gives 120 or 2:00, and
    // with 45 it gives 135 or 2:15.
    QTest::newRow("15") << 15 << "15 Min"
                        << "1:45";
    QTest::newRow("30") << 30 << "30 Min"
                        << "2:00";
    QTest::newRow("60") << 60 << "60 Min"
                        << "2:00";
    // An increment that has no segment still counts: the hint rounds with 45, and it isn't
    // replaced by one of the three offered values.
    QTest::newRow("stored 45 selects none") << 45 << ""
                                            << "2:15";
}

void TestSettingsWindow::billingHint()
{
    QFETCH(int, stored);
    QFETCH(QString, selected);
    QFETCH(QString, rounded);
    m_preferences->stored.setValue(QStringLiteral("taktMinuten"), stored);
    QVERIFY(showWindow());
    QCOMPARE(text(QStringLiteral("taktHint")), QStringLiteral("Aufrundung pro Eintrag – z. B. 1:42 → ") + rounded);
    // All three segments are compared, so this also notices a second one that is checked by
    // mistake.
    for (const QString label : {"15 Min", "30 Min", "60 Min"})
        QCOMPARE(segment(QStringLiteral("takt"), label)->isChecked(), label == selected);
}

void TestSettingsWindow::widthHint_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("points");
    QTest::newRow("schmal") << "schmal"
                            << "Schmal" << 600;
    QTest::newRow("standard") << "standard"
                              << "Standard" << 720;
    QTest::newRow("breit") << "breit"
                           << "Breit" << 880;
}

void TestSettingsWindow::widthHint()
{
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    QFETCH(int, points);
    m_preferences->stored.setValue(QStringLiteral("panelBreite"), stored);
    QVERIFY(showWindow());
    QCOMPARE(text(QStringLiteral("widthHint")),
             QStringLiteral("Tagesliste und Suche, ") + QString::number(points) + QStringLiteral(" Punkte"));
    QVERIFY(segment(QStringLiteral("width"), selected)->isChecked());
}

void TestSettingsWindow::limitField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("stored"); // 0: nothing stored
    QTest::addColumn<QString>("shown");
    QTest::newRow("Return commits") << "45"
                                    << "return" << 45 << "45";
    QTest::newRow("Return restores a refused text") << "abc"
                                                    << "return" << 0 << "15";
    // An accepted number is normalised: +007 is stored as 7, and the field is rewritten to match.
    QTest::newRow("focus loss commits") << "+007"
                                        << "focus out" << 7 << "7";
    // 241 is a well-formed number and yet refused, so the field falls back to 15 and nothing is
    // stored. The limit's upper bound must therefore lie below 241.
    QTest::newRow("focus loss restores a refused text") << "241"
                                                        << "focus out" << 0 << "15";
    QTest::newRow("typing alone commits nothing") << "45"
                                                  << "" << 0 << "45";
}

void TestSettingsWindow::limitField()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QVERIFY(showWindow());
    // A widget gets keyboard focus only in an active window. Without this wait the hasFocus check
    // and the focus-loss rows could fail at random.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *field = find<QLineEdit>(QStringLiteral("idleLimit"));
    QCOMPARE(field->text(), QStringLiteral("15"));
    // The mask removes the vertical flags, which would otherwise take part in the comparison.
    QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    field->setFocus(Qt::MouseFocusReason);
    QVERIFY(field->hasFocus());
    // With the text selected, typing replaces it. Otherwise the digits would be added to the 15
    // already there, and 45 would not be what the field holds.
    field->selectAll();
    QTest::keyClicks(field, typed);
    // The model follows each keystroke as text, while the stored number changes only on Return or
    // focus loss. The row without either action checks that split.
    QCOMPARE(m_model->idleText(), typed);
    if (how == QLatin1String("return"))
        QTest::keyClick(field, Qt::Key_Return);
    else if (how == QLatin1String("focus out"))
        find<QAbstractButton>(QStringLiteral("shortcut"))->setFocus(Qt::TabFocusReason);
    // The fallback 0 stands for a missing key, so a row expecting 0 proves that nothing was
    // written, not even the default.
    QCOMPARE(m_preferences->stored.value(QStringLiteral("abwesenheitMinuten"), 0).toInt(), stored);
    QCOMPARE(field->text(), shown);
}

void TestSettingsWindow::recording()
{
    QVERIFY(showWindow());
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *field = find<QAbstractButton>(QStringLiteral("shortcut"));
    // Collects the caps afresh on each call. findChildren also returns hidden widgets, so caps
    // that were merely hidden while recording would still be listed and fail the comparison with
    // an empty list.
    const auto caps = [field] {
        QStringList labels;
        for (const KeyCap *cap : field->findChildren<KeyCap *>())
            labels << cap->label();
        return labels;
    };
    const auto borderIs = [field](const QColor &color) {
        const QImage image = field->grab().toImage();
        // Samples the middle of the top pixel row, where the border runs straight and rounded
        // corners don't reach. The image's own width is used because a grab on a high-density
        // screen has more pixels than the widget has points.
        return image.pixelColor(image.width() / 2, 0) == color;
    };
    QCOMPARE(caps(), (QStringList{"Strg", "⇧", "T"}));
    QCOMPARE(text(QStringLiteral("shortcutHint")), QStringLiteral("Klicken und neue Kombination drücken"));

    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(m_model->recording());
    // Exactly one entry, and it is empty: the old shortcut is released as soon as recording
    // starts, so that pressing it can be recorded.
    QCOMPARE(m_rebinds, (QList<std::optional<HotKeyCombo>>{std::nullopt}));
    QCOMPARE(caps(), QStringList());
    QCOMPARE(find<PaletteLabel>(QStringLiteral("recordingPrompt"))->text(), QStringLiteral("Kombination drücken …"));
    QCOMPARE(text(QStringLiteral("shortcutHint")), QStringLiteral("esc bricht ab · mindestens Strg, Alt oder Super"));
    QVERIFY(borderIs(Palette::accent()));

    // The key goes to the window and not to the field, so cancelling must work from there too.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(!m_model->recording());
    QCOMPARE(caps(), (QStringList{"Strg", "⇧", "T"}));
    QVERIFY(!m_window->findChild<PaletteLabel *>(QStringLiteral("recordingPrompt")));
    QCOMPARE(text(QStringLiteral("shortcutHint")), QStringLiteral("Klicken und neue Kombination drücken"));
    QVERIFY(!borderIs(Palette::accent()));
    // Cancelling adds exactly one more entry, which brings the previous combination back. Without
    // it the shortcut would stay released.
    QCOMPARE(m_rebinds.size(), 2);
    QCOMPARE(m_rebinds.last(), HotKeyCombo::defaultCombo());
}

void TestSettingsWindow::hidingCancelsTheRecording()
{
    QVERIFY(showWindow());
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("shortcut")), Qt::LeftButton);
    QVERIFY(m_model->recording());
    QVERIFY(m_window->close());
    // Closing has to end the recording as Escape does; otherwise the shortcut would stay released
    // with no window left to finish in.
    QVERIFY(!m_model->recording());
    QCOMPARE(m_rebinds.last(), HotKeyCombo::defaultCombo());
    // An abandoned recording writes nothing, so the default stays a default and is not stored as a
    // choice.
    QVERIFY(!m_preferences->stored.contains(QStringLiteral("hotkeyCode")));
}

// A settings file with a key name of 50 MB, as no key has: the settings show and keep control-shift-T.
void TestSettingsWindow::hugeStoredKeyName()
{
    const QString path = m_preferences->path;
    // The file is written directly, before anything was saved through the settings, so its folder
    // may not exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        // The inner block closes the file, which flushes it to disk before sync() reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nhotkeyCode=40\nhotkeyModifier=2304\nhotkeyTaste=" + QByteArray(50 * 1024 * 1024, 'K') +
                   "\n");
    }
    // Makes the settings object pick up the file that was written behind its back; showWindow then
    // builds the model from those values.
    m_preferences->stored.sync();
    QVERIFY(showWindow());
    QCOMPARE(m_model->hotKey(), HotKeyCombo::defaultCombo());
    QStringList caps;
    for (const KeyCap *cap : find<QAbstractButton>(QStringLiteral("shortcut"))->findChildren<KeyCap *>())
        caps << cap->label();
    QCOMPARE(caps, (QStringList{"Strg", "⇧", "T"}));
    // The 57 bytes are the text around the key name: 10 for the section line, 14 and 20 for the
    // two number lines, 12 for the last key with its equals sign, and 1 for the final line break.
    // An unchanged size shows that the refused entry wasn't rewritten or removed.
    QCOMPARE(QFileInfo(path).size(), 50 * 1024 * 1024 + 57);
    m_preferences->stored.clear();
    // Puts the emptied settings on disk now, so the next test doesn't begin by reading 50 MB from
    // the shared folder.
    m_preferences->stored.sync();
}

void TestSettingsWindow::reminderSwitch_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("note");
    QTest::newRow("granted") << true << "Fragt nach jeder Stunde am Stück: richtiges Projekt?";
    QTest::newRow("refused flips back with the warning")
        << false << "Mitteilungen sind nicht verfügbar: Die Arbeitsumgebung bietet keinen Benachrichtigungsdienst.";
}

void TestSettingsWindow::reminderSwitch()
{
    QFETCH(bool, granted);
    QFETCH(QString, note);
    QVERIFY(showWindow());
    // Created after the window is shown, so it counts only the request caused by the click.
    QSignalSpy requests(m_model.get(), &SettingsModel::notificationPermissionRequested);
    auto *toggle = find<ToggleSwitch>(QStringLiteral("reminder"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(requests.count(), 1);
    QVERIFY(!toggle->isChecked()); // off until the answer arrives

    // Plays the part of the notification service's answer. The switch goes on only if permission
    // is granted; a refusal leaves it off and puts the warning in the hint.
    m_model->applyNotificationPermission(granted);
    QCOMPARE(toggle->isChecked(), granted);
    const PaletteLabel *hint = find<PaletteLabel>(QStringLiteral("reminderHint"));
    QCOMPARE(hint->text(), note);
    QCOMPARE(hint->palette().color(QPalette::WindowText), granted ? Palette::secondaryText() : Palette::warning());

    // Switching off clears the warning.
    if (granted)
        return;
    // The switch is already off after the refusal, yet this call must still clear the warning. A
    // setter that returns early on an unchanged value would break this.
    m_model->setReminder(false);
    QCOMPARE(hint->palette().color(QPalette::WindowText), Palette::secondaryText());
}

void TestSettingsWindow::failedLaunchAtLogin()
{
    // Set before the click, so the first attempt to switch on fails. The hint must then show this
    // text word for word.
    m_loginItem.failure = QStringLiteral("Autostart-Eintrag konnte nicht geschrieben werden");
    QVERIFY(showWindow());
    auto *toggle = find<ToggleSwitch>(QStringLiteral("launchAtLogin"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    const PaletteLabel *hint = find<PaletteLabel>(QStringLiteral("launchAtLoginHint"));
    QCOMPARE(hint->text(), *m_loginItem.failure);
    QCOMPARE(hint->palette().color(QPalette::WindowText), Palette::warning());

    // The same window is tried again without the failure: the switch must stay usable after an
    // error, and success must bring the normal hint back.
    m_loginItem.failure.reset();
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QCOMPARE(hint->text(), QStringLiteral("Startet Zeitfalter nach der Anmeldung"));
}

void TestSettingsWindow::clicksReachTheModel_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("taktCalls");
    QTest::addColumn<int>("sortCalls");
    QTest::newRow("increment") << "takt"
                               << "60 Min"
                               << "taktMinuten" << QVariant(60) << 1 << 0;
    // The rows named unchanged still expect a stored value and one signal: a click counts as a
    // choice even if it picks what already applies.
    QTest::newRow("increment unchanged") << "takt"
                                         << "30 Min"
                                         << "taktMinuten" << QVariant(30) << 1 << 0;
    QTest::newRow("order") << "sort"
                           << "Kunde"
                           << "sortierung" << QVariant("kunde") << 0 << 1;
    QTest::newRow("order unchanged") << "sort"
                                     << "Angelegt"
                                     << "sortierung" << QVariant("angelegt") << 0 << 1;
    // A width click is expected to leave both counters at 0, since they watch only the increment
    // and the sort order.
    QTest::newRow("width") << "width"
                           << "Schmal"
                           << "panelBreite" << QVariant("schmal") << 0 << 0;
}

void TestSettingsWindow::clicksReachTheModel()
{
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, taktCalls);
    QFETCH(int, sortCalls);
    QVERIFY(showWindow());
    QAbstractButton *button = segment(control, label);
    // The clear edge of a segment takes the click too.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
    // Compared as text, because a number read back from a settings file can come as a string: 60
    // and "60" must count as equal.
    QCOMPARE(m_preferences->stored.value(key).toString(), stored.toString());
    QCOMPARE(m_taktCalls, taktCalls);
    QCOMPARE(m_sortCalls, sortCalls);
    QVERIFY(button->isChecked());

    // The answer is set after the model was built, so the model has to ask this very dialog object
    // at the time of the click.
    m_dialog.answer = QStringLiteral("/srv/projekte");
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("chooseFolder")), Qt::LeftButton);
    QCOMPARE(m_dialog.asked, 1);
    QCOMPARE(find<QLabel>(QStringLiteral("folderPath"))->text(), QStringLiteral("/srv/projekte"));
}

void TestSettingsWindow::followsTheAppearance_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestSettingsWindow::followsTheAppearance()
{
    QFETCH(bool, dark);
    // Starts in the opposite appearance so that the switch happens while the window is open. A
    // window that picks its colours just once, when it is built, would fail here.
    useAppearance(!dark);
    QVERIFY(showWindow());
    useAppearance(dark);
    const QImage image = m_window->grab().toImage();
    // A point just inside the corner shows plain background, free of any control. The expected
    // colour is looked up after the switch, so it belongs to the new appearance.
    QCOMPARE(image.pixelColor(2, 2), Palette::panelBackground());
    QCOMPARE(find<PaletteLabel>(QStringLiteral("sortHint"))->palette().color(QPalette::WindowText),
             Palette::secondaryText());
}

// Supplies main(). The generated moc file is included after it because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"

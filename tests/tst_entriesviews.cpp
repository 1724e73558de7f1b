// The entries window's views offscreen: texts of the list, footer and cards, the window's frame, focus, clicks
// and the dim, with a fixed clock and settings of their own.
#include "appearanceswitch.h"
#include "entriesfixture.h"

#include "entries/dayheader.h"
#include "entries/entriesscreen.h"
#include "entries/entrieswindowcontroller.h"
#include "entries/entrydeletecard.h"
#include "entries/entryeditcard.h"
#include "entries/entryrow.h"
#include "entries/segmentbutton.h"
#include "platform/appearance.h"
#include "platform/keyglyphs.h"
#include "store/preferences.h"
#include "ui/dialogbutton.h"
#include "ui/fieldbox.h"
#include "ui/keycap.h"
#include "ui/keyhint.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/taskformbinding.h"
#include "ui/tasktimefield.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QMap>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Whether the row is drawn with `fill` at its right end, beside its content and inside its frame; drawn alone,
// over nothing, so the fill's own alpha shows.
bool drawnFillIs(QWidget *row, const QColor &fill)
{
    // Starts fully transparent, and DrawChildren without DrawWindowBackground keeps the widget
    // background out of the picture, so the sampled pixel holds only what the row paints itself.
    QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Five pixels in from the right edge at half height: past the content, yet inside the frame,
    // so neither text nor the border colours the sample.
    const QColor drawn = image.pixelColor(row->width() - 5, row->height() / 2);
    // Premultiplied pixels of a faint fill keep its colour only roughly.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    // Alpha is compared too. An opaque colour that merely looks like the faint fill over the
    // window would pass on red, green and blue alone.
    return near(drawn.red(), fill.red()) && near(drawn.green(), fill.green()) && near(drawn.blue(), fill.blue()) &&
           near(drawn.alpha(), fill.alpha());
}

// The entries window over a fixture, with settings in its own file.
struct WindowFixture : EntriesFixture
{
    // Null until start(). As a member of the derived struct it is destroyed before the base's
    // model and settings, which it was built from.
    std::unique_ptr<EntriesWindowController> controller;
    // Looked up once, at the first show(). Tests that open further controllers on the same model
    // can still reach the first window through it, and the QPointer turns null if the window is
    // destroyed.
    QPointer<QWidget> m_window;

    explicit WindowFixture(Instant now = local(u"2025-03-12 10:00:00"_s)) : EntriesFixture(now) {}

    // Tests put their tasks, lines and billing increment into the fixture before calling this. The
    // model has to be open before the controller is made, because the controller is constructed
    // from it. No window exists yet; that takes show().
    void start()
    {
        openModel();
        controller = std::make_unique<EntriesWindowController>(*model, preferences.settings);
    }

    // The window the fixture's controller showed.
    QWidget *window() const { return m_window; }

    // Returns whether the window became active, which the focus checks depend on, so callers wrap
    // it in QVERIFY. Calling it again shows the same window once more and does not repeat the
    // lookup.
    bool show()
    {
        controller->show();
        if (!m_window)
            m_window = shownEntriesWindow();
        settle(80);
        return QTest::qWaitForWindowActive(window());
    }

    // Runs the events already pending, optionally waits, then runs what those events posted in
    // turn. With 0 it only drains the queue; tests that open the edit card or resize the window
    // mostly pass some milliseconds.
    void settle(int ms = 0)
    {
        QCoreApplication::processEvents();
        if (ms > 0)
            QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    // Looks a widget up by its object name anywhere below the window and gives null when there is
    // none. It needs show() to have run.
    template <class T> T *find(const QString &name) const { return window()->findChild<T *>(name); }

    // For labels that must exist: the result of find() is used without a null check.
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }

    // The placed widgets of a kind, top to bottom.
    template <class T> QList<T *> placed() const
    {
        // isVisibleTo() leaves out widgets that exist but are hidden, so the result is what the
        // list currently places. The order compares y within each widget's own parent, so it is
        // meaningful for siblings stacked vertically; for widgets side by side with equal y it is
        // unspecified.
        QList<T *> out;
        for (T *w : window()->findChildren<T *>()) {
            if (w->isVisibleTo(window()))
                out << w;
        }
        std::sort(out.begin(), out.end(), [](T *a, T *b) { return a->y() < b->y(); });
        return out;
    }

    // The text of one named label from each placed day header, top to bottom, so a single QCOMPARE
    // checks the texts, their order and the number of days together.
    QStringList labels(const QString &name) const
    {
        QStringList out;
        for (DayHeader *header : placed<DayHeader>())
            out << header->findChild<QLabel *>(name)->text();
        return out;
    }
};

// Whether the label's text is crossed by a line as the window draws it: one row of pixels in the label's text
// colour along nearly the whole width of the text. Digits and colons alone leave gaps in every row.
bool drawnStruckThrough(QWidget *window, const QLabel *label)
{
    // Reads the pixels of the whole window instead of the label's font, so a line that is set but
    // clipped, covered or not painted counts as missing. Label coordinates serve directly as image
    // coordinates, which fits a device pixel ratio of 1.
    const QImage image = window->grab().toImage();
    const QPoint origin = label->mapTo(window, QPoint());
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    const QColor text = label->palette().color(QPalette::WindowText);
    // The tolerance of 48 per channel accepts antialiased pixels close to the text colour and
    // rejects the background.
    const auto inked = [&](QPoint at) {
        const QColor pixel = image.pixelColor(at);
        return qAbs(pixel.red() - text.red()) < 48 && qAbs(pixel.green() - text.green()) < 48 &&
               qAbs(pixel.blue() - text.blue()) < 48;
    };
    for (int y = 0; y < label->height(); ++y) {
        int count = 0;
        for (int x = 0; x < textWidth; ++x)
            count += inked(origin + QPoint(x, y)) ? 1 : 0;
        // Nine tenths of the text's width must be inked in one row: a text 20 pixels wide needs
        // 18. The label must not be empty, since a width of 0 would meet the condition at the
        // first row.
        if (count >= textWidth * 9 / 10)
            return true;
    }
    return false;
}

// Without a point the click goes to the centre. QPoint(0, 0) counts as null and therefore means
// the centre as well, not the top left corner.
void click(QWidget *widget, QPoint at = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

} // namespace

// QtTest runs the private slots in the order they are declared and calls a test once per row of
// the slot named like it with _data. Every test builds its own WindowFixture, so no lines, filter
// or window carry over from one to the next.
class TestEntriesViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and each data row, also after a failure. It
    // undoes the appearance keyCapsAndPalette() sets, even when that test stops halfway.
    void cleanup() { useAppearance(std::nullopt); }

    void dayLabelsAgainstTheCurrentDate();
    void dayTotals();
    void footerCount_data();
    void footerCount();
    void footerShowsTotalsWhole_data();
    void footerShowsTotalsWhole();
    void footerLaidOutWithTheKey();
    void emptyTexts_data();
    void emptyTexts();
    void rowTexts_data();
    void rowTexts();
    void comparison_data();
    void comparison();
    void changedAgreesWithTheSave_data();
    void changedAgreesWithTheSave();
    void strikeOutIsDrawn_data();
    void strikeOutIsDrawn();
    void editCardFollowsTheTypedTime();
    void deleteMessage_data();
    void deleteMessage();
    void deleteCardTexts();
    void windowSizesAndFrame();
    void restoredFrame();
    void frameWherePositionsAreUnknown_data();
    void frameWherePositionsAreUnknown();
    void showFocusesSearchAndClosesCard();
    void editCardFocusesTime();
    void keysGoToTheModelFirst();
    void closingKeepsFilterAndRemovesKeys();
    void clicksAndDoubleClicks();
    void dimLeavesCard();
    void cardsFitTheWindow_data();
    void cardsFitTheWindow();
    void cardButtons();
    void cardsKeepTheFocus_data();
    void cardsKeepTheFocus();
    void filterStaysUnderTheCard();
    void failedDeleteIsSaid();
    void quickRangeButtons();
    void scrollRule();
    void rowsAndHeadersTile();
    void keyCapsAndPalette();
};

void TestEntriesViews::dayLabelsAgainstTheCurrentDate()
{
    // The fixture's clock stands at 12 March 2025. The day in March shows no year, the one from
    // December 2024 does, and the newer day comes first although its line was added second.
    WindowFixture f;
    f.line(f.task(1), u"2024-12-27"_s, 600);
    f.line(f.task(2), u"2025-03-03"_s, 600);
    f.start();
    QVERIFY(f.show());
    QCOMPARE(f.labels(u"dayLabel"_s), (QStringList{u"MO 03.03."_s, u"FR 27.12.2024"_s}));
}

void TestEntriesViews::dayTotals()
{
    WindowFixture f;
    // Worked time is summed in seconds before it is shown: 59 + 1 + 0 = 60 s gives 0:01, although
    // each line alone would show 0:00. Billed time is rounded up per line to the 15 minutes set
    // here: 0:15 + 0:15 + 0:00 = 0:30. Rounding the day's sum would give only 0:15.
    f.setTaktMinuten(15);
    f.line(f.task(1), u"2025-03-10"_s, 59);
    f.line(f.task(2), u"2025-03-10"_s, 1);
    f.line(f.task(3), u"2025-03-10"_s, 0);
    f.start();
    QVERIFY(f.show());
    QCOMPARE(f.labels(u"dayTotals"_s), QStringList{u"Ist 0:01 \u00B7 Abrechnung 0:30"_s});
}

void TestEntriesViews::footerCount_data()
{
    QTest::addColumn<QList<qint64>>("seconds");
    QTest::addColumn<QString>("count");
    // No increment is set in this test, and the rows expect the default of 30 minutes. In "three"
    // the worked time is 3600 + 2700 + 1200 = 7500 s, or 2:05, and the billed time is 1:00 + 1:00
    // + 0:30 = 2:30. The row with one line checks the singular.
    QTest::newRow("none") << QList<qint64>{} << u"0 Einträge \u00B7 Ist 0:00 \u00B7 Abrechnung 0:00"_s;
    QTest::newRow("one") << QList<qint64>{3600} << u"1 Eintrag \u00B7 Ist 1:00 \u00B7 Abrechnung 1:00"_s;
    QTest::newRow("three") << QList<qint64>{3600, 2700, 1200} << u"3 Einträge \u00B7 Ist 2:05 \u00B7 Abrechnung 2:30"_s;
}

void TestEntriesViews::footerCount()
{
    QFETCH(QList<qint64>, seconds);
    QFETCH(QString, count);
    WindowFixture f;
    // Every line gets a task of its own on the same day, so the count is one of lines, not of
    // days.
    for (qsizetype i = 0; i < seconds.size(); ++i)
        f.line(f.task(int(i) + 1), u"2025-03-11"_s, seconds[i]);
    f.start();
    QVERIFY(f.show());
    QCOMPARE(f.text(u"count"_s), count);
}

void TestEntriesViews::footerShowsTotalsWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("minimum width 680") << 680;
    QTest::newRow("default width 760") << 760;
    QTest::newRow("wide 1000") << 1000;
}

// Four-digit totals stay whole at every width; the key hints give way, never cut, and the count goes below
// them when both do not fit on one line.
void TestEntriesViews::footerShowsTotalsWhole()
{
    QFETCH(int, width);
    WindowFixture f;
    for (int i = 1; i <= 10; ++i)
        f.line(f.task(i), u"2025-03-0"_s + QString::number(i % 9 + 1), 444000);
    f.start();
    QVERIFY(f.show());
    f.window()->resize(width, 560);
    f.settle(50);
    // The long footer must not force the window wider than asked, or the checks below would run at
    // another width than the row names.
    QCOMPARE(f.window()->width(), width);
    auto *count = f.find<QLabel>(u"count"_s);
    QCOMPARE(count->text(), u"10 Einträge \u00B7 Ist 1233:20 \u00B7 Abrechnung 1235:00"_s);

    QWidget *footer = f.find<QWidget>(u"footer"_s);
    // The footer's area without its margins, 18 at the sides and 10 above and below. The count and
    // all hints must lie inside it.
    const QRect inside = footer->rect().marginsRemoved(QMargins(18, 10, 18, 10));
    const QRect countAt(count->mapTo(footer, QPoint()), count->size());
    QVERIFY(inside.contains(countAt));
    // Exactly the width the label asks for: a narrower one would mean that the layout cut the
    // text.
    QCOMPARE(count->width(), count->sizeHint().width());
    // Each hint is compared with the ones collected before it, so every pair is checked once for
    // overlap.
    QList<QRect> hints;
    for (KeyHint *hint : footer->findChildren<KeyHint *>()) {
        const QRect at(hint->mapTo(footer, QPoint()), hint->size());
        QVERIFY2(inside.contains(at), qPrintable(hint->findChild<PaletteLabel *>()->text()));
        QCOMPARE(hint->width(), hint->sizeHint().width());
        QVERIFY2(!at.intersects(countAt), qPrintable(hint->findChild<PaletteLabel *>()->text()));
        for (const QRect &other : std::as_const(hints))
            QVERIFY2(!other.intersects(at), qPrintable(hint->findChild<PaletteLabel *>()->text()));
        hints << at;
    }
    // Guards the loop above, which would pass without checking anything if no hints were found.
    QCOMPARE(hints.size(), 4);

    // As drawn: the count's last glyph is inked where the whole text ends.
    const QImage image = f.window()->grab().toImage();
    const QPoint origin = count->mapTo(f.window(), QPoint());
    const int textEnd = origin.x() + count->fontMetrics().horizontalAdvance(count->text());
    const QColor text = count->palette().color(QPalette::WindowText);
    int lastInked = -1;
    // Scans from the count's left edge to the right edge of the window and keeps the last column
    // holding a pixel about as dark or light as the text. A clipped text ends too early; anything
    // similar drawn to its right ends too late.
    for (int x = origin.x(); x < image.width(); ++x) {
        for (int y = origin.y(); y < origin.y() + count->height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.lightness() - text.lightness()) < 60)
                lastInked = x;
        }
    }
    // Up to four pixels may be missing at the end, because the last glyph need not ink its full
    // advance width.
    QVERIFY2(lastInked >= textEnd - 4 && lastInked <= textEnd, qPrintable(QString::number(lastInked)));
}

// A key whose count moves the totals onto a line of their own lays the footer and the list out before the
// window paints, not in a later turn that would paint it a second time.
void TestEntriesViews::footerLaidOutWithTheKey()
{
    WindowFixture f;
    // One line for the customer "Kurz" against eleven for "Lang", so that changing the search
    // switches between a very short and a very long count. 359999000 s are 99999:43 per line, and
    // the eleven together come to 3959989000 s, more than a signed 32-bit number holds.
    f.line(f.task(1), u"2025-03-11"_s, 60, texte(u"Kurz"_s, QString(), u"Eins"_s));
    for (int i = 2; i <= 12; ++i)
        f.line(f.task(i), u"2025-03-0"_s + QString::number(i % 9 + 1), 359999000,
               texte(u"Lang"_s, QString(), u"Zwei"_s));
    f.start();
    QVERIFY(f.show());
    auto *search = f.find<QLineEdit>(u"search"_s);
    auto *count = f.find<QLabel>(u"count"_s);
    QWidget *footer = f.find<QWidget>(u"footer"_s);
    QWidget *list = f.find<QWidget>(u"entryList"_s);
    // A width where the short count fits beside the key hints and the long one does not, in any font.
    f.window()->resize(1200, 560);
    // Measured with the window wide at 1200, once per query, since the width of the count depends
    // on the installed font.
    QMap<QString, int> widths;
    for (const QString &query : {u"kurz"_s, u"lang"_s}) {
        search->setText(query);
        f.settle(50);
        widths[query] = count->sizeHint().width();
    }
    const int hints = f.find<QWidget>(u"hints"_s)->sizeHint().width();
    // 36 is the footer's two side margins of 18. Taking the mean of the two count widths leaves
    // the short count half their difference to spare and makes the long one miss by the same half,
    // so the footer has to change its number of lines between the queries.
    f.window()->resize(36 + hints + 6 + (widths[u"kurz"_s] + widths[u"lang"_s]) / 2, 560);
    f.settle(50);
    // The measuring loop ended with "lang", so starting with "kurz" makes every step a real
    // change, once from two lines to one, then back, then again.
    for (const QString &query : {u"kurz"_s, u"lang"_s, u"kurz"_s}) {
        const int before = footer->height();
        search->setText(query);
        // Read straight after setText(), before any event is processed. If the layout came in a
        // later turn, these rectangles would still be the old ones and differ from those after
        // settle().
        const QRect footerAtKey = footer->geometry(), listAtKey = list->geometry();
        f.settle(50);
        QCOMPARE(footerAtKey, footer->geometry());
        QCOMPARE(listAtKey, list->geometry());
        // Without a change in height the two comparisons above would hold even if nothing had been
        // laid out again.
        QVERIFY2(footer->height() != before, qPrintable(query));
    }
}

void TestEntriesViews::emptyTexts_data()
{
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<bool>("fromFlagged");
    // An empty text in the fourth column means that the label must be hidden. Blanks alone do not
    // count as a search, so they keep the message for an empty store, and an unreadable day flags
    // its field without changing that message.
    QTest::newRow("nothing recorded") << false << QString() << QString() << u"Noch keine Zeiteinträge"_s << false;
    QTest::newRow("blanks only") << false << u"   "_s << QString() << u"Noch keine Zeiteinträge"_s << false;
    QTest::newRow("unreadable day") << false << QString() << u"32.1."_s << u"Noch keine Zeiteinträge"_s << true;
    QTest::newRow("nothing found") << true << u"xyz"_s << QString() << u"Keine Einträge gefunden"_s << false;
    QTest::newRow("empty range") << true << QString() << u"1.1.2020"_s << QString() << false;
}

void TestEntriesViews::emptyTexts()
{
    QFETCH(bool, withLine);
    QFETCH(QString, search);
    QFETCH(QString, from);
    QFETCH(QString, empty);
    QFETCH(bool, fromFlagged);
    WindowFixture f;
    if (withLine)
        f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    // Typed as keys, not set as text, so the input takes the same way as a user's. An empty string
    // sends no keys and leaves the field untouched.
    QTest::keyClicks(f.find<QLineEdit>(u"search"_s), search);
    QTest::keyClicks(f.find<QLineEdit>(u"from"_s), from);
    f.settle();
    auto *emptyText = f.find<QLabel>(u"emptyText"_s);
    QCOMPARE(emptyText->isVisibleTo(f.window()), !empty.isEmpty());
    if (!empty.isEmpty())
        QCOMPARE(emptyText->text(), empty);
    // The border belongs to the FieldBox around the line edit, so the flag is read from the parent
    // widget.
    auto *fromBox = qobject_cast<FieldBox *>(f.find<QLineEdit>(u"from"_s)->parentWidget());
    QCOMPARE(fromBox->borderColor(), fromFlagged ? Palette::warning() : Palette::fieldBorder());
}

void TestEntriesViews::rowTexts_data()
{
    QTest::addColumn<Texte>("texte");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("detail");
    // The main text is the project when there is one, otherwise the task. The task moves to the
    // detail line only when the project already takes the main one. Without a customer the title
    // reads "Freie Zeile", and the number is added to the title only if it is set.
    QTest::newRow("project and task") << texte(u"Huber"_s, u"Umbau"_s, u"Statik"_s, u"P00000001"_s)
                                      << u"Huber \u00B7 P00000001"_s << u"Umbau"_s << u"Statik"_s;
    QTest::newRow("task only") << texte(u"Huber"_s, QString(), u"Statik"_s) << u"Huber"_s << u"Statik"_s << QString();
    QTest::newRow("project only") << texte(u"Huber"_s, u"Umbau"_s) << u"Huber"_s << u"Umbau"_s << QString();
    QTest::newRow("free line") << texte(QString(), QString(), u"Mails"_s) << u"Freie Zeile"_s << u"Mails"_s
                               << QString();
}

void TestEntriesViews::rowTexts()
{
    QFETCH(Texte, texte);
    QFETCH(QString, title);
    QFETCH(QString, main);
    QFETCH(QString, detail);
    WindowFixture f;
    // With 15 minutes as the increment, 59 s tell the two roundings apart: worked time is cut to
    // whole minutes, 0:00, while billed time is rounded up, 0:15.
    f.setTaktMinuten(15);
    f.addTask(u"T"_s, texte, 1);
    f.line(u"T"_s, u"2025-03-11"_s, 59);
    f.start();
    QVERIFY(f.show());
    const QList<EntryRow *> rows = f.placed<EntryRow>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->findChild<QLabel *>(u"title"_s)->text(), title);
    QCOMPARE(rows[0]->findChild<QLabel *>(u"main"_s)->text(), main);
    auto *detailLabel = rows[0]->findChild<QLabel *>(u"detail"_s);
    // A row without a detail must hide the label, not just leave it empty, so the text is compared
    // only when one is expected.
    QCOMPARE(detailLabel->isVisibleTo(rows[0]), !detail.isEmpty());
    if (!detail.isEmpty())
        QCOMPARE(detailLabel->text(), detail);
    QCOMPARE(rows[0]->findChild<QLabel *>(u"worked"_s)->text(), u"0:00"_s);
    QCOMPARE(rows[0]->findChild<QLabel *>(u"billed"_s)->text(), u"0:15"_s);
    QCOMPARE(rows[0]->findChild<QAbstractButton *>(u"pencil"_s)->accessibleName(), u"Bearbeiten"_s);
}

void TestEntriesViews::comparison_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("takt");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("struck");
    QTest::addColumn<QString>("billedBefore");
    QTest::addColumn<QString>("billedAfter");
    // 901 s are shown as 0:15 but are one second past it, so they bill as 0:30. The billed time on
    // the other side follows the typed whole minutes: 0:15 is 900 s and bills as 0:15. Typing the
    // time already shown is no change and strikes nothing through.
    QTest::newRow("901 s unchanged") << qint64(901) << u"0:15"_s << 15 << u"0:15"_s << false << u"0:30"_s << u"0:15"_s;
    QTest::newRow("901 s to 0:45") << qint64(901) << u"0:45"_s << 15 << u"0:15"_s << true << u"0:30"_s << u"0:45"_s;
    // What cannot be read as a time gives a dash for the billed time and leaves "Bisher" unstruck.
    // A typed 0:00 is a valid time and does count as a change.
    QTest::newRow("not a time") << qint64(901) << u"abc"_s << 15 << u"0:15"_s << false << u"0:30"_s << u"–"_s;
    QTest::newRow("empty time") << qint64(901) << QString() << 15 << u"0:15"_s << false << u"0:30"_s << u"–"_s;
    QTest::newRow("zero typed") << qint64(901) << u"0:00"_s << 15 << u"0:15"_s << true << u"0:30"_s << u"0:00"_s;
    QTest::newRow("hour increment") << qint64(3660) << u"1:01"_s << 60 << u"1:01"_s << false << u"2:00"_s << u"2:00"_s;
}

void TestEntriesViews::comparison()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, typed);
    QFETCH(int, takt);
    QFETCH(QString, before);
    QFETCH(bool, struck);
    QFETCH(QString, billedBefore);
    QFETCH(QString, billedAfter);
    WindowFixture f;
    f.setTaktMinuten(takt);
    f.line(f.task(1), u"2025-03-11"_s, seconds);
    f.start();
    QVERIFY(f.show());
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    QVERIFY(card);
    QLineEdit *time = card->findChild<TaskTimeField *>()->input();
    // With everything selected the first key replaces the old time; otherwise the text would be
    // added to it.
    time->selectAll();
    QTest::keyClicks(time, typed);
    // keyClicks() with an empty string does nothing, so the selected text has to be removed by a
    // key of its own.
    if (typed.isEmpty())
        QTest::keyClick(time, Qt::Key_Backspace);
    f.settle();
    // Shows that the keys reached the model's form, so the labels checked below are compared for
    // the intended input.
    QCOMPARE(f.model->form().time, typed);
    QCOMPARE(card->findChild<QLabel *>(u"before"_s)->text(), before);
    QCOMPARE(card->findChild<QLabel *>(u"before"_s)->font().strikeOut(), struck);
    QCOMPARE(card->findChild<QLabel *>(u"billedBefore"_s)->text(), billedBefore);
    QCOMPARE(card->findChild<QLabel *>(u"billedAfter"_s)->text(), billedAfter);
}

void TestEntriesViews::changedAgreesWithTheSave_data()
{
    QTest::addColumn<qint64>("lineSeconds"); // negative: a correction below zero
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("edit"); // "": left as the card showed it; "step": +15 minutes; else typed
    QTest::addColumn<bool>("struck");
    QTest::addColumn<QString>("billedAfter");
    QTest::addColumn<qint64>("savedSeconds"); // the line's seconds right after saving
    // A line left alone keeps its exact seconds, even below zero. One step adds 15 minutes to the
    // real value, not to a displayed zero: -360 + 900 = 540 s.
    QTest::newRow("untouched negative line") << qint64(-360) << false << "" << false << u"0:00"_s << qint64(-360);
    QTest::newRow("negative line typed 0:06") << qint64(-360) << false << "0:06" << true << u"0:30"_s << qint64(360);
    QTest::newRow("negative line stepped") << qint64(-360) << false << "step" << true << u"0:30"_s << qint64(540);
    // The line starts at 3600 s and runs on for 90 s while the card is open, which makes 3690 s,
    // or 1:01. Untouched, the form still holds 1:00 and bills 1:00, yet saving must not set the
    // line back.
    QTest::newRow("running line after a minute") << qint64(3600) << true << "" << false << u"1:00"_s << qint64(3690);
    QTest::newRow("running line typed its minute now")
        << qint64(3600) << true << "1:01" << false << u"1:30"_s << qint64(3690);
    // 2:00 differs from the running 1:01 and therefore corrects the line to 7200 s, while typing
    // 1:01 in the row before matches the present minute and keeps all 3690 s.
    QTest::newRow("running line typed 2:00") << qint64(3600) << true << "2:00" << true << u"2:00"_s << qint64(7200);
    QTest::newRow("closed line typed its own time")
        << qint64(901) << false << "0:15" << false << u"0:30"_s << qint64(901);
    // From the shown 0:15 one step leads to 0:30, so exactly 1800 s are saved and the odd second
    // of 901 is gone.
    QTest::newRow("closed line stepped") << qint64(901) << false << "step" << true << u"0:30"_s << qint64(1800);
}

// The card strikes "Bisher" through exactly when saving corrects the line's time, as drawn on the screen.
void TestEntriesViews::changedAgreesWithTheSave()
{
    QFETCH(qint64, lineSeconds);
    QFETCH(bool, running);
    QFETCH(QString, edit);
    QFETCH(bool, struck);
    QFETCH(QString, billedAfter);
    QFETCH(qint64, savedSeconds);
    WindowFixture f;
    // A running line is an entry without an end that began lineSeconds before the fixture's clock.
    // It grows only as the test moves that clock, so the expected seconds are exact.
    if (running)
        f.addEntry(f.task(1), f.clock - std::chrono::seconds(lineSeconds), std::nullopt);
    else
        f.line(f.task(1), u"2025-03-11"_s, lineSeconds);
    f.start();
    QVERIFY(f.show());
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    // Time passes after the card has opened. The form then holds the time from opening while the
    // line has moved on, which is the difference these rows are about.
    if (running) {
        f.advance(std::chrono::seconds(90));
        f.settle();
    }
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    QLineEdit *time = card->findChild<TaskTimeField *>()->input();
    if (edit == u"step") {
        // The Up key in the time field steps it by 15 minutes.
        QTest::keyClick(time, Qt::Key_Up);
    } else if (!edit.isEmpty()) {
        time->selectAll();
        QTest::keyClicks(time, edit);
    }
    f.settle();
    auto *before = card->findChild<QLabel *>(u"before"_s);
    // The font setting and the drawn pixels are checked separately, since a font can carry the
    // strike-out without the line becoming visible.
    QCOMPARE(before->font().strikeOut(), struck);
    QCOMPARE(drawnStruckThrough(f.window(), before), struck);
    QCOMPARE(card->findChild<QLabel *>(u"billedAfter"_s)->text(), billedAfter);

    // Saved only after the card has been checked, so that what the card announced can be held
    // against what the store then contains.
    f.model->saveForm();
    // Returning to the list is the sign that the save was accepted; a rejected form would leave
    // the card open.
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    QCOMPARE(f.model->rows()[0].seconds(f.store->now()), savedSeconds);
}

void TestEntriesViews::strikeOutIsDrawn_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("struck");
    // The line has 901 s, shown as 0:15. Typing 0:15 is therefore the unchanged case, at the
    // default width as well as at the minimum width.
    QTest::newRow("760 wide, changed") << 760 << u"2:00"_s << true;
    QTest::newRow("760 wide, unchanged") << 760 << u"0:15"_s << false;
    QTest::newRow("680 wide, changed") << 680 << u"0:45"_s << true;
    QTest::newRow("680 wide, unchanged") << 680 << u"0:15"_s << false;
}

void TestEntriesViews::strikeOutIsDrawn()
{
    QFETCH(int, width);
    QFETCH(QString, typed);
    QFETCH(bool, struck);
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 901);
    f.start();
    QVERIFY(f.show());
    // Resized before the card opens, so that the card is laid out for this width from the start.
    f.window()->resize(width, 560);
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    QLineEdit *time = card->findChild<TaskTimeField *>()->input();
    time->selectAll();
    QTest::keyClicks(time, typed);
    f.settle();
    QCOMPARE(drawnStruckThrough(f.window(), card->findChild<QLabel *>(u"before"_s)), struck);
}

void TestEntriesViews::editCardFollowsTheTypedTime()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    QCOMPARE(card->findChild<QLabel *>(u"title"_s)->text(), u"Tageszeile bearbeiten"_s);
    QCOMPARE(card->findChild<QLineEdit *>(u"date"_s)->text(), u"11.03.2025"_s);
    QCOMPARE(card->width(), 580);

    // A rejected date flags "Datum"; the first edit of the date takes the flag away.
    card->findChild<QLineEdit *>(u"date"_s)->setText(u"1.1.2030"_s);
    // The date set just above lies after the fixture's today, 12 March 2025, and the save is
    // refused. The card stays open with both the caption and the box of the date in the warning
    // colour.
    f.model->saveForm();
    f.settle();
    QCOMPARE(card->findChild<PaletteLabel *>(u"dateCaption"_s)->palette().color(QPalette::WindowText),
             Palette::warning());
    QCOMPARE(card->findChild<FieldBox *>(u"dateBox"_s)->borderColor(), Palette::warning());
    // Any edit of the date takes the flag away, even one that leaves an incomplete date behind;
    // the new text is not judged before the next save.
    QTest::keyClick(card->findChild<QLineEdit *>(u"date"_s), Qt::Key_Backspace);
    f.settle();
    QCOMPARE(card->findChild<PaletteLabel *>(u"dateCaption"_s)->palette().color(QPalette::WindowText),
             Palette::secondaryText());
    QCOMPARE(card->findChild<FieldBox *>(u"dateBox"_s)->borderColor(), Palette::fieldBorder());
    // The date problem is shown at its field, and the card's general error label stays hidden.
    QVERIFY(!card->findChild<QLabel *>(u"saveError"_s)->isVisibleTo(card));
}

void TestEntriesViews::deleteMessage_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("warns");
    // Only a line of exactly 0 s gets the mild text. With 59 s the message shows 0:00 but still
    // warns, because recorded time would be lost; 3900 s read 1:05.
    QTest::newRow("0 s") << qint64(0) << u"Für diese Tageszeile ist keine Zeit erfasst."_s << false;
    QTest::newRow("59 s") << qint64(59)
                          << u"Die Zeit dieses Tages (0:00) wird gelöscht und fehlt im Export. Die Aufgabe bleibt. "
                             "Das lässt sich nicht rückgängig machen."_s
                          << true;
    QTest::newRow("3900 s") << qint64(3900)
                            << u"Die Zeit dieses Tages (1:05) wird gelöscht und fehlt im Export. Die Aufgabe bleibt. "
                               "Das lässt sich nicht rückgängig machen."_s
                            << true;
}

void TestEntriesViews::deleteMessage()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, message);
    QFETCH(bool, warns);
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, seconds);
    f.start();
    QVERIFY(f.show());
    // Opens the card through the model's mode, the same state a click or key leads to, without
    // depending on either.
    f.model->setMode(EntriesModel::Delete{f.model->rows()[0].id});
    f.settle();
    auto *card = f.find<EntryDeleteCard>(u"deleteCard"_s);
    QVERIFY(card);
    auto *label = card->findChild<PaletteLabel *>(u"message"_s);
    QCOMPARE(label->text(), message);
    QCOMPARE(label->palette().color(QPalette::WindowText), warns ? Palette::warning() : Palette::secondaryText());
}

void TestEntriesViews::deleteCardTexts()
{
    // With today on 2 January 2025, a line only three days old already falls into the previous
    // year, so one test covers a day with and one without the year.
    WindowFixture f(local(u"2025-01-02 10:00:00"_s));
    f.addTask(u"F"_s, texte(QString(), QString(), u"Mails"_s), 1);
    f.line(u"F"_s, u"2024-12-30"_s, 600);
    f.addTask(u"P"_s, texte(u"Huber"_s, u"Umbau"_s, u"Statik"_s, u"P00000001"_s), 2);
    f.line(u"P"_s, u"2025-01-02"_s, 600);
    f.start();
    QVERIFY(f.show());
    // Switches the delete card to the line at this index and returns its summary. The second call
    // comes while the card for the first line is still open, so the card must follow the change of
    // mode.
    const auto summaryOf = [&](qsizetype index) {
        f.model->setMode(EntriesModel::Delete{f.model->rows()[index].id});
        f.settle();
        auto *card = f.find<EntryDeleteCard>(u"deleteCard"_s);
        return card->findChild<QLabel *>(u"summary"_s)->text();
    };
    // Index 0 is the newest day. The summary consists of title, main text and day; the task
    // "Statik", which a row would show as detail, is left out.
    QCOMPARE(summaryOf(0), u"Huber \u00B7 P00000001 \u00B7 Umbau \u00B7 Do 02.01."_s);
    QCOMPARE(summaryOf(1), u"Freie Zeile \u00B7 Mails \u00B7 Mo 30.12.2024"_s);
    QCOMPARE(f.find<EntryDeleteCard>(u"deleteCard"_s)->width(), 520);
}

void TestEntriesViews::windowSizesAndFrame()
{
    WindowFixture f;
    f.start();
    // No window before the first show.
    const QWidgetList before = QApplication::topLevelWidgets();
    // Looks at all top-level windows of the application, hidden ones included. It therefore also
    // fails if a window of an earlier test has outlived its fixture.
    QVERIFY(std::none_of(before.begin(), before.end(),
                         [](const QWidget *w) { return w->objectName() == u"entriesWindow"_s; }));
    QVERIFY(f.show());
    QWidget *window = f.window();
    QCOMPARE(window->windowTitle(), u"Einträge"_s);
    QCOMPARE(window->size(), QSize(760, 560));
    QCOMPARE(window->minimumSize(), QSize(680, 420));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A few pixels of play allow for odd sizes and for the frame around the window.
    QVERIFY(qAbs(window->frameGeometry().center().x() - screen.center().x()) <= 4);
    QVERIFY(qAbs(window->frameGeometry().center().y() - screen.center().y()) <= 4);
    // Below the minimum on both axes: the window stops at 680 x 420 instead of following the
    // request.
    window->resize(500, 300);
    QCOMPARE(window->size(), QSize(680, 420));
    // Closing writes to the preferences, and what it stores is found under the window's title.
    window->close();
    QVERIFY(f.preferences.stored.contains(u"Einträge"_s));

    // The same window on the next show, at its size.
    window->resize(800, 600);
    // The window was enlarged while hidden, after the close that stored 680 x 420. Showing it
    // again must keep 800 x 600 and not go back to what was stored.
    QVERIFY(f.show());
    QCOMPARE(shownEntriesWindow(), window);
    QCOMPARE(window->size(), QSize(800, 600));
}

void TestEntriesViews::restoredFrame()
{
    WindowFixture f;
    f.start();
    QVERIFY(f.show());
    // A place and size unlike the default and not centred, so that coming back to them cannot
    // happen by chance. Closing is what stores them.
    f.window()->setGeometry(QRect(40, 50, 720, 500));
    f.window()->close();

    // A second controller on the same settings stands for the next run of the program. It is
    // declared after the fixture and so is destroyed before the model it uses.
    EntriesWindowController second(*f.model, f.preferences.settings);
    second.show();
    QWidget *secondWindow = shownEntriesWindow();
    QVERIFY(secondWindow);
    QVERIFY(QTest::qWaitForWindowExposed(secondWindow));
    QCOMPARE(secondWindow->size(), QSize(720, 500));
    // Compared with the position the first window really got, since pos() includes the frame and
    // need not equal the (40, 50) given to setGeometry().
    QCOMPARE(secondWindow->pos(), f.window()->pos());
    secondWindow->close();

    // A frame kept from a larger screen, or a smaller scale, comes back no larger than this screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(secondWindow));
    // Twenty pixels wider and forty higher than the available area, so the stored frame cannot fit
    // and must be reduced when the third controller restores it.
    secondWindow->setGeometry(QRect(screen.topLeft(), screen.size() + QSize(20, 40)));
    secondWindow->close();
    EntriesWindowController third(*f.model, f.preferences.settings);
    third.show();
    QWidget *thirdWindow = shownEntriesWindow();
    QVERIFY(thirdWindow);
    QVERIFY(QTest::qWaitForWindowExposed(thirdWindow));
    // The whole frame has to fit, title bar included, not just the content.
    QVERIFY(screen.contains(thirdWindow->frameGeometry()));
    thirdWindow->close();
}

void TestEntriesViews::frameWherePositionsAreUnknown_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::newRow("the position stored before stays") << true;
    QTest::newRow("none stored: none kept, centred next time") << false;
}

// Where the platform keeps positions to itself (Wayland) a run reports one of its own, say (0, 0): a later run
// with positions opens the window where it was before, at the new size; with none before, centred.
void TestEntriesViews::frameWherePositionsAreUnknown()
{
    QFETCH(bool, storedBefore);
    WindowFixture f;
    f.start();
    QPoint placed;
    // Only in this case is there a stored position to return to. The actual one is remembered for
    // the comparison at the end.
    if (storedBefore) {
        QVERIFY(f.show());
        f.window()->setGeometry(QRect(40, 50, 720, 500));
        placed = f.window()->pos();
        f.window()->close();
    }
    {
        // The last argument tells the controller whether window positions can be relied on;
        // answering false simulates Wayland on any platform. The surrounding block destroys this
        // controller before the next one is made, as between two runs.
        EntriesWindowController wayland(*f.model, f.preferences.settings, {}, [] { return false; });
        wayland.show();
        QWidget *waylandWindow = shownEntriesWindow();
        QVERIFY(waylandWindow);
        QVERIFY(QTest::qWaitForWindowExposed(waylandWindow));
        // A position of (0, 0) must not find its way into the settings, while the size of 700 x
        // 480 may be kept.
        waylandWindow->setGeometry(QRect(0, 0, 700, 480));
        waylandWindow->close();
    }

    EntriesWindowController next(*f.model, f.preferences.settings);
    next.show();
    QWidget *nextWindow = shownEntriesWindow();
    QVERIFY(nextWindow);
    QVERIFY(QTest::qWaitForWindowExposed(nextWindow));
    // With an earlier position the new size is combined with it. Without one nothing of this run
    // is used, so the default 760 x 560 comes back, centred.
    QCOMPARE(nextWindow->size(), storedBefore ? QSize(700, 480) : QSize(760, 560));
    if (storedBefore) {
        QCOMPARE(nextWindow->pos(), placed);
    } else {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(nextWindow->frameGeometry().center().x() - screen.center().x()) <= 4);
        QVERIFY(qAbs(nextWindow->frameGeometry().center().y() - screen.center().y()) <= 4);
    }
    nextWindow->close();
}

void TestEntriesViews::showFocusesSearchAndClosesCard()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    QTRY_COMPARE(QApplication::focusWidget(), f.find<QLineEdit>(u"search"_s));
    const QString before = localText(f.store->now());
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    QVERIFY(f.find<EntryEditCard>(u"editCard"_s));
    // The clock is moved directly while the window is open with a card. After the next show the
    // store's time must be five seconds later.
    f.clock += std::chrono::seconds(5);
    // Showing a window that is already open works as a fresh start: the card closes, the mode
    // returns to the list and the search gets the focus.
    QVERIFY(f.show());
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    QCOMPARE(localText(f.store->now()), u"2025-03-12 10:00:05"_s);
    QVERIFY(before != localText(f.store->now()));
    QTRY_COMPARE(QApplication::focusWidget(), f.find<QLineEdit>(u"search"_s));
    // Waits for the card to go, since the mode changes at once but the widget may disappear only
    // in a later turn of the event loop.
    QTRY_VERIFY(!f.find<EntryEditCard>(u"editCard"_s));
}

void TestEntriesViews::editCardFocusesTime()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    // Return in the search field opens the edit card for the selected line, here the only one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f.settle(80);
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    QVERIFY(card);
    QTRY_COMPARE(QApplication::focusWidget(), card->findChild<TaskTimeField *>()->input());
    QCOMPARE(f.model->editFocus, std::optional(TaskForm::Field::time));
    // 600 s are 0:10, and one step of 15 minutes makes 0:25.
    QTest::keyClick(card->findChild<TaskTimeField *>()->input(), Qt::Key_Up);
    QCOMPARE(f.model->form().time, u"0:25"_s);
    // The model's editFocus has to follow the widget focus, because the same Up key that steps the
    // time must leave it alone while the date is being edited.
    card->findChild<QLineEdit *>(u"date"_s)->setFocus();
    QCOMPARE(f.model->editFocus, std::optional(TaskForm::Field::date));
    QTest::keyClick(card->findChild<QLineEdit *>(u"date"_s), Qt::Key_Up);
    QCOMPARE(f.model->form().time, u"0:25"_s);

    // Escape leaves the card from any field and hands the focus back to the search, so the
    // keyboard can go on in the list.
    QTest::keyClick(card->findChild<QLineEdit *>(u"date"_s), Qt::Key_Escape);
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    QTRY_COMPARE(QApplication::focusWidget(), f.find<QLineEdit>(u"search"_s));
}

void TestEntriesViews::keysGoToTheModelFirst()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.line(f.task(2), u"2025-03-10"_s, 600);
    f.start();
    QVERIFY(f.show());
    auto *search = f.find<QLineEdit>(u"search"_s);
    QTRY_COMPARE(QApplication::focusWidget(), search);
    // The focus is in the search field, yet Down moves the selection from 0 to 1: the model sees a
    // key before the field does and passes on only what it does not use, such as the letters typed
    // next.
    QTest::keyClick(search, Qt::Key_Down);
    QCOMPARE(f.model->selection(), 1);
    QTest::keyClicks(search, u"kunde"_s);
    QCOMPARE(f.model->text(), u"kunde"_s);
    // With text in the search, Escape clears it first.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    // Ctrl+2 picks the second quick range, yesterday. Counted from 12 March this writes 11.03.2025
    // into the date field.
    QTest::keyClick(search, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(f.model->currentQuickRange(), std::optional(QuickRange::yesterday));
    QCOMPARE(f.find<QLineEdit>(u"from"_s)->text(), u"11.03.2025"_s);

    // A key of another window never reaches the entries model.
    QLineEdit other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // Both a key the list would use and a plain letter are sent to the other window. The selection
    // must stay as it is, and the letter must arrive there.
    const qint64 selection = f.model->selection();
    QTest::keyClick(&other, Qt::Key_Down);
    QTest::keyClicks(&other, u"x"_s);
    QCOMPARE(f.model->selection(), selection);
    QCOMPARE(other.text(), u"x"_s);
}

void TestEntriesViews::closingKeepsFilterAndRemovesKeys()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.line(f.task(2), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    auto *search = f.find<QLineEdit>(u"search"_s);
    QTest::keyClicks(search, u"Kunde"_s);
    QTest::keyClick(search, Qt::Key_Down);
    // Closing with the delete card open must drop the question without carrying it out: the mode
    // returns to the list and both entries remain.
    f.model->setMode(EntriesModel::Delete{f.model->rows()[1].id});
    f.window()->close();
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    QCOMPARE(f.entryCount(), 2);
    // Without the key capture the model no longer sees this window's keys.
    QTest::keyClick(search, Qt::Key_Up);
    // The Up key sent to the closed window would have moved the selection to 0, so 1 shows that it
    // did not reach the model.
    QCOMPARE(f.model->selection(), 1);
    QVERIFY(f.show());
    QCOMPARE(search->text(), u"Kunde"_s);
    QCOMPARE(f.model->selection(), 1);
    // Shown again, the window passes its keys to the model once more, with the filter and the
    // selection as they were before closing.
    QTest::keyClick(search, Qt::Key_Up);
    QCOMPARE(f.model->selection(), 0);
}

void TestEntriesViews::clicksAndDoubleClicks()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.line(f.task(2), u"2025-03-11"_s, 600);
    f.line(f.task(3), u"2025-03-10"_s, 600);
    f.start();
    QVERIFY(f.show());
    // Rows from top to bottom correspond to the model's rows by index, as the list shows the
    // newest day first; the third one is the line of 10 March.
    QList<EntryRow *> rows = f.placed<EntryRow>();
    QCOMPARE(rows.size(), 3);
    click(rows[2], QPoint(20, 10));
    QCOMPARE(f.model->selection(), 2);
    QVERIFY(rows[2]->isSelected());
    QVERIFY(!rows[0]->isSelected());

    // A double click both selects the row and opens its edit card. It hits a row other than the
    // selected one, so that the two effects can be told apart.
    QTest::mouseDClick(rows[1], Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(f.model->mode(), EntriesModel::Mode(EntriesModel::Edit{f.model->rows()[1].id}));
    QCOMPARE(f.model->selection(), 1);
    f.model->closeCard();
    f.settle();

    // A single click on the pencil is enough, and it opens the card of its own row, not that of
    // row 1, which is still selected.
    click(rows[0]->findChild<QAbstractButton *>(u"pencil"_s));
    QCOMPARE(f.model->mode(), EntriesModel::Mode(EntriesModel::Edit{f.model->rows()[0].id}));
}

void TestEntriesViews::cardsFitTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<QFont>("desktopFont");
    const QFont dejaVu(u"DejaVu Sans"_s, 10);
    // Only the edit card at the minimum size is too high and has to scroll. The other fonts repeat
    // the tight cases, because their line heights change how much room a card needs.
    QTest::newRow("edit card at the minimum size") << QSize(680, 420) << true << true << dejaVu;
    QTest::newRow("edit card at the default size") << QSize(760, 560) << true << false << dejaVu;
    QTest::newRow("delete card at the minimum size") << QSize(680, 420) << false << false << dejaVu;
    // The desktops' own fonts at their sizes: Plasma's and GNOME's.
    QTest::newRow("edit card at the default size, Noto Sans 10")
        << QSize(760, 560) << true << false << QFont(u"Noto Sans"_s, 10);
    QTest::newRow("edit card at the default size, Cantarell 11")
        << QSize(760, 560) << true << false << QFont(u"Cantarell"_s, 11);
    QTest::newRow("delete card at the minimum size, Noto Sans 10")
        << QSize(680, 420) << false << false << QFont(u"Noto Sans"_s, 10);
}

// A card never reaches below the window: its buttons stay in view, and the edit card's form scrolls instead.
void TestEntriesViews::cardsFitTheWindow()
{
    QFETCH(QSize, size);
    QFETCH(bool, edit);
    QFETCH(bool, scrolls);
    QFETCH(QFont, desktopFont);
    // Qt silently substitutes another family for one that is missing. The row is skipped then,
    // since it would measure a different font than its name says.
    if (QFontInfo(desktopFont).family() != desktopFont.family())
        QSKIP(qPrintable(desktopFont.family() + u" is not installed (scripts/setup --tests installs it)"_s));
    const QFont font = QApplication::font();
    // Set before the fixture is built, so the window and its cards are created with this font. The
    // guard restores the old one even when a check returns early, and it runs after the fixture,
    // declared later, has been destroyed.
    QApplication::setFont(desktopFont);
    const auto restoreFont = qScopeGuard([&font] { QApplication::setFont(font); });
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    f.window()->resize(size);
    f.settle();
    QCOMPARE(f.window()->size(), size);
    if (edit)
        f.model->beginEdit(f.model->rows()[0]);
    else
        f.model->setMode(EntriesModel::Delete{f.model->rows()[0].id});
    f.settle(80);
    QWidget *card = edit ? static_cast<QWidget *>(f.find<EntryEditCard>(u"editCard"_s))
                         : static_cast<QWidget *>(f.find<EntryDeleteCard>(u"deleteCard"_s));
    QVERIFY(card);
    const QRect window = f.window()->rect();
    QVERIFY(window.contains(QRect(card->mapTo(f.window(), QPoint()), card->size())));
    // The order matters: the confirm button at index 1 is used again further down.
    QList<QAbstractButton *> buttons{card->findChild<DialogButton *>(u"cancel"_s),
                                     card->findChild<DialogButton *>(u"confirm"_s)};
    if (edit)
        buttons << card->findChild<QAbstractButton *>(u"delete"_s);
    for (QAbstractButton *button : buttons) {
        QVERIFY(button->isVisibleTo(card));
        QVERIFY2(window.contains(QRect(button->mapTo(f.window(), QPoint()), button->size())),
                 qPrintable(button->objectName()));
    }
    if (!edit)
        return;

    auto *form = card->findChild<QScrollArea *>(u"form"_s);
    // The scroll bar has a range only if the form is higher than its viewport, so this tells
    // whether the card really had to scroll.
    QCOMPARE(form->verticalScrollBar()->maximum() > 0, scrolls);
    // Scrolled to its end, the form shows the comparison whole; the buttons have not moved.
    const QPoint confirmAt = buttons[1]->mapTo(f.window(), QPoint());
    // Where nothing scrolls the maximum is 0 and this changes nothing, so the checks below hold
    // for both cases.
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    f.settle();
    auto *comparison = card->findChild<QWidget *>(u"comparison"_s);
    QVERIFY(
        form->viewport()->rect().contains(QRect(comparison->mapTo(form->viewport(), QPoint()), comparison->size())));
    // The buttons stand outside the scrolled form and must stay where they were.
    QCOMPARE(buttons[1]->mapTo(f.window(), QPoint()), confirmAt);
}

void TestEntriesViews::dimLeavesCard()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    auto *dim = f.find<QWidget>(u"dim"_s);
    QVERIFY(!dim->isVisible());
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    QVERIFY(dim->isVisible());
    // The dim covers the whole screen widget, so clicks beside the card cannot reach the list or
    // the filter.
    QCOMPARE(dim->geometry(), f.find<QWidget>(u"entriesScreen"_s)->rect());
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    // The card hangs from the top edge and is centred horizontally.
    QCOMPARE(card->y(), 0);
    QCOMPARE(card->geometry().center().x(), dim->rect().center().x());
    // A click on the card stays in the card; one on the dim leaves it like Esc.
    click(card, QPoint(card->width() / 2, 10));
    QVERIFY(std::holds_alternative<EntriesModel::Edit>(f.model->mode()));
    // The token counts requests to focus the search. Comparing it before and after the click shows
    // that exactly one was made.
    const qint64 token = f.model->searchFocusToken();
    // The bottom left corner is clear of the card: with 580 pixels centred in 760, the card begins
    // only at x = 90.
    click(dim, QPoint(10, dim->height() - 10));
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    QCOMPARE(f.model->searchFocusToken(), token + 1);
    QVERIFY(!dim->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), f.find<QLineEdit>(u"search"_s));

    // A card of a line that has gone leaves only the dim.
    f.model->setMode(EntriesModel::Edit{u"gone"_s});
    // The mode names a line the model does not have. The window must cope with that by showing no
    // card.
    f.settle();
    QVERIFY(dim->isVisible());
    QTRY_VERIFY(!f.find<EntryEditCard>(u"editCard"_s));
}

void TestEntriesViews::cardButtons()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    // Kept before the mode changes, so the delete card can be checked to be about the same line as
    // the edit card it came from.
    const QString id = f.model->rows()[0].id;
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    // The button in the edit card deletes nothing yet; it only leads to the question. Cancelling
    // there returns to the list, not to the edit card, and the entry remains.
    click(f.find<EntryEditCard>(u"editCard"_s)->findChild<QAbstractButton *>(u"delete"_s));
    QCOMPARE(f.model->mode(), EntriesModel::Mode(EntriesModel::Delete{id}));
    f.settle();
    click(f.find<EntryDeleteCard>(u"deleteCard"_s)->findChild<DialogButton *>(u"cancel"_s));
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    QCOMPARE(f.entryCount(), 1);
    f.settle();

    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    auto *card = f.find<EntryEditCard>(u"editCard"_s);
    card->findChild<TaskTimeField *>()->input()->setText(u"1:00"_s);
    click(card->findChild<DialogButton *>(u"confirm"_s));
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
    // The confirm button saves the typed 1:00 as 3600 s in place of the 600 s recorded.
    QCOMPARE(f.model->rows()[0].seconds(f.store->now()), 3600);
    f.settle();

    f.model->setMode(EntriesModel::Delete{f.model->rows()[0].id});
    f.settle();
    click(f.find<EntryDeleteCard>(u"deleteCard"_s)->findChild<DialogButton *>(u"confirm"_s));
    // Confirming the question is the step that deletes. With the last line gone the list falls
    // back to its message for an empty store.
    QCOMPARE(f.entryCount(), 0);
    f.settle();
    QCOMPARE(f.text(u"emptyText"_s), u"Noch keine Zeiteinträge"_s);
}

void TestEntriesViews::cardsKeepTheFocus_data()
{
    using Field = TaskForm::Field;
    using Fields = QList<std::optional<Field>>;
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("backwards");
    // The fields that have the focus after each key, from the time field where the edit card starts.
    QTest::addColumn<Fields>("fields");
    // Seven keys for six fields: the sixth returns to the time field and the seventh starts the
    // second round, which shows that the order closes into a ring in either direction.
    QTest::newRow("edit card, Tab") << false << false
                                    << Fields{Field::nr,   Field::kunde, Field::projekt, Field::aufgabe,
                                              Field::date, Field::time,  Field::nr};
    QTest::newRow("edit card, Shift+Tab")
        << false << true
        << Fields{Field::date, Field::aufgabe, Field::projekt, Field::kunde, Field::nr, Field::time, Field::date};
    // The delete card has no form fields, so the expected field is empty each time. The focus must
    // still stay inside the card for all three keys.
    QTest::newRow("delete card, Tab") << true << false << Fields(3, std::nullopt);
    QTest::newRow("delete card, Shift+Tab") << true << true << Fields(3, std::nullopt);
}

// While a card is open Tab and Shift+Tab go round its fields and never reach the filter behind the dim.
void TestEntriesViews::cardsKeepTheFocus()
{
    using Fields = QList<std::optional<TaskForm::Field>>;
    QFETCH(bool, deleting);
    QFETCH(bool, backwards);
    QFETCH(Fields, fields);
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    auto *search = f.find<QLineEdit>(u"search"_s);
    QTRY_COMPARE(QApplication::focusWidget(), search);
    // Both cards are opened by their keys from the search field, so the focus has to move from
    // there into the card: Ctrl+Backspace asks about deleting, Return edits.
    if (deleting)
        QTest::keyClick(search, Qt::Key_Backspace, Qt::ControlModifier);
    else
        QTest::keyClick(search, Qt::Key_Return);
    f.settle(80);
    QWidget *card = deleting ? static_cast<QWidget *>(f.find<EntryDeleteCard>(u"deleteCard"_s))
                             : f.find<EntryEditCard>(u"editCard"_s);
    QVERIFY(card);
    // The card itself counts as well as its children. With no focus at all isAncestorOf() gets
    // null and answers false, so a lost focus fails too.
    const auto inCard = [card] {
        QWidget *focus = QApplication::focusWidget();
        return focus == card || card->isAncestorOf(focus);
    };
    // Waits, as the card may take the focus only in a later turn; the first Tab has to start from
    // inside it.
    QTRY_VERIFY(inCard());
    if (!deleting)
        QTRY_COMPARE(formFieldOf(QApplication::focusWidget()), std::optional(TaskForm::Field::time));

    for (const std::optional<TaskForm::Field> &field : fields) {
        // Sent to whichever widget has the focus now. Shift+Tab arrives in Qt as Key_Backtab with
        // the Shift modifier, so both are given.
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(inCard());
        QCOMPARE(formFieldOf(QApplication::focusWidget()), field);
    }
    QCOMPARE(f.model->rows().size(), 1);
    // Moving the focus must neither close the card nor switch it to another line.
    QCOMPARE(f.model->mode(), deleting ? EntriesModel::Mode(EntriesModel::Delete{f.model->rows()[0].id})
                                       : EntriesModel::Mode(EntriesModel::Edit{f.model->rows()[0].id}));
}

// A filter typed behind the card, however it got the focus, changes nothing: the line stays under the card
// and the field shows the filter again.
void TestEntriesViews::filterStaysUnderTheCard()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    f.model->beginEdit(f.model->rows()[0]);
    f.settle(80);
    // A copy from before the attempt, so that the line being edited can be compared in full
    // afterwards.
    const DayStore::Row row = f.model->rows()[0];
    auto *from = f.find<QLineEdit>(u"from"_s);
    // setFocus() goes round the dim and the Tab order, which would otherwise keep the focus out of
    // the filter.
    from->setFocus();
    QTest::keyClicks(from, u"1.1.2020"_s);
    f.settle();
    // Neither the model nor the field may keep the typed date. A date left in the field would show
    // a filter that is not applied.
    QCOMPARE(f.model->fromText(), QString());
    QCOMPARE(from->text(), QString());
    QCOMPARE(f.model->editingRow(), std::optional(row));
    QVERIFY(f.find<EntryEditCard>(u"editCard"_s)->isVisible());
}

// A delete that another program's lock refuses keeps the card with its line and says why.
void TestEntriesViews::failedDeleteIsSaid()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    const QString id = f.model->rows()[0].id;
    f.model->setMode(EntriesModel::Delete{id});
    f.settle();
    auto *card = f.find<EntryDeleteCard>(u"deleteCard"_s);
    auto *error = card->findChild<PaletteLabel *>(u"saveError"_s);
    QVERIFY(error);
    QVERIFY(!error->isVisibleTo(card));

    // A second connection to the same file plays the other program. BEGIN IMMEDIATE takes SQLite's
    // write lock at once, so the store can still read but not write.
    SQLite::Database other(f.store->filePath().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f.settle();
    // The very same card object, not one built anew after the failure, and the mode still names
    // its line.
    QCOMPARE(f.find<EntryDeleteCard>(u"deleteCard"_s), card);
    QVERIFY(error->isVisibleTo(card));
    QCOMPARE(error->text(), u"Nicht gespeichert: Die Datenbank ist gerade von einem anderen Programm gesperrt"_s);
    QCOMPARE(error->palette().color(QPalette::WindowText), Palette::warning());
    QCOMPARE(f.entryCount(), 1);

    // Once the lock is released the same key succeeds, so the failed attempt has left the card
    // usable.
    other.exec("ROLLBACK");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f.settle();
    QCOMPARE(f.entryCount(), 0);
    QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
}

void TestEntriesViews::quickRangeButtons()
{
    WindowFixture f;
    f.start();
    QVERIFY(f.show());
    QStringList titles;
    // The buttons stand side by side, so their order in this list is not reliable; only their
    // number is checked, and single ones are found by name.
    for (auto *button : f.placed<SegmentButton>())
        titles << button->text();
    QCOMPARE(titles.size(), 6);
    auto *yesterday = f.find<SegmentButton>(u"range1"_s);
    QCOMPARE(yesterday->text(), u"Gestern"_s);
    // Yesterday seen from 12 March is the 11th, and the chosen button is filled with the accent
    // colour.
    click(yesterday);
    QCOMPARE(yesterday->fillColor(), Palette::accent());
    QCOMPARE(f.find<QLineEdit>(u"to"_s)->text(), u"11.03.2025"_s);
    // A further digit in the end date makes the filter differ from the quick range, so the button
    // must lose its fill at once.
    QTest::keyClicks(f.find<QLineEdit>(u"to"_s), u"1"_s);
    QCOMPARE(yesterday->fillColor(), QColor(Qt::transparent));
}

void TestEntriesViews::scrollRule()
{
    WindowFixture f;
    // Thirty lines on a single day: far more than fit the window, with one day header above them.
    for (int i = 0; i < 30; ++i)
        f.line(f.task(i + 1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    auto *list = f.find<QScrollArea>(u"entryList"_s);
    QTest::keyClicks(f.find<QLineEdit>(u"search"_s), u"Kunde"_s);
    QCOMPARE(f.model->rows().size(), 30);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    // Fewer widgets than lines: the rows out of sight are not built.
    QVERIFY(f.placed<EntryRow>().size() < 30);

    // The scroll position is read directly after the selection changes, so the list has to follow
    // it without waiting for events.
    f.model->setSelection(20);
    const int value = list->verticalScrollBar()->value();
    QVERIFY(value > 0);
    const QList<EntryRow *> rows = f.placed<EntryRow>();
    // The result is used without a check for the end, because the selected row must be among the
    // placed ones after scrolling to it.
    EntryRow *selected = *std::find_if(rows.begin(), rows.end(), [](EntryRow *row) { return row->isSelected(); });
    QCOMPARE(selected->findChild<PaletteLabel *>(u"title"_s)->text(), f.model->rows()[20].title());
    const QRect inView(selected->mapTo(list->viewport(), QPoint(0, 0)), selected->size());
    QCOMPARE(inView.bottom(), list->viewport()->height() - 1); // by the least amount: at the bottom edge

    // There are only 30 rows, so 40 is out of range and must not move the list.
    f.model->setSelection(40);
    QCOMPARE(list->verticalScrollBar()->value(), value);
    // Up to the first row: its top at the top edge, the day header above it stays out of view.
    f.model->setSelection(0);
    // Looked up again, since scrolling back can place other row widgets than before.
    EntryRow *first = f.placed<EntryRow>().first();
    QVERIFY(first->isSelected());
    QCOMPARE(first->mapTo(list->viewport(), QPoint(0, 0)).y(), 0);
}

// Rows with and without a detail line, over several days: wherever the list is scrolled, each day's header sits
// right below the previous day's last row, and the list ends below the last row.
void TestEntriesViews::rowsAndHeadersTile()
{
    WindowFixture f;
    // Three kinds of line: project with task, which has a detail, then task only and project only,
    // which have none. The mix gives rows of differing content within a day and across days. All
    // share the customer "Kunde", so the search below keeps every line.
    const QList<Texte> texts{texte(u"Kunde"_s, u"Umbau"_s, u"Statik"_s), texte(u"Kunde"_s, QString(), u"Mails"_s),
                             texte(u"Kunde"_s, u"Umbau"_s)};
    int n = 0;
    for (int day = 1; day <= 11; ++day) {
        // Between one and three lines a day: day 1 has two, day 2 three, day 3 one, and so on, 23
        // over the eleven days. The counter n numbers the tasks across all days and ends as the
        // total.
        for (int line = 0; line < 1 + day % 3; ++line, ++n) {
            f.addTask(u"T%1"_s.arg(n), texts[(day + line) % texts.size()], n);
            f.line(u"T%1"_s.arg(n), u"2025-03-%1"_s.arg(day, 2, 10, QChar(u'0')), 600);
        }
    }
    f.start();
    QVERIFY(f.show());
    auto *list = f.find<QScrollArea>(u"entryList"_s);
    QTest::keyClicks(f.find<QLineEdit>(u"search"_s), u"Kunde"_s);
    QCOMPARE(f.model->rows().size(), n);
    // The placed headers and rows top to bottom, each where the one above ends; the end of the last.
    const auto tiledEnd = [&]() -> std::optional<int> {
        // Headers and rows are collected separately and merged by y. bottom() is the last pixel
        // row inside a widget, so the next one has to begin at bottom() + 1; a gap or an overlap
        // gives no value. Three widgets or fewer give none either, since they would show too
        // little.
        QList<QWidget *> placed;
        for (DayHeader *header : f.placed<DayHeader>())
            placed << header;
        for (EntryRow *row : f.placed<EntryRow>())
            placed << row;
        std::sort(placed.begin(), placed.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        for (qsizetype i = 1; i < placed.size(); ++i) {
            if (placed[i]->y() != placed[i - 1]->geometry().bottom() + 1)
                return std::nullopt;
        }
        return placed.size() > 3 ? std::optional(placed.last()->geometry().bottom() + 1) : std::nullopt;
    };
    QVERIFY(tiledEnd());
    // Fewer row widgets than lines: the tiling has to hold although only part of the list is
    // built.
    QVERIFY(f.placed<EntryRow>().size() < n);
    // Checked at the start, around the middle and at the very end, because scrolling changes which
    // rows and headers are placed.
    f.model->setSelection(n / 2);
    QVERIFY(tiledEnd());
    f.model->setSelection(n - 1);
    const std::optional<int> end = tiledEnd();
    QVERIFY(end);
    // The content is as high as the end of the last row plus 8 pixels, so the list neither cuts
    // that row off nor scrolls on into empty space.
    QCOMPARE(list->widget()->height(), *end + 8);
}

void TestEntriesViews::keyCapsAndPalette()
{
    WindowFixture f;
    f.line(f.task(1), u"2025-03-11"_s, 600);
    f.start();
    QVERIFY(f.show());
    // Collected from the whole window, so a cap that was left untranslated is noticed wherever it
    // stands.
    QStringList caps;
    for (KeyCap *cap : f.window()->findChildren<KeyCap *>())
        caps << cap->label();
    for (const QString &glyph : {u"⌘F"_s, u"⌘⌫"_s, u"⌘1–6"_s, u"↑↓"_s})
        QVERIFY2(caps.contains(platformKeyGlyph(glyph)), qPrintable(glyph));
    // Only the platform's own names may appear. The Command sign must be gone everywhere, and Ctrl
    // is labelled "Strg" as on a German keyboard.
    QVERIFY(!caps.join(QString()).contains(u"⌘"_s));
    QVERIFY(caps.contains(u"Strg+F"_s));

    QTest::keyClick(f.find<QLineEdit>(u"search"_s), Qt::Key_Down); // selects the only line (already 0)
    auto *row = f.placed<EntryRow>().first();
    auto *today = f.find<SegmentButton>(u"range0"_s);
    // Today is chosen first and then given up for yesterday, so its title is checked after it has
    // been selected and has returned to the normal colour.
    click(today);
    click(f.find<SegmentButton>(u"range1"_s));
    auto *selectedRange = f.find<SegmentButton>(u"range1"_s);
    // The appearance changes while the window is open and is checked without waiting for events,
    // so buttons and rows must take their colours from the palette at that moment.
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        QCOMPARE(selectedRange->fillColor(), dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
        QCOMPARE(selectedRange->titleColor(), QColor(255, 255, 255));
        QCOMPARE(today->titleColor(), Palette::primaryText());
        // The row is looked up anew: choosing today filtered out the line of 11 March, and
        // yesterday brought it back, perhaps in another widget.
        QVERIFY(drawnFillIs(f.placed<EntryRow>().first(), Palette::accentFill()));
    }
    Q_UNUSED(row)
}

int main(int argc, char **argv)
{
    // Called before the application and all fixtures, so local dates and times do not depend on
    // the time zone of the machine running the tests.
    useBerlinTime();
    QApplication app(argc, argv);
    TestEntriesViews test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_entriesviews.moc"

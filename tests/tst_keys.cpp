/*
 * Checks the translation of Mac key codes, Carbon modifier masks and Mac key symbols into what an
 * X11 desktop uses. Tables pin down single values, while one exhaustive loop checks that the two
 * key code functions are inverses of each other. The functions under test keep their results apart
 * from "no such key" by returning an optional.
 */
#include "platform/keycodes.h"
#include "platform/keyglyphs.h"

#include <QTest>

#include <optional>

class TestKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void macToX_data();
    void macToX();
    void roundTripsEveryCode();
    void modifiers_data();
    void modifiers();
    void glyphs_data();
    void glyphs();
};

void TestKeys::macToX_data()
{
    QTest::addColumn<quint32>("mac");
    QTest::addColumn<std::optional<quint32>>("x");
    QTest::newRow("T, the default key") << 17u << std::optional<quint32>(28);
    // A is a real key with code 0, so a lookup that used 0 for "not found" would lose it.
    QTest::newRow("A is code 0, not unknown") << 0u << std::optional<quint32>(38);
    // On the Mac 0x17 is the 5 and 0x16 the 6, while X numbers the digit row in order. A mapping
    // that merely added an offset would mix the two up.
    QTest::newRow("digits 5 and 6 are swapped on the Mac") << 0x17u << std::optional<quint32>(14);
    QTest::newRow("Return") << 36u << std::optional<quint32>(36);
    QTest::newRow("Tab") << 48u << std::optional<quint32>(23);
    QTest::newRow("Space") << 49u << std::optional<quint32>(65);
    QTest::newRow("Delete is Backspace") << 51u << std::optional<quint32>(22);
    QTest::newRow("Escape") << 53u << std::optional<quint32>(9);
    QTest::newRow("left arrow") << 123u << std::optional<quint32>(113);
    QTest::newRow("up arrow") << 126u << std::optional<quint32>(111);
    QTest::newRow("F1") << 122u << std::optional<quint32>(67);
    QTest::newRow("F12") << 111u << std::optional<quint32>(96);
    QTest::newRow("F20") << 0x5Au << std::optional<quint32>(198);
    QTest::newRow("Help is Insert") << 0x72u << std::optional<quint32>(118);
    QTest::newRow("keypad plus") << 69u << std::optional<quint32>(86);
    QTest::newRow("keypad 7") << 0x59u << std::optional<quint32>(79);
    QTest::newRow("keypad Enter") << 76u << std::optional<quint32>(104);
    QTest::newRow("keypad equals") << 81u << std::optional<quint32>(125);
    QTest::newRow("Clear is Num Lock's place") << 71u << std::optional<quint32>(77);
    QTest::newRow("ISO section key unknown") << 10u << std::optional<quint32>();
    // The largest quint32 has to give an empty result instead of indexing past the end of a table.
    QTest::newRow("beyond the keyboard") << 4294967295u << std::optional<quint32>();
}

void TestKeys::macToX()
{
    QFETCH(quint32, mac);
    QFETCH(std::optional<quint32>, x);
    QCOMPARE(xKeyCodeFromMac(mac), x);
}

// Every known code survives both directions, so a recorded key is stored and grabbed as the same key.
void TestKeys::roundTripsEveryCode()
{
    int known = 0;
    for (quint32 mac = 0; mac < 256; ++mac) {
        if (const auto x = xKeyCodeFromMac(mac)) {
            ++known;
            // X key codes lie between 8 and 255; anything outside could not be grabbed.
            QVERIFY2(*x >= 8 && *x <= 255, qPrintable(QString::number(mac)));
            // Two Mac codes sharing one X code would fail here, because the way back can name just
            // one of them.
            QCOMPARE(macKeyCodeFromX(*x), std::optional(mac));
        }
    }
    // The sum is 84. Without this lower bound the loops would pass even if no code were known at
    // all.
    QVERIFY(known >= 26 + 10 + 20 + 10 + 18);
    // The other direction catches two X codes that lead to the same Mac code, which the first loop
    // would not notice.
    for (quint32 x = 0; x < 256; ++x) {
        if (const auto mac = macKeyCodeFromX(x))
            QCOMPARE(xKeyCodeFromMac(*mac), std::optional(x));
    }
    QCOMPARE(macKeyCodeFromX(0), std::optional<quint32>());
    // 8 is a valid X code, but no Mac key belongs to it.
    QCOMPARE(macKeyCodeFromX(8), std::optional<quint32>());
}

void TestKeys::modifiers_data()
{
    QTest::addColumn<quint32>("carbon");
    QTest::addColumn<quint32>("x");
    QTest::newRow("none") << 0u << 0u;
    // 0x1200 is 0x1000 for control plus 0x200 for shift.
    QTest::newRow("control-shift, the default") << 0x1200u << (XModifier::control | XModifier::shift);
    QTest::newRow("option is Alt") << 0x800u << XModifier::mod1;
    QTest::newRow("command is Super") << 0x100u << XModifier::mod4;
    // 0x1000 + 0x800 + 0x200 + 0x100 gives 0x1B00, so each bit has to be translated independently
    // of the others.
    QTest::newRow("all four") << 0x1B00u << (XModifier::control | XModifier::shift | XModifier::mod1 | XModifier::mod4);
}

void TestKeys::modifiers()
{
    QFETCH(quint32, carbon);
    QFETCH(quint32, x);
    QCOMPARE(xModifiersFromCarbon(carbon), x);
    // Caps Lock (Carbon's alphaLock) never reaches X.
    QCOMPARE(xModifiersFromCarbon(carbon | 0x400), x);
}

void TestKeys::glyphs_data()
{
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<bool>("inHotKey");
    QTest::addColumn<QString>("shown");
    QTest::newRow("command") << "⌘" << false << "Strg";
    // Command reads "Super" only in the hot key, where control already reads "Strg" and the two
    // must stay distinguishable.
    QTest::newRow("command in the hot key") << "⌘" << true << "Super";
    QTest::newRow("control") << "⌃" << false << "Strg";
    QTest::newRow("control in the hot key") << "⌃" << true << "Strg";
    QTest::newRow("option") << "⌥" << true << "Alt";
    QTest::newRow("shift as written") << "⇧" << true << "⇧";
    QTest::newRow("key name as written") << "Space" << true << "Space";
    // A plus sign follows a word that replaces a symbol when another key comes directly after it.
    // Symbols kept as they are get none, and neither does a word followed by a comma or a space,
    // as the next two rows show.
    QTest::newRow("written combination") << "⌘⌫" << false << "Strg+⌫";
    QTest::newRow("symbols stay together") << "⇧↩" << false << "⇧↩";
    QTest::newRow("inside a sentence") << "mindestens ⌃, ⌥ oder ⌘" << true << "mindestens Strg, Alt oder Super";
}

void TestKeys::glyphs()
{
    QFETCH(QString, glyph);
    QFETCH(bool, inHotKey);
    QFETCH(QString, shown);
    QCOMPARE(platformKeyGlyph(glyph, inHotKey), shown);
}

QTEST_APPLESS_MAIN(TestKeys)
#include "tst_keys.moc"

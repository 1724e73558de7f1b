/*
 * Types and pastes text into line edits and a plain text editor and checks when "->" becomes "→"
 * and where the caret ends up. The replacement is installed once, before the first test, and then
 * reaches widgets created later without set-up of their own. The selection test instead calls the
 * replacing function directly on a prepared field.
 */
#include "ui/arrowreplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

class TestArrowReplacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installArrowReplacement(); }
    void typing_data();
    void typing();
    void selectionBlocksReplacement();
    void pasteEndingInArrow_data();
    void pasteEndingInArrow();
    void plainTextEditor();
};

void TestArrowReplacement::typing_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");
    QTest::newRow("at the end") << "" << 0 << "a->"
                                << "a→" << 2;
    // At the ">" the field holds "--"; just the hyphen next to it is used up, which leaves "-→"
    // and the caret at 2.
    QTest::newRow("two hyphens keep the first") << "" << 0 << "-->"
                                                << "-→" << 2;
    // Typing makes "a->b" with the caret at 3; two characters become one, so the caret must move
    // back to 2.
    QTest::newRow("in the middle") << "ab" << 1 << "->"
                                   << "a→b" << 2;
    QTest::newRow("only a greater-than") << "" << 0 << ">"
                                         << ">" << 1;
    QTest::newRow("arrow then text") << "" << 0 << "x->y"
                                     << "x→y" << 3;
}

void TestArrowReplacement::typing()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);
    QLineEdit field(before);
    field.show();
    field.setCursorPosition(caret);
    QTest::keyClicks(&field, typed);
    QCOMPARE(field.text(), after);
    QCOMPARE(field.cursorPosition(), caretAfter);
}

void TestArrowReplacement::selectionBlocksReplacement()
{
    QLineEdit field(QStringLiteral("a->xy"));
    field.show();
    // Selects the "x", so the text before the selection ends in "->" and would be replaced if
    // nothing were selected.
    field.setSelection(3, 1);
    replaceTypedArrow(&field);
    QCOMPARE(field.text(), QStringLiteral("a->xy"));
}

void TestArrowReplacement::pasteEndingInArrow_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("ends in the arrow") << "Bau ->"
                                       << "Bau →";
    // After the paste the caret stands behind the "b", not behind the arrow.
    QTest::newRow("arrow followed by text stays") << "a -> b"
                                                  << "a -> b";
}

void TestArrowReplacement::pasteEndingInArrow()
{
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QLineEdit field;
    field.show();
    QApplication::clipboard()->setText(pasted);
    field.paste();
    QCOMPARE(field.text(), after);
}

void TestArrowReplacement::plainTextEditor()
{
    QPlainTextEdit editor;
    editor.show();
    // The arrow is replaced in mid-typing, and the keys that follow must land behind it.
    QTest::keyClicks(&editor, "Plan -> Bau");
    QCOMPARE(editor.toPlainText(), QStringLiteral("Plan → Bau"));
}

QTEST_MAIN(TestArrowReplacement)
#include "tst_arrowreplacement.moc"

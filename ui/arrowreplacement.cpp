/*
 * An event filter on the application connects line edits, plain text edits and rich text edits to
 * a replacement step when they are polished. That step swaps the two typed characters just before
 * the cursor for the arrow. Line edits are changed through their selection, while the two document
 * editors share one template that works on a text cursor.
 */
#include "ui/arrowreplacement.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

const QString typedArrow = QStringLiteral("->");
const QString arrow = QStringLiteral("→");
constexpr const char *hookedProperty = "zeitfalterArrowHooked";

bool endsWithTypedArrow(const QString &text, int position)
{
    // The position counts the characters before the cursor: in "a->" with the cursor at 3, the two
    // from index 1 are compared. Below 2 the start would be negative.
    return position >= 2 && QStringView(text).mid(position - 2, 2) == typedArrow;
}

template <class TextWidget> void replaceInDocumentEditor(TextWidget *field)
{
    QTextCursor cursor = field->textCursor();
    // Text still being composed by an input method lives in the block's layout, not in the
    // document, so the replacement waits until it is committed.
    if (cursor.hasSelection() || !cursor.block().layout()->preeditAreaText().isEmpty())
        return;
    const int position = cursor.position();
    if (position < 2 || field->document()->characterAt(position - 2) != u'-' ||
        field->document()->characterAt(position - 1) != u'>')
        return;
    cursor.setPosition(position - 2);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    // Inserting over the selection emits textChanged again; the nested call finds the arrow
    // instead of "->" and returns, which ends the recursion.
    cursor.insertText(arrow);
    field->setTextCursor(cursor);
}

// Hooks every text widget when it is first polished, so fields created later are covered too.
class ArrowObserver final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The mark left by hook() keeps a repeated Polish from connecting the same widget twice.
        if (event->type() == QEvent::Polish && !watched->property(hookedProperty).toBool())
            hook(watched);
        return false;
    }

private:
    static void hook(QObject *object)
    {
        if (auto *line = qobject_cast<QLineEdit *>(object)) {
            QObject::connect(line, &QLineEdit::textEdited, line, [line] { replaceTypedArrow(line); });
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(object)) {
            QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [plain] { replaceTypedArrow(plain); });
        } else if (auto *rich = qobject_cast<QTextEdit *>(object)) {
            QObject::connect(rich, &QTextEdit::textChanged, rich, [rich] { replaceTypedArrow(rich); });
        } else {
            return;
        }
        object->setProperty(hookedProperty, true);
    }
};

} // namespace

void installArrowReplacement()
{
    static ArrowObserver *observer = nullptr;
    if (observer || !qApp)
        return;
    observer = new ArrowObserver(qApp);
    qApp->installEventFilter(observer);
}

void replaceTypedArrow(QLineEdit *field)
{
    if (field->hasSelectedText())
        return;
    const int position = field->cursorPosition();
    if (!endsWithTypedArrow(field->text(), position))
        return;
    // Insertion replaces the selection: "x->" with the cursor at 3 selects from 1 and becomes "x→"
    // with the cursor at 2.
    field->setSelection(position - 2, 2);
    field->insert(arrow);
}

void replaceTypedArrow(QPlainTextEdit *field)
{
    replaceInDocumentEditor(field);
}

void replaceTypedArrow(QTextEdit *field)
{
    replaceInDocumentEditor(field);
}

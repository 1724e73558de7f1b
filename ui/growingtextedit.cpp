#include "ui/growingtextedit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

namespace {

constexpr int minLines = 2;
constexpr int maxLines = 4;

} // namespace

GrowingTextEdit::GrowingTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextEdit::linesMayHaveChanged);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::linesMayHaveChanged);
    // The document layout reports wrapped lines only once it has laid them out.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::linesMayHaveChanged);
}

int GrowingTextEdit::visibleLines() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        lines += std::max(1, layout ? layout->lineCount() : 1);
    }
    return std::clamp(lines, minLines, maxLines);
}

QSize GrowingTextEdit::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int height = m_lines * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2;
    return {QPlainTextEdit::sizeHint().width(), height};
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    linesMayHaveChanged();
}

void GrowingTextEdit::linesMayHaveChanged()
{
    const int lines = visibleLines();
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
}

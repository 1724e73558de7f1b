#include "ui/growingtextedit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int minLines = 2;
constexpr int maxLines = 4;

} // namespace

GrowingTextEdit::GrowingTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextEdit::linesMayHaveChanged);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::linesMayHaveChanged);
    // The document layout reports wrapped lines only once it has laid them out.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::linesMayHaveChanged);
}

int GrowingTextEdit::laidOutLines() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        lines += std::max(1, layout ? layout->lineCount() : 1);
    }
    return lines;
}

int GrowingTextEdit::visibleLines() const
{
    return std::clamp(laidOutLines(), minLines, maxLines);
}

QSize GrowingTextEdit::sizeHint() const
{
    // The lines (each laid out a whole number of pixels high), the document's own margin above and below them,
    // and the frame; the view counts a line as shown only when it ends a pixel above the bottom.
    const QMargins m = contentsMargins();
    const qreal line = std::ceil(QFontMetricsF(font()).lineSpacing());
    const qreal text = m_lines * line + 2 * document()->documentMargin() + 1;
    return {QPlainTextEdit::sizeHint().width(), int(std::ceil(text)) + m.top() + m.bottom()};
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    linesMayHaveChanged();
}

void GrowingTextEdit::linesMayHaveChanged()
{
    // Up to the last line the field grows instead; a scroll bar meanwhile would only flash.
    setVerticalScrollBarPolicy(laidOutLines() > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int lines = visibleLines();
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
}

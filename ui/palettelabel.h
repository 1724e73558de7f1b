// A label of every window: plain text at a fixed size and weight in a palette colour that follows the
// appearance; optionally one line cut at its end, or wrapped onto as many lines as it needs.
#pragma once

#include "ui/viewstyle.h"

#include <QLabel>
#include <QStaticText>

class PaletteLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaletteLabel)

public:
    enum class Lines
    {
        natural, // one line at its full width
        elided,  // one line that gives way and ends in "…" when too narrow
        wrapped  // as many lines as the width needs
    };

    PaletteLabel(qreal pixelSize, QFont::Weight weight, ViewStyle::ColorRole role, QWidget *parent = nullptr);
    PaletteLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ViewStyle::ColorRole role,
                 QWidget *parent = nullptr);

    // Sets the text only when it differs, so an unchanged label is not laid out again.
    void setPlainText(const QString &text);
    void setRole(ViewStyle::ColorRole role);
    void setLines(Lines lines);
    void setWeight(QFont::Weight weight);
    // Capitals with the given extra room between letters, for small captions.
    void setSpacedCapitals(qreal letterSpacing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyRole();
    bool isOneLine() const;
    int lineHeight(const QString &line) const;
    int measureLineHeight(const QString &line) const;
    // The line as painted at the given width, laid out once until the text, the width or the font changes.
    const QStaticText &shownLine(int width);

    QStaticText m_shown;
    QString m_shownText;
    int m_shownWidth = -1;
    mutable QString m_lineHeightText;
    mutable int m_lineHeight = -1;

    ViewStyle::ColorRole m_role;
    Lines m_lines = Lines::natural;
};

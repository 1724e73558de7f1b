// A key hint of a footer: one key cap per key, then its caption.
#pragma once

#include <QStringList>
#include <QWidget>

class PaletteLabel;

class KeyHint final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "StaticText")
    Q_DISABLE_COPY_MOVE(KeyHint)

public:
    // Keys are written with the Mac glyphs and shown as this desktop names them ("⌘⌫" → "Strg+⌫").
    KeyHint(const QStringList &keys, const QString &caption, QWidget *parent = nullptr);

    QStringList keys() const;

private:
    PaletteLabel *m_caption;
};

/*
 * Builds a row of key caps followed by a caption and gives it one accessible name. The keys are
 * not stored separately: keys() reads them back from the caps.
 */
#include "ui/keyhint.h"

#include "platform/keyglyphs.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QHBoxLayout>

KeyHint::KeyHint(const QStringList &keys, const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(new PaletteLabel(caption, 12, QFont::Normal, Palette::secondaryText))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const QString &key : keys)
        layout->addWidget(new KeyCap(platformKeyGlyph(key)), 0, Qt::AlignVCenter);
    layout->addWidget(m_caption, 0, Qt::AlignVCenter);
    // Has to follow the loop above, since keys() finds only caps already added as children.
    setAccessibleName(this->keys().join(u' ') + u' ' + caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList KeyHint::keys() const
{
    QStringList out;
    for (const KeyCap *cap : findChildren<KeyCap *>(Qt::FindDirectChildrenOnly))
        out << cap->label();
    return out;
}

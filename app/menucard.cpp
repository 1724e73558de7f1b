/*
 * Shows the running task with a pause button, or an idle line when nothing runs, above today's
 * totals. texts() turns the store's state into finished strings, and refresh() puts them into the
 * labels and swaps the two blocks; it runs once at construction and then on the store's signals.
 * Colours take a separate path: applyColours() runs at construction, when the appearance changes
 * and when the palette does. The card keeps no times of its own, so each refresh reads the store
 * anew.
 */
#include "app/menucard.h"

#include "platform/appearance.h"
#include "store/durationtext.h"
#include "ui/palette.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sizes are given for a 13-point system font and follow the desktop's own.
QFont cardFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    // A font sized in pixels reports -1 points, so 10 stands in. With a base of 10, a size of 13
    // becomes 10 points and 20 becomes about 15.4.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(points * base / 13.0);
    font.setWeight(weight);
    return font;
}

QIcon pauseIcon()
{
    constexpr int size = 16;
    // Twice the pixels at a ratio of 2 keep the icon sharp on dense screens, while the drawing
    // below still counts in 16 units. The bars span 3 to 6.5 and 9.5 to 13, evenly around the
    // middle at 8.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(3, 2, 3.5, 12), 1, 1);
    painter.drawRoundedRect(QRectF(9.5, 2, 3.5, 12), 1, 1);
    // The painter has to let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

QLabel *plainLabel(const QString &objectName, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // Customer and task texts are the user's own; never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

MenuCard::Texts MenuCard::texts(const DayStore &store)
{
    Texts texts;
    if (const auto running = store.runningRow()) {
        const Texte &t = running->texte;
        texts.running = true;
        texts.status = QStringLiteral("läuft");
        if (t.auftragsNr)
            texts.status += QStringLiteral(" · ") + *t.auftragsNr;
        // The project stands for the work, and the task steps in only when there is none: customer
        // "Nord" with project "Umbau" gives "Nord · Umbau", without a customer just "Umbau".
        const QString detail = t.projekt.isEmpty() ? t.aufgabe : t.projekt;
        texts.customer = t.kunde.isEmpty() ? detail : t.kunde + QStringLiteral(" · ") + detail;
        texts.time = formatRunning(running->seconds(store.now()));
    }
    // Set whether or not something runs, because the totals stay visible in both states.
    texts.total = QStringLiteral("Heute gesamt ") + formatDuration(store.todaySeconds());
    texts.billed = QStringLiteral("Abrechnung ") + formatDuration(store.todayBilledSeconds());
    return texts;
}

MenuCard::MenuCard(DayStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("menuCard"));
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 0);
    layout->setSpacing(0);

    m_runningBlock = new QWidget(this);
    m_runningBlock->setObjectName(QStringLiteral("cardRunning"));
    // Lets the background from applyColours() be painted on this plain container.
    m_runningBlock->setAttribute(Qt::WA_StyledBackground);
    auto *running = new QHBoxLayout(m_runningBlock);
    running->setContentsMargins(10, 10, 10, 10);
    running->setSpacing(10);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_status = plainLabel(QStringLiteral("cardStatus"), cardFont(12), m_runningBlock);
    m_customer = plainLabel(QStringLiteral("cardCustomer"), cardFont(13, QFont::DemiBold), m_runningBlock);
    m_time = plainLabel(QStringLiteral("cardTime"), cardFont(20, QFont::Bold), m_runningBlock);
    lines->addWidget(m_status);
    lines->addWidget(m_customer);
    lines->addWidget(m_time);
    running->addLayout(lines, 1);
    m_pause = new QPushButton(m_runningBlock);
    m_pause->setObjectName(QStringLiteral("cardPause"));
    m_pause->setFixedSize(44, 44);
    m_pause->setIcon(pauseIcon());
    m_pause->setIconSize(QSize(16, 16));
    m_pause->setAccessibleName(QStringLiteral("Pausieren"));
    m_pause->setToolTip(QStringLiteral("Pausieren"));
    m_pause->setCursor(Qt::PointingHandCursor);
    // Only the store is told. The card switches to the idle line when a later refresh finds
    // nothing running.
    connect(m_pause, &QPushButton::clicked, this, [this] { m_store.stop(); });
    running->addWidget(m_pause, 0, Qt::AlignVCenter);
    layout->addWidget(m_runningBlock);

    m_idleBlock = new QWidget(this);
    auto *idle = new QHBoxLayout(m_idleBlock);
    idle->setContentsMargins(10, 10, 10, 10);
    m_idle = plainLabel(QStringLiteral("cardIdle"), cardFont(13, QFont::DemiBold), m_idleBlock);
    m_idle->setText(idleText);
    idle->addWidget(m_idle);
    idle->addStretch(1);
    layout->addWidget(m_idleBlock);

    auto *totals = new QHBoxLayout;
    totals->setContentsMargins(10, 6, 10, 6);
    m_total = plainLabel(QStringLiteral("cardTotal"), cardFont(12), this);
    m_billed = plainLabel(QStringLiteral("cardBilled"), cardFont(12), this);
    totals->addWidget(m_total);
    totals->addStretch(1);
    totals->addWidget(m_billed);
    layout->addLayout(totals);

    // Needs every label and the button to exist, so it comes after the whole layout is built.
    applyColours();
    connect(&Appearance::instance(), &Appearance::changed, this, &MenuCard::applyColours);
    refresh();
    // The day model's clock ticks every second, also while a menu is open, so the time runs live; the lists
    // change only in a re-read, and a new billing increment comes with one.
    for (const auto signal : {&DayStore::nowChanged, &DayStore::reloaded})
        connect(&m_store, signal, this, &MenuCard::refresh);
}

void MenuCard::changeEvent(QEvent *event)
{
    // applyColours() changes the children's palettes and style sheets, not the card's own palette,
    // so it doesn't set off this event on the card again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void MenuCard::refresh()
{
    const Texts t = texts(m_store);
    // The hidden block keeps its old texts; they are set again before they matter, as each refresh
    // with a running task rewrites them.
    m_runningBlock->setVisible(t.running);
    m_idleBlock->setVisible(!t.running);
    if (t.running) {
        m_status->setText(t.status);
        // What is left for the text: the card's side margins (6 + 6), the block's (10 + 10), the
        // button (44) and the gap before it (10) come off, 86 in all. These numbers repeat the
        // constructor's and must change with them. The fixed card width makes this right even
        // before the first layout.
        const int textWidth = width - 12 - 20 - 44 - 10;
        m_customer->setText(m_customer->fontMetrics().elidedText(t.customer, Qt::ElideRight, textWidth));
        // Holds the full text for when the label shows only a shortened one.
        m_customer->setToolTip(t.customer);
        m_time->setText(t.time);
    }
    m_total->setText(t.total);
    m_billed->setText(t.billed);
}

void MenuCard::applyColours()
{
    const auto rgba = [](const QColor &c) {
        // The alpha goes along, so a translucent fill stays translucent in the style sheet.
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    // The selector names the block by its object name, so the fill doesn't spread to the labels
    // and the button inside it. Renaming the object would lose the fill.
    m_runningBlock->setStyleSheet(
        QStringLiteral("#cardRunning { background: %1; border-radius: 7px; }").arg(rgba(Palette::accentFill())));
    // A radius of 22 is half the button's fixed 44, which makes it a circle; the two sizes belong
    // together.
    m_pause->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 22px; }")
                               .arg(rgba(Palette::accent())));
    const auto colour = [](QLabel *label, const QColor &c) {
        // Changes a copy of the label's palette, so its other colours are kept. WindowText is the
        // role a label draws its text with.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, c);
        label->setPalette(p);
    };
    colour(m_status, Palette::accentStrongText());
    colour(m_customer, Palette::primaryText());
    colour(m_time, Palette::primaryText());
    colour(m_idle, Palette::secondaryText());
    colour(m_total, Palette::secondaryText());
    colour(m_billed, Palette::secondaryText());
}

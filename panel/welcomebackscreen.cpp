/*
 * Builds the screen once and afterwards only rewrites it: the constructor lays out the heading,
 * the row for starting nothing and the key hints, and refresh() fills in the texts from the model
 * and the store. Task rows are created on demand and reused; surplus ones are hidden, not deleted.
 * A click ends in resume() or startNothing(), and both hand the decision to
 * PanelModel::leaveAway(). The absence is a copy taken at construction, so another absence needs
 * another screen.
 */
#include "panel/welcomebackscreen.h"

#include "panel/cardlayout.h"
#include "store/durationtext.h"
#include "ui/keycap.h"
#include "ui/keyhint.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelchrome.h"
#include "ui/sectionbar.h"
#include "ui/selectablerow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

QString WelcomeBackScreen::subtitle(const Away &away, const std::optional<QString> &taskTitle)
{
    // Whole minutes, rounded down from the seconds. From 9:05:50 to 9:47:10 is 2480 s, which gives
    // 41, although the two clock times in the sentence lie 42 minutes apart.
    const qint64 minutes = std::chrono::duration_cast<std::chrono::seconds>(away.to - away.from).count() / 60;
    const QString from = clockTime(away.from);
    // The start appears twice, as the beginning of the absence and as the moment of the pause.
    // Without a task title the sentence falls back to "die Aufgabe".
    return QStringLiteral("Du warst ") + QString::number(minutes) + QStringLiteral(" Min weg (") + from +
           QStringLiteral("–") + clockTime(away.to) + QStringLiteral("). ") + QStringLiteral("Der Timer für ") +
           taskTitle.value_or(QStringLiteral("die Aufgabe")) + QStringLiteral(" wurde um ") + from +
           QStringLiteral(" pausiert – die Zeit dazwischen wird verworfen.");
}

WelcomeBackScreen::WelcomeBackScreen(PanelModel &model, DayStore &store, const Away &away, QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store), m_away(away),
      m_subtitle(new PaletteLabel(13, QFont::Normal, Palette::secondaryText)), m_listLayout(new QVBoxLayout),
      m_nothing(nullptr)
{
    setObjectName(QStringLiteral("welcomeBack"));
    PanelChrome *chrome = cardChrome(this, 640);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *heading = new QVBoxLayout;
    heading->setContentsMargins(22, 22, 22, 16);
    heading->setSpacing(6);
    auto *title = new PaletteLabel(QStringLiteral("Willkommen zurück. Woran arbeitest du weiter?"), 22, QFont::Bold,
                                   Palette::primaryText);
    title->setObjectName(QStringLiteral("title"));
    setAccessibleName(title->text());
    title->setLines(PaletteLabel::Lines::wrapped);
    heading->addWidget(title);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setLines(PaletteLabel::Lines::wrapped);
    heading->addWidget(m_subtitle);
    stack->addLayout(heading);

    m_listLayout->setContentsMargins(8, 0, 8, 8);
    m_listLayout->setSpacing(2);
    auto *nothing = new SelectableRow;
    nothing->setObjectName(QStringLiteral("nothingRow"));
    connect(nothing, &SelectableRow::clicked, this, [this] { startNothing(); });
    QHBoxLayout *nothingLayout = leadColumnLayout(nothing, new KeyCap(QStringLiteral("0")), 28, 10);
    nothingLayout->addWidget(new PaletteLabel(QStringLiteral("Nichts starten – Timer bleibt pausiert"), 15,
                                              QFont::Medium, Palette::secondaryText),
                             0, Qt::AlignVCenter);
    nothingLayout->addStretch(1);
    m_nothing = nothing;
    // The first item in the list for now. refresh() inserts each task row at its own index, which
    // pushes this one down, so it stays last.
    m_listLayout->addWidget(nothing);
    stack->addLayout(m_listLayout);

    auto *footer = new SectionBar(SectionBar::Line::top, Palette::barBackground);
    footer->setObjectName(QStringLiteral("footer"));
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(18, 12, 18, 12);
    footerLayout->setSpacing(14);
    footerLayout->addWidget(new KeyHint({QStringLiteral("↩")}, QStringLiteral("weiterarbeiten")));
    footerLayout->addWidget(new KeyHint({QStringLiteral("1–9")}, QStringLiteral("direkt")));
    footerLayout->addWidget(new KeyHint({QStringLiteral("esc")}, QStringLiteral("nichts starten")));
    footerLayout->addStretch(1);
    stack->addWidget(footer);

    chrome->setContent(content);
    // Has to come last: refresh() dereferences m_nothing and inserts into m_listLayout.
    refresh();
}

void WelcomeBackScreen::refresh()
{
    // The title is looked up on each refresh instead of being kept with the absence.
    m_subtitle->setPlainText(subtitle(m_away, m_store.taskTitle(m_away.entryId)));
    // The same tasks the away keys address, so a digit and its row always agree.
    const QList<DayStore::Row> rows = m_model.awayRows();
    const qint64 selection = m_model.selection();
    const Instant now = m_store.now();

    // Adds only the rows still lacking: with two rows and four tasks, those with index 2 and 3 are
    // made. Their texts are set in the loop below, together with those of the older rows.
    while (m_rows.size() < rows.size()) {
        const qsizetype index = m_rows.size();
        auto *row = new SelectableRow;
        row->setObjectName(QStringLiteral("awayRow"));
        // The row remembers its position, not its task, because a later refresh may show another
        // task in it. The list is asked again on the click, and the bounds check covers one that
        // has become shorter since the last refresh.
        connect(row, &SelectableRow::clicked, this, [this, index] {
            const QList<DayStore::Row> listed = m_model.awayRows();
            if (index < listed.size())
                resume(listed[index]);
        });
        // No digit reaches the paused task listed after the first nine.
        QWidget *lead = index < PanelModel::digitRows ? new KeyCap(QString::number(index + 1)) : new QWidget;
        QHBoxLayout *layout = leadColumnLayout(row, lead, 28, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *upper = new PaletteLabel(12, QFont::Normal, Palette::secondaryText);
        upper->setObjectName(QStringLiteral("upper"));
        upper->setLines(PaletteLabel::Lines::elided);
        auto *lower = new PaletteLabel(15, QFont::DemiBold, Palette::primaryText);
        lower->setObjectName(QStringLiteral("lower"));
        lower->setLines(PaletteLabel::Lines::elided);
        texts->addWidget(upper);
        texts->addWidget(lower);
        layout->addLayout(texts, 1);
        auto *time = new PaletteLabel(12, QFont::Normal, Palette::secondaryText);
        time->setObjectName(QStringLiteral("time"));
        layout->addWidget(time, 0, Qt::AlignVCenter);
        // Layout position and index in m_rows are kept equal, which the loop below and the click
        // handler rely on.
        m_listLayout->insertWidget(int(index), row);
        m_rows.append(row);
    }

    // Goes over the rows, not the tasks, so that rows left over from a longer list get hidden.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        SelectableRow *row = m_rows[i];
        if (i >= rows.size()) {
            row->setVisible(false);
            continue;
        }
        const DayStore::Row &task = rows[i];
        const bool paused = task.id == m_away.entryId;
        const QString time = formatDuration(task.seconds(now));
        // The labels are found again by the object names given at creation. A name changed in only
        // one of the two places makes findChild return null here.
        row->findChild<PaletteLabel *>(QStringLiteral("upper"))->setPlainText(task.title());
        row->findChild<PaletteLabel *>(QStringLiteral("lower"))
            ->setPlainText(task.texte.projekt.isEmpty() ? task.texte.aufgabe : task.texte.projekt);
        auto *timeLabel = row->findChild<PaletteLabel *>(QStringLiteral("time"));
        timeLabel->setPlainText(paused ? QStringLiteral("zuletzt aktiv \u00B7 ") + time : time);
        // The paused task keeps the accent colour even when it is over its plan; the warning
        // colour is for the other tasks.
        timeLabel->setRole(paused                 ? Palette::accentStrongText
                           : task.isOverPlan(now) ? Palette::warning
                                                  : Palette::secondaryText);
        // Set in both cases, since a reused row may have shown the paused task before.
        timeLabel->setWeight(paused ? QFont::DemiBold : QFont::Normal);
        row->setSelected(i == selection);
        row->setVisible(true);
    }
    // A selection past the last task means this row: with three tasks, 0 to 2 mark a task and 3
    // marks this one; with no tasks, 0 already does.
    m_nothing->setSelected(selection >= rows.size());
}

void WelcomeBackScreen::resume(const DayStore::Row &row)
{
    m_model.leaveAway(row.id);
}

// Leaves the absence without naming a task, where resume() passes the id of the chosen one.
void WelcomeBackScreen::startNothing()
{
    m_model.leaveAway();
}

#include "panel/panelroot.h"

#include "panel/addcard.h"
#include "panel/daylistscreen.h"
#include "panel/deletecard.h"
#include "panel/taskeditcard.h"
#include "panel/welcomebackscreen.h"
#include "platform/appearance.h"
#include "ui/settlelayouts.h"

#include <QVBoxLayout>

PanelRoot::PanelRoot(PanelModel &model, DayStore &store, QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store), m_layout(new QVBoxLayout(this)),
      m_dayList(new DayListScreen(model, store))
{
    setObjectName(QStringLiteral("panelRoot"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_dayList);

    for (auto signal : {&PanelModel::modeChanged, &PanelModel::queryChanged, &PanelModel::selectionChanged,
                        &PanelModel::focusTokenChanged, &PanelModel::formChanged, &PanelModel::writeErrorChanged,
                        &PanelModel::viewDayChanged, &PanelModel::pastRowsChanged})
        connect(&model, signal, this, &PanelRoot::scheduleRefresh);
    for (auto signal :
         {&DayStore::dayChanged, &DayStore::rowsChanged, &DayStore::todayLinesChanged, &DayStore::projectsChanged,
          &DayStore::nowChanged, &DayStore::historyChanged, &DayStore::reloaded})
        connect(&store, signal, this, &PanelRoot::scheduleRefresh);
    // Painted colours are read while painting; the labels follow on their own.
    connect(&Appearance::instance(), &Appearance::changed, this, [this] { window()->update(); });
    refresh();
}

void PanelRoot::scheduleRefresh()
{
    m_refresh.request();
}

void PanelRoot::flush()
{
    m_refresh.flush();
}

QWidget *PanelRoot::currentScreen() const
{
    if (!m_dayList->isHidden())
        return m_dayList;
    return m_card;
}

// Measured on the shown screen itself: the layout's cached hint can lag behind a card that has just
// been built and filled.
QSize PanelRoot::sizeHint() const
{
    const QWidget *screen = currentScreen();
    return screen && !screen->isHidden() ? screen->sizeHint() : QSize(0, 0);
}

bool PanelRoot::hasHeightForWidth() const
{
    const QWidget *screen = currentScreen();
    return screen && !screen->isHidden() && screen->hasHeightForWidth();
}

int PanelRoot::heightForWidth(int width) const
{
    const QWidget *screen = currentScreen();
    return screen && !screen->isHidden() ? screen->heightForWidth(width) : 0;
}

void PanelRoot::showCard(QWidget *card)
{
    dropCard();
    m_card = card;
    m_layout->addWidget(card);
    card->show();
}

// A screen that goes takes its focus along instead of handing it to the next field of another screen;
// the screen that comes moves the focus itself once it is laid out.
void PanelRoot::releaseFocus(QWidget *screen)
{
    QWidget *focus = window()->focusWidget();
    if (focus && screen->isAncestorOf(focus))
        focus->clearFocus();
}

void PanelRoot::dropCard()
{
    if (!m_card)
        return;
    // Deleted later: the card may be the one whose button or key brought us here.
    m_layout->removeWidget(m_card);
    // Hidden first: a field that loses the focus to a card that goes does not act on it.
    m_card->hide();
    releaseFocus(m_card);
    m_card->deleteLater();
    m_card = nullptr;
}

void PanelRoot::refresh()
{
    update(m_model.mode());
    // Every size hint up to the screen is current when the panel is measured.
    settleLayouts(currentScreen());
    Q_EMIT refreshed();
}

void PanelRoot::update(const PanelModel::Mode &mode)
{
    if (std::holds_alternative<PanelModel::ListMode>(mode)) {
        dropCard();
        m_cardMode.reset();
        // Shown before it is brought up to date, so its layouts follow the changes as they are made.
        const bool appearing = m_dayList->isHidden();
        if (appearing)
            m_dayList->show();
        m_dayList->refresh();
        if (appearing)
            m_dayList->appeared();
        return;
    }

    releaseFocus(m_dayList);
    m_dayList->hide();
    const bool sameMode = m_cardMode == mode;
    const bool closing = std::holds_alternative<PanelModel::CloseMode>(mode);
    const bool editing = closing || std::holds_alternative<PanelModel::CorrectMode>(mode);
    std::optional<DayStore::Row> row;
    if (closing)
        row = m_model.closingRow();
    else if (editing)
        row = m_model.correctingRow();
    else if (std::holds_alternative<PanelModel::DeleteMode>(mode))
        row = m_model.deletingRow();

    const auto *add = std::get_if<PanelModel::AddMode>(&mode);
    const auto *away = std::get_if<PanelModel::AwayMode>(&mode);
    if (sameMode && m_card) {
        if (add) {
            static_cast<AddCard *>(m_card.data())->refresh();
            return;
        }
        if (away) {
            static_cast<WelcomeBackScreen *>(m_card.data())->refresh();
            return;
        }
        if (row) {
            if (editing)
                static_cast<TaskEditCard *>(m_card.data())->setRow(*row);
            else
                static_cast<DeleteCard *>(m_card.data())->setRow(*row);
            return;
        }
        // The card's line is gone: the panel shows nothing until the mode changes.
        dropCard();
        return;
    }

    m_cardMode = mode;
    if (add)
        showCard(new AddCard(m_model, m_store, add->target, this));
    else if (away)
        showCard(new WelcomeBackScreen(m_model, m_store, away->absence, this));
    else if (!row)
        dropCard();
    else if (editing)
        showCard(new TaskEditCard(m_model, m_store, *row,
                                  closing ? TaskEditCard::Kind::close : TaskEditCard::Kind::edit, this));
    else
        showCard(new DeleteCard(m_model, m_store, *row, this));
}

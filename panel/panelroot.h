// The panel's whole content: exactly one screen for the panel model's mode. The day list is built once
// and kept; a card is built when its mode begins. Every published change of either model is brought to
// the shown screen once per turn of the event loop, in place.
#pragma once

#include "panel/panelmodel.h"
#include "ui/queuedrefresh.h"

#include <QPointer>
#include <QWidget>

class AddCard;
class DayListScreen;
class DeleteCard;
class QVBoxLayout;
class TaskEditCard;
class WelcomeBackScreen;

class PanelRoot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelRoot)

public:
    PanelRoot(PanelModel &model, DayStore &store, QWidget *parent = nullptr);

    // Brings the screen up to date now if a change is pending (before the panel is measured).
    void flush();
    // The shown screen: the day list, a card, or nothing.
    QWidget *currentScreen() const;

    // The shown screen's size; nothing shown is 0 × 0.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The shown screen is up to date and laid out: the panel can be measured and painted once.
    void refreshed();

private:
    void scheduleRefresh();
    void refresh();
    void update(const PanelModel::Mode &mode);
    void showCard(QWidget *card);
    void dropCard();
    void releaseFocus(QWidget *screen);

    PanelModel &m_model;
    DayStore &m_store;
    QVBoxLayout *m_layout;
    DayListScreen *m_dayList;
    QPointer<QWidget> m_card;
    // The mode the card was built for; a card whose row vanished leaves it set with no card.
    std::optional<PanelModel::Mode> m_cardMode;
    QueuedRefresh m_refresh{this, [this] { refresh(); }};
};

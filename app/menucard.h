// The card at the top of the status menu: the running task with its live time and a pause button,
// or "Kein Timer aktiv", and today's total and billed time.
#pragma once

#include "store/daystore.h"

#include <QWidget>

class QLabel;
class QPushButton;

class MenuCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuCard)

public:
    // What the card shows, also for hosts that draw the menu as plain text items.
    struct Texts
    {
        bool running = false;
        QString status;   // "läuft", or "läuft · P12345678"
        QString customer; // "Kunde · Projekt"; the project or task text alone without a customer
        QString time;     // the running task's "H:MM:SS", never below 0:00:00
        QString total;    // "Heute gesamt H:MM"
        QString billed;   // "Abrechnung H:MM"

        bool operator==(const Texts &other) const = default;
    };
    static Texts texts(const DayStore &store);
    // Shown in place of the running task.
    static inline const QString idleText = QStringLiteral("Kein Timer aktiv");

    static constexpr int width = 300;

    explicit MenuCard(DayStore &store, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void applyColours();

    DayStore &m_store;
    QWidget *m_runningBlock = nullptr;
    QWidget *m_idleBlock = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_customer = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_pause = nullptr;
    QLabel *m_idle = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_billed = nullptr;
};

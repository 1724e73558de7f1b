// The line that opens a day in the entries list: the day in capitals and the day's worked and billed totals.
#pragma once

#include <QWidget>

class PaletteLabel;

class DayHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayHeader)

public:
    explicit DayHeader(QWidget *parent = nullptr);

    // `label` as the day formatter wrote it; shown in capitals.
    void setDay(const QString &label, qint64 workedSeconds, qint64 billedSeconds);

    // "Ist 1:05 · Abrechnung 1:15"
    static QString totalsText(qint64 workedSeconds, qint64 billedSeconds);

private:
    PaletteLabel *m_day;
    PaletteLabel *m_totals;
};

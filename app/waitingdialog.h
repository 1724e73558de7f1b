// A modal dialog of ours that waits for an answer (an export's, the folder chooser, an alert). It keeps every other
// window of ours from input, so whatever would show one brings the dialog to the front instead.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class WaitingDialog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitingDialog)

public:
    explicit WaitingDialog(QObject *parent = nullptr);
    ~WaitingDialog() override;

    // Brings the dialog that waits to the front with the keyboard; false when none waits.
    bool bringToFront();
    // answered() follows once no dialog of ours waits any more, also when one follows another.
    void awaitAnswer();

Q_SIGNALS:
    void answered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void look();
    void watch(QWidget *dialog);

    QPointer<QWidget> m_watched;
};

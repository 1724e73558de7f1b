// The absence limit in the settings: a small field of minutes bound to the model's text. Return and
// every loss of focus commit it; typing changes only the text.
#pragma once

#include <QWidget>

class QLineEdit;
class SettingsModel;

class LimitRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LimitRow)

public:
    explicit LimitRow(SettingsModel &model, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showText();

    SettingsModel &m_model;
    QLineEdit *m_field;
};

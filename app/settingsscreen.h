// The settings window's content: eight sections, each a title column and a content column, showing the
// settings model's values and calling its operations; it holds no data of its own.
#pragma once

#include <QWidget>

#include <optional>

class PaletteLabel;
class SegmentedControl;
class SettingsModel;
class ToggleSwitch;

class SettingsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)

public:
    explicit SettingsScreen(SettingsModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A recording must not outlive the window: its keys would go unseen.
    void hideEvent(QHideEvent *event) override;

private:
    // Returns the section's title.
    PaletteLabel *addSection(const QString &title, int titleTop, const QList<QWidget *> &content, bool last = false);
    SegmentedControl *segmentedRow(const QString &name, const QStringList &labels);
    ToggleSwitch *toggle(const QString &name);
    PaletteLabel *hint(const QString &name, const QString &text = {});
    static void showNote(PaletteLabel *label, const std::optional<QString> &warning, const QString &hintText);

    void showTakt();
    void showSort();
    void showWidth();
    void showRecording();
    void showReminder();
    void showLaunchAtLogin();

    SettingsModel &m_model;
    QList<QWidget *> m_sections;
    QList<QWidget *> m_separators;
    SegmentedControl *m_takt;
    SegmentedControl *m_sort;
    SegmentedControl *m_width;
    ToggleSwitch *m_reminder;
    ToggleSwitch *m_launchAtLogin;
    PaletteLabel *m_taktHint;
    PaletteLabel *m_widthHint;
    PaletteLabel *m_shortcutHint;
    PaletteLabel *m_reminderHint;
    PaletteLabel *m_launchHint;
};

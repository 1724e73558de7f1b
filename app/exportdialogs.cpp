/*
 * Asks for an export's dates and target file and reports a failed export, each in a modal dialog
 * with German texts. Every dialog lives on the stack of its method and runs its own event loop in
 * exec(), so the caller waits and gets plain values, never a widget. Both questions answer
 * std::nullopt for anything but acceptance. The methods share no state.
 */
#include "app/exportdialogs.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDateEdit *germanDateEdit(QDate date, QWidget *parent)
{
    // The locale turns the calendar popup German whatever the system speaks; the format fixes
    // two-digit days and months, so 3 May 2025 shows as "03.05.2025".
    auto *edit = new QDateEdit(date, parent);
    edit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

std::optional<std::pair<QDate, QDate>> QtExportDialogs::askRange(QDate proposedStart, QDate proposedEnd)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Zeitraum exportieren"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("Zeitraum exportieren"), &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(10);
    QDateEdit *start = germanDateEdit(proposedStart, &dialog);
    QDateEdit *end = germanDateEdit(proposedEnd, &dialog);
    grid->addWidget(new QLabel(QStringLiteral("Von"), &dialog), 0, 0);
    grid->addWidget(start, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bis"), &dialog), 1, 0);
    grid->addWidget(end, 1, 1);
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *exportButton = buttons->addButton(QStringLiteral("Exportieren …"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    exportButton->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog still exists, because it owns both fields. The dates come back as
    // picked; their order is not compared here.
    return std::pair{start->date(), end->date()};
}

std::optional<QString> QtExportDialogs::askSaveFile(const QString &folder, const QString &fileName,
                                                    const QString &message)
{
    QFileDialog dialog(nullptr, QStringLiteral("CSV exportieren"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
    // A name typed without a suffix gets this one: "mai" comes back as "mai.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(fileName);
    if (!message.isEmpty()) {
        // Only Qt's own dialog can carry a message.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Needs the option set first: it makes Qt build the dialog from widgets, which gives it a
        // layout. Should that not be a grid, the dialog still opens, without the message.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            auto *note = new QLabel(message, &dialog);
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            note->setObjectName(QStringLiteral("exportMessage"));
            // A new row after the last one, across all columns, so the note covers no widget of
            // the dialog.
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtExportDialogs::showFailure(const QString &description)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Export fehlgeschlagen"),
                    QStringLiteral("Export fehlgeschlagen"), QMessageBox::Ok);
    box.setInformativeText(description);
    box.exec();
}

/*
 * Shows the model's folder in a painted box beside a button that asks the model for another. The
 * button changes nothing here itself: the model's folderChanged leads to showFolder(), which sets
 * the new text. The box holds the whole display path and shortens it only while painting, so a
 * change of width needs no new text.
 */
#include "app/folderrow.h"

#include "app/secondarybutton.h"
#include "app/settingsmodel.h"
#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// Not editable; the whole path stays its text, the box shows what fits.
class PathBox final : public QLabel
{
public:
    explicit PathBox(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(ViewStyle::font(13));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The width hint of 0 keeps a long path from widening the window; the layout's stretch gives
    // the box whatever the button leaves. The height grows past 32 only for a taller font.
    QSize sizeHint() const override { return {0, std::max(32, fontMetrics().height())}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel inward puts the one-pixel border on pixel centres, so it stays sharp and
        // inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, Palette::fieldBackground());
        painter.setPen(QPen(Palette::fieldBorder(), 1));
        painter.drawPath(shape);
        const QRect area = rect().adjusted(10, 0, -10, 0);
        painter.setPen(Palette::primaryText());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

} // namespace

QString folderDisplayPath(const QString &folder)
{
    const QString home = QDir::homePath();
    // The slash keeps a sibling from matching: with the home "/home/eva", "/home/eva/Zeit" becomes
    // "~/Zeit", but "/home/evab" stays as it is. The home folder itself becomes "~".
    if (folder == home || folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return folder;
}

FolderRow::FolderRow(SettingsModel &model, QWidget *parent) : QWidget(parent), m_model(model), m_path(new PathBox(this))
{
    m_path->setObjectName(QStringLiteral("folderPath"));
    auto *choose = new SecondaryButton(QStringLiteral("Auswählen …"), this);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose, &QAbstractButton::clicked, this, [this] { m_model.chooseFolder(); });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_path, 1);
    row->addWidget(choose);

    connect(&m_model, &SettingsModel::folderChanged, this, &FolderRow::showFolder);
    // The signal reports only later changes, so the first path is fetched here.
    showFolder();
}

void FolderRow::showFolder()
{
    m_path->setText(folderDisplayPath(m_model.folder()));
}

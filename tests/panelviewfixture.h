// The panel's views over a scenario: a day model on a temporary database with a fixed clock, the panel
// model, and the controller with its window and root view.
#pragma once

#include "panelfixture.h"

#include "panel/addcard.h"
#include "panel/daylistscreen.h"
#include "panel/panelcontroller.h"
#include "panel/dayrowwidget.h"
#include "panel/panelroot.h"
#include "ui/cappedscroll.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;

struct PanelViewFixture : PanelFixture
{
    std::unique_ptr<PanelController> controller;
    QString a, b, c, d;

    // Yesterday (Tuesday, 4 March 2025): B 9:00–10:00. Today (Wednesday, 5 March, 10:00): A Müller, B Straße
    // GmbH with project and plan 0:30 (over it), C a free line, D Huber with a plan; A runs since 9:00.
    explicit PanelViewFixture(bool withTasks = true) : PanelFixture(berlin(2025, 3, 4, 9, 0))
    {
        importProjects({{u"P00000001"_s, u"Umbau Halle 3"_s, u"Straße GmbH"_s},
                        {u"P00000003"_s, u"Dachsanierung"_s, u"Huber KG"_s},
                        {u"P00000007"_s, u"Website Relaunch"_s, u"Müller & Söhne"_s}});
        if (withTasks) {
            a = addTask(u"Müller & Söhne"_s, u"Angebot schreiben"_s, u"P00000007"_s, u"Website Relaunch"_s);
            b = addTask(u"Straße GmbH"_s, u"Planung Erdgeschoss"_s, u"P00000001"_s, u"Umbau Halle 3"_s, 30);
            c = addTask(QString(), u"Mails und Telefonate"_s);
            d = addTask(u"Huber KG"_s, u"Statik prüfen"_s, std::nullopt, QString(), 120);
            work(b, 60);
            moveTo(berlin(2025, 3, 5, 9, 0));
            store->start(a);
            moveTo(berlin(2025, 3, 5, 10, 0));
        } else {
            moveTo(berlin(2025, 3, 5, 10, 0));
        }
        controller = std::make_unique<PanelController>();
        controller->install(*model, *store);
        // What the application delegate wires.
        QObject::connect(panel(), &FloatingPanel::keyDown,
                         [this](const KeyPress &key, bool *consumed) { *consumed = model->handleKeyDown(key); });
        QObject::connect(model.get(), &PanelModel::hideRequested, panel(), &QWidget::hide);
    }

    FloatingPanel *panel() const { return controller->panel(); }
    PanelRoot *root() const { return panel()->findChild<PanelRoot *>(QStringLiteral("panelRoot")); }
    QLineEdit *search() const { return dayList()->findChild<QLineEdit *>(QStringLiteral("search")); }
    DayListScreen *dayList() const { return root()->findChild<DayListScreen *>(QStringLiteral("dayList")); }

    // Lets queued refreshes, fits and focus moves run.
    void settle(int ms = 0)
    {
        QCoreApplication::processEvents();
        root()->flush();
        if (ms > 0)
            QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    // The delegate's toggle while hidden: tick, prepare, fit anew, show in front.
    bool showPanel()
    {
        store->tick();
        model->prepareForShow();
        controller->fit(true);
        panel()->present();
        return QTest::qWaitForWindowActive(panel());
    }

    // Types a text that matches nothing and opens the add card of that free line.
    AddCard *openFreeLineCard(const QString &text)
    {
        search()->setText(text);
        settle();
        model->activate(model->items().constLast());
        settle();
        return qobject_cast<AddCard *>(root()->currentScreen());
    }

    // The visible part of the day list's rows, in the list's own coordinates.
    QRect listArea() const { return dayList()->findChild<CappedScroll *>()->viewport()->rect(); }
    // Whether the day list is taller than what it shows.
    bool listScrolls() const { return dayList()->findChild<CappedScroll *>()->verticalScrollBar()->maximum() > 0; }

    // Where the selected row of the day list lies, in the coordinates of listArea(); empty when none is selected.
    QRect selectedRowInList() const
    {
        auto *scroll = dayList()->findChild<CappedScroll *>();
        for (DayRowWidget *row : scroll->widget()->findChildren<DayRowWidget *>()) {
            if (row->isVisibleTo(scroll) && row->isSelected())
                return QRect(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        }
        return {};
    }

    template <class T> T *find(const QString &name) const { return root()->findChild<T *>(name); }

    template <class T> QList<T *> visible(const QString &name = QString()) const
    {
        QList<T *> out;
        for (T *w : root()->findChildren<T *>(name)) {
            if (w->isVisibleTo(root()))
                out << w;
        }
        return out;
    }
};

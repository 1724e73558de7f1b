#include <QTest>

class Testappdatabase : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Testappdatabase)
#include "tst_appdatabase.moc"

#include <QTest>

class Testrecords : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Testrecords)
#include "tst_records.moc"

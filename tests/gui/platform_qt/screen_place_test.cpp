// Where a window the program places opens: wholly on the screen that holds
// it, moved in just enough, never above or left of the screen's free area.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "platform_qt/screen_place.h"

class ScreenPlaceTest : public QObject {
  Q_OBJECT

 private slots:
  // The screen of 1280 × 1024 at 200 %: 640 × 512 of Qt's pixels, less a
  // panel of 20 along the top; the main window's outer size there.
  void placeWithin_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("place");
    const QRect screen(0, 20, 640, 492);
    const QSize window(534, 413);
    QTest::newRow("fits: kept") << screen << QRect(QPoint(50, 60), window) << QPoint(50, 60);
    QTest::newRow("fits exactly at the corner") << screen << QRect(QPoint(106, 99), window) << QPoint(106, 99);
    QTest::newRow("design place, cut on the right and bottom") << screen << QRect(QPoint(192, 107), window)
                                                               << QPoint(106, 99);
    QTest::newRow("stored at 100 % near the bottom right") << screen << QRect(QPoint(739, 600), window)
                                                           << QPoint(106, 99);
    QTest::newRow("above and left of the area") << screen << QRect(QPoint(-40, 0), window) << QPoint(0, 20);
    QTest::newRow("far off every side") << screen << QRect(QPoint(-5000, -5000), window) << QPoint(0, 20);
    QTest::newRow("only the right edge") << screen << QRect(QPoint(200, 40), window) << QPoint(106, 40);
    QTest::newRow("larger than the area: its top left corner") << screen << QRect(QPoint(300, 300), QSize(900, 700))
                                                               << QPoint(0, 20);
    QTest::newRow("a second screen to the right") << QRect(1280, 0, 1920, 1080) << QRect(QPoint(3000, 900), window)
                                                  << QPoint(1280 + 1920 - 534, 1080 - 413);
    QTest::newRow("no area: as wanted") << QRect() << QRect(QPoint(7, 8), window) << QPoint(7, 8);
  }
  void placeWithin() {
    QFETCH(QRect, area);
    QFETCH(QRect, frame);
    QFETCH(QPoint, place);
    QCOMPARE(ts::PlaceWithin(area, frame), place);
  }

  // The screen the program runs on holds any place, on it or off it.
  void placeOnScreenKeepsTheWholeWindowOnTheScreen_data() {
    QTest::addColumn<QPoint>("wanted");
    QTest::newRow("top left") << QPoint(0, 0);
    QTest::newRow("past the bottom right") << QPoint(100000, 100000);
    QTest::newRow("before the top left") << QPoint(-100000, -100000);
    QTest::newRow("half off the right") << QPoint(-1, 1) + QPoint(QGuiApplication::primaryScreen()->availableGeometry().right() - 100, 0);
  }
  void placeOnScreenKeepsTheWholeWindowOnTheScreen() {
    QFETCH(QPoint, wanted);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(ts::AvailableAreaFor(QRect(wanted, QSize(300, 200))), area);
    const QRect placed(ts::PlaceOnScreen(QRect(wanted, QSize(300, 200))), QSize(300, 200));
    QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
  }
};

QTEST_MAIN(ScreenPlaceTest)
#include "screen_place_test.moc"

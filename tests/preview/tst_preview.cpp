// SPDX-License-Identifier: GPL-2.0-or-later
#include "PagePreview.h"
#include "PhoneScreen.h"

#include <QTest>

#include <string>

using namespace quorvit;
using namespace quorvit::preview;

namespace {

// The page body of "Да" with the caption "Ab" and the default link text.
const std::string kBody = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                          "<title>Ab</title></head><body><a href=\"#end\">\xD0\xB2 \xD0\xBA\xD0\xBE\xD0\xBD\xD0\xB5"
                          "\xD1\x86 ></a><br>\xD0\x94"
                          "a<br><a name=\"end\"></a></body></html>";

// Pixels of a row range that are not the background.
int inkIn(const QImage &image, int fromRow, int toRow, QRgb background)
{
    int ink = 0;
    for (int y = fromRow; y < toRow && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background;
    return ink;
}

} // namespace

class PagePreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void firstScreenHasTheModelsSizeTimesTheScale_data();
    void firstScreenHasTheModelsSizeTimesTheScale();
    void wholePageGrowsWithTheText();
    void theC650ScriptLineHidesNothing();
};

void PagePreviewTest::firstScreenHasTheModelsSizeTimesTheScale_data()
{
    QTest::addColumn<PhoneModel>("model");
    QTest::addColumn<int>("scale");
    QTest::newRow("C350 x1") << PhoneModel::C350 << 1;
    QTest::newRow("C550 x2") << PhoneModel::C550 << 2;
    QTest::newRow("C650 x3") << PhoneModel::C650 << 3;
}

void PagePreviewTest::firstScreenHasTheModelsSizeTimesTheScale()
{
    QFETCH(PhoneModel, model);
    QFETCH(int, scale);
    const QImage image = renderPage(kBody, {model, scale, false});
    const PhoneScreen screen = phoneScreen(model);
    QCOMPARE(image.width(), screen.width * scale);
    QCOMPARE(image.height(), screen.height * scale);
    // The title bar, then text on white below it.
    const int titleHeight = (screen.fontPixels + 4) * scale;
    QVERIFY(inkIn(image, titleHeight, image.height(), qRgb(255, 255, 255)) > 20 * scale);
    // An empty body leaves the screen white under the bar.
    const QImage empty = renderPage("", {model, scale, false});
    QCOMPARE(inkIn(empty, titleHeight, empty.height(), qRgb(255, 255, 255)), 0);
}

void PagePreviewTest::wholePageGrowsWithTheText()
{
    std::string longBody = "<title>Long</title>";
    for (int line = 0; line < 60; ++line)
        longBody += "Line of the page<br>";
    const QImage screen = renderPage(longBody, {PhoneModel::C550, 2, false});
    const QImage whole = renderPage(longBody, {PhoneModel::C550, 2, true});
    QCOMPARE(whole.width(), screen.width());
    QVERIFY(whole.height() > 5 * screen.height());
    // The last line is drawn too.
    QVERIFY(inkIn(whole, whole.height() - 40, whole.height(), qRgb(255, 255, 255)) > 0);
}

void PagePreviewTest::theC650ScriptLineHidesNothing()
{
    const std::string script = "<script language=\"JavaScript\"src=\"/-/adover/upper.js\">";
    const QImage plain = renderPage(kBody, {PhoneModel::C650, 2, false});
    const QImage withScript = renderPage(script + kBody, {PhoneModel::C650, 2, false});
    QCOMPARE(withScript, plain);
}

QTEST_MAIN(PagePreviewTest)
#include "tst_preview.moc"

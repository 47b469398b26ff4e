// SPDX-License-Identifier: MIT
#include "ui/MapWindow.h"
#include "export/MapAlignment.h"
#include "output/PictureReader.h"
#include "output/PngWriter.h"
#include "ui/Application.h"
#include "ui/SpinField.h"
#include "ui/tests/AppUnderTest.h"
#include "ui/tests/ScriptedPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace cellweave;

namespace {

// Every pixel differs from its neighbours, so a view showing the wrong part of the map shows.
QImage MakePicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return picture;
}

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<AppUnderTest> fixture_;
    ScriptedPlatform* platform_ = nullptr;
    Application* app_ = nullptr;

    MapWindow& Map() { return *app_->Map(); }
    QString PicturePath() const { return fixture_->Folder.filePath(QStringLiteral("map.png")); }

    void OpenPicture(int width, int height) {
        QVERIFY(MakePicture(width, height).save(PicturePath()));
        app_->ShowMap(PicturePath().toStdString());
        QVERIFY(Map().Picture() != nullptr);
    }

    // What the view shows, as screen pixels.
    QImage Shown() { return Map().View()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  private slots:
    void init() {
        fixture_ = std::make_unique<AppUnderTest>([](int) {});
        platform_ = &fixture_->Platform;
        app_ = fixture_->App.get();
        QVERIFY(app_->Map() != nullptr);
    }

    void cleanup() {
        fixture_->App.reset();
        QCOMPARE(platform_->Unscripted, 0);
        fixture_.reset();
    }

    void mapButtonOpensTheGridAloneWithoutAPicture() {
        QVERIFY(!Map().isVisible());
        app_->Windows().MapButton->click();
        QVERIFY(Map().isVisible());
        QVERIFY(Map().Picture() == nullptr);
        QVERIFY(Map().Composite() != nullptr);
        // the default 10 x 10 grid, flat sides up, side 44: 683 x 799
        QCOMPARE(Map().Composite()->Width(), std::int64_t{683});
        QCOMPARE(Map().Composite()->Height(), std::int64_t{799});
    }

    void viewAtActualSizeEqualsTheSavedComposite_data() {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("originX");
        QTest::addColumn<double>("originY");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("stretch");
        QTest::addColumn<bool>("integer");
        QTest::newRow("integer grid") << 30.0 << 7.0 << -4.0 << 0.0 << 1.0 << true;
        QTest::newRow("real-valued grid") << 30.25 << 6.5 << 3.75 << 1.5 << 1.02 << false;
    }

    void viewAtActualSizeEqualsTheSavedComposite() {
        QFETCH(double, side);
        QFETCH(double, originX);
        QFETCH(double, originY);
        QFETCH(double, angle);
        QFETCH(double, stretch);
        QFETCH(bool, integer);
        OpenPicture(640, 420);
        Map().SetPlacement({side, originX, originY, angle, stretch});
        QCOMPARE(!Map().Composite()->Layout().Map().has_value(), integer);
        Map().resize(700, 560);
        Map().ActualSizeButton->click();
        Map().View()->SetPan(QPointF(37, 21));
        const QImage shown = Shown();
        QVERIFY(shown.width() > 100 && shown.height() > 100);

        const QString saved = fixture_->Folder.filePath(QStringLiteral("saved.png"));
        platform_->SaveFileAnswers.push_back(SaveFileChoice{saved.toStdString(), 0});
        Map().SaveButton->click();
        QVERIFY2(platform_->Messages.empty(),
                 platform_->Messages.empty() ? "" : platform_->Messages.back().Text.c_str());
        const QImage composite = QImage(saved).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(composite.size(), QSize(640, 420));
        const int width = std::min(shown.width(), 640 - 37);
        const int height = std::min(shown.height(), 420 - 21);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (shown.pixel(x, y) != composite.pixel(x + 37, y + 21)) ++differing;
        QCOMPARE(differing, 0);
        // and the grid is really there: the view is not the bare picture
        const QImage bare = MakePicture(640, 420);
        int gridPixels = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (shown.pixel(x, y) != bare.pixel(x + 37, y + 21)) ++gridPixels;
        QVERIFY(gridPixels > 1000);
    }

    void aSettingChangedInTheMainWindowShowsInTheMap() {
        OpenPicture(500, 400);
        Map().SetPlacement({20, 0, 0, 0, 1});
        Map().ActualSizeButton->click();
        Map().View()->SetPan(QPointF(0, 0));
        const QImage before = Shown();
        QCOMPARE(Map().Composite()->Layout().Columns(), 10);
        QTest::mouseClick(app_->Windows().HexesPerRowSpin->UpButton(), Qt::LeftButton);
        QCOMPARE(Map().Composite()->Layout().Columns(), 11);
        const QImage wider = Shown();
        QVERIFY(wider != before);
        QTest::mouseClick(app_->Windows().NumberingCheck, Qt::LeftButton, {}, QPoint(8, 10));
        QVERIFY(!Map().Composite()->Layout().Settings().Numbering);
        QVERIFY(Shown() != wider);
    }

    void arrowKeysMoveTheGrid_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("fromX");
        QTest::addColumn<double>("fromY");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("integer");
        const auto none = int(Qt::NoModifier), shift = int(Qt::ShiftModifier),
                   alt = int(Qt::AltModifier);
        QTest::newRow("right") << int(Qt::Key_Right) << none << 10.0 << 20.0 << 11.0 << 20.0
                               << true;
        QTest::newRow("left") << int(Qt::Key_Left) << none << 10.0 << 20.0 << 9.0 << 20.0 << true;
        QTest::newRow("shift up") << int(Qt::Key_Up) << shift << 10.0 << 20.0 << 10.0 << 10.0
                                  << true;
        QTest::newRow("shift right")
            << int(Qt::Key_Right) << shift << 10.0 << 20.0 << 20.0 << 20.0 << true;
        QTest::newRow("alt down") << int(Qt::Key_Down) << alt << 10.0 << 20.0 << 10.0 << 20.1
                                  << false;
        QTest::newRow("alt left") << int(Qt::Key_Left) << alt << 10.0 << 20.0 << 9.9 << 20.0
                                  << false;
        // a found grid's origin has three decimals, which a move keeps
        QTest::newRow("alt right from a found origin")
            << int(Qt::Key_Right) << alt << 10.125 << 20.375 << 10.225 << 20.375 << false;
    }

    void arrowKeysMoveTheGrid() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(double, fromX);
        QFETCH(double, fromY);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, integer);
        OpenPicture(300, 200);
        Map().SetPlacement({25, fromX, fromY, 0, 1});
        QTest::keyClick(Map().View(), static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(Map().Placement().OriginX, x);
        QCOMPARE(Map().Placement().OriginY, y);
        QCOMPARE(Map().OriginXField->value(), x);
        QCOMPARE(Map().OriginYField->value(), y);
        QCOMPARE(!Map().Composite()->Layout().Map().has_value(), integer);
    }

    void fitSetsTheCountsThatCoverThePicture() {
        OpenPicture(700, 500);
        Map().SetPlacement({20, 0, 0, 0, 1});
        Map().FitGridButton->click();
        // flat sides up, side 20: 30 x columns + 11 wide, 35 x rows + 18 high (the export's sizes)
        const HexLayout& layout = Map().Composite()->Layout();
        QVERIFY(layout.ImageWidth() >= 700 && layout.ImageHeight() >= 500);
        QCOMPARE(app_->Windows().HexesPerRowSpin->Number(), layout.Columns());
        QCOMPARE(app_->Settings().CurrentSettings().HexesPerColumn, layout.Rows());
        const GridSettings fewer = [&] {
            GridSettings s = layout.Settings();
            s.HexesPerRow -= 1;
            s.HexesPerColumn -= 1;
            return s;
        }();
        const Result<HexLayout> smaller = HexLayout::Create(fewer);
        QVERIFY(smaller->ImageWidth() < 700 && smaller->ImageHeight() < 500);
    }

    void theAlignmentIsKeptBesideThePictureAndReadBack() {
        OpenPicture(300, 200);
        const MapPlacement placed{31.5, 12.25, -3.5, 0.75, 1.04};
        Map().SetPlacement(placed);
        Map().close();
        const std::string kept = MapAlignmentPath(PicturePath().toStdString());
        QVERIFY(QFile::exists(QString::fromStdString(kept)));
        QFile text(QString::fromStdString(kept));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().contains("angle = 0.75\n"));
        // another map, moved elsewhere, and back to the first
        const QString other = fixture_->Folder.filePath(QStringLiteral("other.png"));
        QVERIFY(MakePicture(50, 40).save(other));
        app_->ShowMap(other.toStdString());
        QCOMPARE(Map().Placement().Angle, 0.0);
        Map().SetPlacement({44, 1, 2, 0, 1});
        app_->ShowMap(PicturePath().toStdString());
        QCOMPARE(Map().Placement(), placed);
        QCOMPARE(Map().AngleField->value(), 0.75);
    }

    void theGridAloneIsSavedTransparentAtThePicturesSize() {
        OpenPicture(260, 180);
        Map().SetPlacement({20, 15, 10, 0, 1});
        const QString saved = fixture_->Folder.filePath(QStringLiteral("overlay"));
        platform_->SaveFileAnswers.push_back(SaveFileChoice{saved.toStdString(), 1});
        Map().SaveButton->click();
        QVERIFY(platform_->Messages.empty());
        const QImage overlay(saved + QStringLiteral(".png"));
        QCOMPARE(overlay.size(), QSize(260, 180));
        QVERIFY(overlay.hasAlphaChannel());
        // left of and above the grid's corner nothing is drawn; the grid's own pixels are there
        QCOMPARE(qAlpha(overlay.pixel(5, 5)), 0);
        QCOMPARE(qAlpha(overlay.pixel(14, 100)), 0);
        int drawn = 0;
        for (int y = 10; y < 180; ++y)
            for (int x = 15; x < 260; ++x)
                if (qAlpha(overlay.pixel(x, y)) != 0) ++drawn;
        QVERIFY(drawn > 500);
    }

    void theMapIsSavedAsJpegAndAsAPosterAtItsSize() {
        QImage picture = MakePicture(330, 250);
        picture.setDotsPerMeterX(11811); // 300 ppi
        picture.setDotsPerMeterY(11811);
        QVERIFY(picture.save(PicturePath()));
        app_->ShowMap(PicturePath().toStdString());
        Map().SetPlacement({20, 5, 5, 0, 1});
        const QString jpeg = fixture_->Folder.filePath(QStringLiteral("with grid"));
        platform_->SaveFileAnswers.push_back(SaveFileChoice{jpeg.toStdString(), 4});
        Map().SaveButton->click();
        QVERIFY2(platform_->Messages.empty(),
                 platform_->Messages.empty() ? "" : platform_->Messages.back().Text.c_str());
        QCOMPARE(platform_->SaveFileRequests.back().Filters[4],
                 std::string("JPEG picture with the grid (*.jpg *.jpeg)"));
        const Result<DecodedPicture> saved =
            ReadPictureFile((jpeg + QStringLiteral(".jpg")).toStdString(), DefaultPictureLimits());
        QVERIFY2(saved, saved ? "" : saved.Error().c_str());
        QCOMPARE(saved->Format, PictureFormat::Jpeg);
        QCOMPARE(saved->Image->Width(), 330);
        QCOMPARE(saved->Image->Height(), 250);
        QVERIFY(saved->Resolution.has_value());
        QCOMPARE(saved->Resolution->X, 300.0);
        // the grid is in it: the view's composite and the JPEG agree but for JPEG's loss
        const Result<std::unique_ptr<RasterImage>> composite =
            Map().Composite()->Compose({0, 0, 330, 250});
        QVERIFY(composite);
        double error = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 330; ++x)
                error += std::abs(static_cast<int>(GreenOf((*composite)->Row(y)[x])) -
                                  static_cast<int>(GreenOf(saved->Image->Row(y)[x])));
        QVERIFY2(error / (330 * 250) < 8, qPrintable(QString::number(error / (330 * 250))));

        const QString poster = fixture_->Folder.filePath(QStringLiteral("poster.pdf"));
        platform_->SaveFileAnswers.push_back(SaveFileChoice{poster.toStdString(), 5});
        Map().SaveButton->click();
        QVERIFY(platform_->Messages.empty());
        QFile file(poster);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // the overview and one tile: the 10 x 10 grid of side 20 is about an inch at 300 ppi
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 2);
    }

    void printOffersTheMapsTrueSizeWhenItsResolutionIsKnown_data() {
        QTest::addColumn<bool>("resolution");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("drawn");
        // 300 x 200 pixels at 299.9994 ppi (pHYs) on the scripted printer's 600 dpi A4 page
        QTest::newRow("true size")
            << true << int(MessageAnswer::Yes) << QStringLiteral("draw 300x200 at 600.001x400.001");
        QTest::newRow("fitted") << true << int(MessageAnswer::No)
                                << QStringLiteral("draw 300x200 at 4960x3306.67");
        QTest::newRow("cancelled") << true << int(MessageAnswer::Cancel) << QString();
        QTest::newRow("no resolution: fitted without a question")
            << false << -1 << QStringLiteral("draw 300x200 at 4960x3306.67");
    }

    void printOffersTheMapsTrueSizeWhenItsResolutionIsKnown() {
        QFETCH(bool, resolution);
        QFETCH(int, answer);
        QFETCH(QString, drawn);
        if (resolution) {
            QImage picture = MakePicture(300, 200);
            picture.setDotsPerMeterX(11811);
            picture.setDotsPerMeterY(11811);
            QVERIFY(picture.save(PicturePath()));
        } else {
            const std::unique_ptr<RasterImage> bare =
                CreateRasterImage(300, 200, PixelFormat::Rgbx8888);
            QVERIFY(WritePngFile(PicturePath().toStdString(), *bare));
        }
        app_->ShowMap(PicturePath().toStdString());
        Map().SetPlacement({20, 0, 0, 0, 1});
        if (answer >= 0) platform_->MessageAnswers.push_back(static_cast<MessageAnswer>(answer));
        if (!drawn.isEmpty()) platform_->PrinterAnswers.push_back(true);
        Map().PrintButton->click();
        if (resolution) {
            QCOMPARE(platform_->Messages.size(), std::size_t{1});
            QVERIFY2(platform_->Messages[0].Text.find(
                         "Print at the map's true size, 25 x 17 mm at 299.999 ppi?") == 0,
                     platform_->Messages[0].Text.c_str());
            QVERIFY(platform_->Messages[0].Buttons == MessageButtons::YesNoCancel);
        } else {
            QVERIFY(platform_->Messages.empty());
        }
        std::vector<std::string> steps;
        if (!drawn.isEmpty()) steps = {"dialog", "begin map.png", drawn.toStdString(), "end"};
        QCOMPARE(platform_->Printing.Steps, steps);
        if (!drawn.isEmpty()) {
            // the composite as saved: the grid over the picture
            const Result<std::unique_ptr<RasterImage>> whole =
                Map().Composite()->Compose({0, 0, 300, 200});
            QVERIFY(whole);
            const QImage& printed = platform_->Printing.Drawn;
            int differing = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 300; ++x) {
                    const Color c = (*whole)->Row(y)[x];
                    if (printed.pixel(x, y) != qRgb(RedOf(c), GreenOf(c), BlueOf(c))) ++differing;
                }
            }
            QCOMPARE(differing, 0);
        }
    }

    void aFailedSaveIsReportedAndKeepsThePicture() {
        OpenPicture(120, 90);
        const QString folder = fixture_->Folder.filePath(QStringLiteral("no such folder/map.png"));
        platform_->SaveFileAnswers.push_back(SaveFileChoice{folder.toStdString(), 0});
        Map().SaveButton->click();
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        QVERIFY(platform_->Messages[0].Text.find(folder.toStdString()) != std::string::npos);
        // the window's picture is not the export's: it is still the bare picture
        const QImage bare = MakePicture(120, 90);
        const RasterImage& kept = *Map().Picture();
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                QCOMPARE(kept.Row(y)[x] & 0xFFFFFFu,
                         MakeColor(qRed(bare.pixel(x, y)), qGreen(bare.pixel(x, y)),
                                   qBlue(bare.pixel(x, y))) &
                             0xFFFFFFu);
    }

    void aPictureDroppedOnEitherWindowOpensInTheMap_data() {
        QTest::addColumn<bool>("onMain");
        QTest::newRow("main window") << true;
        QTest::newRow("map window") << false;
    }

    void aPictureDroppedOnEitherWindowOpensInTheMap() {
        QFETCH(bool, onMain);
        QVERIFY(MakePicture(90, 70).save(PicturePath()));
        if (!onMain) app_->ShowMap(); // a window is dropped on only when it is shown
        QWidget* target = onMain ? app_->Windows().MainWindow : static_cast<QWidget*>(&Map());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/notes.txt"))});
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &refused);
        QVERIFY(!refused.isAccepted());
        data.setUrls({QUrl::fromLocalFile(PicturePath())});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(Map().isVisible());
        QCOMPARE(Map().PicturePath(), PicturePath().toStdString());
        QCOMPARE(Map().Composite()->Width(), std::int64_t{90});
    }

    void theMainWindowsSideIsTheMapsUntilTheMapChangesIt() {
        app_->Windows().HexSideSpin->Editor()->selectAll();
        QTest::keyClicks(app_->Windows().HexSideSpin->Editor(), QStringLiteral("30"));
        QTest::keyClick(app_->Windows().HexSideSpin->Editor(), Qt::Key_Tab);
        QCOMPARE(app_->Settings().Stored().HexSide, 30);
        app_->ShowMap();
        QCOMPARE(Map().Placement().Side, 30.0);
        QCOMPARE(Map().SideField->value(), 30.0);
        // on the way to 32, the 3 typed first is below the field's least side: the map draws
        // what its field shows
        app_->Windows().HexSideSpin->Editor()->selectAll();
        QTest::keyClicks(app_->Windows().HexSideSpin->Editor(), QStringLiteral("3"));
        QCOMPARE(Map().SideField->value(), 5.0);
        QCOMPARE(Map().Placement().Side, 5.0);
        QTest::keyClicks(app_->Windows().HexSideSpin->Editor(), QStringLiteral("0"));
        QCOMPARE(Map().Placement().Side, 30.0);
        QCOMPARE(Map().SideField->value(), 30.0);
        Map().SideField->setValue(30.5);
        QCOMPARE(Map().Placement().Side, 30.5);
        QVERIFY(Map().Composite()->Layout().Map().has_value());
    }

    void theStatusLineGivesSizesInPixelsAndMillimetres() {
        QImage picture = MakePicture(400, 300);
        // 300 ppi as PNG's pHYs holds it: 11811 pixels per metre
        picture.setDotsPerMeterX(11811);
        picture.setDotsPerMeterY(11811);
        QVERIFY(picture.save(PicturePath()));
        app_->ShowMap(PicturePath().toStdString());
        QVERIFY(Map().Resolution().has_value());
        Map().SetPlacement({44, 0, 0, 0, 1});
        // 44 x sqrt(3) = 76.21 px across the flats, 6.45 mm at 300 ppi
        QVERIFY2(Map().StatusText().startsWith(QStringLiteral(
                     "400 x 300 pixels at 300 ppi  |  hex 76.21 px = 6.45 mm across the flats")),
                 qPrintable(Map().StatusText()));

        // a length in the side field becomes pixels at the picture's resolution
        QLineEdit* editor = Map().SideField->findChild<QLineEdit*>();
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("16 mm"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(Map().Placement().Side, 188.976); // 16 / 25.4 x 299.9994, four decimals
        QCOMPARE(Map().SideField->value(), 188.976);
        QVERIFY2(Map().StatusText().contains(
                     QStringLiteral("hex 327.32 px = 27.71 mm across the flats")),
                 qPrintable(Map().StatusText()));
        QVERIFY(Map().Composite()->Layout().Map().has_value());
    }

    // In a grid wider than it is tall, the hex under the mouse is named wherever it lies.
    void theHexUnderTheMouseIsNamedWithItsCoordinates() {
        OpenPicture(400, 300);
        app_->Windows().HexesPerRowSpin->Editor()->selectAll();
        QTest::keyClicks(app_->Windows().HexesPerRowSpin->Editor(), QStringLiteral("9"));
        QTest::keyClick(app_->Windows().HexesPerRowSpin->Editor(), Qt::Key_Tab);
        app_->Windows().HexesPerColumnSpin->Editor()->selectAll();
        QTest::keyClicks(app_->Windows().HexesPerColumnSpin->Editor(), QStringLiteral("3"));
        QTest::keyClick(app_->Windows().HexesPerColumnSpin->Editor(), Qt::Key_Tab);
        // whole pixels (the grid's corner at the origin), real-valued, and points up turned
        const MapPlacement placements[] = {
            {20, 7, 5, 0, 1}, {20.5, 3.25, 4.5, 1.2, 1.03}, {19, -4.5, 6.5, -2.5, 0.98}};
        for (const MapPlacement& placement : placements) {
            if (placement.Angle < 0) app_->Windows().HorizontalOption->click();
            Map().SetPlacement(placement);
            const HexLayout& layout = Map().Composite()->Layout();
            QCOMPARE(layout.Columns(), 9);
            QCOMPARE(layout.Rows(), 3);
            QCOMPARE(layout.Vertical(), placement.Angle >= 0);
            const double dx = layout.Map() ? 0 : placement.OriginX;
            const double dy = layout.Map() ? 0 : placement.OriginY;
            for (const auto& [i, j] : {std::pair{7, 1}, std::pair{0, 2}, std::pair{8, 0}}) {
                const RealPoint centre = layout.Centre(i, j);
                Map().ShowHexAt(QPointF(centre.X + dx + 2, centre.Y + dy - 1));
                const HexCoordinates at = layout.Coordinates(i, j);
                const QString named = QStringLiteral("hex %1  offset %2,%3  axial %4,%5")
                                          .arg(QString::fromStdString(layout.LabelText(i, j)))
                                          .arg(at.Column)
                                          .arg(at.Row)
                                          .arg(at.Q)
                                          .arg(at.R);
                QVERIFY2(Map().StatusText().contains(named),
                         qPrintable(Map().StatusText() + QStringLiteral(" lacks ") + named));
            }
        }
        // near a corner that a stretch of 1.08 moves 6 % further from the centre than the side
        app_->Windows().VerticalOption->click();
        Map().SetPlacement({20, 2.5, 3.5, 0.5, 1.08});
        {
            const HexLayout& layout = Map().Composite()->Layout();
            const RealPoint centre = layout.Centre(4, 1), corner = layout.RealCorners(4, 1)[3];
            Map().ShowHexAt(QPointF(centre.X + 0.97 * (corner.X - centre.X),
                                    centre.Y + 0.97 * (corner.Y - centre.Y)));
            QVERIFY2(Map().StatusText().contains(QStringLiteral("offset %1,%2")
                                                     .arg(layout.Coordinates(4, 1).Column)
                                                     .arg(layout.Coordinates(4, 1).Row)),
                     qPrintable(Map().StatusText()));
        }
        // beyond the grid no hex is named
        Map().ShowHexAt(QPointF(395, 295));
        QVERIFY2(!Map().StatusText().contains(QStringLiteral("offset")),
                 qPrintable(Map().StatusText()));
    }

    void aLengthWithoutAResolutionIsRefusedUntilOneIsTyped() {
        // Qt writes a pHYs chunk into every PNG; the program's own writer only when asked
        const std::unique_ptr<RasterImage> bare =
            CreateRasterImage(400, 300, PixelFormat::Rgbx8888);
        QVERIFY(WritePngFile(PicturePath().toStdString(), *bare));
        app_->ShowMap(PicturePath().toStdString());
        QVERIFY(!Map().Resolution().has_value());
        Map().SetPlacement({30, 0, 0, 0, 1});
        QVERIFY2(Map().StatusText().startsWith(QStringLiteral(
                     "400 x 300 pixels, resolution unknown  |  hex 51.96 px across the flats")),
                 qPrintable(Map().StatusText()));
        QLineEdit* editor = Map().SideField->findChild<QLineEdit*>();
        auto type = [&](const QString& text) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type(QStringLiteral("16 mm"));
        QCOMPARE(Map().Placement().Side, 30.0);
        QCOMPARE(Map().SideField->value(), 30.0);
        QVERIFY2(Map().StatusText().contains(QStringLiteral("states no resolution")),
                 qPrintable(Map().StatusText()));
        type(QStringLiteral("20 cm at 96 ppi")); // 756 pixels: too long a side
        QCOMPARE(Map().Placement().Side, 30.0);
        QVERIFY2(Map().StatusText().contains(
                     QStringLiteral("is 755.91 pixels, outside the 5 to 600 pixels")),
                 qPrintable(Map().StatusText()));
        type(QStringLiteral("16 mm at 254 ppi"));
        QCOMPARE(Map().Placement().Side, 160.0);
        // the typed resolution stands for the picture's from now on
        QVERIFY2(Map().StatusText().contains(
                     QStringLiteral("hex 277.13 px = 27.71 mm at 254 ppi across the flats")),
                 qPrintable(Map().StatusText()));
        type(QStringLiteral("1 cm"));
        QCOMPARE(Map().Placement().Side, 100.0);
        QVERIFY(platform_->Messages.empty());
    }

    void aBrokenPictureIsReportedAndChangesNothing() {
        OpenPicture(120, 90);
        const QString broken = fixture_->Folder.filePath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n and then nothing a picture needs");
        file.close();
        const RasterImage* before = Map().Picture();
        QVERIFY(!Map().OpenPicture(broken.toStdString()));
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        QVERIFY(platform_->Messages[0].Text.find(broken.toStdString()) != std::string::npos);
        QCOMPARE(Map().Picture(), before);
        QCOMPARE(Map().PicturePath(), PicturePath().toStdString());
    }
};

QTEST_MAIN(MapWindowTest)
#include "MapWindowTest.moc"

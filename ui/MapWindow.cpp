// SPDX-License-Identifier: MIT
#include "ui/MapWindow.h"

#include "export/GridExport.h"
#include "export/MapAlignment.h"
#include "export/MapLength.h"
#include "gridfind/GridFinder.h"
#include "ui/ImageConvert.h"
#include "ui/Platform.h"
#include "ui/QtPlatform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace cellweave {

namespace {

constexpr double MinimumZoom = 1.0 / 64;
constexpr double MaximumZoom = 32;
constexpr double ZoomStep = 1.25;
// Views of more map pixels than this are drawn as an overview: the picture scaled once per zoom
// and the grid's sides as lines, so that a large map zoomed out stays quick.
constexpr std::int64_t LargestComposedView = std::int64_t{2048} * 2048;

class SilentExport : public ExportReporter {
    void Line(const std::string&) override {}
    void Warning(const std::string&) override {}
    void Progress(const char*, std::int64_t, std::int64_t) override {}
    void Finished() override {}
};

// The side field: pixels with two decimals, or a length ("16 mm", "16 mm at 300 ppi") that
// becomes pixels at the picture's resolution or the one typed; what it cannot take is said in
// the status line instead of being dropped without a word.
class SideField : public QDoubleSpinBox {
  public:
    // read: the pixels a typed length comes to, or nothing when it cannot be taken
    SideField(QWidget* parent, std::function<std::optional<double>(const QString&)> read)
        : QDoubleSpinBox(parent), read_(std::move(read)) {}

  protected:
    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State plain = QDoubleSpinBox::validate(input, pos);
        if (plain != QValidator::Invalid) return plain;
        // a length is never complete while it is typed: Enter or leaving the field reads it
        return QValidator::Intermediate;
    }
    void fixup(QString& input) const override {
        // the spin box would throw the text away; its pixels are put in its place instead
        const std::optional<double> pixels = read_(input);
        input = textFromValue(pixels ? *pixels : value());
    }

  private:
    std::function<std::optional<double>(const QString&)> read_;
};

QDoubleSpinBox* MakeField(QWidget* parent, double minimum, double maximum, double step,
                          int decimals, const QString& tip, QDoubleSpinBox* made = nullptr) {
    auto* field = made != nullptr ? made : new QDoubleSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setSingleStep(step);
    field->setDecimals(decimals);
    field->setToolTip(tip);
    field->setKeyboardTracking(false);
    return field;
}

} // namespace

bool IsPictureFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* known : {"png", "jpg", "jpeg", "webp", "tif", "tiff"}) {
        if (suffix == QLatin1String(known)) return true;
    }
    return false;
}

MapView::MapView(MapWindow& window) : QWidget(&window), window_(window) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(200, 150);
}

void MapView::SetZoom(double zoom, QPointF anchor) {
    zoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
    // the map point under the anchor stays under it
    const QPointF under = MapPoint(anchor);
    zoom_ = zoom;
    SetPan(under - anchor / zoom_);
}

void MapView::SetPan(QPointF pan) {
    // whole screen pixels at the zoom in use, so that 100 % shows map pixels unresampled
    pan_ = QPointF(std::round(pan.x() * zoom_) / zoom_, std::round(pan.y() * zoom_) / zoom_);
    update();
}

void MapView::FitToView() {
    const MapComposite* composite = window_.Composite();
    if (composite == nullptr) return;
    // a map smaller than the view is shown at 100 %, not enlarged
    const double zoom = std::min({1.0, width() / static_cast<double>(composite->Width()),
                                  height() / static_cast<double>(composite->Height())});
    zoom_ = std::clamp(zoom, MinimumZoom, MaximumZoom);
    SetPan(QPointF(0, 0));
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const MapComposite* composite = window_.Composite();
    if (composite == nullptr) return;
    // Only what the view shows is drawn, and kept while the view stays inside it.
    const std::int64_t left = static_cast<std::int64_t>(std::floor(pan_.x()));
    const std::int64_t top = static_cast<std::int64_t>(std::floor(pan_.y()));
    const IntRect shown =
        IntRect{left, top, static_cast<std::int64_t>(std::ceil(width() / zoom_)) + 2,
                static_cast<std::int64_t>(std::ceil(height() / zoom_)) + 2}
            .Intersected({0, 0, composite->Width(), composite->Height()});
    if (shown.IsEmpty()) return;
    if (shown.Width * shown.Height > LargestComposedView) {
        PaintOverview(painter, *composite);
        return;
    }
    if (!cachedValid_ || cached_.isNull() || cachedWindow_.Intersected(shown) != shown) {
        Result<const RasterImage*> composed = composite->Compose(shown, scratch_);
        if (!composed) return;
        ToQImage(**composed, cached_);
        cachedValid_ = !cached_.isNull();
        cachedWindow_ = shown;
    }
    const QPointF at =
        (QPointF(static_cast<double>(cachedWindow_.X), static_cast<double>(cachedWindow_.Y)) -
         pan_) *
        zoom_;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(at, QSizeF(cached_.width() * zoom_, cached_.height() * zoom_)),
                      cached_);
}

void MapView::PaintOverview(QPainter& painter, const MapComposite& composite) {
    const RasterImage* picture = window_.Picture();
    const QPointF shift = -pan_ * zoom_;
    if (picture != nullptr) {
        if (scaled_.isNull() || scaledZoom_ != zoom_) {
            scaled_ = ToQImage(*picture).scaled(
                std::max(1, static_cast<int>(std::lround(picture->Width() * zoom_))),
                std::max(1, static_cast<int>(std::lround(picture->Height() * zoom_))),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaledZoom_ = zoom_;
        }
        painter.drawImage(shift, scaled_);
    } else {
        painter.fillRect(QRectF(shift, QSizeF(static_cast<double>(composite.Width()) * zoom_,
                                              static_cast<double>(composite.Height()) * zoom_)),
                         Qt::white);
    }
    const HexLayout& layout = composite.Layout();
    // an integer grid's coordinates start at its corner, which lies at the origin
    const MapPlacement placement = window_.Placement();
    const QPointF corner =
        layout.Map() ? QPointF(0, 0)
                     : QPointF(std::floor(placement.OriginX), std::floor(placement.OriginY));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ToQColor(layout.Settings().LineColor()), 1));
    const QRectF view = QRectF(rect()).adjusted(-100, -100, 100, 100);
    for (std::int32_t j = -1; j <= layout.Rows(); ++j) {
        for (std::int32_t i = -1; i <= layout.Columns(); ++i) {
            const RealPoint centre = layout.Centre(i, j);
            if (!view.contains((QPointF(centre.X, centre.Y) + corner) * zoom_ + shift)) continue;
            QPolygonF hex;
            for (const RealPoint& p : layout.RealCorners(i, j))
                hex << (QPointF(p.X, p.Y) + corner) * zoom_ + shift;
            painter.drawPolygon(hex);
        }
    }
}

void MapView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) SetZoom(zoom_ * std::pow(ZoomStep, steps), event->position());
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        drag_ = Drag::Pan;
        dragStart_ = pan_;
    } else if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Grid;
        const MapPlacement placement = window_.Placement();
        dragStart_ = QPointF(placement.OriginX, placement.OriginY);
    }
    setFocus();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF moved = (event->position() - dragFrom_) / zoom_;
    if (drag_ == Drag::Pan) {
        SetPan(dragStart_ - moved);
    } else if (drag_ == Drag::Grid) {
        // whole map pixels, so that a drag keeps a whole-pixel grid on the integer layout
        const MapPlacement placement = window_.Placement();
        window_.MoveGrid(std::round(dragStart_.x() + moved.x()) - placement.OriginX,
                         std::round(dragStart_.y() + moved.y()) - placement.OriginY);
    }
    window_.ShowHexAt(MapPoint(event->position()));
}

void MapView::mouseReleaseEvent(QMouseEvent*) {
    drag_ = Drag::None;
}

void MapView::keyPressEvent(QKeyEvent* event) {
    double step = 1;
    if (event->modifiers() & Qt::ShiftModifier) step = 10;
    if (event->modifiers() & Qt::AltModifier) step = 0.1;
    const QPointF centre(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Left:
        window_.MoveGrid(-step, 0);
        break;
    case Qt::Key_Right:
        window_.MoveGrid(step, 0);
        break;
    case Qt::Key_Up:
        window_.MoveGrid(0, -step);
        break;
    case Qt::Key_Down:
        window_.MoveGrid(0, step);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        SetZoom(zoom_ * ZoomStep, centre);
        break;
    case Qt::Key_Minus:
        SetZoom(zoom_ / ZoomStep, centre);
        break;
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) spaceHeld_ = true;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void MapView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) spaceHeld_ = false;
    QWidget::keyReleaseEvent(event);
}

MapWindow::MapWindow(MapSources sources, Platform& platform)
    : QWidget(nullptr, Qt::Window), sources_(std::move(sources)), platform_(platform) {
    setWindowTitle(QStringLiteral("Map"));
    // its Save as, Print and messages open over it, not over the main window
    setProperty(OwnsDialogsProperty, true);
    setAcceptDrops(true);
    resize(1000, 760);
    BuildControls();
}

MapWindow::~MapWindow() = default;

void MapWindow::BuildControls() {
    auto* fields = new QHBoxLayout;
    auto addField = [&](const QString& label, QDoubleSpinBox* field) {
        fields->addWidget(new QLabel(label, this));
        fields->addWidget(field);
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!showing_) ReadFields();
        });
    };
    // As many decimals as the grid found on a picture has, and its angles; a side may also be
    // typed as a length.
    SideField = MakeField(
        this, 5, 600, 0.01, 4,
        QStringLiteral("hex side in map pixels, or a length such as 16 mm (at the picture's "
                       "resolution) or 16 mm at 300 ppi"),
        new class SideField(this, [this](const QString& text) { return ReadTypedSide(text); }));
    OriginXField = MakeField(this, -100000, 100000, 1, 3,
                             QStringLiteral("where the grid's top-left corner lies on the map"));
    OriginYField = MakeField(this, -100000, 100000, 1, 3,
                             QStringLiteral("where the grid's top-left corner lies on the map"));
    AngleField = MakeField(this, -15, 15, 0.01, 3, QStringLiteral("degrees, clockwise"));
    StretchField = MakeField(this, 0.9, 1.1, 0.001, 4,
                             QStringLiteral("stretch across the flats of the hexes"));
    addField(QStringLiteral("Side"), SideField);
    addField(QStringLiteral("X"), OriginXField);
    addField(QStringLiteral("Y"), OriginYField);
    addField(QStringLiteral("Angle"), AngleField);
    addField(QStringLiteral("Stretch"), StretchField);
    fields->addStretch(1);

    auto* buttons = new QHBoxLayout;
    FitGridButton = new QPushButton(QStringLiteral("Fit grid"), this);
    FitGridButton->setToolTip(QStringLiteral("set the hex counts so that the grid covers the map"));
    FitViewButton = new QPushButton(QStringLiteral("Fit"), this);
    FitViewButton->setToolTip(QStringLiteral("show the whole map"));
    ActualSizeButton = new QPushButton(QStringLiteral("100 %"), this);
    ActualSizeButton->setToolTip(QStringLiteral("one map pixel to one screen pixel"));
    FindGridButton = new QPushButton(QStringLiteral("Find grid"), this);
    FindGridButton->setToolTip(
        QStringLiteral("lay the grid on the hex grid printed on the map (undo: Ctrl+Z)"));
    UndoFindButton = new QPushButton(QStringLiteral("Undo find"), this);
    UndoFindButton->setToolTip(QStringLiteral("put back the grid as it was before Find grid"));
    UndoFindButton->setEnabled(false);
    FindGridButton->setEnabled(false); // until there is a picture to search
    SaveButton = new QPushButton(QStringLiteral("Save as..."), this);
    SaveButton->setToolTip(QStringLiteral(
        "save the map with the grid (PNG or JPEG), the grid alone, SVG, PDF or a poster"));
    PrintButton = new QPushButton(QStringLiteral("Print..."), this);
    PrintButton->setToolTip(QStringLiteral("print the map with the grid, at its true size when "
                                           "the picture states its resolution"));
    connect(PrintButton, &QPushButton::clicked, this, [this] { Print(); });
    for (QPushButton* button : {FitGridButton, FindGridButton, UndoFindButton, FitViewButton,
                                ActualSizeButton, SaveButton, PrintButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(FitGridButton, &QPushButton::clicked, this, [this] { FitCountsToPicture(); });
    connect(FindGridButton, &QPushButton::clicked, this, [this] { FindGrid(); });
    connect(UndoFindButton, &QPushButton::clicked, this, [this] { UndoFindGrid(); });
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this,
            [this] { UndoFindGrid(); });
    connect(FitViewButton, &QPushButton::clicked, this, [this] { view_->FitToView(); });
    connect(ActualSizeButton, &QPushButton::clicked, this,
            [this] { view_->SetZoom(1, QPointF(view_->width() / 2.0, view_->height() / 2.0)); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveAs(); });

    view_ = new MapView(*this);
    status_ = new QLabel(this);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* column = new QVBoxLayout(this);
    column->addLayout(fields);
    column->addLayout(buttons);
    column->addWidget(view_, 1);
    column->addWidget(status_);
    ShowPlacement();
}

void MapWindow::ShowPlacement() {
    showing_ = true;
    SideField->setValue(placement_.Side);
    OriginXField->setValue(placement_.OriginX);
    OriginYField->setValue(placement_.OriginY);
    AngleField->setValue(placement_.Angle);
    StretchField->setValue(placement_.Stretch);
    showing_ = false;
}

void MapWindow::ReadFields() {
    placement_.Side = SideField->value();
    placement_.OriginX = OriginXField->value();
    placement_.OriginY = OriginYField->value();
    placement_.Angle = AngleField->value();
    placement_.Stretch = StretchField->value();
    Refresh();
}

void MapWindow::SetPlacement(const MapPlacement& placement) {
    placement_ = placement;
    ShowPlacement();
    // the fields round what they are given (the origin to three decimals, the side and the
    // stretch to four): the placement is what they show
    ReadFields();
}

void MapWindow::SetSide(double side) {
    // A side typed in the main window passes through values the field does not take ("3" on the
    // way to "30"): the map takes the nearest it does, so that its grid is what the field shows.
    side = std::clamp(side, SideField->minimum(), SideField->maximum());
    if (placement_.Side == side) return;
    placement_.Side = side;
    ShowPlacement();
    // a hidden window is drawn when it is shown
    if (isVisible()) Refresh();
}

void MapWindow::MoveGrid(double dx, double dy) {
    MapPlacement moved = placement_;
    // tenths stay tenths: sums of 0.1 are rounded back to the fields' three decimals, which a
    // found grid's origin fills
    moved.OriginX = std::round((moved.OriginX + dx) * 1000) / 1000;
    moved.OriginY = std::round((moved.OriginY + dy) * 1000) / 1000;
    SetPlacement(moved);
}

void MapWindow::Refresh() {
    error_.clear();
    composite_.reset();
    view_->DropCache();
    Result<HexLayout> layout = MapLayout(sources_.Settings(), placement_);
    if (!layout) {
        error_ = layout.Error();
    } else {
        Result<MapComposite> composite =
            MapComposite::Create(*layout, sources_.NumberFont(), picture_.get(),
                                 static_cast<std::int64_t>(std::floor(placement_.OriginX)),
                                 static_cast<std::int64_t>(std::floor(placement_.OriginY)));
        if (composite) {
            composite_.emplace(std::move(*composite));
        } else {
            error_ = composite.Error();
        }
    }
    UpdateStatus();
    view_->update();
}

bool MapWindow::OpenPicture(const std::string& path) {
    Result<DecodedPicture> picture = ReadMapPicture(path);
    if (!picture) {
        platform_.ShowMessage("Error", picture.Error(), MessageButtons::Ok);
        return false;
    }
    // the map left behind keeps its alignment
    SaveAlignment();
    picture_ = std::move(picture->Image);
    resolution_ = picture->Resolution;
    typedPpi_.reset();
    picturePath_ = path;
    foundText_.clear();
    beforeFind_.reset();
    UndoFindButton->setEnabled(false);
    FindGridButton->setEnabled(true);
    view_->DropPicture();
    setWindowTitle(QStringLiteral("Map - ") + QFileInfo(QString::fromStdString(path)).fileName());
    Result<MapAlignment> kept = ReadMapAlignment(MapAlignmentPath(path));
    if (kept) {
        placement_ = kept->Placement;
        if (sources_.SetCounts) sources_.SetCounts({kept->HexesPerRow, kept->HexesPerColumn});
    } else {
        placement_.OriginX = 0;
        placement_.OriginY = 0;
        placement_.Angle = 0;
        placement_.Stretch = 1;
    }
    ShowPlacement();
    Refresh();
    view_->FitToView();
    return true;
}

void MapWindow::FitCountsToPicture() {
    if (picture_ == nullptr || !sources_.SetCounts) return;
    const GridSettings settings = sources_.Settings();
    if (placement_.IsWholePixels()) {
        Result<HexLayout> layout = MapLayout(settings, placement_);
        if (!layout) return;
        sources_.SetCounts(FitGridToPicture(*layout, picture_->Width(), picture_->Height(),
                                            static_cast<std::int64_t>(placement_.OriginX),
                                            static_cast<std::int64_t>(placement_.OriginY)));
    } else {
        sources_.SetCounts(
            FitMapGridToPicture(settings, placement_, picture_->Width(), picture_->Height()));
    }
    Refresh();
}

void MapWindow::FindGrid() {
    if (picture_ == nullptr) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<std::optional<FoundPlacement>> search =
        FindGridPlacement(*picture_, sources_.Settings());
    QApplication::restoreOverrideCursor();
    if (!search) {
        platform_.ShowMessage("Error", "Cannot search \"" + picturePath_ + "\": " + search.Error(),
                              MessageButtons::Ok);
        return;
    }
    const std::optional<FoundPlacement>& found = *search;
    if (!found) {
        foundText_ = QStringLiteral("no hex grid found");
        UpdateStatus();
        return;
    }
    beforeFind_ = BeforeFind{sources_.Settings().Orientation, placement_};
    UndoFindButton->setEnabled(true);
    if (sources_.SetOrientation) sources_.SetOrientation(found->Orientation);
    foundText_ = QStringLiteral("hex grid found, confidence %1").arg(found->Confidence, 0, 'f', 2);
    SetPlacement(found->Placement);
}

void MapWindow::UndoFindGrid() {
    if (!beforeFind_) return;
    const BeforeFind before = *beforeFind_;
    beforeFind_.reset();
    UndoFindButton->setEnabled(false);
    foundText_.clear();
    if (sources_.SetOrientation) sources_.SetOrientation(before.Orient);
    SetPlacement(before.Placement);
}

bool MapWindow::SaveAlignment() {
    if (picturePath_.empty()) return true;
    const GridSettings settings = sources_.Settings();
    MapAlignment alignment{picturePath_, placement_, settings.HexesPerRow, settings.HexesPerColumn};
    const Status written = WriteMapAlignment(MapAlignmentPath(picturePath_), alignment);
    if (!written) {
        platform_.ShowMessage("Error", written.Error(), MessageButtons::Ok);
        return false;
    }
    return true;
}

void MapWindow::SaveAs() {
    if (!composite_) return;
    enum Choice { Composite, GridAlone, Svg, Pdf, Jpeg, Poster };
    struct Offered {
        Choice Kind;
        const char* Filter;
        const char* Extension;
        bool NeedsPicture;
    };
    static constexpr Offered offered[] = {
        {Composite, "PNG picture with the grid (*.png)", ".png", false},
        {GridAlone, "PNG grid alone, transparent, at the picture's size (*.png)", ".png", true},
        {Svg, "SVG grid (*.svg)", ".svg", false},
        {Pdf, "PDF grid (*.pdf)", ".pdf", false},
        {Jpeg, "JPEG picture with the grid (*.jpg *.jpeg)", ".jpg", true},
        {Poster, "PDF poster of the grid on A4 pages, at the map's size (*.pdf)", ".pdf", false},
    };
    SaveFileRequest request;
    request.Title = "Save the map";
    std::vector<Choice> choices;
    for (const Offered& entry : offered) {
        if (entry.NeedsPicture && picture_ == nullptr) continue;
        request.Filters.push_back(entry.Filter);
        choices.push_back(entry.Kind);
    }
    const std::optional<SaveFileChoice> chosen = platform_.ChooseSaveFile(request);
    if (!chosen || chosen->Filter < 0 || chosen->Filter >= static_cast<int>(choices.size())) return;
    const Choice choice = choices[static_cast<std::size_t>(chosen->Filter)];
    std::string path = chosen->Path;
    const QString typed = QString::fromStdString(path);
    const char* extension = offered[choice].Extension;
    const bool named =
        typed.endsWith(QLatin1String(extension), Qt::CaseInsensitive) ||
        (choice == Jpeg && typed.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive));
    if (!named) path += extension;

    ExportRequest out;
    out.Path = path;
    // vectors and posters at the map's physical size, and a JPEG's density, where the picture
    // states a resolution (or one was typed with the side)
    const std::optional<double> ppi = AcrossFlatsResolution();
    if (ppi) out.PagePixelsPerInch = *ppi;
    if (choice == Jpeg) out.Metadata.PixelsPerInch = ppi;
    out.Format = choice == Svg                       ? ImageFormat::Svg
                 : choice == Pdf || choice == Poster ? ImageFormat::Pdf
                 : choice == Jpeg                    ? ImageFormat::Jpeg
                                                     : ImageFormat::Png;
    if (choice == Poster) {
        constexpr double mm = 72 / 25.4;
        out.Poster = PosterSheet{210 * mm, 297 * mm, 10 * mm, 6 * mm, PaperOrientation::Portrait};
        out.PaperName = "a4";
    }
    // The export only reads the picture, composing and saving a band of rows at a time.
    if (picture_ != nullptr && (choice == Composite || choice == GridAlone || choice == Jpeg)) {
        out.Picture = picture_.get();
        out.GridOnly = choice == GridAlone;
        out.OffsetX = static_cast<std::int64_t>(std::floor(placement_.OriginX));
        out.OffsetY = static_cast<std::int64_t>(std::floor(placement_.OriginY));
    }
    SilentExport reports;
    const Status written = ExportGrid(composite_->Layout(), sources_.NumberFont(), out, reports);
    if (!written) {
        platform_.ShowMessage("Error", "Cannot save \"" + path + "\": " + written.Error(),
                              MessageButtons::Ok);
        return;
    }
    SaveAlignment();
}

void MapWindow::Print() {
    if (!composite_) return;
    const std::optional<double> ppi = AcrossFlatsResolution();
    bool trueSize = false;
    if (ppi) {
        const double inch = 25.4;
        char text[256];
        std::snprintf(text, sizeof text,
                      "Print at the map's true size, %.0f x %.0f mm at %g ppi? A map larger "
                      "than the page is cut at its edge (a poster from Save as prints it whole).\n"
                      "No fits the map to the page.",
                      static_cast<double>(composite_->Width()) / *ppi * inch,
                      static_cast<double>(composite_->Height()) / *ppi * inch, *ppi);
        const MessageAnswer answer =
            platform_.ShowMessage("Print", text, MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return;
        trueSize = answer == MessageAnswer::Yes;
    }
    std::unique_ptr<PrintJob> job = platform_.ChoosePrinter();
    if (!job) return;
    // The page's image is the one copy of the map: it is composed into it a band at a time.
    QImage image = CreateOpaqueQImage(static_cast<int>(composite_->Width()),
                                      static_cast<int>(composite_->Height()));
    MapScratch scratch;
    constexpr std::int64_t BandRows = 256;
    for (std::int64_t top = 0; !image.isNull() && top < composite_->Height(); top += BandRows) {
        const IntRect band{0, top, composite_->Width(),
                           std::min(BandRows, composite_->Height() - top)};
        Result<const RasterImage*> composed = composite_->Compose(band, scratch);
        if (!composed) {
            image = QImage();
            break;
        }
        CopyPaperRows(**composed, image, static_cast<int>(top));
    }
    if (image.isNull()) {
        platform_.ShowMessage("Error", "Not enough memory to print the map", MessageButtons::Ok);
        return;
    }
    const QString name = picturePath_.empty()
                             ? QStringLiteral("Map")
                             : QFileInfo(QString::fromStdString(picturePath_)).fileName();
    if (!job->Begin(name.toStdString())) {
        platform_.ShowMessage("Error", "The printer cannot be used", MessageButtons::Ok);
        return;
    }
    const PrinterPage page = job->Page();
    double width = image.width(), height = image.height();
    if (trueSize && page.DotsPerInch > 0) {
        width = image.width() / *ppi * page.DotsPerInch;
        height = image.height() / *ppi * page.DotsPerInch;
    } else {
        const double fit = std::min(page.PrintableWidth / width, page.PrintableHeight / height);
        width *= fit, height *= fit;
    }
    if (!job->DrawImage(image, width, height))
        platform_.ShowMessage("Error", "The map could not be printed", MessageButtons::Ok);
    job->End();
}

void MapWindow::ShowHexAt(QPointF point) {
    hexText_.clear();
    if (composite_) {
        const HexLayout& layout = composite_->Layout();
        std::optional<std::pair<std::int32_t, std::int32_t>> found;
        // Centres are in grid-image coordinates; an integer grid lies at the origin.
        const double dx = layout.Map() ? 0 : std::floor(placement_.OriginX);
        const double dy = layout.Map() ? 0 : std::floor(placement_.OriginY);
        // The centres form a lattice whatever the layout: two columns and two rows apart (which
        // an indent shifts alike) are its steps, and the point's place in their units is near
        // the hex under it, so only the hexes around that place are measured, not every hex of
        // a large grid on every move of the mouse. Hex (i, j) is column i, row j.
        const RealPoint o = layout.Centre(0, 0), columns = layout.Centre(2, 0),
                        rows = layout.Centre(0, 2);
        const double ux = (columns.X - o.X) / 2, uy = (columns.Y - o.Y) / 2;
        const double vx = (rows.X - o.X) / 2, vy = (rows.Y - o.Y) / 2;
        const double det = ux * vy - uy * vx;
        if (det == 0) return;
        const double px = point.x() - dx - o.X, py = point.y() - dy - o.Y;
        const auto near = [](double at, std::int32_t count) {
            const double clamped = std::clamp(at, -3.0, static_cast<double>(count) + 3);
            return static_cast<std::int32_t>(std::lround(clamped));
        };
        const std::int32_t column = near((px * vy - py * vx) / det, layout.Columns());
        const std::int32_t row = near((py * ux - px * uy) / det, layout.Rows());
        // The hex whose outline holds the point: in a stretched grid the nearest centre may be a
        // neighbour's near the corners the stretch moves apart.
        const auto holds = [&](std::int32_t i, std::int32_t j) {
            const std::array<RealPoint, 6> corners = layout.RealCorners(i, j);
            int sign = 0;
            for (std::size_t k = 0; k < corners.size(); ++k) {
                const RealPoint& from = corners[k];
                const RealPoint& to = corners[(k + 1) % corners.size()];
                const double cross = (to.X - from.X) * (point.y() - dy - from.Y) -
                                     (to.Y - from.Y) * (point.x() - dx - from.X);
                const int side = cross > 0 ? 1 : cross < 0 ? -1 : 0;
                if (side != 0 && sign != 0 && side != sign) return false;
                if (side != 0) sign = side;
            }
            return true;
        };
        for (std::int32_t i = std::max(0, column - 2);
             !found && i <= std::min(layout.Columns() - 1, column + 2); ++i) {
            for (std::int32_t j = std::max(0, row - 2);
                 !found && j <= std::min(layout.Rows() - 1, row + 2); ++j) {
                if (holds(i, j)) found = {i, j};
            }
        }
        if (found) {
            const auto [i, j] = *found;
            const HexCoordinates at = layout.Coordinates(i, j);
            const std::string label = layout.LabelText(i, j);
            hexText_ = QStringLiteral("hex %1  offset %2,%3  axial %4,%5")
                           .arg(label.empty() ? QStringLiteral("-") : QString::fromStdString(label))
                           .arg(at.Column)
                           .arg(at.Row)
                           .arg(at.Q)
                           .arg(at.R);
        }
    }
    UpdateStatus();
}

std::optional<double> MapWindow::AcrossFlatsResolution() const {
    if (resolution_) {
        // flat sides up, the flats lie one above the other; points up, side by side
        const bool flatsUp = sources_.Settings().Orientation == Orientation::Vertical;
        const double ppi = flatsUp ? resolution_->Y : resolution_->X;
        if (ppi > 0) return ppi;
    }
    return typedPpi_;
}

std::optional<double> MapWindow::ReadTypedSide(const QString& text) {
    const Result<TypedSide> typed = ParseTypedSide(text.toStdString(), AcrossFlatsResolution());
    if (!typed) {
        error_ = typed.Error();
        UpdateStatus();
        return std::nullopt;
    }
    if (typed->Pixels < SideField->minimum() || typed->Pixels > SideField->maximum()) {
        error_ = QStringLiteral("\"%1\" is %2 pixels, outside the %3 to %4 pixels a side may have")
                     .arg(text.trimmed())
                     .arg(typed->Pixels, 0, 'f', 2)
                     .arg(SideField->minimum())
                     .arg(SideField->maximum())
                     .toStdString();
        UpdateStatus();
        return std::nullopt;
    }
    if (typed->PixelsPerInch && !resolution_) typedPpi_ = typed->PixelsPerInch;
    return typed->Pixels;
}

QString MapWindow::StatusText() const {
    QStringList parts;
    auto ppiText = [](double ppi) {
        return QString::number(ppi, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    };
    if (picture_ != nullptr) {
        QString size =
            QStringLiteral("%1 x %2 pixels").arg(picture_->Width()).arg(picture_->Height());
        if (!resolution_) {
            size += QStringLiteral(", resolution unknown");
        } else if (resolution_->X == resolution_->Y) {
            size += QStringLiteral(" at %1 ppi").arg(ppiText(resolution_->X));
        } else {
            size += QStringLiteral(" at %1 x %2 ppi")
                        .arg(ppiText(resolution_->X), ppiText(resolution_->Y));
        }
        parts << size;
    } else {
        parts << QStringLiteral("no picture: the grid alone");
    }
    const double across = placement_.Side * std::sqrt(3.0) * placement_.Stretch;
    QString hex = QStringLiteral("hex %1 px").arg(across, 0, 'f', 2);
    if (const std::optional<double> ppi = AcrossFlatsResolution()) {
        hex += QStringLiteral(" = %1 mm").arg(across / *ppi * 25.4, 0, 'f', 2);
        if (!resolution_) hex += QStringLiteral(" at %1 ppi").arg(ppiText(*ppi));
    }
    parts << hex + QStringLiteral(" across the flats");
    if (!error_.empty()) parts << QString::fromStdString(error_);
    if (!foundText_.isEmpty()) parts << foundText_;
    if (!hexText_.isEmpty()) parts << hexText_;
    return parts.join(QStringLiteral("  |  "));
}

void MapWindow::UpdateStatus() {
    status_->setText(StatusText());
}

void MapWindow::closeEvent(QCloseEvent* event) {
    SaveAlignment();
    QWidget::closeEvent(event);
}

void MapWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile() && IsPictureFile(urls.front().toLocalFile()))
        event->acceptProposedAction();
}

void MapWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    OpenPicture(urls.front().toLocalFile().toStdString());
}

} // namespace cellweave

#include "ui/Application.h"

#include "common/Numbers.h"
#include "output/FailureReport.h"
#include "output/PrintScaling.h"
#include "ui/HelpDocument.h"
#include "ui/ImageConvert.h"
#include "ui/SpinField.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <initializer_list>

namespace cellweave {

namespace {
// Close requests of any window share one handler with the controls; no control has number 0.
constexpr auto CloseRequest = static_cast<ControlId>(0);
} // namespace

Application::Application(Platform& platform, EndHandler endProgram)
    : platform_(platform), endProgram_(std::move(endProgram)), swatchFactory_(CreateRasterImage),
      reporter_(platform, [this](const char* procedure,
                                 int line) { ReportCreationFailure(procedure, line); }),
      renderer_(reporter_), printScale_(InitialPrintScale) {}

Application::~Application() {
    reporter_.SetWindows(nullptr);
}

void Application::Start() {
    CELLWEAVE_MARK_LINE();
    // Before the windows: a font that cannot be loaded leaves Qt's default, as intended.
    const QFont controlFont(QStringLiteral("Arial"), 12, QFont::Bold);

    std::array<QImage, ColorCount> images;
    for (int i = 0; i < ColorCount; ++i) {
        swatches_[i] = swatchFactory_(SwatchSize, SwatchSize, PixelFormat::Rgbx8888);
        if (!swatches_[i]) {
            ReportCreationFailure("", __LINE__);
            return;
        }
        images[i] = ToQImage(*swatches_[i]);
    }

    CELLWEAVE_MARK_LINE();
    windows_ = OpenWindows(controlFont, images);
    reporter_.SetWindows(windows_.get());
    for (QWidget* window :
         {windows_->MainWindow, windows_->PreviewWindow, windows_->ProgressWindow}) {
        window->installEventFilter(this);
    }
    BuildHandlers();
    ConnectControls();
    SetDefaults();
}

void Application::BuildHandlers() {
    AppWindows& w = *windows_;
    using Id = ControlId;
    auto& h = handlers_;
    h[CloseRequest] = [this] { ConfirmQuit(); };
    h[Id::VerticalOption] = [this] { stored_.Orientation = Orientation::Vertical; };
    h[Id::HorizontalOption] = [this] { stored_.Orientation = Orientation::Horizontal; };
    h[Id::HexSideSpin] = [this, &w] { stored_.HexSide = w.HexSideSpin->Number(); };
    h[Id::HexesPerRowSpin] = [this, &w] { stored_.HexesPerRow = w.HexesPerRowSpin->Number(); };
    h[Id::HexesPerColumnSpin] = [this, &w] {
        stored_.HexesPerColumn = w.HexesPerColumnSpin->Number();
    };
    h[Id::LineThicknessSpin] = [this, &w] {
        stored_.LineThickness = w.LineThicknessSpin->Number();
    };
    h[Id::CenterMarkersCheck] = [this] { ApplyCenterMarkersRule(); };
    h[Id::SidelessCheck] = [this] { ApplySidelessRule(); };
    h[Id::NumberingCheck] = [this] { ApplyNumberingRule(); };
    for (int i = 0; i < 6; ++i) {
        h[static_cast<Id>(static_cast<int>(Id::NumberingSchemeOption1) + i)] = [this, i] {
            stored_.NumberingScheme = static_cast<NumberingScheme>(i + 1);
        };
    }
    h[Id::FontButton] = [this] { GetFont(); };
    h[Id::FirstRowField] = [this, &w] { ValidateFirstField(w.FirstRowField, stored_.FirstRow); };
    h[Id::FirstColumnField] = [this, &w] {
        ValidateFirstField(w.FirstColumnField, stored_.FirstColumn);
    };
    h[Id::NumberingGapField] = [this, &w] {
        stored_.NumberingGap = ParseNumber(w.NumberingGapField->text().toStdString());
    };
    h[Id::LineColorButton] = [this] { GetColor(ColorIndex::Line); };
    h[Id::BackgroundColorButton] = [this] { GetColor(ColorIndex::Background); };
    h[Id::NumberColorButton] = [this] { GetColor(ColorIndex::Number); };
    h[Id::MarkerColorButton] = [this] { GetColor(ColorIndex::Marker); };
    h[Id::NumberBackColorButton] = [this] { GetColor(ColorIndex::NumberBack); };
    h[Id::CreateButton] = [this] { Create(); };
    h[Id::PreviewButton] = [this] { ShowPreview(); };
    h[Id::PrintButton] = [this] { PrintGrid(); };
    h[Id::SaveButton] = [this] { SaveData(); };
    h[Id::LoadButton] = [this] { LoadData(); };
    h[Id::DefaultButton] = [this] { SetDefaults(); };
    h[Id::ExitButton] = [this] { ConfirmQuit(); };
    h[Id::HelpButton] = [this] { OpenHelp(); };
}

// Every control reports to Dispatch with its number only; which signal it came from does not
// matter. Program changes never reach here: buttons report clicks, not state changes, and the
// text controls report only the user's typing.
void Application::ConnectControls() {
    for (const auto& [id, widget] : windows_->ById) {
        const ControlId control = id;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, control] { Dispatch(control); });
        } else if (auto* spin = dynamic_cast<SpinField*>(widget)) {
            spin->OnEvent = [this, control] { Dispatch(control); };
        } else if (auto* field = dynamic_cast<TextField*>(widget)) {
            field->OnEvent = [this, control] { Dispatch(control); };
        }
    }
}

// One handler runs at a time, to its end. Events that arrive meanwhile (a focus change while a
// dialog opens, a close request during a rendering) wait their turn.
void Application::Dispatch(ControlId id) {
    if (ended_ || handlers_.find(id) == handlers_.end()) return;
    pending_.push_back(id);
    if (busy_) return;
    busy_ = true;
    while (!pending_.empty() && !ended_) {
        const ControlId next = pending_.front();
        pending_.pop_front();
        CELLWEAVE_MARK_LINE();
        handlers_[next]();
    }
    pending_.clear();
    busy_ = false;
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (windows_ == nullptr || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Close:
        // A close box never closes anything by itself; it asks the quit question.
        event->ignore();
        Dispatch(CloseRequest);
        return true;
    case QEvent::WindowActivate:
        windows_->MainWindow->repaint();
        break;
    case QEvent::WindowStateChange:
        if (!window->isMinimized()) windows_->MainWindow->repaint();
        break;
    default:
        break;
    }
    return false;
}

void Application::ConfirmQuit() {
    CELLWEAVE_MARK_LINE();
    if (platform_.ShowMessage("Exit", "Quit program?", MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
        EndProgram(0);
    }
}

void Application::EndProgram(int exitCode) {
    if (ended_) return;
    ended_ = true;
    exitCode_ = exitCode;
    pending_.clear();
    if (endProgram_) endProgram_(exitCode);
}

void Application::ReportCreationFailure(const char* procedure, int line) {
    platform_.ShowMessage(ProgramFileName() + " Error", CreationFailureText(procedure, line),
                          MessageButtons::Ok);
    EndProgram(FailureExitCode);
}

void Application::OpenHelp() {
    CELLWEAVE_MARK_LINE();
    // Nothing is reported when the document is missing or has no viewer.
    const auto document = FindHelpDocument(QDir::currentPath().toStdString(), programFolder_);
    if (document) platform_.OpenDocument(*document);
}

GridSettings Application::CurrentSettings() const {
    const AppWindows& w = *windows_;
    GridSettings s = stored_;
    s.AntiAlias = w.AntiAliasCheck->isChecked();
    s.IndentFirst = w.IndentFirstCheck->isChecked();
    s.CenterMarkers = w.CenterMarkersCheck->isChecked();
    s.MarkerStyle = w.DotsOption->isChecked() ? MarkerStyle::Dots : MarkerStyle::Crosshairs;
    s.Sideless = w.SidelessCheck->isChecked();
    s.StubSize = w.StubSizeSpin->Number();
    s.Numbering = w.NumberingCheck->isChecked();
    s.NumbersAtBottom = w.NumbersAtBottomCheck->isChecked();
    s.NumberingGap = ParseNumber(w.NumberingGapField->text().toStdString());
    return s;
}

int Application::RenderHexGrid() {
    return renderer_.CreateHexGrid(CurrentSettings(), numberFont_, stored_.HexesPerColumn,
                                   stored_.HexesPerRow);
}

void Application::Create() {
    CELLWEAVE_MARK_LINE();
    if (RenderHexGrid() == 1 && !ended_) ExportGridImage();
}

void Application::ShowPreview() {
    CELLWEAVE_MARK_LINE();
    AppWindows& w = *windows_;
    w.PreviewWindow->hide();
    w.MainWindow->activateWindow();
    previewImage_.reset();
    RenderHexGrid();
    if (const RasterImage* grid = renderer_.GridImage()) {
        previewImage_ = CopyImageRegion(*grid, 0, 0, PreviewViewWidth, PreviewViewHeight);
    }
    w.PreviewView->clear();
    if (previewImage_) SetViewImage(w.PreviewView, ToQImage(*previewImage_));
    w.PreviewWindow->show();
    w.PreviewWindow->raise();
    w.PreviewWindow->activateWindow();
}

void Application::ApplyCenterMarkersRule() {
    AppWindows& w = *windows_;
    const bool on = w.CenterMarkersCheck->isChecked();
    w.DotsOption->setEnabled(on);
    w.CrosshairsOption->setEnabled(on);
    w.ColorButtons[static_cast<int>(ColorIndex::Marker)]->setEnabled(on);
}

void Application::ApplySidelessRule() {
    AppWindows& w = *windows_;
    const bool on = w.SidelessCheck->isChecked();
    w.StubSizeSpin->setEnabled(on);
    w.StubSizeLabel->setEnabled(on);
}

void Application::ApplyNumberingRule() {
    AppWindows& w = *windows_;
    const bool on = w.NumberingCheck->isChecked();
    for (QRadioButton* option : w.NumberingSchemeOptions) option->setEnabled(on);
    for (QWidget* control : std::initializer_list<QWidget*>{
             w.NumbersAtBottomCheck, w.FontButton, w.FontSample, w.FirstRowField, w.FirstRowLabel,
             w.FirstColumnField, w.FirstColumnLabel, w.NumberingGapField, w.NumberingGapLabel,
             w.ColorButtons[static_cast<int>(ColorIndex::Number)],
             w.ColorButtons[static_cast<int>(ColorIndex::NumberBack)]}) {
        control->setEnabled(on);
    }
}

// Only the first character decides; the rest of the text is the numbering's business.
void Application::ValidateFirstField(TextField* field, std::string& stored) {
    const QString text = field->text();
    const char16_t code = text.isEmpty() ? 0 : text.front().unicode();
    if ((code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z')) {
        stored = text.toStdString();
    } else {
        field->SetText(QString());
    }
}

} // namespace cellweave

// The ways the grid leaves the program: image files, the clipboard and the printer.
#include "ui/Application.h"

#include "faults/FailureReport.h"
#include "files/FileNames.h"
#include "output/BmpWriter.h"
#include "output/PngWriter.h"
#include "ui/ImageConvert.h"
#include "ui/PrintScaling.h"

#include <QDir>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <limits>

namespace cellweave {

namespace {

constexpr int PngFilter = 0;
constexpr int BitmapFilter = 1;

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

void Application::ExportGridImage() {
    CELLWEAVE_MARK_LINE();
    const RasterImage* grid = renderer_.GridImage();
    if (grid == nullptr) return;

    SaveFileRequest request;
    request.Title = "Save Image";
    request.Filters = {"png file (*.png)", "bitmap (*.bmp)"};
    request.InitialFilter = PngFilter;
    request.InitialPath = QDir::homePath().toStdString();
    const auto choice = platform_.ChooseSaveFile(request);
    if (choice && !choice->Path.empty()) {
        // The filter decides the format, whatever extension was typed.
        const bool bitmap = choice->Filter == BitmapFilter;
        const std::string path = ReplaceExtension(choice->Path, bitmap ? ".bmp" : ".png");
        CELLWEAVE_MARK_LINE();
        const Status written = bitmap ? WriteBmpFile(path, *grid) : WritePngFile(path, *grid);
        if (written) {
            windows_->StatusField->setText(QStringLiteral("Image file saved as: ") +
                                           QString::fromStdString(path));
        } else {
            // The writers leave an older file of that name untouched, so saying so is enough.
            platform_.ShowMessage(
                "Error", "The image could not be saved as " + path + ".\r\n" + written.Error(),
                MessageButtons::Ok);
        }
    }
    if (platform_.ShowMessage("Save Image", "Copy image to Clipboard?", MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
        CopyImageToClipboard(*grid);
    }
}

void Application::CopyImageToClipboard(const RasterImage& image) {
    CELLWEAVE_MARK_LINE();
    // A clipboard that does not take the image is left as the system leaves it, unreported.
    platform_.SetClipboardImage(ToQImage(image));
}

void Application::PrintGrid() {
    CELLWEAVE_MARK_LINE();
    for (;;) {
        const auto answer = platform_.AskText(
            "Scaling",
            "Enter scaling factor to increase image size by: ", PrintScaleText(printScale_));
        const float factor = answer ? ParseScalingFactor(*answer) : 0.0f;
        if (factor > 0.0f) {
            printScale_ = factor;
            break;
        }
        if (platform_.ShowMessage("Error", "Incorrect scaling factor; try again?",
                                  MessageButtons::YesNoCancel) != MessageAnswer::Yes) {
            return;
        }
    }

    const std::unique_ptr<PrintJob> job = platform_.ChoosePrinter();
    if (!job) return;
    if (!job->Begin("Hex Grid")) {
        platform_.ShowMessage("Error", "Printer not ready!", MessageButtons::Ok);
        return;
    }
    CELLWEAVE_MARK_LINE();
    // A failed rendering has shown its own message; the page then gets the previous grid.
    RenderHexGrid();
    if (!ended_) {
        CELLWEAVE_MARK_LINE();
        const RasterImage* grid = renderer_.GridImage();
        const QImage page = grid != nullptr ? ToOpaqueQImage(*grid) : QImage();
        const int width = grid != nullptr ? ClampToInt(PrintedSize(grid->Width(), printScale_)) : 0;
        const int height =
            grid != nullptr ? ClampToInt(PrintedSize(grid->Height(), printScale_)) : 0;
        if (!job->DrawImage(page, width, height)) {
            platform_.ShowMessage("Error", "Printer not ready!", MessageButtons::Ok);
        }
    }
    job->End();
}

} // namespace cellweave

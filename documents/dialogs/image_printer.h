#pragma once

#include <QRect>
#include <QString>

#include <functional>

#include "core/log_writer.h"
#include "core/sys_settings.h"
#include "core/temp_folder.h"

class QImage;
class QPainter;
class QPrinter;

namespace orbisk {

struct IntRect;

// Prints one image file on a printer the operator picks, at its true size
// (XDPI, YDPI) or fitted to the page (TYPE 1, or the portrait camera), centred
// either way, and turns an image file into a one-page PDF beside it. Lives for
// one command on the UI thread; each print job writes a few lines to
// "log.log" in the log folder, which the printer starts afresh.
class CImagePrinter {
  public:
    // `language`: 0 simplified Chinese, 1 traditional Chinese, 2 English.
    // `logFolder` (ending with "/"): the program's own folder; without one
    // the printer keeps no log, for any other folder is the operator's.
    explicit CImagePrinter(int language, const QString& logFolder = TempFolder());

    // The caller's settings; TYPE, CurrentCamera, XDPI and YDPI are read.
    SysSettings Settings;

    // Lets the operator choose the printer and the number of copies, which go
    // out as one job. 1 when the job was sent; 0, with the failure text shown,
    // when the operator cancelled, when the image cannot be read or placed,
    // or when the job fails (a print to a file that was cut short included):
    // then no page is printed and no cut file stays. A whole print to a file
    // whose sync fails stays: 1, and the operator is told that it may not be
    // safely on the disk.
    int Print(const QString& path);

    // Draws the image file on the painter's current page into `page` (device
    // pixels at the painter's resolution). False, drawing nothing, when the
    // image cannot be read or placed.
    bool PrintPage(QPainter& painter, const QRect& page, const QString& path);

    // Writes the image as a one-page PDF beside it: the file name's extension
    // becomes ".pdf" (PdfNameBeside). Nothing is replaced: a name that is
    // taken, before or while the document is written, gives the next free
    // one. The name written; empty when nothing was written.
    QString SaveAsPdf(const QString& path);

    // "Print failure" in the language; empty for an unknown language.
    const QString& FailureText() const { return failureText_; }

    // Prepares the printer and says whether to print. By default the system's
    // print dialog, over the active window; its print to a file proposes
    // PrintFileProposal in the save folder.
    using PrintSetup = std::function<bool(QPrinter&)>;
    void SetPrintSetup(PrintSetup setup) { printSetup_ = std::move(setup); }
    // Where the failure text goes; by default a stop box without owner or caption.
    void SetMessageSink(std::function<void(const QString&)> sink) {
        messageSink_ = std::move(sink);
    }

  private:
    QImage LoadImage(const QString& path);
    IntRect Target(const QImage& image, const QRect& page, int dpiX, int dpiY);
    int Fail(bool jobStarted);

    CLogWriter log_;
    int language_;
    QString failureText_;
    PrintSetup printSetup_;
    std::function<void(const QString&)> messageSink_;
};

// The file a print to a file proposes: the job's name with ".pdf" for its
// extension, in the save folder, where the operator finds what the program
// wrote. Empty without a save folder (the print dialog then proposes its own).
QString PrintFileProposal(const QString& saveFolder, const QString& jobName);

}  // namespace orbisk

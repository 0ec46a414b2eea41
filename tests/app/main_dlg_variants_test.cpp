/*
 * Drives the main window's capture commands (capture to PDF, photocopy, text recognition and video
 * recording) through OnCommand and checks what each leaves behind: the files in the save folder,
 * the tiles of the strip, the INDEX setting, the messages in shown_ and the sounds. Each fixture's
 * constructor sets the camera cut-outs and frames and fills env_ hooks for printing, recognition
 * and recording, which record what the command passed them. Several tests plant a file under the
 * name a command is about to use, while the command runs, to check that it moves to the next free
 * name and leaves the planted file alone. The widget-free helpers RecognitionSettings,
 * LargestPageIndex, WriteRecognizedText and PdfNameBeside are tested directly at the end.
 */
#include "core/command_ids.h"
#include "core/sys_settings.h"
#include "documents/capture_variants.h"
#include "documents/dialogs/multi_page_dlg.h"
#include "documents/dialogs/multi_page_texts.h"
#include "documents/image_files.h"
#include "documents/pdf_document.h"
#include "tests/app/capture_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/durability_recorder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "ui/image_tile.h"
#include "video/dialogs/video_to_file_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orbisk {
namespace {

using namespace ids::main_dlg;

// A PDF written to its end; the PDF writers' own tests check their files
// with qpdf.
testing::AssertionResult IsWholePdf(const QString& path) {
    // The header check comes first, so a file that is not a PDF at all gets the plainer message
    // rather than "cut short".
    if (!test::ReadBytes(path).startsWith("%PDF-")) {
        return testing::AssertionFailure() << path.toStdString() << " is no PDF";
    }
    // A file with the right header can still be truncated, for example by a full disk; both checks
    // must pass.
    if (!PdfFileIsComplete(path)) {
        return testing::AssertionFailure() << path.toStdString() << " is cut short";
    }
    return testing::AssertionSuccess();
}

// --- Capture to PDF ------------------------------------------------------------

class CaptureToPdfTest : public test::CaptureWindowTest {
  protected:
    CaptureToPdfTest() {
        // Two pages of different sizes, so one capture gives two pages with the _00 and _01
        // suffixes.
        cameras_.cutOuts = {test::CutOut(400, 300, 1), test::CutOut(300, 420, 2)};
    }
};

// One command with two pages: both pages share the index 4 and differ only by their page suffix.
TEST_F(CaptureToPdfTest, TwoCutOutsGiveTwoPdfsTwoTilesAndOneIndexStep) {
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=4"));

    ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE_TO_PDF));

    // Only the PDFs remain.
    EXPECT_EQ(Saved(), (QStringList{"IMG00004_00.pdf", "IMG00004_01.pdf"}));
    // Each remaining file must be a complete PDF, not merely carry the name.
    for (const QString& name : Saved()) {
        EXPECT_TRUE(IsWholePdf(SaveFolder() + '/' + name));
    }
    // Tiles follow the page order: the first page's PDF is tile 0, the second's is tile 1.
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00004_00.pdf");
    EXPECT_EQ(dlg.Tiles()[1]->GetPath(), SaveFolder() + "/IMG00004_01.pdf");
    // The tile shows the page it was made from.
    EXPECT_EQ(dlg.Tiles()[0]->Picture().isNull(), false);
    EXPECT_EQ(dlg.StripCount(), 2);
    // The index steps once per command, not once per page: 4 becomes 5, and the index edit shows
    // the new value.
    EXPECT_EQ(dlg.GetSettings().INDEX, 5);
    EXPECT_EQ(dlg.ControlAs<QLineEdit>(IDC_INDEX_EDIT)->text(), "5");
    // One sound for the whole capture, however many pages it gives.
    EXPECT_EQ(sounds_.size(), 1);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

// With no INDEX in the settings the names start at 0, so the accelerator's capture gives
// IMG00000_00 and IMG00000_01.
TEST_F(CaptureToPdfTest, TheOKeyCapturesToPdfToo) {
    COrbiskDlg& dlg = Start();
    ASSERT_TRUE(dlg.OnCommand(ID_ACCEL_CAPTURE_TO_PDF));
    EXPECT_EQ(Saved(), (QStringList{"IMG00000_00.pdf", "IMG00000_01.pdf"}));
}

TEST_F(CaptureToPdfTest, AnImageWhosePdfCannotBeWrittenIsKeptWithItsTile) {
    // A large page and a small one, so a file size limit can separate their PDFs.
    cameras_.cutOuts = {test::CutOut(800, 600, 1), test::CutOut(200, 150, 2)};
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN"));
    // A plain capture of the same pages tells how large their images are.
    dlg.OnCommand(IDC_CAPTURE);
    // The JPEG of the 800x600 page, taken as the size the limit is measured against.
    const qint64 large = QFileInfo(SaveFolder() + "/IMG00000_00.jpg").size();
    ASSERT_GT(large, 0);
    {
        // Room for the large image but not for its PDF, which holds it.
        const test::FileSizeLimit fullDisk(large + 64);
        // With the limit 64 bytes above that JPEG's size, the large page's JPEG fits but its PDF
        // does not, while the small 200x150 page's PDF does.
        dlg.OnCommand(IDC_CAPTURE_TO_PDF);
    }

    // The page whose PDF failed keeps its JPEG, and the file name is printed if it is missing.
    EXPECT_TRUE(QFile::exists(SaveFolder() + "/IMG00001_00.jpg"))
        << Saved().join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(SaveFolder() + "/IMG00001_00.pdf"));
    // The small page's PDF was written, so its JPEG is gone, as with any page converted
    // successfully.
    EXPECT_FALSE(QFile::exists(SaveFolder() + "/IMG00001_01.jpg"));
    EXPECT_TRUE(IsWholePdf(SaveFolder() + "/IMG00001_01.pdf"));
    // Tiles 0 and 1 belong to the plain capture; the capture to PDF adds tiles 2 and 3, and the
    // failed page's tile points to its JPEG.
    EXPECT_EQ(dlg.Tiles()[2]->GetPath(), SaveFolder() + "/IMG00001_00.jpg");
    EXPECT_EQ(dlg.Tiles()[3]->GetPath(), SaveFolder() + "/IMG00001_01.pdf");
    // Exactly one message, and it names the JPEG that was kept.
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].startsWith("The PDF could not be written")) << shown_[0].toStdString();
    EXPECT_TRUE(shown_[0].contains("IMG00001_00.jpg")) << shown_[0].toStdString();
    // The image holds the capture's name, so the next one must not reuse it.
    EXPECT_EQ(dlg.GetSettings().INDEX, 2);
}

// Another station's PDF takes the name while the PDF beside the image is
// written: it stays, and the capture's PDF, which the strip shows, takes the
// next free name.
TEST_F(CaptureToPdfTest, APdfNameTakenWhileItIsWrittenGoesToTheNextFreeName) {
    // A single cut-out has no page suffix, so the PDF is named IMG00004.pdf.
    cameras_.cutOuts = {test::CutOut(400, 300, 1)};
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=4"));
    const QString taken = SaveFolder() + "/IMG00004.pdf";
    {
        // The guard plants the taken name while the command commits its file; Planted() below
        // proves it did, so the test cannot pass without the collision.
        const test::NamesTakenAtCommit station({taken}, "%PDF-");
        ASSERT_TRUE(dlg.OnCommand(IDC_CAPTURE_TO_PDF));
        ASSERT_TRUE(station.Planted());
    }

    // The planted file still holds the guard's bytes, so the command did not overwrite it.
    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    // The next free name gets the suffix _2: IMG00004 becomes IMG00004_2.
    EXPECT_EQ(Saved(), (QStringList{"IMG00004.pdf", "IMG00004_2.pdf"}));
    EXPECT_TRUE(IsWholePdf(SaveFolder() + "/IMG00004_2.pdf"));
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00004_2.pdf");
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    // The collision costs no extra index step: 4 still becomes 5.
    EXPECT_EQ(dlg.GetSettings().INDEX, 5);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

TEST_F(CaptureToPdfTest, WithOnePdfOnThePagesGoToTheCollectionInTheConfiguredLanguage) {
    // The collection mode is written into the settings as the integer value of
    // CollectionMode::OnePdf.
    COrbiskDlg& dlg = Start(
        QStringLiteral("Language/Current=EN\nIMAGE/PDFORTIF=%1").arg(int(CollectionMode::OnePdf)));

    dlg.OnCommand(IDC_CAPTURE_TO_PDF);

    // The multi-page dialog exists only when the pages went to the collection, hence the null
    // check before its use.
    CMultiPageDlg* pages = dlg.PageDlg();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->Pages().Count(), 2);
    EXPECT_EQ(pages->OutputMode, 0);
    // The collection's target carries the capture's name without a page suffix.
    EXPECT_EQ(pages->TargetName, SaveFolder() + "/IMG00000.pdf");
    EXPECT_EQ(pages->windowTitle(), QString::fromUtf8(MultiPageTextsFor(2).caption));
    // The pages wait under temporary names; no PDF of their own is written.
    EXPECT_TRUE(QDir(SaveFolder()).entryList({"*.pdf"}, QDir::Files).isEmpty());
    // The collection shows as one tile under the target name and takes one index step, though it
    // holds two pages.
    EXPECT_EQ(dlg.StripCount(), 1);
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00000.pdf");
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
}

TEST_F(CaptureToPdfTest, AnEmptyGrabWritesNothingAndKeepsTheIndex) {
    // With no cut-outs the grab yields no page.
    cameras_.cutOuts.clear();
    COrbiskDlg& dlg = Start();
    dlg.OnCommand(IDC_CAPTURE_TO_PDF);
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(dlg.StripCount(), 0);
    // Nothing was written, so the index stays at its default 0.
    EXPECT_EQ(dlg.GetSettings().INDEX, 0);
}

// --- Photocopy ---------------------------------------------------------------

class PhotocopyTest : public test::CaptureWindowTest {
  protected:
    PhotocopyTest() {
        // Two pages, so the photocopy prints twice.
        cameras_.cutOuts = {test::CutOut(400, 300, 1), test::CutOut(300, 420, 2)};
        // The first print is cancelled, the second goes to a file.
        env_.printSetup = [this](QPrinter& printer) {
            // The job is named by the scratch file's name alone.
            docNames_.append(printer.docName());
            // The scratch file is looked for in the save folder, since the job name carries only
            // its file name.
            const QString scratch = SaveFolder() + '/' + printer.docName();
            printed_.append(scratch);
            // Records whether the scratch file was on disk when its print was set up.
            existed_.append(QFile::exists(scratch));
            // Returning false cancels the first print; later calls print to a PDF file.
            if (printed_.size() == 1) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The printed PDF goes to its own temporary folder, so it never shows up in the save
            // folder's listing.
            printer.setOutputFileName(printOut_.File(QStringLiteral("printed.pdf")));
            return true;
        };
    }
    // Parallel lists, one entry per printSetup call in call order: the job name, the scratch path
    // built from it, and whether that file existed.
    QStringList docNames_;
    QStringList printed_;
    QList<bool> existed_;
    // Holds the printed PDF apart from the save folder.
    test::TempDir printOut_;
};

TEST_F(PhotocopyTest, EveryPageIsPrintedFromOneScratchFileThatGoesEachTime) {
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=2\nLanguage/Current=EN"));

    ASSERT_TRUE(dlg.OnCommand(IDC_PHOTOCOPY));

    // One print per page: two pages, two calls.
    ASSERT_EQ(printed_.size(), 2);
    // Both pages were printed from the same scratch path.
    EXPECT_EQ(printed_[0], printed_[1]);
    EXPECT_TRUE(printed_[0].endsWith(".bmp")) << printed_[0].toStdString();
    // The job name equals its own file name, so it contains no folder part.
    EXPECT_EQ(QFileInfo(docNames_[0]).fileName().toStdString(), docNames_[0].toStdString());
    // The scratch file existed at both prints, so it was written again for the second page after
    // the first went.
    EXPECT_EQ(existed_, (QList<bool>{true, true}));
    // After the command the scratch file is gone.
    EXPECT_FALSE(QFile::exists(printed_[0]));
    EXPECT_TRUE(IsWholePdf(printOut_.File(QStringLiteral("printed.pdf"))));
    // The cancelled print is told; nothing stays, nothing is counted.
    EXPECT_EQ(shown_, QStringList{"Print failure"});
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(dlg.StripCount(), 0);
    // A photocopy saves nothing, so the index stays at 2.
    EXPECT_EQ(dlg.GetSettings().INDEX, 2);
    // One sound for the command, as with a capture.
    EXPECT_EQ(sounds_.size(), 1);
}

TEST_F(PhotocopyTest, ThePKeyPhotocopiesToo) {
    COrbiskDlg& dlg = Start();
    ASSERT_TRUE(dlg.OnCommand(ID_ACCEL_PHOTOCOPY));
    // Two pages, two prints, as with the button.
    EXPECT_EQ(printed_.size(), 2);
}

// The photocopy's print dialog proposes a print to a file in the save folder.
class PhotocopyDialogTest : public test::CaptureWindowTest {};

TEST_F(PhotocopyDialogTest, APrintToAFileIsProposedInTheSaveFolder) {
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN"));
    QStringList fields;
    // OnCommand blocks while the print dialog is modal, so a zero-delay timer runs this once that
    // dialog is up; it reads every line edit's text and then rejects the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QLineEdit* field : dialog->findChildren<QLineEdit*>()) fields << field->text();
        // Rejecting is the cancel that leads to the "Print failure" message checked below.
        dialog->reject();
    });
    ASSERT_TRUE(dlg.OnCommand(IDC_PHOTOCOPY));
    // Of all the dialog's fields, exactly one must hold a name ending in .pdf: the proposed output
    // file.
    const QStringList proposed = fields.filter(QRegularExpression(R"(\.pdf$)"));
    ASSERT_EQ(proposed.size(), 1) << fields.join(" | ").toStdString();
    EXPECT_EQ(QFileInfo(proposed[0]).path(), SaveFolder());
    // The proposed file is in the save folder and its name begins with "Tmp".
    EXPECT_TRUE(QFileInfo(proposed[0]).fileName().startsWith("Tmp")) << proposed[0].toStdString();
    EXPECT_EQ(shown_, QStringList{"Print failure"});
    // The save folder stays empty after the cancelled print.
    EXPECT_TRUE(Saved().isEmpty()) << "the scratch file goes";
}

// --- Text recognition --------------------------------------------------------

// A frame on which the custom crop rectangle lies.
cv::Mat DeskFrame() { return test::CutOut(640, 480, 3); }

class RecognizeTextTest : public test::CaptureWindowTest {
  protected:
    RecognizeTextTest() {
        cameras_.frame = [] { return DeskFrame(); };
        // The rectangle's fields are left, top, right and bottom: 420 - 100 = 320 wide and 290 -
        // 50 = 240 high, the page size checked by the first recognition test.
        cameras_.customRect = IntRect{100, 50, 420, 290};
        // The hook reads the scratch file itself to record the page's size and channels, holding
        // mutex_ while it writes the recorded fields.
        env_.recognizePage = [this](const std::string& path) {
            const std::lock_guard lock(mutex_);
            paths_.push_back(path);
            const cv::Mat page = cv::imread(path, cv::IMREAD_UNCHANGED);
            pageSize_ = page.size();
            pageChannels_ = page.channels();
            // Tests set whileRecognizing_ to act while the page is being recognised, for example
            // to plant a file under the text's name.
            if (whileRecognizing_) whileRecognizing_();
            // An empty string stands for a blank page, std::nullopt for a failure of the engine.
            return answer_;
        };
    }
    std::mutex mutex_;
    std::vector<std::string> paths_;
    cv::Size pageSize_;
    int pageChannels_ = 0;
    // Mixes CJK and ASCII, so the UTF-8 check covers multibyte characters.
    std::optional<std::string> answer_ = std::string("中文 text");
    std::function<void()> whileRecognizing_;
};

TEST_F(RecognizeTextTest, TheTextGoesToAUtf8FileWithATextTile) {
    // Grey captures: the page is recognised in colour all the same.
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=9\nIMAGE/CUTPAGETYPE=2\nIMAGE/COLOR=1"));

    ASSERT_TRUE(dlg.OnCommand(IDC_RECOGNIZE_TEXT));

    const QString textFile = SaveFolder() + "/IMG00009.txt";
    // The file holds exactly the engine's bytes: UTF-8 with no byte order mark in front.
    EXPECT_EQ(test::ReadBytes(textFile), QByteArray("中文 text"));
    EXPECT_EQ(Saved(), QStringList{"IMG00009.txt"});
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), textFile);
    EXPECT_EQ(dlg.StripCount(), 1);
    // One index step: 9 becomes 10, and the text file used index 9.
    EXPECT_EQ(dlg.GetSettings().INDEX, 10);
    // The engine read the custom crop, from a scratch file that is gone.
    ASSERT_EQ(paths_.size(), 1u);
    // The page is the custom crop, 320x240, and has three channels, even with grey captures.
    EXPECT_EQ(pageSize_, cv::Size(320, 240));
    EXPECT_EQ(pageChannels_, 3);
    // The capture's COLOR setting is left as it was; recognition works on its own copy of the
    // settings.
    EXPECT_EQ(dlg.GetSettings().COLOR, 1);
    // The scratch file the engine read is deleted afterwards.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(paths_[0].c_str())));
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

// Another station's capture takes the name while the page is recognised,
// which takes seconds: its file stays, and the text, which the tile stands
// for, takes the next free name.
TEST_F(RecognizeTextTest, ANameTakenDuringTheRecognitionGoesToTheNextFreeName) {
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/INDEX=9"));
    const QString taken = SaveFolder() + "/IMG00009.txt";
    // Planted while the engine runs, after the name was chosen and before the text is written.
    whileRecognizing_ = [&] {
        EXPECT_TRUE(test::WriteBytes(taken, test::NamesTakenAtCommit::Bytes()));
    };

    ASSERT_TRUE(dlg.OnCommand(IDC_RECOGNIZE_TEXT));

    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    // The text moves to the _2 name and the tile follows it, with one index step.
    EXPECT_EQ(test::ReadBytes(SaveFolder() + "/IMG00009_2.txt"), QByteArray("中文 text"));
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00009_2.txt");
    EXPECT_EQ(dlg.GetSettings().INDEX, 10);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('\n').toStdString();
}

TEST_F(RecognizeTextTest, ABlankPageGivesAnEmptyFile) {
    // A blank page differs from a failure: it still writes a file and takes an index step.
    answer_ = std::string();
    COrbiskDlg& dlg = Start();
    dlg.OnCommand(IDC_RECOGNIZE_TEXT);
    const QFileInfo file(SaveFolder() + "/IMG00000.txt");
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.size(), 0);
    // The zero-byte file used index 0, so the index becomes 1.
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
}

TEST_F(RecognizeTextTest, AnEngineFailureWritesNothingAndKeepsTheIndex) {
    // std::nullopt makes the engine fail.
    answer_ = std::nullopt;
    COrbiskDlg& dlg = Start(QStringLiteral("Language/Current=EN"));

    dlg.OnCommand(IDC_RECOGNIZE_TEXT);

    EXPECT_TRUE(Saved().isEmpty()) << Saved().join(' ').toStdString();
    EXPECT_EQ(dlg.StripCount(), 0);
    EXPECT_EQ(dlg.GetSettings().INDEX, 0);
    // The failure is reported once, and the scratch file is still removed below.
    EXPECT_EQ(shown_, QStringList{"Text recognition failed; no text file was written."});
    ASSERT_EQ(paths_.size(), 1u);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(paths_[0].c_str())));
}

TEST_F(RecognizeTextTest, ThePortraitCameraIsRefusedWithoutAWord) {
    WithPortraitCamera();
    COrbiskDlg& dlg = Start();
    // Camera 1 is the portrait camera added by WithPortraitCamera.
    dlg.SetCurrentCameraForTest(1);
    dlg.OnCommand(IDC_RECOGNIZE_TEXT);
    // The engine is never called, no sound plays and nothing is saved.
    EXPECT_TRUE(paths_.empty());
    EXPECT_TRUE(sounds_.isEmpty());
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(RecognizeTextTest, NoFrameEndsTheCommand) {
    // An empty frame ends the command before the engine is called.
    cameras_.frame = [] { return cv::Mat(); };
    COrbiskDlg& dlg = Start();
    dlg.OnCommand(IDC_RECOGNIZE_TEXT);
    EXPECT_TRUE(paths_.empty());
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(dlg.GetSettings().INDEX, 0);
}

// --- Video -------------------------------------------------------------------

class RecordVideoTest : public test::CaptureWindowTest {
  protected:
    RecordVideoTest() {
        // The operator starts and stops at once.
        env_.runRecording = [this](CCVideoToFile& dialog) {
            ++dialogs_;
            // The still of index 0, checked while the dialog is open; it is not among the files
            // left after the command.
            stillExisted_ = QFile::exists(SaveFolder() + "/IMG00000.jpg");
            if (whileOpen_) whileOpen_();
            dialog.OnStart();
            dialog.OnStop();
        };
    }
    int dialogs_ = 0;
    bool stillExisted_ = false;
    // Runs while the dialog is open, before the operator starts.
    std::function<void()> whileOpen_;
};

// Another station's recording takes the name while the dialog is open: it
// stays byte for byte, and the strip, which the image-path hand-off reads,
// shows the file the recording took.
TEST_F(RecordVideoTest, ANameTakenWhileTheDialogIsOpenLeavesThatFileAndShowsTheOneWritten) {
    COrbiskDlg& dlg = Start();
    const QString taken = SaveFolder() + "/IMG00000.asf";
    // Planted while the dialog is open, so before OnStart picks up the name.
    whileOpen_ = [&] { ASSERT_TRUE(test::WriteBytes(taken, test::NamesTakenAtCommit::Bytes())); };

    ASSERT_TRUE(dlg.OnCommand(IDC_RECORD_VIDEO));

    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    // The recording moved to the _2 name and holds the bytes the camera recorded.
    EXPECT_EQ(Saved(), (QStringList{"IMG00000.asf", "IMG00000_2.asf"}));
    EXPECT_EQ(test::ReadBytes(SaveFolder() + "/IMG00000_2.asf"), cameras_.recordedBytes);
    ASSERT_EQ(dlg.StripCount(), 1);
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00000_2.asf");
    // The tile's picture comes from the still, which has been deleted.
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull()) << "the still shows the recording";
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
}

// A recording that never started adds nothing, even where a file has its
// name: that file is not the recording.
TEST_F(RecordVideoTest, AFailedStartDoesNotTakeAFileOfTheNameForTheRecording) {
    // A start result of -1 makes the recording fail to start.
    cameras_.recordResult = -1;
    COrbiskDlg& dlg = Start();
    whileOpen_ = [&] {
        ASSERT_TRUE(test::WriteBytes(SaveFolder() + "/IMG00000.asf", "another station's"));
    };

    dlg.OnCommand(IDC_RECORD_VIDEO);

    // The planted file is the only one left, and it gets no tile or index step.
    EXPECT_EQ(Saved(), QStringList{"IMG00000.asf"});
    EXPECT_EQ(dlg.StripCount(), 0);
    EXPECT_EQ(dlg.GetSettings().INDEX, 0);
}

// Another station's capture takes the name while the frame is grabbed: the
// still, which goes after the recording, takes the next free name and
// deletes nothing but itself.
TEST_F(RecordVideoTest, TheStillLeavesAFileThatTookItsName) {
    COrbiskDlg& dlg = Start();
    const QString taken = SaveFolder() + "/IMG00000.jpg";
    // onGrab plants the still's name while the frame for the still is grabbed.
    cameras_.onGrab = [&] {
        ASSERT_TRUE(test::WriteBytes(taken, test::NamesTakenAtCommit::Bytes()));
    };

    ASSERT_TRUE(dlg.OnCommand(IDC_RECORD_VIDEO));

    EXPECT_EQ(test::ReadBytes(taken), test::NamesTakenAtCommit::Bytes());
    // The only .jpg left is the planted one: the still went under another name and deleted only
    // itself.
    EXPECT_EQ(Saved(), (QStringList{"IMG00000.asf", "IMG00000.jpg"}));
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00000.asf");
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull()) << "the still shows the recording";
}

TEST_F(RecordVideoTest, ARecordingGetsTheStillAsItsTileAndOneIndexStep) {
    COrbiskDlg& dlg = Start();

    ASSERT_TRUE(dlg.OnCommand(IDC_RECORD_VIDEO));

    EXPECT_EQ(dialogs_, 1);
    // The still existed while the dialog was open, but only the recording is left afterwards.
    EXPECT_TRUE(stillExisted_);
    EXPECT_EQ(Saved(), QStringList{"IMG00000.asf"});
    EXPECT_EQ(dlg.Tiles()[0]->GetPath(), SaveFolder() + "/IMG00000.asf");
    EXPECT_FALSE(dlg.Tiles()[0]->Picture().isNull());
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
    // The document camera was told to record to the .asf under index 0.
    EXPECT_TRUE(
        cameras_.CallsOf(kDocCamera).contains("StartRecording " + SaveFolder() + "/IMG00000.asf"));
}

// One way for a recording to produce nothing: whether a grab happens, the start result, and the
// bytes that end up recorded.
struct NothingRecordedCase {
    const char* name;
    bool grabs;
    int startResult;
    QByteArray bytes;
};

class NothingRecordedTest : public RecordVideoTest,
                            public testing::WithParamInterface<NothingRecordedCase> {};

TEST_P(NothingRecordedTest, GivesNoTileNoIndexStepAndNoStill) {
    const NothingRecordedCase& c = GetParam();
    // Clearing the cut-outs makes the grab come back empty.
    if (!c.grabs) cameras_.cutOuts.clear();
    cameras_.recordResult = c.startResult;
    cameras_.recordedBytes = c.bytes;
    COrbiskDlg& dlg = Start();

    dlg.OnCommand(IDC_RECORD_VIDEO);

    // Without a grab the recording dialog never opens.
    EXPECT_EQ(dialogs_, c.grabs ? 1 : 0);
    // No still is left behind in any case.
    EXPECT_FALSE(QFile::exists(SaveFolder() + "/IMG00000.jpg"));
    EXPECT_EQ(dlg.StripCount(), 0);
    EXPECT_EQ(dlg.GetSettings().INDEX, 0);
}

// The cases: an empty grab, a start that fails, and a recording whose file is empty.
INSTANTIATE_TEST_SUITE_P(Cases, NothingRecordedTest,
                         testing::Values(NothingRecordedCase{"empty_grab", false, 0, "ASF"},
                                         NothingRecordedCase{"start_failed", true, -1, "ASF"},
                                         NothingRecordedCase{"empty_file", true, 0, QByteArray()}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(RecordVideoTest, APortraitRecordingSetsThePortraitSizeBackAndRestoresBothPreviews) {
    WithPortraitCamera();
    COrbiskDlg& dlg = Start(QStringLiteral("IMAGE/CUTPAGETYPE=1"));
    dlg.SetCurrentCameraForTest(1);
    // Clearing the log leaves only the calls this command makes.
    cameras_.log.clear();

    dlg.OnCommand(IDC_RECORD_VIDEO);

    const QStringList portrait = cameras_.CallsOf(kPorCamera);
    const auto start = portrait.indexOf(QRegularExpression("StartRecording .*"));
    // The resolution must be set back to 640x480 after the recording started, hence the index
    // comparison.
    const auto size = portrait.indexOf("SetResolution 640x480");
    ASSERT_GE(start, 0) << cameras_.log.join('\n').toStdString();
    EXPECT_GT(size, start) << portrait.join('\n').toStdString();
    // Both cameras' previews get back rotation 0 and auto-detection with their own thresholds.
    EXPECT_TRUE(portrait.contains("Rotation 0")) << portrait.join('\n').toStdString();
    EXPECT_TRUE(portrait.contains(QStringLiteral("AutoDetect 1 0 %1").arg(kSingleObjectThreshold)))
        << portrait.join('\n').toStdString();
    const QStringList document = cameras_.CallsOf(kDocCamera);
    // Only the portrait camera recorded; the document camera never did.
    EXPECT_FALSE(document.filter("StartRecording").size() > 0);
    EXPECT_TRUE(document.contains("Rotation 0")) << document.join('\n').toStdString();
    EXPECT_TRUE(document.contains(QStringLiteral("AutoDetect 1 0 %1").arg(kDocumentThreshold)))
        << document.join('\n').toStdString();
    EXPECT_EQ(dlg.GetSettings().INDEX, 1);
}

// --- The widget-free pieces --------------------------------------------------

TEST(RecognitionSettingsTest, TurnsOffWhatWouldChangeThePageAndTakesTheCustomCrop) {
    // Every field RecognitionSettings overrides is set to a value different from its result, so
    // each override shows.
    SysSettings s;
    s.SHADOW = 1;
    s.DEFORMATION = 1;
    s.COLOR = 2;
    s.DateMark = 1;
    s.Custom = 1;
    s.ISMUTICUTPAGE = true;
    s.CUTPAGETYPE = 2;
    s.XDPI = 240;
    const IntRect crop{10, 20, 110, 220};

    // The result is a changed copy: the later checks still read from s.
    const SysSettings used = RecognitionSettings(s, crop);

    EXPECT_EQ(used.SHADOW, 0);
    EXPECT_EQ(used.DEFORMATION, 0);
    EXPECT_EQ(used.COLOR, 0);
    EXPECT_EQ(used.DateMark, 0);
    EXPECT_EQ(used.Custom, 0);
    EXPECT_FALSE(used.ISMUTICUTPAGE);
    EXPECT_EQ(used.CaptureCropRect, crop);
    // The rest is the caller's.
    EXPECT_EQ(used.CUTPAGETYPE, 2);
    EXPECT_EQ(used.XDPI, 240);
    // Without a custom rectangle the capture's crop stays as it was.
    s.CaptureCropRect = IntRect{1, 2, 3, 4};
    // With no custom rectangle, the settings' own crop is returned unchanged.
    EXPECT_EQ(RecognitionSettings(s, std::nullopt).CaptureCropRect, (IntRect{1, 2, 3, 4}));
}

// Page sizes and the index expected from LargestPageIndex.
struct LargestCase {
    const char* name;
    std::vector<cv::Size> sizes;
    int expected;
};

class LargestPageTest : public testing::TestWithParam<LargestCase> {};

// Areas are compared strictly, so the first of equal areas wins: 30x20 and 20x30 both give 600, so
// index 1; 31x20 gives 620, so index 2; no pages give -1.
TEST_P(LargestPageTest, PicksTheLargestAreaFirstAmongEquals) {
    std::vector<cv::Mat> pages;
    // Single-channel blank pages; only their size matters.
    for (const cv::Size& size : GetParam().sizes) pages.emplace_back(size, CV_8UC1);
    EXPECT_EQ(LargestPageIndex(pages), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LargestPageTest,
    testing::Values(LargestCase{"three_middle_largest", {{10, 10}, {40, 30}, {20, 20}}, 1},
                    LargestCase{"equal_areas_first_wins", {{5, 5}, {30, 20}, {20, 30}}, 1},
                    LargestCase{"last_strictly_larger", {{30, 20}, {20, 30}, {31, 20}}, 2},
                    LargestCase{"one", {{3, 3}}, 0}, LargestCase{"none", {}, -1}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// --- A grab without a picture -------------------------------------------------

struct NoPictureCase {
    const char* name;
    int command;
    bool portraitCurrent;  // the portrait camera shown, but none open
};

// Each case is a command, and whether the portrait view is current without a camera open.
class NoPictureTest : public test::CaptureWindowTest,
                      public testing::WithParamInterface<NoPictureCase> {};

// Nothing can be saved, and the operator is told why, once, and the log says so.
TEST_P(NoPictureTest, IsToldAndLoggedAndSavesNothing) {
    const NoPictureCase& c = GetParam();
    // Emptying both the cut-outs and the frame makes every command's grab come back with no
    // picture.
    if (!c.portraitCurrent) {
        cameras_.cutOuts.clear();
        cameras_.frame = [] { return cv::Mat(); };
    }
    // Should the recording dialog open, it is rejected at once.
    env_.runRecording = [](CCVideoToFile& dialog) { dialog.reject(); };
    COrbiskDlg& dlg = Start();
    if (c.portraitCurrent) dlg.SetCurrentCameraForTest(1);
    // The log capture starts after Start, so only the command's lines on the orbisk.camera
    // category are seen.
    const test::LogCapture log("orbisk.camera");

    dlg.OnCommand(c.command);

    // The joined messages must equal the unplugged text exactly, so it was shown once and nothing
    // else was.
    EXPECT_EQ(shown_.join('\n').toStdString(), dlg.Texts()[kMsgUnplugged].toStdString());
    EXPECT_TRUE(log.Has({"no picture"}));
    EXPECT_TRUE(Saved().isEmpty());
    EXPECT_EQ(dlg.StripCount(), 0);
    EXPECT_EQ(dlg.GetSettings().INDEX, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, NoPictureTest,
                         testing::Values(NoPictureCase{"scan", IDC_CAPTURE, false},
                                         NoPictureCase{"scan_to_pdf", IDC_CAPTURE_TO_PDF, false},
                                         NoPictureCase{"copy", IDC_PHOTOCOPY, false},
                                         NoPictureCase{"ocr", IDC_RECOGNIZE_TEXT, false},
                                         NoPictureCase{"record", IDC_RECORD_VIDEO, false},
                                         NoPictureCase{"scan_portrait_current_without_its_camera",
                                                       IDC_CAPTURE, true}),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST(RecognizedTextFileTest, IsUtf8WithoutAMarkAndLeavesAnExistingFile) {
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("page.txt"));
    // Three bytes a character: more than two bytes a character plus one.
    const QByteArray cjk = QByteArray("汉字汉字汉字");
    // The .txt extension is added to the given base name, and the path written is returned.
    EXPECT_EQ(WriteRecognizedText(dir.File("page"), cjk), path);
    EXPECT_EQ(test::ReadBytes(path), cjk);
    // A file of that name is another capture's: the text takes the next name.
    EXPECT_EQ(WriteRecognizedText(dir.File("page"), "words"), dir.File("page_2.txt"));
    EXPECT_EQ(test::ReadBytes(path), cjk);
    EXPECT_EQ(test::ReadBytes(dir.File("page_2.txt")), "words");
    // A folder that cannot be made.
    EXPECT_FALSE(WriteRecognizedText(path + "/page", cjk));
}

TEST(PdfNameBesideTest, ReplacesTheLastExtension) {
    // Only the last extension is replaced: the dot in the folder b.c is left alone, a name with no
    // extension gets .pdf added, and x.tar.gz becomes x.tar.pdf.
    EXPECT_EQ(PdfNameBeside("/a/b.c/IMG00001_00.jpg"), "/a/b.c/IMG00001_00.pdf");
    EXPECT_EQ(PdfNameBeside("/a/b.c/IMG00001"), "/a/b.c/IMG00001.pdf");
    EXPECT_EQ(PdfNameBeside("/a/x.tar.gz"), "/a/x.tar.pdf");
}

}  // namespace
}  // namespace orbisk

/*
 * Tests the CCVideoToFile recording dialog by driving its handlers directly against a fake
 * IRecordingCamera that logs each call and answers as the test sets it. The fixture's Make injects
 * the file name, the camera, a clock read from nowMs and a sink that gathers messages, so the
 * timer text and the reports can be checked exactly. The tests cover the texts per language, the
 * start, timer and stop flow, closing and destruction, failed starts, and retries under the next
 * free name. They also cover write errors found by the timer or at the stop, disks that did not
 * confirm, a real recorder writing into a temporary folder, placement on the preview and the audio
 * devices button.
 */
#include "video/dialogs/video_to_file_dlg.h"

#include "core/command_ids.h"
#include "tests/support/case_name.h"
#include "tests/support/fast_recording_clock.h"
#include "tests/support/null_preview.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "tests/video/asf_probe.h"
#include "ui/label.h"
#include "video/asf_recorder.h"
#include "video/camera_controller.h"
#include "video/dialogs/recording_camera.h"
#include "video/dialogs/video_to_file_texts.h"
#include "video/video_recorder.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orbisk {
namespace {

using Texts = VideoToFileTexts;

// A camera that writes down what the dialog asks and answers as told.
class FakeCamera : public IRecordingCamera {
  public:
    int StartRecording(const QString& path, int width, int height, int framesPerSecond,
                       int bitRate) override {
        // Every start is logged, taken names included, so the tests can see each name the dialog
        // tried.
        calls.push_back("Start(" + path.toStdString() + "," + std::to_string(width) + "," +
                        std::to_string(height) + "," + std::to_string(framesPerSecond) + "," +
                        std::to_string(bitRate) + ")");
        // A taken name answers kEFileExists, whatever startResult says.
        if (taken.contains(path.toStdString())) {
            return kEFileExists;
        }
        return startResult;
    }
    int StopRecording() override {
        calls.push_back("Stop");
        return stopResult;
    }
    // The dialog's timer reads this to notice a recording that ended by itself.
    int RecordingStatus() override { return status; }

    std::vector<std::string> calls;
    // Names something else has: a start there answers as the recorder does.
    std::set<std::string> taken;
    int startResult = kSOk;
    int stopResult = kSOk;
    int status = kSOk;
};

class RecordingDialog : public testing::Test {
  protected:
    // Language 2 is the default for most tests. The clock returns nowMs, so the elapsed text
    // depends only on what the test adds to it.
    std::unique_ptr<CCVideoToFile> Make(int language = 2) {
        auto dialog = std::make_unique<CCVideoToFile>(nullptr, language);
        dialog->SetFileName(NumberedName(QStringLiteral("/videos/0001")), ".asf");
        dialog->SetRecordingCamera(&camera);
        dialog->SetClock([this] { return nowMs; });
        dialog->SetMessageSink([this](const QString& text) { messages.push_back(text); });
        return dialog;
    }
    static QString Label(const CCVideoToFile& d) { return d.StatusLabel()->Text(); }

    FakeCamera camera;
    // Elapsed time counts from the start, so this offset never shows in the label.
    qint64 nowMs = 5000;
    QStringList messages;
};

struct LanguageCase {
    int language;
    int shownAs;  // the language of the texts shown
};

class RecordingDialogTexts : public RecordingDialog,
                             public testing::WithParamInterface<LanguageCase> {};

TEST_P(RecordingDialogTexts, ShowsTheLanguagesTexts) {
    const int shown = GetParam().shownAs;
    auto dialog = Make(GetParam().language);
    EXPECT_EQ(dialog->windowTitle(), Texts::kTitle.In(shown));
    EXPECT_EQ(dialog->Button(ids::ID_OK)->text(), Texts::kStart.In(shown));
    EXPECT_EQ(dialog->Button(ids::ID_CANCEL)->text(), Texts::kCancel.In(shown));
    EXPECT_EQ(dialog->Button(ids::record_dlg::IDC_AUDIO_DEVICES)->text(),
              Texts::kAudioDevices.In(shown));
    EXPECT_EQ(Label(*dialog), Texts::kPrompt.In(shown));
    EXPECT_TRUE(dialog->StatusLabel()->FontDescription().bold());
    EXPECT_EQ(dialog->StatusLabel()->FontDescription().pointSize(), 8);

    // Starting turns Cancel into Stop and replaces the prompt with the elapsed time.
    dialog->OnStart();
    EXPECT_EQ(dialog->Button(ids::ID_CANCEL)->text(), Texts::kStop.In(shown));
    EXPECT_TRUE(Label(*dialog).startsWith(Texts::kElapsedPrefix.In(shown)));
}

// An unknown language, 7, falls back to the texts of language 0.
INSTANTIATE_TEST_SUITE_P(Languages, RecordingDialogTexts,
                         testing::Values(LanguageCase{0, 0}, LanguageCase{1, 1}, LanguageCase{2, 2},
                                         LanguageCase{7, 0}),
                         [](const auto& info) { return test::CaseName(info.param.language); });

TEST_F(RecordingDialog, StartRecordsTheFixedFormatAndShowsTheSeconds) {
    auto dialog = Make();
    dialog->OnStart();
    EXPECT_EQ(camera.calls,
              (std::vector<std::string>{"Start(/videos/0001.asf,1280,960,10,462500)"}));
    EXPECT_FALSE(dialog->Button(ids::ID_OK)->isEnabled());
    EXPECT_TRUE(dialog->IsTimerRunning());
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kRecording);
    EXPECT_EQ(Label(*dialog), Texts::kElapsedPrefix.In(2) + "0.0");

    nowMs += 12'345;
    dialog->OnTimer();
    // Seconds are shown with one decimal: 12,345 ms gives 12.3 and 65,000 ms gives 65.0.
    EXPECT_EQ(Label(*dialog), Texts::kElapsedPrefix.In(2) + "12.3");
    nowMs = 5000 + 65'000;
    dialog->OnTimer();
    EXPECT_EQ(Label(*dialog), Texts::kElapsedPrefix.In(2) + "65.0");
    // A second Start changes nothing.
    dialog->OnStart();
    EXPECT_EQ(camera.calls.size(), 1u);

    dialog->OnStop();
    EXPECT_EQ(camera.calls.back(), "Stop");
    EXPECT_FALSE(dialog->IsTimerRunning());
    EXPECT_TRUE(dialog->Recorded());
    // A finished recording still closes as Rejected, so Recorded is the only way to tell that
    // something was saved.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecordingDialog, ClosingBeforeStartAsksTheCameraToStopOnce) {
    auto dialog = Make();
    dialog->reject();  // Escape and the close box
    // With nothing recording, closing still sends one Stop to the camera.
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"Stop"}));
    EXPECT_FALSE(dialog->Recorded());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecordingDialog, DestroyedWhileRecordingStopsTheRecording) {
    auto dialog = Make();
    dialog->OnStart();
    dialog.reset();
    // One Start and one Stop: the destructor ended the recording.
    EXPECT_EQ(camera.calls.size(), 2u);
    EXPECT_EQ(camera.calls.back(), "Stop");
}

TEST_F(RecordingDialog, FailedStartSaysSoAndStaysReady) {
    camera.startResult = kEFail;
    auto dialog = Make(1);
    dialog->OnStart();
    EXPECT_EQ(messages, QStringList{Texts::kStartFailed.In(1)});
    // Only a taken name moves on to another.
    EXPECT_EQ(camera.calls.size(), 1u);
    // The name is unchanged because the failure was not a taken name.
    EXPECT_EQ(dialog->FilePath(), "/videos/0001.asf");
    EXPECT_TRUE(dialog->Button(ids::ID_OK)->isEnabled());
    EXPECT_EQ(dialog->Button(ids::ID_CANCEL)->text(), Texts::kCancel.In(1));
    EXPECT_FALSE(dialog->IsTimerRunning());
    EXPECT_EQ(Label(*dialog), Texts::kPrompt.In(1));
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kReady);

    // Another try that works records.
    camera.startResult = kSOk;
    dialog->OnStart();
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kRecording);
    dialog->OnStop();
    EXPECT_TRUE(dialog->Recorded());
}

struct TakenNameCase {
    const char* name;
    NumberedName base;
    std::vector<std::string> taken;
    std::vector<std::string> tried;  // the names the starts asked for, in turn
};

void PrintTo(const TakenNameCase& c, std::ostream* os) { *os << c.name; }

class RecordingDialogTakenName : public RecordingDialog,
                                 public testing::WithParamInterface<TakenNameCase> {};

// A file took the name while the dialog was open: it stays, and the
// recording goes to the next free name of the numbering, which the dialog
// then tells.
TEST_P(RecordingDialogTakenName, RecordsUnderTheNextFreeName) {
    const TakenNameCase& c = GetParam();
    camera.taken.insert(c.taken.begin(), c.taken.end());
    // kSNotConfirmed makes the dialog report the final path, which lets the test check which name
    // was used.
    camera.stopResult = kSNotConfirmed;
    auto dialog = Make();
    // Replaces the name that Make set.
    dialog->SetFileName(c.base, ".asf");
    dialog->OnStart();

    std::vector<std::string> tried;
    for (const std::string& name : c.tried) {
        // Each expected call repeats the fixed format with one of the tried names.
        tried.push_back("Start(" + name + ",1280,960,10,462500)");
    }
    EXPECT_EQ(camera.calls, tried);
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kRecording);
    EXPECT_EQ(dialog->FilePath().toStdString(), c.tried.back());
    dialog->OnStop();
    EXPECT_TRUE(dialog->Recorded());
    EXPECT_EQ(dialog->FilePath().toStdString(), c.tried.back());
    // The report is the not-confirmed text, a newline, then the path.
    EXPECT_EQ(messages, QStringList{Texts::kNotConfirmed.In(2) + "\n" +
                                    QString::fromStdString(c.tried.back())});
}

// A plain name gets _2. A barcode-like name keeps its digits and also gets _2. A name that already
// carries _2 goes on to _3. Each taken name moves one step further.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordingDialogTakenName,
    testing::Values(TakenNameCase{"Free", NumberedName("/videos/0001"), {}, {"/videos/0001.asf"}},
                    TakenNameCase{"PlainNameGetsTwo",
                                  NumberedName("/videos/0001"),
                                  {"/videos/0001.asf"},
                                  {"/videos/0001.asf", "/videos/0001_2.asf"}},
                    TakenNameCase{"BarcodeKeepsItsDigits",
                                  NumberedName("/videos/INV_1234"),
                                  {"/videos/INV_1234.asf"},
                                  {"/videos/INV_1234.asf", "/videos/INV_1234_2.asf"}},
                    TakenNameCase{"NumberedNameGoesOnFromItsNumber",
                                  NumberedName("/videos/Doc").Next(),
                                  {"/videos/Doc_2.asf"},
                                  {"/videos/Doc_2.asf", "/videos/Doc_3.asf"}},
                    TakenNameCase{
                        "TakenTwice",
                        NumberedName("/videos/0001"),
                        {"/videos/0001.asf", "/videos/0001_2.asf"},
                        {"/videos/0001.asf", "/videos/0001_2.asf", "/videos/0001_3.asf"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder where every name taken is followed by the next: the start fails
// after a few names, as any failed start does, and records nothing.
TEST_F(RecordingDialog, NamesTakenAsFastAsTriedFailTheStart) {
    // Every one of these names is taken. Each try counts toward kNameTries, and after the last one
    // the start fails like any other.
    auto dialog = Make();
    camera.taken = {"/videos/0001.asf",   "/videos/0001_2.asf", "/videos/0001_3.asf",
                    "/videos/0001_4.asf", "/videos/0001_5.asf", "/videos/0001_6.asf"};
    dialog->OnStart();
    EXPECT_EQ(camera.calls.size(), size_t{CCVideoToFile::kNameTries});
    EXPECT_EQ(messages, QStringList{Texts::kStartFailed.In(2)});
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kReady);
    dialog->OnStop();
    EXPECT_FALSE(dialog->Recorded());
}

TEST_F(RecordingDialog, TheNextFreeNameKeepsTheEnding) {
    auto dialog = Make();
    // The dot in the folder name is not taken as the ending, and the ending's letter case is kept.
    dialog->SetFileName(NumberedName(QStringLiteral("/videos/a.b/clip")), ".ASF");
    EXPECT_EQ(dialog->FilePath(), "/videos/a.b/clip.ASF");
    camera.taken = {"/videos/a.b/clip.ASF"};
    dialog->OnStart();
    EXPECT_EQ(dialog->FilePath(), "/videos/a.b/clip_2.ASF");
}

TEST_F(RecordingDialog, FailedStartThenCloseReportsNothingRecorded) {
    camera.startResult = kEFail;
    auto dialog = Make();
    dialog->OnStart();
    dialog->OnStop();
    EXPECT_FALSE(dialog->Recorded());
    // Closing after a failed start still sends Stop to the camera.
    EXPECT_EQ(camera.calls.back(), "Stop");
}

struct WriteErrorCase {
    std::string name;
    int stopResult;
    bool recorded;
    bool notConfirmed = false;
};

void PrintTo(const WriteErrorCase& c, std::ostream* os) { *os << c.name; }

// What the operator reads of a recording a write error ended: that it
// stopped, whether its part was kept, and whether the disk confirmed it.
QString WriteErrorMessage(const WriteErrorCase& c) {
    // The first part tells of the stop; the second says whether a part was kept.
    QString text = Texts::kWriteFailed.In(2) + "\n" +
                   (c.recorded ? Texts::kPartKept : Texts::kNothingKept).In(2);
    if (c.notConfirmed) {
        text += "\n" + Texts::kNotConfirmed.In(2) + "\n/videos/0001.asf";
    }
    return text;
}

class RecordingDialogWriteError : public RecordingDialog,
                                  public testing::WithParamInterface<WriteErrorCase> {};

TEST_P(RecordingDialogWriteError, EndsTheRecordingWithAMessage) {
    camera.stopResult = GetParam().stopResult;
    auto dialog = Make();
    dialog->OnStart();
    nowMs += 3'000;
    dialog->OnTimer();
    EXPECT_TRUE(messages.isEmpty());
    // A nonzero status on the next tick makes the dialog stop, report and end its timer. The label
    // keeps 3.2, from 3,000 + 200 ms.
    camera.status = kEDiskFull;  // the recording ended by itself
    nowMs += 200;
    dialog->OnTimer();
    EXPECT_FALSE(dialog->IsTimerRunning());
    EXPECT_EQ(camera.calls.back(), "Stop");
    EXPECT_EQ(messages, QStringList{WriteErrorMessage(GetParam())});
    EXPECT_EQ(dialog->Recorded(), GetParam().recorded);
    EXPECT_EQ(Label(*dialog), Texts::kElapsedPrefix.In(2) + "3.2");
    EXPECT_FALSE(dialog->Button(ids::ID_OK)->isEnabled());

    // Closing afterwards asks nothing more of the camera.
    const size_t calls = camera.calls.size();
    dialog->reject();
    EXPECT_EQ(camera.calls.size(), calls);
    EXPECT_EQ(dialog->Recorded(), GetParam().recorded);
}

// Shared by the timer suite and the stop suite, so both paths must give the same messages.
const auto kWriteErrorCases =
    testing::Values(WriteErrorCase{"PartKept", kSTruncated, true},
                    // The part kept, but its trim, sync or close failed: both are told.
                    WriteErrorCase{"PartKeptNotConfirmed", kSTruncatedNotConfirmed, true, true},
                    WriteErrorCase{"NothingKept", kEDiskFull, false});

INSTANTIATE_TEST_SUITE_P(Outcomes, RecordingDialogWriteError, kWriteErrorCases,
                         [](const auto& info) { return info.param.name; });

class RecordingDialogWriteErrorAtTheStop : public RecordingDialogWriteError {};

// The same outcomes, but returned by the Stop the operator asked for.
TEST_P(RecordingDialogWriteErrorAtTheStop, IsReportedToo) {
    camera.stopResult = GetParam().stopResult;
    auto dialog = Make();
    dialog->OnStart();
    dialog->OnStop();
    EXPECT_EQ(dialog->Recorded(), GetParam().recorded);
    EXPECT_EQ(messages, QStringList{WriteErrorMessage(GetParam())});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RecordingDialogWriteErrorAtTheStop, kWriteErrorCases,
                         [](const auto& info) { return info.param.name; });

TEST_F(RecordingDialog, ARecordingTheDiskDidNotConfirmIsKeptAndToldSo) {
    camera.stopResult = kSNotConfirmed;
    auto dialog = Make();
    dialog->OnStart();
    dialog->OnStop();
    EXPECT_TRUE(dialog->Recorded());
    EXPECT_EQ(messages, QStringList{Texts::kNotConfirmed.In(2) + "\n/videos/0001.asf"});
}

// A controller without a preview cannot record, so the start fails like any other.
TEST_F(RecordingDialog, ControllerWithoutPreviewFailsTheStart) {
    CCameraController controller(1, 0);
    auto dialog = Make();
    dialog->SetCamera(&controller);
    dialog->OnStart();
    EXPECT_EQ(messages, QStringList{Texts::kStartFailed.In(2)});
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kReady);
    dialog->OnStop();
    EXPECT_FALSE(dialog->Recorded());
}

// The recorder itself as the dialog's camera, writing into a real folder;
// its frames are black.
class RecorderCamera : public IRecordingCamera {
  public:
    explicit RecorderCamera(CVideoRecorder::Seams seams) : recorder(std::move(seams)) {}
    int StartRecording(const QString& path, int width, int height, int framesPerSecond,
                       int bitRate) override {
        // The null preview is the frame source, so every frame recorded is black.
        return recorder.Start(&preview, path, width, height, framesPerSecond, bitRate);
    }
    int StopRecording() override { return recorder.Stop(); }
    int RecordingStatus() override { return recorder.Status(); }

    test::NullPreview preview;
    CVideoRecorder recorder;
};

TEST_F(RecordingDialog, AFileThatTookTheNameWhileOpenStaysAndTheRecordingTakesTheNextName) {
    using namespace std::chrono_literals;
    test::TempDir dir;
    // Reached becomes true after two seconds of recording time. At 10 frames per second that gives
    // the 20 frames checked below.
    auto clock = std::make_shared<test::FastRecordingClock>(2s);
    RecorderCamera recorder({.clock = clock, .audio = nullptr});
    auto dialog = Make();
    dialog->SetRecordingCamera(&recorder);
    dialog->SetFileName(NumberedName(dir.File("IMG0001")), ".asf");
    // Another station saves under the name while the operator looks.
    const QByteArray theirs = "another station's recording";
    // The file appears after the dialog chose its name but before the start.
    ASSERT_TRUE(test::WriteBytes(dir.File("IMG0001.asf"), theirs));

    dialog->OnStart();
    ASSERT_EQ(dialog->CurrentState(), CCVideoToFile::State::kRecording);
    ASSERT_TRUE(test::WaitUntil([&] { return clock->Reached(); }));
    dialog->OnStop();

    EXPECT_TRUE(dialog->Recorded());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The other station's bytes are untouched, so the recorder never overwrote them.
    EXPECT_EQ(test::ReadBytes(dir.File("IMG0001.asf")), theirs);
    EXPECT_EQ(dialog->FilePath(), dir.File("IMG0001_2.asf"));
    const test::Probed probed = test::Ffprobe(dir.File("IMG0001_2.asf"));
    ASSERT_TRUE(probed.ran);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "wmv2");
    EXPECT_EQ(probed.streams[0].width, CCVideoToFile::kWidth);
    EXPECT_EQ(probed.streams[0].frames, 20);
}

struct PlaceCase {
    std::string name;
    QRect preview;
    QPoint expected;  // for a 400 x 110 dialog
};

class RecordingDialogPlace : public testing::TestWithParam<PlaceCase> {};

// PlaceOnPreview centres the dialog horizontally and aligns its bottom with the preview's bottom.
// For Wide: x = 100 + (800 − 400) / 2 = 300 and y = 50 + 600 − 110 = 540. In the odd case, 401 / 2
// drops the half. In the narrow case, x = 10 + (−199) / 2 = −89, where integer division rounds
// toward zero.
TEST_P(RecordingDialogPlace, CentresOnThePreviewsBottom) {
    EXPECT_EQ(CCVideoToFile::PlaceOnPreview(QSize(400, 110), GetParam().preview),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Previews, RecordingDialogPlace,
    testing::Values(PlaceCase{"Wide", QRect(100, 50, 800, 600), QPoint(300, 540)},
                    PlaceCase{"OddWidth", QRect(0, 0, 801, 600), QPoint(200, 490)},
                    PlaceCase{"NarrowerThanTheDialog", QRect(10, 0, 201, 300), QPoint(-89, 190)}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecordingDialog, ShownOnThePreview) {
    auto dialog = Make();
    dialog->resize(400, 110);
    dialog->SetPreviewRect(QRect(100, 50, 800, 600));
    dialog->show();
    EXPECT_EQ(dialog->pos(),
              CCVideoToFile::PlaceOnPreview(dialog->size(), QRect(100, 50, 800, 600)));
    dialog->hide();
}

TEST_F(RecordingDialog, AudioDevicesButtonStartsTheMixerWhenThereIsOne) {
    auto dialog = Make();
    QPushButton* button = dialog->Button(ids::record_dlg::IDC_AUDIO_DEVICES);
    // With no program set, the button is disabled.
    dialog->SetAudioDevicesProgram(QString());
    EXPECT_FALSE(button->isEnabled());

    QStringList started;
    // The launcher is replaced so that no program actually runs; it only records what was asked.
    dialog->SetProgramLauncher([&](const QString& program, const QStringList& arguments) {
        started << program << arguments;
        return true;
    });
    dialog->SetAudioDevicesProgram("/usr/bin/pavucontrol");
    EXPECT_TRUE(button->isEnabled());
    button->click();
    // The program is started with one argument, --tab=4.
    EXPECT_EQ(started, (QStringList{"/usr/bin/pavucontrol", "--tab=4"}));
    EXPECT_EQ(dialog->CurrentState(), CCVideoToFile::State::kReady);
    // The button neither starts nor stops a recording.
    EXPECT_TRUE(camera.calls.empty());
}

}  // namespace
}  // namespace orbisk

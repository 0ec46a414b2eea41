/*
 * Runs a modal recording dialog as a three-state machine: ready, recording, ended. Start asks the
 * recording camera to record to the set name, moving on to the next free numbered name while the
 * name is taken. A QTimer then refreshes the elapsed seconds and polls the camera's status, ending
 * the recording when the status reports a failure. Stopping by button, Escape or close box, and
 * ending after a failure, both go through TakeStopResult, which sets Recorded() and sends any
 * message. The clock, message sink and program launcher are replaceable functions.
 */
#include "video/dialogs/video_to_file_dlg.h"

#include "core/command_ids.h"
#include "core/path_utils.h"
#include "ui/label.h"
#include "video/dialogs/recording_camera.h"
#include "video/dialogs/video_to_file_texts.h"
#include "video/video_recorder.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace orbisk {
namespace {

namespace record_ids = ids::record_dlg;

// Point size of the status label's bold font.
constexpr int kLabelPoints = 8;
// pavucontrol's tab of the input devices.
const QStringList kAudioDevicesArguments = {QStringLiteral("--tab=4")};

}  // namespace

CCVideoToFile::CCVideoToFile(QWidget* owner, int language)
    : QDialog(owner),
      language_(language),
      messageSink_([this](const QString& text) { QMessageBox::warning(this, QString(), text); }),
      launcher_([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      }) {
    // The timer is held by a shared pointer captured in the lambda, so the default clock stays
    // valid as long as any copy of clock_ lives.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    clock_ = [elapsed] { return elapsed->elapsed(); };

    status_ = new CLabel(QString(), CLabel::kLeft, this);
    status_->setMinimumHeight(24);
    startButton_ = new QPushButton(this);
    stopButton_ = new QPushButton(this);
    audioButton_ = new QPushButton(this);
    startButton_->setDefault(true);
    connect(startButton_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(audioButton_, &QPushButton::clicked, this, [this] { OnManageAudioDevices(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch();
    buttons->addWidget(audioButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });

    // The simplified Chinese texts go on first; SetTexts then overwrites them only for languages 1
    // and 2, so any other index keeps them.
    ApplyTexts(0);
    SetTexts(language_);
    status_->SetText(Text(VideoToFileTexts::kPrompt));
    status_->SetFontSize(kLabelPoints).SetFontBold(true);
    // This runs after audioButton_ exists, since it enables the button. findExecutable returns an
    // empty string when pavucontrol is not on the PATH, which leaves the button disabled.
    SetAudioDevicesProgram(QStandardPaths::findExecutable(QStringLiteral("pavucontrol")));
}

CCVideoToFile::~CCVideoToFile() {
    // Taken down with its owner while recording: the file is finished still.
    if (state_ == State::kRecording && camera_) {
        camera_->StopRecording();
    }
}

void CCVideoToFile::SetFileName(const NumberedName& base, const QString& ending) {
    base_ = base;
    ending_ = ending;
}

void CCVideoToFile::SetCamera(CCameraController* camera) {
    // A new controller replaces the previous adapter, which the unique_ptr destroys. A null
    // controller leaves no camera, so Start then fails with a message.
    ownCamera_ = camera ? std::make_unique<ControllerRecordingCamera>(camera) : nullptr;
    camera_ = ownCamera_.get();
}

void CCVideoToFile::SetAudioDevicesProgram(const QString& program) {
    audioProgram_ = program;
    audioButton_->setEnabled(!program.isEmpty());
}

void CCVideoToFile::SetTexts(int language) {
    if (language == 1 || language == 2) {
        ApplyTexts(language);
    }
}

void CCVideoToFile::ApplyTexts(int language) {
    setWindowTitle(VideoToFileTexts::kTitle.In(language));
    startButton_->setText(VideoToFileTexts::kStart.In(language));
    audioButton_->setText(VideoToFileTexts::kAudioDevices.In(language));
    stopButton_->setText(VideoToFileTexts::kCancel.In(language));
}

QPushButton* CCVideoToFile::Button(int controlId) const {
    switch (controlId) {
        case ids::ID_OK:
            return startButton_;
        case ids::ID_CANCEL:
            return stopButton_;
        case record_ids::IDC_AUDIO_DEVICES:
            return audioButton_;
        // Unknown ids give null.
        default:
            return nullptr;
    }
}

// Example: a 400 x 120 dialog on a preview at (100, 50) of 800 x 600 lands at x = 100 + (800 -
// 400) / 2 = 300, y = 50 + 600 - 120 = 530.
QPoint CCVideoToFile::PlaceOnPreview(const QSize& dialog, const QRect& preview) {
    // Integer halving truncates toward zero, as a narrow preview's negative
    // offset does too.
    return {preview.left() + (preview.width() - dialog.width()) / 2,
            preview.top() + preview.height() - dialog.height()};
}

void CCVideoToFile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // placed_ limits the move to the first show, so a dialog shown again stays where it was. An
    // unset previewRect_ is an invalid QRect and leaves Qt's own placement.
    if (!placed_ && previewRect_.isValid()) {
        placed_ = true;
        move(PlaceOnPreview(size(), previewRect_));
    }
}

void CCVideoToFile::OnStart() {
    // Only a ready dialog starts, so a second click while recording, or one after the end, does
    // nothing.
    if (state_ != State::kReady) {
        return;
    }
    // Without a camera the start fails as kEPointer, reported like any other failed start.
    const int result = camera_ ? StartUnderAFreeName() : kEPointer;
    if (result < 0) {
        // Nothing runs: the dialog stays ready for another try.
        messageSink_(Text(VideoToFileTexts::kStartFailed));
        return;
    }
    state_ = State::kRecording;
    // startMs_ is taken once the camera has accepted. ShowElapsed right after shows 0.0 at once
    // instead of waiting for the first tick.
    startMs_ = clock_();
    timer_.start();
    startButton_->setEnabled(false);
    stopButton_->setText(Text(VideoToFileTexts::kStop));
    ShowElapsed();
}

int CCVideoToFile::StartUnderAFreeName() {
    // Seeded with kEFileExists so the loop runs at least once, the first time under base_
    // unchanged. It goes on only while the camera answers that the file exists, for at most
    // kNameTries attempts. It returns the last answer, kEFileExists when every name was taken.
    int result = kEFileExists;
    for (int tries = 0; tries < kNameTries && result == kEFileExists; ++tries) {
        if (tries > 0) {
            // The name was taken while the dialog was open: it stays its
            // owner's. The next one is free of other captures' files too.
            base_ = NextFreeName(base_);
        }
        result = camera_->StartRecording(FilePath(), kWidth, kHeight, kFramesPerSecond, kBitRate);
    }
    return result;
}

void CCVideoToFile::OnTimer() {
    if (state_ != State::kRecording) {
        return;
    }
    ShowElapsed();
    const int status = camera_->RecordingStatus();
    // kEPointer: the camera holds no recording (nothing to report of it).
    if (status < 0 && status != kEPointer) {
        EndAfterFailure();
    }
}

void CCVideoToFile::ShowElapsed() {
    // Example: startMs_ 1000 and a clock at 3400 give 2.4 seconds, shown after the prefix as
    // "2.4".
    const double seconds = static_cast<double>(clock_() - startMs_) / 1000.0;
    status_->SetText(Text(VideoToFileTexts::kElapsedPrefix) + QString::asprintf("%.1f", seconds));
}

void CCVideoToFile::EndAfterFailure() {
    // The timer stops and the state leaves kRecording before the stop, so no later tick polls the
    // status or calls this again.
    timer_.stop();
    state_ = State::kEnded;
    TakeStopResult(camera_->StopRecording(), true);
}

void CCVideoToFile::TakeStopResult(int result, bool failed) {
    // A truncated answer counts as a failure even on an operator's stop. The operator then sees
    // kWriteFailed followed by kPartKept or kNothingKept, chosen by the answer's sign.
    recorded_ = result >= 0;
    const bool cut = result == kSTruncated || result == kSTruncatedNotConfirmed;
    const bool notConfirmed = result == kSNotConfirmed || result == kSTruncatedNotConfirmed;
    // A write error may also have ended the recording just before the stop.
    failed = failed || cut || (result < 0 && result != kEPointer);
    QStringList lines;
    if (failed) {
        lines << Text(VideoToFileTexts::kWriteFailed)
              << Text(recorded_ ? VideoToFileTexts::kPartKept : VideoToFileTexts::kNothingKept);
    }
    // What was kept, cut or whole, may not be on the disk: the operator
    // hears that too, with the file.
    if (notConfirmed) {
        lines << Text(VideoToFileTexts::kNotConfirmed) << ShownPath(FilePath());
    }
    if (!lines.isEmpty()) {
        // All lines go out as one message. A clean, confirmed stop sends none.
        messageSink_(lines.join(QLatin1Char('\n')));
    }
}

void CCVideoToFile::OnStop() {
    // The timer stops first, in every state.
    timer_.stop();
    if (camera_) {
        if (state_ == State::kRecording) {
            state_ = State::kEnded;
            // false: only the stop's own answer can make this a failure.
            TakeStopResult(camera_->StopRecording(), false);
        } else if (state_ == State::kReady) {
            // No recording: the camera answers that there is none.
            camera_->StopRecording();
        }
    }
    // The state ends and the dialog closes as Rejected in every case, even without a camera;
    // Recorded() carries the outcome instead of the dialog result.
    state_ = State::kEnded;
    done(QDialog::Rejected);
}

void CCVideoToFile::OnManageAudioDevices() {
    // With no program set nothing starts; the button is disabled then too.
    if (!audioProgram_.isEmpty()) {
        launcher_(audioProgram_, kAudioDevicesArguments);
    }
}

// Routed to OnStop instead of QDialog::reject, so Escape gets the same stop and result handling,
// and OnStop closes the dialog through done().
void CCVideoToFile::reject() { OnStop(); }

}  // namespace orbisk
